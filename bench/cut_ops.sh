#!/usr/bin/env bash
# Cut operations, whole process against whole process (bench/compare.py):
#   removing two cuts from a long MP3 with `vaskelo-tool cuts export --remove` against the same
#   ffmpeg commands run one after another by a plain script (goal: ratio <= 1.05);
#   the same removal by stream copy (--copy) against re-encoding.
# The MP3 (seeded noise, 128 kb/s) is generated here; MINUTES defaults to 60.
# usage: bench/cut_ops.sh [BUILD_DIR] [ROUNDS] [MINUTES]
set -euo pipefail
build=$(cd "${1:-build}" && pwd); rounds=${2:-7}; minutes=${3:-60}
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export VASKELO_DATA_DIR="$scratch/data" HOME="$scratch/home"
mkdir -p "$VASKELO_DATA_DIR" "$HOME" "$scratch/out" "$scratch/hand"
tool="$build/vaskelo-tool"
src="$scratch/long.mp3"; db="$scratch/cuts.db"
total=$((minutes * 60))
# Two cuts: a 60th of the title a tenth into it, a 36th at its half (60 min: 60 s and 100 s).
a1=$((total / 10)); a2=$((a1 + total / 60)); b1=$((total / 2)); b2=$((b1 + total / 36))

echo "generating a $minutes-minute MP3 ..."
ffmpeg -v error -y -f lavfi -i "anoisesrc=d=$total:c=pink:seed=3:r=44100:a=0.3" -ac 2 \
  -c:a libmp3lame -b:a 128k "$src"
"$tool" cuts add "$src" "$a1" "$a2" --db "$db" >/dev/null
"$tool" cuts add "$src" "$b1" "$b2" --db "$db" >/dev/null

# The commands the tool runs, typed out: three parts, the concat list, the join.
fmt() { printf '%d.000000' "$1"; }
inopts=(-protocol_whitelist file -format_whitelist
  "wav,w64,mp3,flac,ogg,asf,aac,mov,ape,flv,dts,dtshd,ac3,eac3,tta,mpc,mpc8,wv,aiff,caf,libopenmpt,matroska,au,amr,truehd,mlp")
enc=(-c:a libmp3lame -b:a 320k -ar 44100 -ac 2)
hand="$scratch/by_hand.sh"
{
  echo '#!/usr/bin/env bash'
  echo 'set -e'
  echo "t='$scratch/hand/Temp'; mkdir -p \"\$t\"; rm -f \"\$t\"/*"
  i=0
  for r in "0 $a1" "$a2 $b1" "$b2 $total"; do
    set -- $r
    echo "ffmpeg ${inopts[*]@Q} -i '$src' -ss $(fmt "$1") -to $(fmt "$2") -vn -sn -dn -map 0:a:0 ${enc[*]} \"\$t/part$i.mp3\" </dev/null"
    i=$((i + 1))
  done
  echo "printf 'ffconcat version 1.0\nfile %s\nfile %s\nfile %s\n' \"'\$t/part0.mp3'\" \"'\$t/part1.mp3'\" \"'\$t/part2.mp3'\" > \"\$t/concat.txt\""
  echo "ffmpeg -y -protocol_whitelist file -f concat -safe 0 -i \"\$t/concat.txt\" -c:a libmp3lame -b:a 320k '$scratch/hand/long-cut.mp3' </dev/null"
  echo "rm -r \"\$t\""
} >"$hand"
chmod +x "$hand"

echo "== remove two cuts from a $minutes-minute MP3: tool against the same ffmpeg commands"
"$here/compare.py" --rounds "$rounds" \
  --case "ffmpeg by hand" "$hand" \
  --case "cuts export --remove" "$tool cuts export $src --remove --to $scratch/out --db $db"

echo "== stream copy against re-encoding"
"$here/compare.py" --rounds "$rounds" \
  --case "re-encode" "$tool cuts export $src --remove --to $scratch/out --db $db" \
  --case "stream copy" "$tool cuts export $src --remove --copy --to $scratch/out --db $db"
