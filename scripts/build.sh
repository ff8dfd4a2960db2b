#!/bin/sh
# cmake --build with its arguments, without the "Built target" line that
# every target up to date prints: a make that has nothing to do says
# nothing. Compiler lines, warnings and errors pass as they come; the exit
# status is cmake's.
set -u
status=$(mktemp "${TMPDIR:-/tmp}/tw-build-XXXXXX")
trap 'rm -f "$status"' EXIT
{
  cmake --build "$@"
  echo $? > "$status"
} | grep --line-buffered -v '^\[ *[0-9]*%\] Built target '
exit "$(cat "$status")"
