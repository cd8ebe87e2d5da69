#!/usr/bin/env bash
# CI fuzz step: builds the fuzz targets with clang, one for each program of
# the build's list, and runs each for a bounded time from the seed corpus,
# failing on any finding. A target merges each input for every assembler
# its program serves.
#
#   .ci/fuzz.sh                 about 12 seconds per target
#   FUZZ_SECONDS=60 .ci/fuzz.sh longer runs
#   FUZZ_RUNS=10000000 .ci/fuzz.sh   a number of inputs instead of a time
#
# A finding is left in build/fuzz/findings/ as the input that broke the
# target; `build/fuzz/fuzz/fuzz-NAME FILE` runs it again.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-12}
runs=${FUZZ_RUNS:-}
build=build/fuzz

# clang, and libFuzzer's runtime.
tools/deps fuzz

echo "== building the fuzz targets"
cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTINTLIST_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
# A target for each program, named after the folder of its profile.
targets=($(awk '{ print $2 }' "$build/programs.txt"))
cmake --build "$build" --target "${targets[@]/#/fuzz-}"

# Each target grows its own corpus from the seeds; the seeds stay as they are.
rm -rf "$build/findings"
mkdir -p "$build/findings"
limit=(-max_total_time="$seconds")
[ -n "$runs" ] && limit=(-runs="$runs")
failed=()
for t in "${targets[@]}"; do
  echo "== fuzz-$t"
  mkdir -p "$build/corpus/$t"
  if ! "$build/fuzz/fuzz-$t" "$build/corpus/$t" fuzz/corpus \
      -dict="$build/fuzz/tintlist.dict" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
      "${limit[@]}" -print_final_stats=1 \
      -artifact_prefix="$build/findings/$t-" 2>"$build/fuzz-$t.log"; then
    tail -n 40 "$build/fuzz-$t.log"
    failed+=("$t")
  else
    grep -E '^stat::number_of_executed_units' "$build/fuzz-$t.log" || true
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz findings in: ${failed[*]} (inputs in $build/findings/)"
  exit 1
fi
echo "== no findings"
