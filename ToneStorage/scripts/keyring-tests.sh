#!/usr/bin/env bash
# Runs the Secret Service tests of ToneStorageTests against a real gnome-keyring-daemon in a
# private D-Bus session with throwaway XDG folders, so the user's own keyrings are never
# touched. The keyring is created unlocked with a throwaway password (without --unlock the
# daemon would ask for one through a prompt, which hangs a headless session).
# Every step has a time limit; only the daemon started here is ended, by its process id.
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
  # Not exec: this shell stays to remove the scratch folder afterwards.
  dbus-run-session -- "$0" "$tests" --inside-session
  exit
fi

# Inside the private session bus.
bus_call() {
  timeout 5 dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    "org.freedesktop.DBus.$1" "string:org.freedesktop.secrets"
}

printf '%s' "quorvel-test-$$" | timeout 20 gnome-keyring-daemon --unlock --components=secrets >/dev/null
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

export QUORVEL_SECRET_SERVICE_TEST=1
# Locking cannot be undone without a prompt, so the locked-collection case runs last, alone.
timeout 60 "$tests" --gtest_filter='SecretServiceIntegration.*:-SecretServiceIntegration.LockedCollection*'
timeout 30 "$tests" --gtest_filter='SecretServiceIntegration.LockedCollection*'
