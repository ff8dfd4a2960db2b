#!/bin/sh
# Checks the Debian package that make package built: check-package.sh BUILD_DIR
#  - the changelog's newest entry names the package's version, which is the
#    project's (CMakeLists.txt);
#  - a second build, in a build directory of its own, with fresh file times
#    (the sources' too, as a fresh checkout has them), another umask and
#    another time zone, gives the same bytes;
#  - no file in it names the build directory;
#  - lintian --pedantic finds no error and no warning, and no informational
#    tag beside those accepted below.
set -eu
build=$(cd "$1" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/tw-package-XXXXXX")
trap 'rm -rf "$work"' EXIT
status=0
fail() {
  echo "check-package: $*" >&2
  status=1
}

first=$(sh "$root/scripts/make-package.sh" "$build")
cp "$first" "$work/first.deb"
packaged=$(dpkg-deb -f "$first" Version)
logged=$(dpkg-parsechangelog -l "$root/packaging/changelog" -S Version)
if [ "$logged" != "$packaged" ]; then
  fail "packaging/changelog: its newest entry is version $logged, but the project's version (VERSION in CMakeLists.txt, the package's) is $packaged; the two must agree"
fi
touch "$root"/man/*.1 "$root/packaging/changelog"  # made anew from these
# Another path: the build directory must not reach the programs either.
again="$work/build-again"
cmake -S "$root" -B "$again" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF >/dev/null
cmake --build "$again" -j "$(nproc)" --target twinstall twpack twseal twsample package_files \
  >/dev/null
second=$( (umask 077 && TZ=Pacific/Kiritimati sh "$root/scripts/make-package.sh" "$again"))
mkdir "$work/tree" "$work/first"
dpkg-deb -x "$second" "$work/tree"
if ! cmp -s "$work/first.deb" "$second"; then
  fail "two builds of $(basename "$first") differ:"
  dpkg-deb -x "$work/first.deb" "$work/first"
  dpkg-deb -c "$work/first.deb" > "$work/first.txt"
  dpkg-deb -c "$second" > "$work/second.txt"
  diff "$work/first.txt" "$work/second.txt" >&2 || true
  diff -r "$work/first" "$work/tree" >&2 || true
  dpkg-deb -I "$work/first.deb" > "$work/first.txt"
  dpkg-deb -I "$second" > "$work/second.txt"
  diff "$work/first.txt" "$work/second.txt" >&2 || true
fi

for dir in "$build" "$again" "$root"; do
  if grep -rl -F "$dir" "$work/tree" >&2; then
    fail "the files above name the directory $dir"
  fi
done

# Informational tags that stay, each for its reason:
#  - spare-manual-page for twinstall(1): the page is for whoever runs an
#    installer file (TW152OS2.EXE, wherever it was unpacked), not for a
#    command on the PATH; the image it is made from is in /usr/lib.
accepted='spare-manual-page \[usr/share/man/man1/twinstall.1.gz\]'
lintian_status=0
lintian --pedantic --display-info --tag-display-limit 0 --fail-on error,warning "$second" \
  > "$work/lintian.txt" 2>&1 || lintian_status=$?
grep -v 'running with root privileges is not recommended' "$work/lintian.txt" |
  sed 's/^/lintian: /'
if [ $lintian_status -ne 0 ]; then
  fail "lintian reports errors or warnings, or could not run (exit status $lintian_status)"
fi
if grep '^[IPX]: ' "$work/lintian.txt" | grep -v -E ": ($accepted)\$" >&2; then
  fail "lintian reports the informational tags above, which are not accepted"
fi
[ $status -eq 0 ] && echo "package checked: $(basename "$first") builds byte for byte the same, lintian clean"
exit $status
