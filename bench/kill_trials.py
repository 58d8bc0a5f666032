#!/usr/bin/python3
"""Kill and full-disk trials for every writer of vaskelo-tool, in numbers.

Each trial restores a file, starts a write through vaskelo-tool and either kills it (after a
random delay, just before a random write/sync/close/rename, or after a random byte count) or
makes the disk full or failing at a random byte. Afterwards the file must be byte for byte the
old one or the new one; anything else counts as damaged. A failing run must also exit non-zero.

  bench/kill_trials.py --tool build/vaskelo-tool --shim build/tests/libvaskelo_faultshim.so \
      [--trials 1200] [--disk-trials 300] [--seed 1] [--big-flac-mb 500]

--big-flac-mb also measures what a tag change that fits the file's padding costs on a FLAC
file of that size, now that it replaces the whole file.
"""
import argparse
import hashlib
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time


def sha(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            h.update(block)
    return h.hexdigest()


def ffmpeg(out, seconds, codec):
    subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                    f"sine=frequency=440:sample_rate=44100:duration={seconds}", "-ac", "2"]
                   + codec + [out], check=True)


class Case:
    def __init__(self, name, path, args):
        self.name, self.path, self.args = name, path, args
        self.base = path + ".base"
        self.temps = 0


def make_cases(tool, folder, seconds):
    formats = [("mp3", []), ("flac", []), ("ogg", ["-c:a", "libvorbis"]), ("opus", []),
               ("wma", ["-c:a", "wmav2"])]
    cases = []
    for ext, codec in formats:
        for kind in ("fits", "grows"):
            path = os.path.join(folder, f"{ext}-{kind}.{ext}")
            ffmpeg(path, seconds, codec)
            subprocess.run([tool, "tags", "write", path, "--set", "title=Before"], check=True)
            # A title of the same length fits the room of every format, Ogg's pages included.
            value = "title=Behind" if kind == "fits" else "comment=" + "c" * 20000
            cases.append(Case(f"{ext} {kind}", path,
                              [tool, "tags", "write", path, "--set", value]))
    for kind, count in (("short", 3), ("long", 5000)):
        path = os.path.join(folder, f"list-{kind}.vsk")
        subprocess.run([tool, "playlist", "write", path, "/music/old.mp3"], check=True)
        paths = [f"/music/new title {i}.mp3" for i in range(count)]
        cases.append(Case(f"playlist {kind}", path, [tool, "playlist", "write", path] + paths))
    for c in cases:
        shutil.copyfile(c.path, c.base)
        c.old = sha(c.path)
        env = dict(os.environ, LD_PRELOAD=SHIM, VASKELO_FAULT_COUNT_FILE=c.path + ".counts")
        t0 = time.monotonic()
        subprocess.run(c.args, check=True, env=env)
        c.seconds = time.monotonic() - t0
        c.new = sha(c.path)
        with open(c.path + ".counts") as f:
            c.bytes, c.ops, _, _ = (int(x) for x in f.read().split())
        os.remove(c.path + ".counts")
    return cases


def restore(c):
    shutil.copyfile(c.base, c.path)
    folder = os.path.dirname(c.path)
    prefix = "." + os.path.basename(c.path) + "."
    for n in os.listdir(folder):
        if n.startswith(prefix):
            os.remove(os.path.join(folder, n))
            c.temps += 1


