#!/usr/bin/env bash
# Runs the Secret Service tests of ToneStorageTests in private D-Bus sessions with throwaway
# XDG folders, so the user's own keyrings are never touched. One session per run, of one of
# three kinds:
#   unlocked   a gnome-keyring-daemon whose default keyring is created unlocked with a
#              throwaway password (without --unlock the daemon would ask for one);
#   nokeyring  a gnome-keyring-daemon started without any keyring, as on a fresh account:
#              there is no default collection, and no prompter can be shown (no display);
#   silent     no keyring daemon: the tests own org.freedesktop.secrets themselves and never
#              answer.
# Every step has a time limit; only daemons started here are ended, by their process ids.
# Usage: keyring-tests.sh <path to ToneStorageTests> unlocked|nokeyring|silent
set -euo pipefail
tests=$1 mode=$2
case $mode in
  unlocked | nokeyring | silent) ;;
  *) echo "keyring-tests: unknown session kind $mode" >&2; exit 2 ;;
esac

if [ "${3:-}" != "--inside-session" ]; then
  home=$(mktemp -d)
  trap 'rm -rf "$home"' EXIT
  unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS GNOME_KEYRING_CONTROL
  for dir in run data config cache; do mkdir -p -m 700 "$home/$dir"; done
  XDG_RUNTIME_DIR=$home/run XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config XDG_CACHE_HOME=$home/cache \
    dbus-run-session -- "$0" "$tests" "$mode" --inside-session
  exit
fi

# Inside one private session bus.
export QUORVEL_SECRET_SERVICE_TEST=$mode

if [ "$mode" = silent ]; then
  timeout 60 "$tests" --gtest_filter='SecretServiceSilent.*'
  exit
fi

bus_call() {
  timeout 5 dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    "org.freedesktop.DBus.$1" "string:org.freedesktop.secrets"
}

if [ "$mode" = unlocked ]; then
  printf '%s' "quorvel-test-$$" | timeout 20 gnome-keyring-daemon --unlock --components=secrets >/dev/null
fi
timeout 20 gnome-keyring-daemon --start --components=secrets >/dev/null

# The daemon outlives its starter; wait (at most 10 s) until it owns the Secret Service name,
# then remember its process id to end it ourselves.
for _ in $(seq 100); do
  [ "$(bus_call NameHasOwner 2>/dev/null | awk '{print $2}')" = true ] && break
  sleep 0.1
done
daemon_pid=$(bus_call GetConnectionUnixProcessID | awk '{print $2}') || {
  echo "keyring-tests: gnome-keyring-daemon did not register org.freedesktop.secrets" >&2
  exit 1
}
running() {  # a zombie has stopped writing: it only waits to be reaped by its new parent
  local state
  state=$(ps -o stat= -p "$1" 2>/dev/null) && [[ $state != Z* ]]
}
end_daemon() {
  kill "$daemon_pid" 2>/dev/null || return 0
  # Not our child, so no wait: give it up to 5 s to stop before its folders are removed.
  for _ in $(seq 50); do running "$daemon_pid" || return 0; sleep 0.1; done
}
trap end_daemon EXIT

if [ "$mode" = nokeyring ]; then
  timeout 60 "$tests" --gtest_filter='SecretServiceNoKeyring.*'
  exit
fi
# Locking cannot be undone without a prompt, so the locked-collection case runs last, alone.
timeout 60 "$tests" --gtest_filter='SecretServiceIntegration.*:-SecretServiceIntegration.LockedCollection*'
timeout 30 "$tests" --gtest_filter='SecretServiceIntegration.LockedCollection*'
