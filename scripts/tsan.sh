#!/usr/bin/env bash
# Builds the audio, playback and cut tests with ThreadSanitizer in build-tsan/, runs them and prints
# how many race reports they produced. Exits non-zero on a report or a failing test.
# usage: scripts/tsan.sh [gtest filter]
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD
filter=${1:-*}
export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVASKELO_SANITIZE=thread \
  -DVASKELO_BUILD_GUI=OFF >/dev/null || exit 2

tools=(vaskelo-tool vaskelo-tool-lists vaskelo-tool-full)
tests=()
for f in tests/audio/*_test.cpp tests/playback/*_test.cpp tests/cutmodule/*_test.cpp; do
  name=$(basename "$f" _test.cpp)
  [[ $name == u_* ]] && continue # window tests are not part of this build
  tests+=("$(basename "$(dirname "$f")")_$name")
done
cmake --build build-tsan -j "${JOBS:-2}" --target "${tools[@]}" "${tests[@]}" || exit 2

# die_after_fork=0: the cut tests start ffmpeg through QProcess while threads run, which the
# sanitizer would otherwise end at the first thread started after the fork.
export TSAN_OPTIONS="halt_on_error=0 second_deadlock_stack=1 die_after_fork=0 suppressions=$root/tests/tsan.supp ${TSAN_OPTIONS:-}"
export QT_QPA_PLATFORM=offscreen
logs=build-tsan/tsan-logs
rm -rf "$logs" && mkdir -p "$logs"
failed=0 reports=0
for t in "${tests[@]}"; do
  log=$logs/$t.log
  if ! "build-tsan/tests/$t" --gtest_filter="$filter" >"$log" 2>&1; then
    failed=$((failed + 1))
    echo "FAILED: $t (see $log)"
  fi
  n=$(grep -c '^WARNING: ThreadSanitizer' "$log")
  reports=$((reports + n))
  echo "$t: $n reports"
done
echo "ThreadSanitizer reports: $reports"
echo "Failing test programs: $failed"
[[ $reports -eq 0 && $failed -eq 0 ]]
