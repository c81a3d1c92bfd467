#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time.
# Usage: scripts/fuzz.sh [SECONDS_PER_TARGET]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
secs=${1:-30}
if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz: clang++ not found, fuzzing skipped"
  exit 0
fi
# The window rooms are configured too (the slot files live in the editor's room); only the
# fuzzers and what they link are built.
gen=()
if command -v ninja >/dev/null 2>&1; then gen=(-G Ninja); fi
[ -f "$top/build-fuzz/CMakeCache.txt" ] && gen=()
CC=clang CXX=clang++ cmake -S "$top" -B "$top/build-fuzz" "${gen[@]}" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DKAO_BUILD_FUZZ=ON -DKAO_BUILD_TESTS=OFF -DKAO_BUILD_BENCH=OFF -DKAO_BUILD_GUI=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build-fuzz" --target fuzzers -j "$(nproc)"
shopt -s nullglob
ran=0
for exe in "$top"/build-fuzz/fuzz/fuzz_*; do
  [ -f "$exe" ] && [ -x "$exe" ] || continue
  name=$(basename "$exe")
  corpus="$top/build-fuzz/corpus/$name"
  mkdir -p "$corpus"
  seed="$(dirname "$exe")/seed_$name"
  if [ -x "$seed" ]; then "$seed" "$corpus"; fi
  echo "fuzz: $name for ${secs}s"
  "$exe" -max_total_time="$secs" -max_len=300000 -rss_limit_mb=2048 -print_final_stats=0 "$corpus" \
    >"$top/build-fuzz/$name.log" 2>&1 || { tail -n 40 "$top/build-fuzz/$name.log"; echo "fuzz: $name FAILED"; exit 1; }
  ran=$((ran + 1))
done
echo "fuzz: $ran targets ran clean"
