#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer (and ASan and UBSan) and runs each for a bounded
# time, from its kept corpus in fuzz/corpus/. Fails on any crash, hang (10 s for one input), leak
# or sanitizer report, and leaves the input that caused it in build/fuzz/runs/<target>/; keep it as
# fuzz/corpus/<target>/<what-it-does>, where every build's tests replay it from then on.
#
# Usage: tools/fuzz.sh [seconds per target, default 30]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
targets=(script_reader preferences_reader command_line)

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"$(nproc)"

runs=build/fuzz/runs
rm -rf "$runs"
status=0
for t in "${targets[@]}"; do
  dir=$runs/$t
  mkdir -p "$dir/found"
  dict=()
  [ -f "fuzz/$t.dict" ] && dict=(-dict="fuzz/$t.dict")
  if "build/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -max_len=16384 -print_final_stats=1 -artifact_prefix="$dir/" "${dict[@]}" \
      "$dir/found" "fuzz/corpus/$t" >"$dir/log" 2>&1; then
    executed=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/log")
    echo "fuzz: $t: ${executed:-?} inputs in $seconds s, none misbehaved"
  else
    echo "fuzz: $t misbehaved; the input is in $dir/ (its log: $dir/log):" >&2
    grep -E "ERROR|SUMMARY|fuzz check failed|Test unit written" "$dir/log" | head -20 >&2 || true
    status=1
  fi
done
exit $status
