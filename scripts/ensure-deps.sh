#!/bin/sh
# Installs the Debian packages one job needs, and no more. As root it runs
# apt-get itself; otherwise it prints the exact command and fails.
#   ensure-deps.sh build   the installer, the tools and the demo
#   ensure-deps.sh fuzz    the above, and clang with libFuzzer and the
#                          sanitizer runtimes for the fuzz targets
#   ensure-deps.sh package the build, and what makes the Debian package
#                          (dpkg-buildpackage with debhelper)
#   ensure-deps.sh package-check
#                          the above, and lintian, which checks the package
#   ensure-deps.sh test    the fuzz and package-check sets, and what the tests
#                          need (mandoc checks the man pages)
#   ensure-deps.sh bench   the test set, and what the benchmarks need
set -eu

build="cmake make g++ pkg-config libncurses-dev zip"
fuzz="$build clang-14 libclang-rt-14-dev"
package="$build dpkg-dev debhelper fakeroot file"  # dpkg-shlibdeps finds the tools' dependencies
package_check="$package lintian"
test="$fuzz $package_check unzip libgtest-dev libvterm-dev strace mandoc"
bench="$test libbenchmark-dev"

case "${1:-test}" in
  build) packages=$build ;;
  test) packages=$test ;;
  fuzz) packages=$fuzz ;;
  bench) packages=$bench ;;
  package) packages=$package ;;
  package-check) packages=$package_check ;;
  *) echo "usage: ensure-deps.sh build|test|fuzz|bench|package|package-check" >&2; exit 2 ;;
esac

missing=""
# shellcheck disable=SC2086
for p in $(printf '%s\n' $packages | awk '!seen[$0]++'); do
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
