#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz/ and runs one of them.
# usage: scripts/fuzz.sh NAME [SECONDS] [CORPUS_DIR...]
set -euo pipefail
cd "$(dirname "$0")/.."
name=${1:?fuzzer name}; secs=${2:-60}; shift $(( $# > 1 ? 2 : 1 ))
cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DVASKELO_FUZZ=ON -DVASKELO_BUILD_GUI=OFF -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVASKELO_SANITIZE=address >/dev/null
cmake --build build-fuzz --target "fuzz_$name"
mkdir -p "build-fuzz/corpus-$name"
exec "build-fuzz/fuzz_$name" -max_total_time="$secs" -rss_limit_mb=2048 "build-fuzz/corpus-$name" "$@"
