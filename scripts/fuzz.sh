#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz/ and runs one of them.
# usage: scripts/fuzz.sh NAME [SECONDS] [libFuzzer options or more corpus folders...]
set -euo pipefail
cd "$(dirname "$0")/.."
name=${1:?fuzzer name}; secs=${2:-60}; shift $(( $# > 1 ? 2 : 1 ))
cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DVASKELO_FUZZ=ON -DVASKELO_BUILD_GUI=OFF -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVASKELO_SANITIZE=address >/dev/null
cmake --build build-fuzz -j "${JOBS:-2}" --target "fuzz_$name"
# The corpus grows across runs and stays out of git; the seeds are made once by a script.
mkdir -p "build-fuzz/corpus-$name"
if [ ! -d "build-fuzz/seeds-$name" ]; then
  scripts/fuzz_seeds.py "$name" "build-fuzz/seeds-$name.part"
  mv "build-fuzz/seeds-$name.part" "build-fuzz/seeds-$name"
fi
exec "build-fuzz/fuzz_$name" -max_total_time="$secs" -rss_limit_mb=2048 -artifact_prefix=build-fuzz/ \
  "build-fuzz/corpus-$name" "build-fuzz/seeds-$name" "$@"
