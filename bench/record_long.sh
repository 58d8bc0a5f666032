#!/usr/bin/env bash
# Recording the playback mix, in two measurements against a private PulseAudio null sink:
#  1. CPU of playing a title while recording it to FLAC and to MP3, against playing alone
#     (`vaskelo-tool play` beside `vaskelo-tool record`, encoder and sound server counted),
#     in alternating rounds through bench/compare.py.
#  2. One long recording while the title plays (and, with --load, busy processes compete for
#     the CPU): the tool's count of lost blocks and its largest backlog, and the decoded length
#     of the file against the length asked for and the wall time.
#
# usage: bench/record_long.sh [--build DIR] [--seconds N] [--rounds R] [--minutes M]
#                             [--encoder flac|mp3|ogg|wav] [--load K] [--no-cpu] [--no-long]
#   --seconds N   length of each round of the CPU comparison (default 20)
#   --minutes M   length of the long recording (default 10; may be a fraction such as 0.5)
#   --load K      K busy processes run during the long recording (default 0)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

if [ "${1:-}" = --pair ]; then
  # One side of the CPU comparison: play FILE for N seconds and record it meanwhile.
  encoder=$2 file=$3 seconds=$4 tool=$5 out=$6
  "$tool" play "$file" --seconds "$seconds" >/dev/null &
  player=$!
  "$tool" record --encoder "$encoder" --mode stereo --seconds "$seconds" --to "$out" >"$out/last.json"
  wait "$player"
  python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); sys.exit(d["lost_blocks"] != 0)' \
    "$out/last.json"
  rm -f "$out"/*record.*
  exit 0
fi

build=build seconds=20 rounds=7 minutes=10 encoder=flac load=0 cpu=1 long=1
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$2; shift ;;
    --seconds) seconds=$2; shift ;;
    --rounds) rounds=$2; shift ;;
    --minutes) minutes=$2; shift ;;
    --encoder) encoder=$2; shift ;;
    --load) load=$2; shift ;;
    --no-cpu) cpu=0 ;;
    --no-long) long=0 ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
  esac
  shift
done
build=$(cd "$build" && pwd)
tool="$build/vaskelo-tool"

scratch=$(mktemp -d)
pulse_pid='' load_pids=()
cleanup() {
  for p in "${load_pids[@]}"; do kill "$p" 2>/dev/null || true; done
  [ -n "$pulse_pid" ] && kill "$pulse_pid" 2>/dev/null || true
  [ -n "$pulse_pid" ] && while kill -0 "$pulse_pid" 2>/dev/null; do sleep 0.05; done
  rm -rf "$scratch"
}
trap cleanup EXIT

mkdir -p "$scratch/home" "$scratch/state" "$scratch/data" "$scratch/tmp" "$scratch/out"
mkdir -m 700 "$scratch/runtime"
export HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/runtime" TMPDIR="$scratch/tmp"
export PULSE_RUNTIME_PATH="$scratch/runtime" PULSE_STATE_PATH="$scratch/state"
export PULSE_SERVER="unix:$scratch/native" VASKELO_DATA_DIR="$scratch/data"
unset DBUS_SESSION_BUS_ADDRESS

cat >"$scratch/default.pa" <<PA
load-module module-null-sink sink_name=vsink rate=44100 channels=2
load-module module-native-protocol-unix auth-anonymous=1 socket=$scratch/native
set-default-sink vsink
PA
pulseaudio -D -n -F "$scratch/default.pa" --exit-idle-time=-1 --use-pid-file=yes \
  --daemonize=yes 2>/dev/null
for _ in $(seq 100); do [ -S "$scratch/native" ] && break; sleep 0.05; done
pulse_pid=$(cat "$scratch/runtime/pid" 2>/dev/null || true)
if [ -z "$pulse_pid" ] || [ ! -S "$scratch/native" ]; then
  echo "skipped: a private PulseAudio daemon could not be started" >&2
  exit 0
fi

long_seconds=$(python3 -c "print(round(float('$minutes') * 60))")
length=$(( (seconds > long_seconds ? seconds : long_seconds) + 10 ))
file="$scratch/title.mp3"
ffmpeg -nostdin -v error -f lavfi \
  -i "aevalsrc=0.3*sin(2*PI*(200+3*t)*t)|0.3*sin(2*PI*(700-t)*t):s=44100:d=$length" \
  -c:a libmp3lame -q:a 2 "$file"
echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"

if [ "$cpu" = 1 ]; then
  echo "== CPU: playing ${seconds} s alone against playing and recording it (stereo)"
  python3 "$here/compare.py" --rounds "$rounds" --server-pid "$pulse_pid" \
    --case "play alone" "$tool play $file --seconds $seconds" \
    --case "play + record FLAC" "bash $here/record_long.sh --pair flac $file $seconds $tool $scratch/out" \
    --case "play + record MP3" "bash $here/record_long.sh --pair mp3 $file $seconds $tool $scratch/out"
fi

if [ "$long" = 1 ]; then
  for _ in $(seq "$load"); do
    python3 -c 'while True: pass' &
    load_pids+=($!)
  done
  echo "== long recording: ${long_seconds} s to $encoder while playing, $load busy processes," \
    "load average $(cut -d' ' -f1-3 /proc/loadavg)"
  "$tool" play "$file" --seconds "$long_seconds" >/dev/null &
  player=$!
  start=$(date +%s.%N)
  /usr/bin/time -f "record: wall %e s, cpu %U+%S s (with the encoder)" \
    "$tool" record --encoder "$encoder" --mode stereo --seconds "$long_seconds" \
    --to "$scratch/out" >"$scratch/long.json"
  end=$(date +%s.%N)
  wait "$player"
  for p in "${load_pids[@]}"; do kill "$p" 2>/dev/null || true; done
  load_pids=()
  recorded=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["file"])' "$scratch/long.json")
  decoded=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$recorded")
  cat "$scratch/long.json"
  python3 - "$scratch/long.json" "$decoded" "$start" "$end" <<'PY'
import json, sys
d = json.load(open(sys.argv[1]))
decoded, start, end = float(sys.argv[2]), float(sys.argv[3]), float(sys.argv[4])
wall = end - start
print(f"lost blocks: {d['lost_blocks']}; largest backlog: {d['largest_backlog_seconds']} s "
      f"({d['largest_backlog_bytes']} bytes)")
print(f"decoded {decoded:.3f} s, tool counted {d['seconds']:.3f} s, wall {wall:.3f} s "
      f"(the tool records N s of audio; the wall time adds the start, the sound server's "
      f"delay and the encoder's finish)")
sys.exit(0 if d["lost_blocks"] == 0 else 1)
PY
fi
