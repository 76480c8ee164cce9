#!/usr/bin/env bash
# The libFuzzer targets (fuzz/fuzz_*.cpp), built with clang (ASan + UBSan) into build-fuzz/.
#
#   bash scripts/fuzz.sh [SECONDS]   the open-ended campaign: every target at once for SECONDS
#                                    (default 600) of random mutation on its corpus and its
#                                    regression inputs. Run it >= 10 minutes per target after
#                                    any change to a parser; a finding is left in
#                                    build-fuzz/campaign/<target>/ as crash-*, leak-*, ...
#   bash scripts/fuzz.sh check       the test command's step, the same on every machine:
#                                    1. every target runs each file of fuzz/corpus/<target>/
#                                       and fuzz/regressions/<target>/ once;
#                                    2. a mutation pass of a fixed seed and a fixed number of
#                                       runs, one process per target, from a fresh work folder.
#
# <target> is the target's name without "fuzz_" (decode, clipboard_bmp, profile, ...).
# Fails on any finding, with one line naming the target and the input.
set -euo pipefail
cd "$(dirname "$0")/.."

# The mutation pass of `check`: these do not change from machine to machine or day to day.
# The run counts give about a minute per target on one core; the workbook readers are the
# slowest per input. PELMARO_FUZZ_CHECK_RUNS overrides them all (for trying the script).
CHECK_SEED=1
check_runs() {
  if [ -n "${PELMARO_FUZZ_CHECK_RUNS:-}" ]; then echo "$PELMARO_FUZZ_CHECK_RUNS"; return; fi
  case $1 in
    xls | xlsx) echo 60000 ;;
    *) echo 300000 ;;
  esac
}
# What would make the pass depend on the clock or the machine is off: the growth of the
# mutation length (timed), the reload of the corpus folder (timed), the hit counts and the
# comparison operands (which carry addresses) as coverage; edges alone steer it.
CHECK_FLAGS=(-len_control=0 -reload=0 -use_counters=0 -use_cmp=0 -use_value_profile=0)
# Generous per-input limits, so that a slow or loaded machine gives the same verdict.
LIMITS=(-rss_limit_mb=2048 -malloc_limit_mb=2048 -timeout=60)

mode=${1:-600}

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DPELMARO_FUZZ=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j"$(nproc)"
targets=$(find build-fuzz/fuzz -maxdepth 1 -type f -name 'fuzz_*' -perm -u+x | sort)
[ -n "$targets" ] || { echo "fuzz: no targets built"; exit 1; }

