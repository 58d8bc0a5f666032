#!/usr/bin/env bash
# Large lists, whole process against whole process (bench/compare.py):
#   loading playlists of 10k, 100k and 300k entries with `vaskelo-tool playlist load` (the
#   window's store and model) against bench_stat_list, a C loop that stats the same paths;
#   scanning a dropped 50k-file tree with `vaskelo-tool playlist scan` (the window's drop)
#   against `find DIR -type f`. bench_lists makes the same comparisons inside one process.
# usage: bench/lists.sh [BUILD_DIR] [ROUNDS]
set -euo pipefail
build=$(cd "${1:-build}" && pwd); rounds=${2:-7}
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export VASKELO_DATA_DIR="$scratch/data" HOME="$scratch/home"
mkdir -p "$VASKELO_DATA_DIR" "$HOME"
tool="$build/vaskelo-tool"; stat="$build/bench/bench_stat_list"

# 300 folders of 1,000 empty files; a playlist of the first N files.
/usr/bin/python3 - "$scratch" <<'PY'
import os, sys
root = sys.argv[1]
paths = []
for d in range(300):
    folder = os.path.join(root, "music", f"artist {d // 10}", f"album {d}")
    os.makedirs(folder)
    for i in range(1000):
        p = os.path.join(folder, f"{i + 1:02d} Title number {i} of album {d}.mp3")
        os.close(os.open(p, os.O_CREAT | os.O_WRONLY, 0o644))
        paths.append(p)
head = ['<?xml version="1.0" encoding="ISO-8859-1"?>',
        '<!DOCTYPE playliste[<!ELEMENT playliste ANY>]>', '<playliste m_vaskelo>']
for n in (10000, 100000, 300000):
    lines = head + [f'<entry name="{k}">{p}</entry>' for k, p in enumerate(paths[:n])]
    lines.append('</playliste m_vaskelo>')
    with open(os.path.join(root, f"list{n}.vsk"), "w", newline="") as f:
        f.write("\r\n".join(lines) + "\r\n")
PY

for n in 10000 100000 300000; do
  echo "== load a playlist of $n entries"
  "$here/compare.py" --rounds "$rounds" \
    --case "C stat loop" "$stat $scratch/list$n.vsk" \
    --case "playlist load" "$tool playlist load $scratch/list$n.vsk"
done
# 50 albums = 50,000 files.
mkdir "$scratch/drop"
for d in $(seq 0 49); do mv "$scratch/music/artist $((d / 10))/album $d" "$scratch/drop/"; done
echo "== drop a tree of 50,000 files"
"$here/compare.py" --rounds "$rounds" \
  --case "find -type f" "find $scratch/drop -type f" \
  --case "playlist scan" "$tool playlist scan $scratch/drop"
