#!/bin/sh
# Runs the lion's desktop tests (LionDesktopTests) in the private headless desktop of
# ToneCapture's session script (Xvfb, a private D-Bus session with the accessibility bus on,
# openbox), with a desktop entry for the lion's fixture so that its window maps to an
# application id. GTEST-FILTER picks the tests of this session (every one by default).
# Usage: run-lion-desktop-session.sh TEST-BINARY FIXTURE-BINARY [GTEST-FILTER]
set -eu
root=$(cd "$(dirname "$0")/../../.." && pwd)
QUORVEL_LION_FIXTURE=$2 QUORVEL_FIXTURE_ENTRY='com.vq.LionFixture|Lion Fixture|LionFixture' \
    exec "$root/ToneCapture/tests/run-desktop-session.sh" "$1" "$2" "${3:-*}"
