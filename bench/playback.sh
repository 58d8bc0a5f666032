#!/usr/bin/env bash
# CPU of the program playing a title with its window shown, against `ffmpeg -re -f pulse`
# playing the same file, both counted with the sound server's CPU. Each side is a whole
# process started the way a user starts it: `vaskelo FILE` (set to play the file it is given,
# spectrum off) against `ffmpeg -re -i FILE -t N -f pulse`. A private PulseAudio with a null
# sink and, unless --offscreen, a private X server (Xvfb) are started for the run.
#
# usage: bench/playback.sh [--build DIR] [--seconds N] [--rounds R] [--sink-rate HZ]
#                          [--file-rate HZ] [--from S] [--offscreen] [--count-x] [--spectrum]
#                          [--tool] [--other-build DIR] [--effects] [--both]
#   --from S     count CPU from S seconds after each start (steady playback; default 0 = all)
#   --count-x    add the X server's CPU as well (the window's repaints cost it work)
#   --spectrum   the program shows its spectrum (off by default)
#   --tool       adds `vaskelo-tool play FILE --seconds N`: the audio path without a window
#   --other-build DIR  adds the program of another build folder (before and after a change)
#   --effects    adds the program with tempo +25 %, the "Bass" equalizer and the spectrum on
#   --both       adds the program with the spectrum on beside the one with it off, in one run
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=build seconds=30 rounds=7 sink_rate=44100 file_rate=44100 skip=0 offscreen=0 count_x=0
spectrum=0 tool=0 other='' effects=0 both=0
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$2; shift ;;
    --seconds) seconds=$2; shift ;;
    --rounds) rounds=$2; shift ;;
    --sink-rate) sink_rate=$2; shift ;;
    --file-rate) file_rate=$2; shift ;;
    --from) skip=$2; shift ;;
    --offscreen) offscreen=1 ;;
    --count-x) count_x=1 ;;
    --spectrum) spectrum=1 ;;
    --tool) tool=1 ;;
    --effects) effects=1 ;;
    --both) both=1 ;;
    --other-build) other=$(cd "$2" && pwd); shift ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
  esac
  shift
done
build=$(cd "$build" && pwd)

scratch=$(mktemp -d)
pulse_pid='' x_pid=''
cleanup() {
  [ -n "$pulse_pid" ] && kill "$pulse_pid" 2>/dev/null || true
  [ -n "$x_pid" ] && kill "$x_pid" 2>/dev/null || true
  for p in $pulse_pid $x_pid; do
    while kill -0 "$p" 2>/dev/null; do sleep 0.05; done
  done
  rm -rf "$scratch"
}
trap cleanup EXIT

mkdir -p "$scratch/home" "$scratch/state" "$scratch/data" "$scratch/tmp"
mkdir -m 700 "$scratch/runtime"
export HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/runtime" TMPDIR="$scratch/tmp"
export PULSE_RUNTIME_PATH="$scratch/runtime" PULSE_STATE_PATH="$scratch/state"
export PULSE_SERVER="unix:$scratch/native"
unset DBUS_SESSION_BUS_ADDRESS

cat >"$scratch/default.pa" <<EOF
load-module module-null-sink sink_name=vsink rate=$sink_rate channels=2
load-module module-native-protocol-unix auth-anonymous=1 socket=$scratch/native
set-default-sink vsink
EOF
pulseaudio -D -n -F "$scratch/default.pa" --exit-idle-time=-1 --use-pid-file=yes \
  --daemonize=yes 2>/dev/null
for _ in $(seq 100); do [ -S "$scratch/native" ] && break; sleep 0.05; done
pulse_pid=$(cat "$scratch/runtime/pid" 2>/dev/null || true)
if [ -z "$pulse_pid" ] || [ ! -S "$scratch/native" ]; then
  echo "skipped: a private PulseAudio daemon could not be started" >&2
  exit 0
fi
servers=(--server-pid "$pulse_pid")

if [ "$offscreen" = 1 ]; then
  export QT_QPA_PLATFORM=offscreen
  echo "window: offscreen (no X server)"
else
  mkfifo "$scratch/displayfd"
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$scratch/displayfd" >/dev/null 2>&1 &
  x_pid=$!
  read -r -t 10 display <"$scratch/displayfd" || { echo "skipped: Xvfb did not start" >&2; exit 0; }
  export DISPLAY=":$display" QT_QPA_PLATFORM=xcb
  echo "window: shown on Xvfb $DISPLAY"
  [ "$count_x" = 1 ] && servers+=(--server-pid "$x_pid")
fi

# A title of the length played plus a margin, as a user's MP3 would be (VBR, stereo).
file="$scratch/title.mp3"
ffmpeg -nostdin -v error -f lavfi \
  -i "aevalsrc=0.3*sin(2*PI*(200+3*t)*t)|0.3*sin(2*PI*(700-t)*t):s=$file_rate:d=$((seconds + 10))" \
  -c:a libmp3lame -q:a 2 "$file"

# The program plays the file it is given; it ends after N seconds.
printf '[settings]\nPlayAfterFileSelect=1\nshowspectrum=%s\n' "$spectrum" \
  >"$scratch/data/vaskelo.ini"
export VASKELO_DATA_DIR="$scratch/data" VASKELO_EXIT_AFTER_PLAYING="$seconds"

cases=(--case "ffmpeg -re -f pulse"
  "ffmpeg -nostdin -v error -re -i $file -t $seconds -f pulse vaskelo-bench"
  --case "vaskelo FILE" "$build/vaskelo $file")
if [ -n "$other" ]; then
  cases+=(--case "vaskelo FILE (other build)" "$other/vaskelo $file")
fi
if [ "$both" = 1 ]; then
  mkdir -p "$scratch/spectrum"
  printf '[settings]\nPlayAfterFileSelect=1\nshowspectrum=1\n' >"$scratch/spectrum/vaskelo.ini"
  cases+=(--case "vaskelo FILE, spectrum on"
    "env VASKELO_DATA_DIR=$scratch/spectrum $build/vaskelo $file")
fi
if [ "$effects" = 1 ]; then
  mkdir -p "$scratch/effects"
  printf '[settings]\nPlayAfterFileSelect=1\nshowspectrum=1\ntempo=25\nequalizer_isaktiv=1\nequalizer=%s\n' \
    '10,0F,0D,0C,0B,09,09,0A,0A,0B,0B,1' >"$scratch/effects/vaskelo.ini"
  cases+=(--case "vaskelo FILE, tempo+equalizer+spectrum"
    "env VASKELO_DATA_DIR=$scratch/effects $build/vaskelo $file")
fi
if [ "$tool" = 1 ]; then
  cases+=(--case "vaskelo-tool play" "$build/vaskelo-tool play $file --seconds $seconds")
fi

echo "title: MP3 ${file_rate} Hz stereo; sink: null sink ${sink_rate} Hz; ${seconds} s played;" \
  "spectrum $([ "$spectrum" = 1 ] && echo on || echo off)"
[ -n "$other" ] && echo "other build: $other"
python3 "$here/compare.py" --rounds "$rounds" --from "$skip" "${servers[@]}" "${cases[@]}"
