#!/usr/bin/env bash
# Installs the Debian packages that building and running Quorvel needs; with --tests also those
# the tests need (a private headless desktop, browsers, editors and office programs as targets,
# test frameworks). Idempotent and quick when everything is present: apt-get runs only for
# missing packages.
# Each module lists what it needs to build and run in <Module>/packages.txt and what its tests
# add in <Module>/packages-test.txt (one package per line or several on a line, # comments).
# Extra lists given as arguments are installed too (the fuzz script's clang toolchain).
# Usage: scripts/install-deps.sh [--tests] [extra package list...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

lists=("$root/scripts/packages.txt" "$root"/*/packages.txt)
if [ "${1:-}" = "--tests" ]; then
  shift
  lists+=("$root/scripts/packages-test.txt" "$root"/*/packages-test.txt)
fi
lists+=("$@")

wanted=$(cat "${lists[@]}" 2>/dev/null | sed 's/#.*//' | tr -s ' \t' '\n' | sed '/^$/d' | sort -u)

missing=()
for pkg in $wanted; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$pkg" 2>/dev/null || true)
  [ "$status" = "installed" ] || missing+=("$pkg")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
# The desktop's own updater may hold apt's locks for a while: wait for them instead of failing.
lock_wait=(-o DPkg::Lock::Timeout=600)
# Some apt versions do not wait for the package lists' lock on update: try again for a while.
for attempt in 1 2 3 4 5 6; do
  "${sudo_cmd[@]}" apt-get "${lock_wait[@]}" update -qq && break
  [ "$attempt" -lt 6 ] || exit 1
  echo "apt-get update failed (another package manager may be running); trying again in 20 s" >&2
  sleep 20
done
"${sudo_cmd[@]}" apt-get "${lock_wait[@]}" install -y -qq --no-install-recommends "${missing[@]}"