# The seed inputs of a target, one path a line, in a fixed order.
inputs_of() {
  local name=$1 dirs=()
  for d in "fuzz/corpus/$name" "fuzz/regressions/$name"; do [ -d "$d" ] && dirs+=("$d"); done
  [ ${#dirs[@]} -gt 0 ] || return 0
  find "${dirs[@]}" -type f ! -name '.*' ! -name 'README*' | LC_ALL=C sort
}

# Waits for the (pid:target) jobs in "${jobs[@]}", each logging to $logdir/<target>.log, and
# runs report <target> <status> for each; returns 1 when any failed.
jobs=()
wait_all() {
  local failed=0 entry pid name status
  for entry in "${jobs[@]}"; do
    pid=${entry%%:*}; name=${entry#*:}
    status=0; wait "$pid" || status=$?
    report "$name" "$status" || failed=1
  done
  jobs=()
  return $failed
}

# The input a failed libFuzzer run was on: the artifact it saved, else the last file it ran.
failing_input() {
  local log=$1 artifact
  artifact=$(grep -o 'Test unit written to [^ ]*' "$log" | tail -1 | sed 's/Test unit written to //' || true)
  if [ -n "$artifact" ]; then echo "$artifact"; return; fi
  grep -o '^Running: .*' "$log" | tail -1 | sed 's/^Running: //' || true
}

if [ "$mode" = check ]; then
  # 1. Every committed input once. Files (not folders) are passed, so libFuzzer runs each
  # and prints "Running: <file>" before it.
  logdir=build-fuzz/check
  rm -rf "$logdir"; mkdir -p "$logdir"
  for t in $targets; do
    name=$(basename "$t"); name=${name#fuzz_}
    mapfile -t files < <(inputs_of "$name")
    [ ${#files[@]} -gt 0 ] || { echo "fuzz: $name has no corpus in fuzz/corpus/$name"; exit 1; }
    "$t" "${LIMITS[@]}" -runs=1 "${files[@]}" >"$logdir/$name.replay.log" 2>&1 &
    jobs+=("$!:$name")
  done
  report() {
    local name=$1 status=$2 log="$logdir/$1.replay.log" n
    n=$(grep -c '^Running: ' "$log" || true)
    if [ "$status" -eq 0 ] && grep -q '^Executed ' "$log"; then
      echo "fuzz: $name: $n committed inputs pass"
      return 0
    fi
    tail -60 "$log"
    echo "fuzz: $name FAILED on $(failing_input "$log") (log: $log)"
    return 1
  }
  wait_all || { echo "fuzz: a committed input fails; see above"; exit 1; }

  # 2. The fixed mutation pass: one process per target (no -jobs/-workers, whose order
  # depends on scheduling), the seeds in a fixed order, new inputs into an empty folder.
  for t in $targets; do
    name=$(basename "$t"); name=${name#fuzz_}
    work="$logdir/$name"
    runs=$(check_runs "$name")
    mkdir -p "$work/new"
    inputs_of "$name" | paste -sd, >"$work/seeds.txt"
    "$t" "${LIMITS[@]}" "${CHECK_FLAGS[@]}" -seed="$CHECK_SEED" -runs="$runs" \
      -print_final_stats=1 \
      -seed_inputs="@$work/seeds.txt" -artifact_prefix="$work/" "$work/new" \
      >"$logdir/$name.log" 2>&1 &
    jobs+=("$!:$name")
  done
  report() {
    local name=$1 status=$2 log="$logdir/$1.log" cov
    if [ "$status" -eq 0 ] && grep -q '^Done ' "$log"; then
      cov=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)
      echo "fuzz: $name clean for ${cov:-?} mutated inputs (seed $CHECK_SEED)"
      return 0
    fi
    tail -60 "$log"
    echo "fuzz: $name FAILED in the mutation pass (seed $CHECK_SEED, $(check_runs "$name") runs) on" \
      "$(failing_input "$log") (log: $log);" \
      "mend the fault, then keep the input in fuzz/regressions/$name/"
    return 1
  }
  wait_all || exit 1
  exit 0
fi

# The campaign.
seconds=$mode
case "$seconds" in '' | *[!0-9]*) echo "usage: scripts/fuzz.sh [SECONDS | check]"; exit 2 ;; esac
logdir=build-fuzz/campaign
for t in $targets; do
  name=$(basename "$t"); name=${name#fuzz_}
  work="$logdir/$name"
  rm -rf "$work"; mkdir -p "$work/new"
  seeds=("fuzz/corpus/$name")
  [ -d "fuzz/regressions/$name" ] && seeds+=("fuzz/regressions/$name")
  nice "$t" "${LIMITS[@]}" -max_total_time="$seconds" -print_final_stats=0 \
    -artifact_prefix="$work/" "$work/new" "${seeds[@]}" >"$logdir/$name.log" 2>&1 &
  jobs+=("$!:$name")
done
report() {
  local name=$1 status=$2 log="$logdir/$1.log"
  if [ "$status" -eq 0 ]; then
    echo "fuzz: $name clean for ${seconds}s"
    return 0
  fi
  tail -60 "$log"
  echo "fuzz: $name FOUND A PROBLEM: $(failing_input "$log") (log: $log);" \
    "mend it and commit the input to fuzz/regressions/$name/ with the fix"
  return 1
}
wait_all
