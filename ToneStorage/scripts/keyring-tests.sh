#!/usr/bin/env bash
# Runs the Secret Service tests of ToneStorageTests against a real gnome-keyring-daemon in a
# private D-Bus session with throwaway XDG folders, so the user's own keyrings are never
# touched. The keyring is created unlocked with a throwaway password (without --unlock the
# daemon would ask for one through a prompt, which hangs a headless session).
# Usage: keyring-tests.sh <path to ToneStorageTests>
set -euo pipefail
tests=$1

if [ "${2:-}" != "--inside-session" ]; then
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
  for dir in run data config cache; do mkdir -m 700 "$scratch/$dir"; done
  export XDG_RUNTIME_DIR=$scratch/run XDG_DATA_HOME=$scratch/data
  export XDG_CONFIG_HOME=$scratch/config XDG_CACHE_HOME=$scratch/cache
  unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS GNOME_KEYRING_CONTROL
  exec dbus-run-session -- "$0" "$tests" --inside-session
fi

# Inside the private session bus.
printf '%s' "quorvel-test-$$" | gnome-keyring-daemon --unlock --components=secrets >/dev/null
gnome-keyring-daemon --start --components=secrets >/dev/null

# The daemon outlives its starter; remember its process id to end it ourselves.
daemon_pid=$(dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus /org/freedesktop/DBus \
  org.freedesktop.DBus.GetConnectionUnixProcessID string:org.freedesktop.secrets | awk '{print $2}')
trap '[ -n "$daemon_pid" ] && kill "$daemon_pid" 2>/dev/null || true' EXIT

export QUORVEL_SECRET_SERVICE_TEST=1
# Locking cannot be undone without a prompt, so the locked-collection case runs last, alone.
"$tests" --gtest_filter='SecretServiceIntegration.*:-SecretServiceIntegration.LockedCollection*'
"$tests" --gtest_filter='SecretServiceIntegration.LockedCollection*'
