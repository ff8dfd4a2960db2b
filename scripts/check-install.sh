#!/bin/sh
# Installs the build into a fresh prefix and uses what was installed: the
# tools run from there, the image there packs a release that verifies, the
# man pages are in their section and the licence and changelog in the
# package's documentation.
# Usage: check-install.sh BUILD_DIR VERSION
set -eu
build=$1
version=$2
prefix=$(mktemp -d "${TMPDIR:-/tmp}/tw-install-XXXXXX")
trap 'rm -rf "$prefix"' EXIT

fail() {
  echo "check-install: $*" >&2
  exit 1
}

cmake --install "$build" --prefix "$prefix" >/dev/null || fail "cmake --install failed"

for tool in twpack twseal twsample; do
  [ -x "$prefix/bin/$tool" ] || fail "bin/$tool is missing"
  got=$("$prefix/bin/$tool" --version) || fail "$tool --version failed"
  [ "$got" = "$tool (Tarnwick Install) $version" ] || fail "$tool --version says: $got"
done
image="$prefix/lib/tarnwick/twinstall"
cmp -s "$build/bin/twinstall" "$image" || fail "lib/tarnwick/twinstall differs from the built image"
for page in twpack twseal twsample twinstall; do
  gzip -t "$prefix/share/man/man1/$page.1.gz" 2>/dev/null || fail "man page $page.1.gz is missing"
done
doc="$prefix/share/doc/tarnwick-install"
gzip -t "$doc/changelog.gz" 2>/dev/null || fail "doc/tarnwick-install/changelog.gz is missing"
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' \
  "$doc/copyright" 2>/dev/null || fail "doc/tarnwick-install/copyright is missing"

# The installed pieces work together, away from the build tree.
work="$prefix/work"
mkdir "$work"
"$prefix/bin/twsample" "$work/release"
"$prefix/bin/twpack" pack "$image" "$work/release" "$work/TW152OS2.EXE"
"$prefix/bin/twpack" verify "$work/TW152OS2.EXE" >/dev/null || fail "the packed installer does not verify"
echo "installed into a fresh prefix: tools, image, man pages and documents in place"
