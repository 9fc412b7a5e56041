#!/usr/bin/env bash
# The solver defaults of the modelling layer, measured with the `cbc` program
# on the LP files of the benchmark set (the same engine as the layer's
# CbcMain1 run, the same model as the program exports).
#
#   bench/solver_defaults.sh                  defaults vs the candidate rule
#   bench/solver_defaults.sh 'name=OPTIONS'…  more option sets, applied to every
#                                             instance (e.g. 'cutsroot=-cuts root')
#   bench/solver_defaults.sh --stress         50 solves of the small and mid
#                                             instances with the parallel options
#                                             forced on: no crash, same values
#
# The candidate rule: CBC's repeatable parallel search (-threads 100+T) when
# the constraint matrix has at least PARALLEL_NONZEROS entries, else CBC's
# own default (one thread). Non-zeros are counted as the layer counts them:
# every variable occurrence in the rows, the explicit zeros of empty rows too.
#
# Environment:
#   PARALLEL_NONZEROS  threshold of the candidate rule (default 5000)
#   PARALLEL_THREADS   T (default min(8, cores))
#   REPEAT             runs per instance and option set; the median is kept (default 3)
#   TIME_LIMIT         cap per solve in seconds, counted as the cap (default 120)
#   ONLY               regular expression on "name-pP" to run a subset
#   STRESS_SOLVES      solves of the stress run (default 50)
#   STRESS_MAX_SECONDS instances in the stress run: one-thread solve within this (default 20)
#   BENCH_MODEL_BIN    an existing bench_model binary (skips the Release build)
#   BUILD_DIR          where to build otherwise (default /tmp/ringstar-bench-build)
#   CBC                the cbc program (default: cbc on PATH)
# Runs are sequential: a timing never shares the machine with another of ours.
#
# Measured with cbc 2.10.8 on 8 shared cores (medians of 3 rounds where the
# rule changes anything), shifted geometric mean, shift 1 s, ratio to defaults:
#   -threads 108 everywhere 0.97 (worst 1.67, on n = 20: start-up cost)
#   -threads 104 everywhere 1.05;  -heuristicsOnOff off 1.38 (worst 4.7)
#   -threads 108 from 5000 non-zeros (n >= 24), else defaults: 0.90, over
#   20 s 0.91, worst 1.08; 50 stress solves with -threads 108: no crash, same
#   values and node counts.
set -euo pipefail

script_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$script_dir/.." && pwd)
# shellcheck source=bench/instances.sh
source "$script_dir/instances.sh"

cbc=${CBC:-cbc}
limit=${TIME_LIMIT:-120}
repeat=${REPEAT:-3}
nz_threshold=${PARALLEL_NONZEROS:-5000}
cores=$(nproc)
threads=${PARALLEL_THREADS:-$((cores < 8 ? cores : 8))}
parallel_opts="-threads $((100 + threads))"
command -v "$cbc" >/dev/null || { echo "cbc program not found: $cbc" >&2; exit 1; }
command -v python3 >/dev/null || { echo "python3 is needed for the arithmetic" >&2; exit 1; }

stress=0
sets=()
for a in "$@"; do
  case $a in
    --stress) stress=1 ;;
    *=*) sets+=("$a") ;;
    *) echo "unknown argument: $a (want --stress or name=OPTIONS)" >&2; exit 2 ;;
  esac
done

if [[ -n "${BENCH_MODEL_BIN:-}" ]]; then
  exporter=$(readlink -f "$BENCH_MODEL_BIN")
else
  exporter=$(bench_build "$repo" bench_model bench/bench_model)
