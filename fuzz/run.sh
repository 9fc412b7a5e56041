#!/usr/bin/env bash
# Builds the fuzz targets of the TSP, DIMACS and GRA readers with clang
# (address and undefined-behaviour sanitizers) and runs each for the number
# of seconds given as the first argument (default 60). Exits non-zero when a
# target crashes, hangs, runs out of memory or finds a broken invariant; the
# input that did it is left under <build>/fuzz/artifacts_<target>/.
#
#   bash fuzz/run.sh [seconds] [build dir]
#
# The build dir defaults to build-fuzz in the repository. New inputs found by
# a run are kept in <build>/fuzz/corpus_<target>, next to the checked-in
# seeds, so repeated runs in one build dir pick up where they stopped.
set -euo pipefail

seconds="${1:-60}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(dirname "$here")"
build="${2:-$repo/build-fuzz}"

CXX=clang++ cmake -S "$repo" -B "$build" -DRINGSTAR_FUZZ=ON -DRINGSTAR_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j4 --target fuzz_tsp fuzz_dimacs fuzz_gra >/dev/null

status=0
for target in tsp dimacs gra; do
  corpus="$build/fuzz/corpus_$target"
  artifacts="$build/fuzz/artifacts_$target"
  mkdir -p "$corpus" "$artifacts"
  echo "fuzz_$target: ${seconds}s" >&2
  # -max_len lets whole small files through; -timeout is per input, well above
  # the slowest legitimate one (a node count at the readers' limit, some
  # seconds under the sanitizers), and such slow inputs are mutated less often.
  if ! "$build/fuzz/fuzz_$target" \
      -max_total_time="$seconds" -rss_limit_mb=2048 -max_len=4096 -timeout=60 \
      -entropic_scale_per_exec_time=1 \
      -dict="$here/$target.dict" -artifact_prefix="$artifacts/" -print_final_stats=1 \
      "$corpus" "$here/corpus_$target" 2>"$build/fuzz/fuzz_$target.log"; then
    status=1
    echo "fuzz_$target FAILED; see $build/fuzz/fuzz_$target.log and $artifacts/" >&2
    grep -E "ERROR|invariant broken|SUMMARY" "$build/fuzz/fuzz_$target.log" | head -20 >&2 || true
  else
    grep -E "stat::number_of_executed_units|cov:" "$build/fuzz/fuzz_$target.log" | tail -2 >&2 || true
  fi
done
exit "$status"
