#!/usr/bin/env bash
# Whole runs of `ringstar` next to the `cbc` program solving the very LP file
# that run exported (same engine, the cbc program's own defaults).
#
#   bench/run_ringstar_bench.sh
#
# Environment:
#   RINGSTAR_BIN   an existing ringstar binary (skips the Release build)
#   BUILD_DIR      where to build otherwise (default /tmp/ringstar-bench-build)
#   CBC            the cbc program (default: cbc on PATH)
#   TIME_LIMIT     cap per solve in seconds; a capped run counts as the cap (default 120)
#   KEEP_RUNS      1 keeps the run directories (their path is printed)
#
# Instances: uniform integer points in [0,1000]^2, n = 15, 20, 25, 30 (seed n),
# each with p = n/4, n/2, 3n/4; plus att48 and eil51 with p = 5.
# Exits non-zero when a run fails or the two optimal values differ.
set -euo pipefail

script_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$script_dir/.." && pwd)
cbc=${CBC:-cbc}
limit=${TIME_LIMIT:-120}
command -v "$cbc" >/dev/null || { echo "cbc program not found: $cbc" >&2; exit 1; }
command -v python3 >/dev/null || { echo "python3 is needed for the arithmetic" >&2; exit 1; }

# shellcheck source=bench/instances.sh
source "$script_dir/instances.sh"
if [[ -n "${RINGSTAR_BIN:-}" ]]; then
  ringstar=$(readlink -f "$RINGSTAR_BIN")
else
  ringstar=$(bench_build "$repo" ringstar ringstar/ringstar)
fi
[[ -x "$ringstar" ]] || { echo "not an executable: $ringstar" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/ringstar-bench.XXXXXX")
if [[ "${KEEP_RUNS:-0}" == 1 ]]; then
  echo "run directories kept in $work" >&2
else
  trap 'rm -rf "$work"' EXIT
fi

bench_cases "$work/instances"

results="$work/results.tsv"
: >"$results"
for c in "${CASES[@]}"; do
  IFS='|' read -r name tsp p <<<"$c"
  dir="$work/$name-p$p"
  mkdir -p "$dir"
  cp "$tsp" "$dir/$name.tsp"
  echo "running $name p=$p" >&2

  t0=$(bench_now)
  rc=0
  (cd "$dir" && timeout "$limit" "$ringstar" "$name" "$p" >ringstar.log 2>&1) || rc=$?
  t1=$(bench_now)
  rs_time=$(bench_elapsed "$t0" "$t1")
  rs_state=ok
  if [[ $rc == 124 ]]; then rs_state=capped; rs_time=$limit
  elif [[ $rc != 0 ]]; then rs_state="exit$rc"; fi
  rs_value=$(sed -n 's/^Solution value  = //p' "$dir/ringstar.log" | tail -1)

  cbc_state=nolp cbc_time=NA cbc_value=
  if [[ -s "$dir/sortie.lp" ]]; then
    t0=$(bench_now)
    rc=0
    (cd "$dir" && timeout "$limit" "$cbc" sortie.lp solve >cbc.log 2>&1) || rc=$?
    t1=$(bench_now)
    cbc_time=$(bench_elapsed "$t0" "$t1")
    cbc_state=ok
    if [[ $rc == 124 ]]; then cbc_state=capped; cbc_time=$limit
    elif [[ $rc != 0 ]]; then cbc_state="exit$rc"
    elif ! grep -q '^Result - Optimal solution found' "$dir/cbc.log"; then cbc_state=notopt; fi
    cbc_value=$(sed -n 's/^Objective value: *//p' "$dir/cbc.log" | tail -1)
  fi
  printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$name" "$p" "$rs_state" "$rs_time" "${rs_value:-NA}" \
    "$cbc_state" "$cbc_time" "${cbc_value:-NA}" >>"$results"
done

python3 - "$results" "$limit" <<'EOF'
import math, sys
rows = [l.rstrip("\n").split("\t") for l in open(sys.argv[1]) if l.strip()]
limit = float(sys.argv[2])

def sgm(ts, shift=1.0):
    return math.exp(sum(math.log(t + shift) for t in ts) / len(ts)) - shift

def same(rs, cbc):
    # ringstar prints the value with the stream's default 6 significant
    # digits; compare against cbc's value shown the same way.
    shown = float(f"{cbc:.6g}")
    return abs(shown - rs) <= 1e-6 * max(1.0, abs(rs))

bad = 0
both = []
print(f"{'instance':<10} {'p':>3} {'ringstar s':>11} {'cbc s':>9} {'ratio':>7}  value / check")
for name, p, rs_state, rs_t, rs_v, cbc_state, cbc_t, cbc_v in rows:
    note = ""
    if rs_state == "ok" and cbc_state == "ok":
        ok = same(float(rs_v), float(cbc_v))
        note = f"{rs_v} {'same' if ok else 'DIFFERENT (cbc ' + cbc_v + ')'}"
        bad += not ok
    else:
        note = f"ringstar {rs_state}, cbc {cbc_state}"
        bad += rs_state not in ("ok", "capped") or cbc_state not in ("ok", "capped", "notopt")
    ratio = "NA"
    if cbc_t != "NA":
        r, c = float(rs_t), float(cbc_t)
        both.append((name, p, r, c))
        ratio = f"{r / c:.2f}"
    print(f"{name:<10} {p:>3} {float(rs_t):>11.2f} {cbc_t if cbc_t == 'NA' else f'{float(cbc_t):.2f}':>9} {ratio:>7}  {note}")

if both:
    rs_all = sgm([r for *_, r, c in both]); cbc_all = sgm([c for *_, r, c in both])
    print(f"\nshifted geometric mean (shift 1 s) over {len(both)}: ringstar {rs_all:.2f} s, "
          f"cbc {cbc_all:.2f} s, ratio {rs_all / cbc_all:.3f}")
    hard = [(r, c) for *_, r, c in both if c > 20.0]
    if hard:
        print(f"  instances where cbc needs > 20 s ({len(hard)}): ratio "
              f"{sgm([r for r, _ in hard]) / sgm([c for _, c in hard]):.3f}")
    else:
        print("  no instance where cbc needs > 20 s")
    worst = max(both, key=lambda b: b[2] / b[3])
    print(f"  worst per-instance ratio: {worst[2] / worst[3]:.2f} ({worst[0]} p={worst[1]})")
if bad:
    print(f"\n{bad} run(s) failed or disagree", file=sys.stderr)
    sys.exit(1)
EOF
