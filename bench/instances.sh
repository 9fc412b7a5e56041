# shellcheck shell=bash
# Sourced by the benchmark scripts: the benchmark set.
#
#   bench_cases DIR   writes the generated instances into DIR and fills the
#                     array CASES with "name|tsp file|p" entries
#
# Generated instances: uniform integer points in [0,1000]^2 drawn by Python's
# Mersenne Twister seeded with n, for n = 15, 20, 25, 30, each with
# p = n/4, n/2, 3n/4; then att48 and eil51 from TSPLIB with p = 5.

# Builds one target of the Release build (in BUILD_DIR, default
# /tmp/ringstar-bench-build) and prints the path of the program.
bench_build() {  # repo target path-inside-build
  local repo=$1 target=$2 inside=$3 build=${BUILD_DIR:-/tmp/ringstar-bench-build}
  echo "building Release $target in $build" >&2
  cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DRINGSTAR_BENCH=ON \
    -DRINGSTAR_TESTS=OFF >"$build.cmake.log" 2>&1 || { cat "$build.cmake.log" >&2; return 1; }
  cmake --build "$build" -j4 --target "$target" >"$build.build.log" 2>&1 ||
    { tail -40 "$build.build.log" >&2; return 1; }
  echo "$build/$inside"
}

bench_gen_instance() {  # n seed file
  python3 - "$1" "$2" "$3" <<'PY'
import random, sys
n, seed, path = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
rng = random.Random(seed)
with open(path, "w") as f:
    f.write(f"NAME : u{n}s{seed}\nTYPE : TSP\nDIMENSION : {n}\n"
            "EDGE_WEIGHT_TYPE : EUC_2D\nNODE_COORD_SECTION\n")
    for i in range(1, n + 1):
        f.write(f"{i} {rng.randint(0, 1000)} {rng.randint(0, 1000)}\n")
    f.write("EOF\n")
PY
}

bench_cases() {  # DIR
  local dir=$1 here data n f p name
  here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
  data="$here/../data"
  mkdir -p "$dir"
  CASES=()
  for n in 15 20 25 30; do
    f="$dir/u${n}s${n}.tsp"
    bench_gen_instance "$n" "$n" "$f"
    for p in $((n / 4)) $((n / 2)) $((3 * n / 4)); do CASES+=("u${n}s${n}|$f|$p"); done
  done
  for name in att48 eil51; do
    [[ -r "$data/$name.tsp" ]] || { echo "missing $data/$name.tsp" >&2; return 1; }
    CASES+=("$name|$data/$name.tsp|5")
  done
}

# Wall-clock timing.
bench_now() { date +%s.%N; }
bench_elapsed() { python3 -c "import sys; print(f'{float(sys.argv[2]) - float(sys.argv[1]):.3f}')" "$1" "$2"; }
