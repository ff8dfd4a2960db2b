#!/bin/sh
# mandoc's strictest check on every man page: any message fails.
# Exits 77 (skipped) where mandoc is not installed.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
if ! command -v mandoc >/dev/null; then
  echo "mandoc is not installed (scripts/ensure-deps.sh test installs it): skipped"
  exit 77
fi
out=$(mandoc -T lint -W all "$root"/man/*.1 2>&1)
if [ -n "$out" ]; then
  echo "$out"
  exit 1
fi
echo "mandoc -T lint: nothing to report on $(ls "$root"/man/*.1 | wc -l) pages"
