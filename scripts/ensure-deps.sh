#!/bin/sh
# Installs the Debian packages one job needs, and no more. As root it runs
# apt-get itself; otherwise it prints the exact command and fails.
#   ensure-deps.sh build   the installer, the tools and the demo
#   ensure-deps.sh fuzz    the above, and clang with libFuzzer and the
#                          sanitizer runtimes for the fuzz targets
#   ensure-deps.sh test    the above, and what the tests need
#   ensure-deps.sh bench   the above, and what the benchmarks need
#   ensure-deps.sh package the above, and what makes the Debian package
set -eu

build="cmake make g++ pkg-config libncurses-dev zip"
fuzz="$build clang-14 libclang-rt-14-dev"
test="$fuzz unzip libgtest-dev libvterm-dev strace"
bench="$test libbenchmark-dev"
package="$build dpkg-dev file"  # dpkg-shlibdeps finds the tools' dependencies

case "${1:-test}" in
  build) packages=$build ;;
  test) packages=$test ;;
  fuzz) packages=$fuzz ;;
  bench) packages=$bench ;;
  package) packages=$package ;;
  *) echo "usage: ensure-deps.sh build|test|fuzz|bench|package" >&2; exit 2 ;;
esac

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
