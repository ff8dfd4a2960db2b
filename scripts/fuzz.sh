#!/bin/sh
# Runs every fuzz target for a while: scripts/fuzz.sh BUILD_DIR SECONDS [NAME...]
# (only the named targets, when names are given).
# Seeds come from fuzz/corpus/NAME; inputs that reach new code are kept in
# BUILD_DIR/corpus/NAME; an input that breaks a property or crashes is saved
# as BUILD_DIR/findings/NAME-crash-... (copy it into fuzz/corpus/NAME once
# fixed, so that the regression run keeps it). Prints the executions per
# target and a second, and fails when any target found something.
set -u
dir=$1
seconds=$2
shift 2
root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$dir/findings"
build=$(cd "$dir" && pwd)  # absolute: the targets work in a directory of their own
status=0
summary=""
for fuzzer in "$build"/bin/fuzz_*; do
  [ -x "$fuzzer" ] || continue
  name=$(basename "$fuzzer" | sed 's/^fuzz_//')
  if [ $# -gt 0 ]; then
    case " $* " in *" $name "*) ;; *) continue ;; esac
  fi
  mkdir -p "$build/corpus/$name"
  log="$build/findings/$name.log"
  echo "fuzz_$name: $seconds s"
  "$fuzzer" -max_total_time="$seconds" -timeout=20 -max_len=8192 -print_final_stats=1 \
    -artifact_prefix="$build/findings/$name-" \
    "$build/corpus/$name" "$root/fuzz/corpus/$name" >"$log" 2>&1
  rc=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
  if [ "$rc" -ne 0 ]; then
    status=1
    summary="$summary
  fuzz_$name: FOUND A FAULT after ${runs:-?} executions, see $log"
  else
    summary="$summary
  fuzz_$name: ${runs:-?} executions in $seconds s (${rate:-?} a second), nothing found"
  fi
done
echo "fuzzing:$summary"
exit $status
