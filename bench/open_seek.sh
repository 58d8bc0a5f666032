#!/usr/bin/env bash
# Opening an hour-long title and starting it at 59:00, whole process against whole process:
# `vaskelo-tool decode` (open, exact length, 0.1 s from 59:00) against the ffmpeg command line
# doing the same, for Musepack, WMA, MP3, FLAC, Opus in WebM, AMR and Monkey's Audio (mono, low
# bit rate where the format has one, made once).
# usage: bench/open_seek.sh [BUILD_DIR] [ROUNDS] [OTHER_TOOL]
# OTHER_TOOL, when given, is a second vaskelo-tool (an older build) measured beside this one.
set -euo pipefail
build=${1:-build}; rounds=${2:-7}; other=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
tool="$build/vaskelo-tool"
files="$build/bench-files/hour"
mkdir -p "$files"
tone="sine=frequency=440:beep_factor=2:sample_rate=44100:duration=3600"
make_file() { # make EXT ffmpeg-output-args...
  local out="$files/hour.$1"; shift
  [ -s "$out" ] && return
  ffmpeg -nostdin -v error -y -f lavfi -i "$tone" -ac 1 "$@" "$out.part"
  mv "$out.part" "$out"
}
make_file wma -c:a wmav2 -b:a 32k -f asf
make_file mp3 -c:a libmp3lame -b:a 32k -f mp3
make_file flac -f flac
make_file webm -c:a libopus -b:a 32k -f webm
if [ ! -s "$files/hour.mpc" ]; then
  ffmpeg -nostdin -v error -f lavfi -i "$tone" -ac 1 -f wav - |
    mpcenc --silent --quality 0 --overwrite - "$files/hour.part.mpc"
  mv "$files/hour.part.mpc" "$files/hour.mpc"
fi
if [ ! -s "$files/hour.amr" ]; then
  ffmpeg -nostdin -v error -f lavfi -i "$tone" -ac 1 -ar 8000 -f wav - |
    sox -t wav - -t amr-nb "$files/hour.part.amr"
  mv "$files/hour.part.amr" "$files/hour.amr"
fi
if [ ! -s "$files/hour.ape" ]; then
  ffmpeg -nostdin -v error -y -f lavfi -i "$tone" -ac 1 "$files/hour.part.wav"
  jmac c2 "$files/hour.part.wav" "$files/hour.part.ape" >/dev/null
  rm "$files/hour.part.wav"
  mv "$files/hour.part.ape" "$files/hour.ape"
fi
for ext in mpc wma mp3 flac webm amr ape; do
  f="$files/hour.$ext"
  seek=(--case ffmpeg "ffmpeg -nostdin -v error -ss 3540 -i $f -t 0.1 -f null -"
        --case vaskelo "$tool decode $f --from 3540 --seconds 0.1 --raw /dev/null")
  open=(--case ffmpeg "ffmpeg -nostdin -v error -i $f -t 0.1 -f null -"
        --case vaskelo "$tool decode $f")
  if [ -n "$other" ]; then
    seek+=(--case other "$other decode $f --from 3540 --seconds 0.1 --raw /dev/null")
    open+=(--case other "$other decode $f")
  fi
  echo "== start at 59:00, .$ext"
  python3 "$here/compare.py" --rounds "$rounds" "${seek[@]}"
  echo "== open (exact length), .$ext"
  python3 "$here/compare.py" --rounds "$rounds" "${open[@]}"
done
