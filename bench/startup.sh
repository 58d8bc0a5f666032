#!/usr/bin/env bash
# Time from process start to the first painted main window, offscreen, averaged over runs.
# usage: bench/startup.sh [BUILD_DIR] [RUNS]
set -euo pipefail
build=${1:-build}; runs=${2:-10}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -m 700 "$scratch/runtime"
cp -r "$build/vaskelo" "$build/Datas" "$build/styles" "$scratch/"
export HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/runtime" QT_QPA_PLATFORM=offscreen
export VASKELO_EXIT_AFTER_FIRST_PAINT=1
total=0
for i in $(seq 1 "$runs"); do
  ms=$("$scratch/vaskelo" 2>/dev/null | awk '/first-paint-ms/ {print $2}')
  total=$((total + ms))
  echo "run $i: ${ms} ms"
done
echo "mean time to first paint: $((total / runs)) ms over $runs runs"