fi
[[ -x "$exporter" ]] || { echo "not an executable: $exporter" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/solver-defaults.XXXXXX")
trap 'rm -rf "$work"' EXIT
bench_cases "$work/instances"

nonzeros() {  # LP file: variable occurrences between "Subject To" and "Bounds"
  awk 'tolower($0) ~ /^subject to/ {on = 1; next}
       tolower($0) ~ /^(bounds|generals|binar|end)/ {on = 0}
       on { for (i = 1; i <= NF; i++)
              if ($i ~ /^[A-Za-z_][A-Za-z0-9_#]*$/) n++ }
       END { print n + 0 }' "$1"
}

# One solve: prints "state seconds value nodes".
solve() {  # LP file, options...
  local lp=$1 dir rc=0 t0 t1 state value secs nodes
  shift
  dir=$(mktemp -d "$work/run.XXXXXX")
  t0=$(bench_now)
  (cd "$dir" && timeout "$limit" "$cbc" "$lp" "$@" -solve -quit >cbc.log 2>&1) || rc=$?
  t1=$(bench_now)
  secs=$(bench_elapsed "$t0" "$t1")
  state=ok
  if [[ $rc == 124 ]]; then state=capped; secs=$limit
  elif [[ $rc != 0 ]]; then state="exit$rc"
  elif ! grep -q '^Result - Optimal solution found' "$dir/cbc.log"; then state=notopt; fi
  value=$(sed -n 's/^Objective value: *//p' "$dir/cbc.log" | tail -1)
  nodes=$(sed -n 's/^Enumerated nodes: *//p' "$dir/cbc.log" | tail -1)
  rm -rf "$dir"
  echo "$state $secs ${value:-NA} ${nodes:-NA}"
}

# Export every model once.
lps=()
for c in "${CASES[@]}"; do
  IFS='|' read -r name tsp p <<<"$c"
  id="$name-p$p"
  [[ -n "${ONLY:-}" && ! "$id" =~ ${ONLY} ]] && continue
  "$exporter" --export "$tsp" "$p" "$work/$id.lp" >/dev/null
  lps+=("$id|$(nonzeros "$work/$id.lp")")
done
[[ ${#lps[@]} -gt 0 ]] || { echo "no instance selected" >&2; exit 1; }

if [[ $stress == 1 ]]; then
  # Small and mid models (those the cbc program solves on one thread within
  # STRESS_MAX_SECONDS, default 20), cycled, with the parallel options forced
  # on whatever the size, so the parallel code path meets many models. The
  # repeatable mode must also give the same node count every time.
  total=${STRESS_SOLVES:-50}
  small=()
  declare -A reference=() ref_nodes=()
  for e in "${lps[@]}"; do
    IFS='|' read -r id nz <<<"$e"
    read -r state secs value nodes < <(solve "$work/$id.lp")
    echo "reference $id (one thread): $state $secs s $value" >&2
    if [[ $state == ok ]] && python3 -c "import sys; sys.exit(float(sys.argv[1]) > float(sys.argv[2]))" \
        "$secs" "${STRESS_MAX_SECONDS:-20}"; then
      small+=("$id")
      reference[$id]=$value
    fi
  done
  [[ ${#small[@]} -gt 0 ]] || { echo "no small or mid instance" >&2; exit 1; }
  fails=0
  for ((k = 0; k < total; k++)); do
    id=${small[k % ${#small[@]}]}
    # shellcheck disable=SC2086
    read -r state secs value nodes < <(solve "$work/$id.lp" $parallel_opts)
    verdict=same
    if [[ $state != ok ]]; then verdict="FAILED ($state)"; fails=$((fails + 1))
    elif ! python3 -c "import sys; a, b = map(float, sys.argv[1:]); sys.exit(abs(a - b) > 1e-6 * max(1, abs(a)))" \
        "$value" "${reference[$id]}"; then
      verdict="DIFFERENT (one thread: ${reference[$id]})"; fails=$((fails + 1))
    elif [[ -n "${ref_nodes[$id]:-}" && ${ref_nodes[$id]} != "$nodes" ]]; then
      verdict="NOT REPEATABLE (nodes ${ref_nodes[$id]} then $nodes)"; fails=$((fails + 1))
    fi
    ref_nodes[$id]=${ref_nodes[$id]:-$nodes}
    printf '%3d %-14s %s %6.2f s %s nodes %s %s\n' $((k + 1)) "$id" "$parallel_opts" "$secs" "$value" "$nodes" "$verdict"
  done
  echo "stress: $total solves of ${#small[@]} instances with $parallel_opts, $fails failed, differed or did not repeat"
  [[ $fails == 0 ]]
  exit
fi

# name=options; "candidate" is resolved per instance.
all_sets=("defaults=" "candidate=RULE" "${sets[@]}")
results="$work/results.tsv"
: >"$results"
for e in "${lps[@]}"; do
  IFS='|' read -r id nz <<<"$e"
  for ((r = 1; r <= repeat; r++)); do
    # Option sets interleaved within a round, so drift in the machine's load
    # falls on all of them alike.
    for s in "${all_sets[@]}"; do
      label=${s%%=*} opts=${s#*=}
      if [[ $opts == RULE ]]; then
        opts=""
        [[ $nz -ge $nz_threshold ]] && opts=$parallel_opts
      fi
      # shellcheck disable=SC2086  # options are words on purpose
      read -r state secs value nodes < <(solve "$work/$id.lp" $opts)
      echo "$id ($nz non-zeros) round $r: $label ${opts:-(cbc defaults)}: $state $secs s $value" >&2
      printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$id" "$nz" "$label" "$state" "$secs" "$value" >>"$results"
    done
  done
done

python3 - "$results" "$nz_threshold" "$parallel_opts" <<'EOF'
import math, statistics, sys
from collections import OrderedDict
rows = [l.rstrip("\n").split("\t") for l in open(sys.argv[1]) if l.strip()]
print(f"candidate: {sys.argv[3]} when non-zeros >= {sys.argv[2]}, else cbc defaults")
labels = list(OrderedDict.fromkeys(r[2] for r in rows))
inst = list(OrderedDict.fromkeys((r[0], int(r[1])) for r in rows))
t, bad = {}, []
vals = {}
for i, nz, label, state, secs, value in rows:
    t.setdefault((i, label), []).append(float(secs))
    if state not in ("ok", "capped"):
        bad.append(f"{i} {label}: {state}")
    if state == "ok":
        vals.setdefault(i, set()).add(float(value))
med = {k: statistics.median(v) for k, v in t.items()}

def sgm(ts):
    return math.exp(sum(math.log(x + 1.0) for x in ts) / len(ts)) - 1.0

print(f"{'instance':<14} {'nonzeros':>8} " + " ".join(f"{l:>11}" for l in labels))
for i, nz in inst:
    print(f"{i:<14} {nz:>8} " + " ".join(f"{med[(i, l)]:>10.2f}s" for l in labels))
base = [med[(i, labels[0])] for i, _ in inst]
hard = [k for k, (i, _) in enumerate(inst) if base[k] > 20.0]
print(f"\nshifted geometric means (shift 1 s), medians of the rounds; ratios to {labels[0]}:")
for l in labels:
    ts = [med[(i, l)] for i, _ in inst]
    ratios = [a / b for a, b in zip(ts, base)]
    w = max(range(len(ts)), key=lambda k: ratios[k])
    line = f"  {l:<12} {sgm(ts):7.2f} s  ratio {sgm(ts) / sgm(base):.3f}"
    if hard:
        line += f"  (> 20 s: {sgm([ts[k] for k in hard]) / sgm([base[k] for k in hard]):.3f})"
    line += f"  worst {ratios[w]:.2f} ({inst[w][0]})"
    print(line)
for i, v in vals.items():
    if max(v) - min(v) > 1e-6 * max(1.0, abs(max(v))):
        bad.append(f"{i}: optimal values differ {sorted(v)}")
if bad:
    print("\nproblems:\n  " + "\n  ".join(bad), file=sys.stderr)
    sys.exit(1)
print("every solve agrees on the optimal value")
EOF
