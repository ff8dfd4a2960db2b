#!/bin/sh
# Installs the Debian packages the build and the tests need. As root it runs
# apt-get itself; otherwise it prints the exact command and fails.
set -eu

packages="cmake make g++ pkg-config libncurses-dev libvterm-dev libgtest-dev libbenchmark-dev zip unzip"

missing=""
for p in $packages; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  echo "Installing:$missing"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  # shellcheck disable=SC2086
  apt-get install -y -qq --no-install-recommends $missing
else
  echo "Missing Debian packages. Install them with:" >&2
  echo "  sudo apt-get install$missing" >&2
  exit 1
fi
