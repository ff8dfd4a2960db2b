#!/bin/sh
# Checks the Debian package that make package built: check-package.sh BUILD_DIR
#  - the changelog's newest entry names the project's version
#    (CMakeLists.txt), which the package takes from it;
#  - a second build, from sources with fresh file times (as a fresh checkout
#    has them), in another directory, with another umask and another time
#    zone, gives the same bytes;
#  - no file in it names the checkout or either build directory;
#  - lintian --pedantic finds nothing in the source package or the binary
#    package: no error, no warning, no informational or pedantic tag that
#    debian/*lintian-overrides does not override with its reason.
set -eu
build=$(cd "$1" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/tw-package-check-XXXXXX")
trap 'rm -rf "$work"' EXIT
status=0
fail() {
  echo "check-package: $*" >&2
  status=1
}

first=$(sh "$root/scripts/make-package.sh" "$build")
logged=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)
project=$(sed -n 's/^project([A-Za-z]* VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
if [ "$logged" != "$project" ]; then
  fail "debian/changelog: its newest entry is version $logged, but the project's version (VERSION in CMakeLists.txt) is $project; the two must agree"
fi
touch "$root"/man/*.1 "$root/debian/changelog"  # the copy takes these times
second=$( (umask 077 && TZ=Pacific/Kiritimati sh "$root/scripts/make-package.sh" "$work/again"))
mkdir "$work/tree" "$work/first"
dpkg-deb -x "$second" "$work/tree"
if ! cmp -s "$first" "$second"; then
  fail "two builds of $(basename "$first") differ:"
  dpkg-deb -x "$first" "$work/first"
  dpkg-deb -c "$first" > "$work/first.txt"
  dpkg-deb -c "$second" > "$work/second.txt"
  diff "$work/first.txt" "$work/second.txt" >&2 || true
  diff -r "$work/first" "$work/tree" >&2 || true
  dpkg-deb -I "$first" > "$work/first.txt"
  dpkg-deb -I "$second" > "$work/second.txt"
  diff "$work/first.txt" "$work/second.txt" >&2 || true
fi

# The builds themselves ran in temporary directories named tw-package-*.
for dir in "$build" "$root" "tw-package-"; do
  if grep -rl -F "$dir" "$work/tree" >&2; then
    fail "the files above name the directory $dir"
  fi
done

# The source package and the binary package, through the .changes that
# lists both.
changes=$(ls "$work"/again/*.changes)
lintian_status=0
lintian --pedantic --display-info --tag-display-limit 0 --fail-on error,warning,info,pedantic \
  "$changes" > "$work/lintian.txt" 2>&1 || lintian_status=$?
grep -v 'running with root privileges is not recommended' "$work/lintian.txt" |
  sed 's/^/lintian: /'
if [ $lintian_status -ne 0 ]; then
  fail "lintian reports tags that no override accounts for, or could not run (exit status $lintian_status)"
fi
[ $status -eq 0 ] && echo "package checked: $(basename "$first") builds byte for byte the same with dpkg-buildpackage, lintian clean on the source and binary packages"
exit $status
