#!/usr/bin/env bash
# Installs every Debian package that the build and the tests need.
# Idempotent and quick when everything is present: apt-get runs only for missing packages.
# Each module lists its own packages in <Module>/packages.txt (one per line, # comments).
# Extra lists given as arguments are installed too (the fuzz script's clang toolchain).
# Usage: scripts/install-deps.sh [extra package list...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

wanted=$(cat "$root/scripts/packages.txt" "$root"/*/packages.txt "$@" 2>/dev/null \
  | sed 's/#.*//' | tr -s ' \t' '\n' | sed '/^$/d' | sort -u)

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
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
