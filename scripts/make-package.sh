#!/bin/sh
# Builds the Debian package as a maintainer does, dpkg-buildpackage from
# debian/, in a copy of the sources of its own, so that nothing is written
# beside the checkout and no build directory in it is reused:
#   make-package.sh OUTDIR
# Leaves in OUTDIR the binary package, its debug symbols, the source package
# and the .changes that lists them all; prints the binary package's path.
# Every time in the package is SOURCE_DATE_EPOCH, which dpkg-buildpackage
# takes from the changelog when it is not set.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$1"
out=$(cd "$1" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/tw-package-XXXXXX")
trap 'rm -rf "$work"' EXIT
version=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)
src="$work/tarnwick-install-$version"
mkdir "$src"
# The sources as they stand, edits included, without what builds, demos and
# version control keep in the checkout.
tar -C "$root" --exclude=./.git --exclude=./build --exclude='./build-*' --exclude=./demo \
  --exclude=./debian/build --exclude='./obj-*' -cf - . | tar -C "$src" -xf -
if ! (cd "$src" && dpkg-buildpackage -us -uc --build=full) > "$work/build.log" 2>&1; then
  cat "$work/build.log" >&2
  exit 1
fi
for file in "$work"/*_"$version"*; do
  cp "$file" "$out/"
done
echo "$out/tarnwick-install_${version}_$(dpkg-architecture -qDEB_HOST_ARCH).deb"
