#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan) into build-fuzz/ and runs each one
# for the given number of seconds on its seed corpus, all at once. Fails on any finding.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-45}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DPELMARO_FUZZ=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j"$(nproc)"
targets=$(find build-fuzz/fuzz -maxdepth 1 -type f -name 'fuzz_*' -perm -u+x | sort)
[ -n "$targets" ] || { echo "fuzz: no targets built"; exit 1; }
pids=()
for t in $targets; do
  name=$(basename "$t")
  seeds="fuzz/corpus/${name#fuzz_}"
  work="build-fuzz/work/$name"
  rm -rf "$work"; mkdir -p "$work"
  "$t" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -print_final_stats=0 \
    -artifact_prefix="$work/" "$work" "$seeds" >"$work.log" 2>&1 &
  pids+=("$!:$name")
done
failed=0
for entry in "${pids[@]}"; do
  pid=${entry%%:*}; name=${entry#*:}
  if wait "$pid"; then
    echo "fuzz: $name clean for ${seconds}s"
  else
    echo "fuzz: $name FOUND A PROBLEM"; tail -40 "build-fuzz/work/$name.log"; failed=1
  fi
done
exit $failed
