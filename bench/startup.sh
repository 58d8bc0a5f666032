#!/usr/bin/env bash
# Time from exec to the first painted main window with a playlist loaded at start, offscreen.
# The clock starts before exec and stops when the program reports that its first paint and
# the start-up work after it (the playlist load) are done. Every run has its own temporary
# folder, home and data folder, so a running instance cannot take the start over.
# usage: bench/startup.sh [BUILD_DIR] [RUNS] [ROWS]
set -euo pipefail
build=$(cd "${1:-build}" && pwd); runs=${2:-9}; rows=${3:-10000}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
exec /usr/bin/python3 - "$build" "$runs" "$rows" "$scratch" <<'PY'
import os, shutil, statistics, subprocess, sys, time
build, runs, rows, scratch = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
music = os.path.join(scratch, "music")
paths = []
for i in range(rows):
    folder = os.path.join(music, f"album {i // 1000}")
    os.makedirs(folder, exist_ok=True)
    p = os.path.join(folder, f"{i % 1000 + 1:02d} Title number {i}.mp3")
    open(p, "wb").close()
    paths.append(p)
playlist = os.path.join(scratch, "start.vsk")
with open(playlist, "w", newline="") as f:
    lines = ['<?xml version="1.0" encoding="ISO-8859-1"?>',
             '<!DOCTYPE playliste[<!ELEMENT playliste ANY>]>', '<playliste m_vaskelo>']
    lines += [f'<entry name="{k}">{p}</entry>' for k, p in enumerate(paths)]
    lines.append('</playliste m_vaskelo>')
    f.write("\r\n".join(lines) + "\r\n")
walls, cpus, inner = [], [], []
for r in range(runs):
    run = os.path.join(scratch, f"run{r}")
    env = dict(os.environ)
    for name in ("home", "tmp", "runtime", "data"):
        os.makedirs(os.path.join(run, name), mode=0o700)
    env.update(HOME=os.path.join(run, "home"), TMPDIR=os.path.join(run, "tmp"),
               XDG_RUNTIME_DIR=os.path.join(run, "runtime"),
               VASKELO_DATA_DIR=os.path.join(run, "data"), QT_QPA_PLATFORM="offscreen",
               VASKELO_EXIT_AFTER_FIRST_PAINT="1")
    with open(os.path.join(run, "data", "vaskelo.ini"), "w") as f:
        f.write(f"[settings]\ncurrent_playlist={playlist}\nloadlastplaylist=1\n")
    start = time.perf_counter()
    proc = subprocess.Popen([os.path.join(build, "vaskelo")], env=env, stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, text=True)
    ms = None
    for line in proc.stdout:
        if line.startswith("first-paint-ms"):
            wall = (time.perf_counter() - start) * 1e3
            ms = int(line.split()[1])
            break
    _, status, usage = os.wait4(proc.pid, 0)
    if ms is None:
        sys.exit(f"run {r + 1}: the program reported no first paint (status {status})")
    walls.append(wall)
    cpus.append((usage.ru_utime + usage.ru_stime) * 1e3)
    inner.append(ms)
    print(f"run {r + 1}: {wall:.0f} ms from exec (program's own clock {ms} ms)")
print(f"time to first paint with a {rows}-row playlist over {runs} runs, ms as min / median / "
      f"max: wall {min(walls):.0f} / {statistics.median(walls):.0f} / {max(walls):.0f}; "
      f"CPU of the whole run {min(cpus):.0f} / {statistics.median(cpus):.0f} / {max(cpus):.0f}")
PY
