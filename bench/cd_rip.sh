#!/bin/sh
# Ripping a 60-minute disc image to FLAC: vaskelo-tool cd rip against cd-paranoia and flac run
# by hand on the same image, alternating, ROUNDS times each. Prints wall and CPU seconds of
# every round and the min/median/max of both and of their ratio (goal: at most 1.1).
#   bench/cd_rip.sh BUILD_DIR [ROUNDS] [MINUTES]
set -eu
build=$(cd "$1" && pwd)
rounds=${2:-7}
minutes=${3:-60}
src=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export VASKELO_DATA_DIR="$work/data/" HOME="$work/home"
mkdir -p "$VASKELO_DATA_DIR" "$HOME"

# Twelve five-minute tracks make the hour.
tracks=""
n=0
while [ $n -lt $((minutes / 5)) ]; do
    tracks="$tracks audio:300:$((220 + n * 37))"
    n=$((n + 1))
done
/usr/bin/python3 "$src/scripts/make-cd-image.py" "$work" disc $tracks

# One timed run: prints "wall cpu" in seconds (CPU of the children, user + system).
timed() {
    /usr/bin/time -f "%e %U %S" -o "$work/time" "$@" >/dev/null 2>&1
    awk '{ printf "%.2f %.2f\n", $1, $2 + $3 }' "$work/time"
}

ours() {
    rm -rf "$work/out"
    timed "$build/vaskelo-tool" cd rip "$work/disc.cue" --format flac --to "$work/out" --no-lookup
}

# By hand: each track read by cd-paranoia to a WAV file, then flac with the same options.
by_hand() {
    rm -rf "$work/hand" && mkdir -p "$work/hand"
    cat > "$work/hand.sh" <<SCRIPT
set -e
cd "$work/hand"
i=1
while [ \$i -le $((minutes / 5)) ]; do
    cd-paranoia -q -d "$work/disc.cue" "\$i" "t\$i.wav"
    flac -s -4 -b 4608 "t\$i.wav" -o "t\$i.flac"
    rm "t\$i.wav"
    i=\$((i + 1))
done
SCRIPT
    timed sh "$work/hand.sh"
}

: > "$work/res-ours"
: > "$work/res-hand"
r=1
while [ "$r" -le "$rounds" ]; do
    ours >> "$work/res-ours"
    by_hand >> "$work/res-hand"
    echo "round $r: ours $(tail -1 "$work/res-ours")  by hand $(tail -1 "$work/res-hand")  (wall cpu)"
    r=$((r + 1))
done

stats() { # column of a file: min median max
    sort -n -k"$2" "$1" | awk -v c="$2" '{ v[NR] = $c } END { printf "%.2f/%.2f/%.2f", v[1], v[int((NR + 1) / 2)], v[NR] }'
}
paste "$work/res-ours" "$work/res-hand" | awk '{ print $1 / $3, $2 / $4 }' > "$work/ratio"
echo "ours    wall $(stats "$work/res-ours" 1) s  cpu $(stats "$work/res-ours" 2) s  (min/median/max)"
echo "by hand wall $(stats "$work/res-hand" 1) s  cpu $(stats "$work/res-hand" 2) s"
echo "ratio   wall $(stats "$work/ratio" 1)  cpu $(stats "$work/ratio" 2)"