def run(c, env_extra, delay=None):
    env = dict(os.environ, LD_PRELOAD=SHIM, **env_extra)
    p = subprocess.Popen(c.args, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    if delay is not None:
        time.sleep(delay)
        p.send_signal(signal.SIGKILL)
    _, err = p.communicate()
    return p.returncode, err


def main():
    global SHIM
    ap = argparse.ArgumentParser()
    ap.add_argument("--tool", required=True)
    ap.add_argument("--shim", required=True)
    ap.add_argument("--trials", type=int, default=1200)
    ap.add_argument("--disk-trials", type=int, default=300)
    ap.add_argument("--seconds", type=float, default=20)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--big-flac-mb", type=int, default=0)
    a = ap.parse_args()
    SHIM = os.path.abspath(a.shim)
    tool = os.path.abspath(a.tool)
    rnd = random.Random(a.seed)
    folder = tempfile.mkdtemp(prefix="vaskelo-kill-")
    try:
        cases = make_cases(tool, folder, a.seconds)
        stats = {c.name: {"kill": 0, "old": 0, "new": 0, "damaged": 0, "disk": 0,
                          "disk_damaged": 0, "disk_exit0": 0} for c in cases}
        for i in range(a.trials):
            c = cases[i % len(cases)]
            restore(c)
            # Every writer gets every kind of kill in turn.
            how = (i // len(cases)) % 3
            if how == 0:
                run(c, {}, delay=rnd.uniform(0, c.seconds * 1.2))
            elif how == 1:
                run(c, {"VASKELO_FAULT_KILL_AT": str(rnd.randint(1, c.ops))})
            else:
                run(c, {"VASKELO_FAULT_KILL_AFTER_BYTES": str(rnd.randint(0, c.bytes))})
            h = sha(c.path)
            s = stats[c.name]
            s["kill"] += 1
            s["old" if h == c.old else "new" if h == c.new else "damaged"] += 1
        for i in range(a.disk_trials):
            c = cases[i % len(cases)]
            restore(c)
            errno = rnd.choice(["ENOSPC", "EIO"])
            code, _ = run(c, {"VASKELO_FAULT_AFTER_BYTES": str(rnd.randint(0, c.bytes - 1)),
                              "VASKELO_FAULT_ERRNO": errno})
            s = stats[c.name]
            s["disk"] += 1
            if sha(c.path) != c.old:
                s["disk_damaged"] += 1
            if code == 0:
                s["disk_exit0"] += 1
        print(f"{'writer':16} {'kills':>6} {'old':>6} {'new':>6} {'damaged':>8}"
              f" {'full/EIO':>9} {'changed':>8} {'exit 0':>7}")
        total = {k: 0 for k in next(iter(stats.values()))}
        for name, s in stats.items():
            print(f"{name:16} {s['kill']:6} {s['old']:6} {s['new']:6} {s['damaged']:8}"
                  f" {s['disk']:9} {s['disk_damaged']:8} {s['disk_exit0']:7}")
            for k in total:
                total[k] += s[k]
        print(f"{'total':16} {total['kill']:6} {total['old']:6} {total['new']:6}"
              f" {total['damaged']:8} {total['disk']:9} {total['disk_damaged']:8}"
              f" {total['disk_exit0']:7}")
        print(f"temporary files left by kills (removed between trials): "
              f"{sum(c.temps for c in cases)}")
        if a.big_flac_mb:
            measure_big_flac(tool, folder, a.big_flac_mb)
        return 1 if total["damaged"] or total["disk_damaged"] or total["disk_exit0"] else 0
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def measure_big_flac(tool, folder, mb):
    # White noise at 96 kHz hardly compresses: about 0.3 MB of FLAC per second.
    seconds = int(mb / 0.3) + 1
    big = os.path.join(folder, "big.flac")
    subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                    f"anoisesrc=color=white:sample_rate=96000:duration={seconds}", "-ac", "2",
                    "-sample_fmt", "s32", "-c:a", "flac", "-compression_level", "0", big],
                   check=True)
    subprocess.run([tool, "tags", "write", big, "--set", "title=Before"], check=True)
    size = os.path.getsize(big)
    times = []
    for i in range(3):
        t0 = time.monotonic()
        subprocess.run([tool, "tags", "write", big, "--set", f"title=Take {i}"], check=True)
        times.append(time.monotonic() - t0)
        assert os.path.getsize(big) == size
    # What the former overwrite in place cost: the tag region rewritten and synced.
    fd = os.open(big, os.O_RDWR)
    t0 = time.monotonic()
    for _ in range(3):
        os.pwrite(fd, os.pread(fd, 8192, 0), 0)
        os.fsync(fd)
    in_place = (time.monotonic() - t0) / 3
    os.close(fd)
    print(f"tag change that fits the padding of a {size / 1e6:.0f} MB FLAC: "
          f"{min(times):.2f} s best, {sum(times) / len(times):.2f} s mean of 3 "
          f"(replacing the whole file); overwriting 8 KiB in place and syncing: "
          f"{in_place * 1000:.1f} ms")


if __name__ == "__main__":
    sys.exit(main())
