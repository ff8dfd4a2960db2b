#!/bin/sh
# Builds the Debian package from a build directory: make-package.sh BUILD_DIR
# Every time in the package is SOURCE_DATE_EPOCH: when unset, the last
# commit's time, or outside a git checkout the changelog's date. The
# directories cpack makes take their modes from the umask, so it is fixed
# here, as dpkg-buildpackage fixes it. Prints the package's path.
set -eu
umask 022
build=$1
root=$(cd "$(dirname "$0")/.." && pwd)
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct 2>/dev/null ||
    dpkg-parsechangelog -l "$root/packaging/changelog" -S Timestamp)
fi
export SOURCE_DATE_EPOCH
log="$build/cpack.log"
if ! (cd "$build" && cpack -G DEB) > "$log" 2>&1; then
  cat "$log" >&2
  exit 1
fi
sed -n 's/^CPack: - package: \(.*\) generated\.$/\1/p' "$log"
