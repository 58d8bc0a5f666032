#!/usr/bin/python3
"""Kill and full-disk trials for every writer of vaskelo-tool, in numbers.

Each trial restores a writer's files, starts a write through vaskelo-tool and either kills it
(after a random delay, just before a random write/sync/close/rename, or after a random byte
count) or makes the disk full or failing at a random byte. Afterwards every file must be byte
for byte the old one or the new one; anything else counts as damaged. A failing run must also
exit non-zero. The writers: tags of each format (a change that fits the file's room and one
that grows it), playlists, the settings file and the backup copies of settings and database.

  bench/kill_trials.py --tool build/vaskelo-tool --shim build/tests/libvaskelo_faultshim.so \
      [--trials 1200] [--disk-trials 300] [--seed 1] [--big-flac-mb 500 [--rounds 7]]

--big-flac-mb also measures, with bench/compare.py, what a tag change that fits the padding
costs on a FLAC file of that size now that it replaces the whole file, against the same bytes
written in place (bench/flac_inplace_reference.py).
"""
import argparse
import hashlib
import os
import random
import shlex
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
    """One writer: the files it changes (each must end old or new), its command and the
    environment it runs in."""

    def __init__(self, name, paths, args, env=None):
        self.name, self.paths, self.args = name, paths, args
        self.env = env or {}
        self.temps = 0


def settings_cases(tool, folder):
    """The settings file written key by key, and its backup copies both ways; each writer in
    a data folder of its own, so that none copies what another one's trials put back."""
    keys = "".join(f"key{i}=value of key {i}\n" for i in range(300))
    live_ini = "[settings]\nvolume=40\n" + keys + "[directories]\npath=/music\n"
    cases = []
    for name, args in (("set", ["set", "volume", "41"]), ("backup", ["backup"]),
                       ("restore", ["restore"])):
        data = os.path.join(folder, "settings-" + name)
        backup = os.path.join(data, "backup")
        os.makedirs(backup)
        ini, db = os.path.join(data, "vaskelo.ini"), os.path.join(data, "vaskelo.db")
        saved_ini = os.path.join(backup, "vaskelo.ini")
        saved_db = os.path.join(backup, "vaskelo.db")
        with open(ini, "w") as f:
            f.write(live_ini)
        with open(db, "wb") as f:
            f.write(os.urandom(4 << 20))
        with open(saved_ini, "w") as f:
            f.write("[settings]\nvolume=10\n")
        with open(saved_db, "wb") as f:
            f.write(os.urandom(3 << 20))
        paths = {"set": [ini], "backup": [saved_ini, saved_db], "restore": [ini, db]}[name]
        cases.append(Case("settings " + name, paths, [tool, "settings"] + args,
                          {"VASKELO_DATA_DIR": data}))
    return cases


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
            cases.append(Case(f"{ext} {kind}", [path],
                              [tool, "tags", "write", path, "--set", value]))
    for kind, count in (("short", 3), ("long", 5000)):
        path = os.path.join(folder, f"list-{kind}.vsk")
        subprocess.run([tool, "playlist", "write", path, "/music/old.mp3"], check=True)
        paths = [f"/music/new title {i}.mp3" for i in range(count)]
        cases.append(Case(f"playlist {kind}", [path], [tool, "playlist", "write", path] + paths))
    cases += settings_cases(tool, folder)
    for c in cases:
        # Restoring a case puts back what every one of its files held before the write.
        c.bases = []
        for p in c.paths:
            base = os.path.join(folder, "base", c.name.replace(" ", "-"), os.path.basename(p))
            os.makedirs(os.path.dirname(base), exist_ok=True)
            shutil.copyfile(p, base)
            c.bases.append(base)
        c.old = [sha(p) for p in c.paths]
        counts = os.path.join(folder, "counts")
        env = dict(os.environ, LD_PRELOAD=SHIM, VASKELO_FAULT_COUNT_FILE=counts, **c.env)
        t0 = time.monotonic()
        subprocess.run(c.args, check=True, env=env)
        c.seconds = time.monotonic() - t0
        c.new = [sha(p) for p in c.paths]
        with open(counts) as f:
            c.bytes, c.ops, _, _ = (int(x) for x in f.read().split())
        os.remove(counts)
    return cases


def restore(c):
    for path, base in zip(c.paths, c.bases):
        shutil.copyfile(base, path)
        folder = os.path.dirname(path)
        prefix = "." + os.path.basename(path) + "."
        for n in os.listdir(folder):
            if n.startswith(prefix):
                os.remove(os.path.join(folder, n))
                c.temps += 1


def outcome(c):
    """old, new, mixed (some files copied, each whole) or damaged."""
    now = [sha(p) for p in c.paths]
    if any(h not in (o, n) for h, o, n in zip(now, c.old, c.new)):
        return "damaged"
    if now == c.old:
        return "old"
    return "new" if now == c.new else "mixed"


def run(c, env_extra, delay=None):
    env = dict(os.environ, LD_PRELOAD=SHIM, **c.env, **env_extra)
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
    ap.add_argument("--rounds", type=int, default=7, help="rounds of the large FLAC measurement")
    a = ap.parse_args()
    SHIM = os.path.abspath(a.shim)
    tool = os.path.abspath(a.tool)
    rnd = random.Random(a.seed)
    folder = tempfile.mkdtemp(prefix="vaskelo-kill-")
    try:
        cases = make_cases(tool, folder, a.seconds)
        stats = {c.name: {"kill": 0, "old": 0, "new": 0, "mixed": 0, "damaged": 0, "disk": 0,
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
            s = stats[c.name]
            s["kill"] += 1
            s[outcome(c)] += 1
        for i in range(a.disk_trials):
            c = cases[i % len(cases)]
            restore(c)
            errno = rnd.choice(["ENOSPC", "EIO"])
            code, _ = run(c, {"VASKELO_FAULT_AFTER_BYTES": str(rnd.randint(0, c.bytes - 1)),
                              "VASKELO_FAULT_ERRNO": errno})
            s = stats[c.name]
            s["disk"] += 1
            # A failed write leaves its file old; of several copies, those done before the
            # failure are whole new files.
            got = outcome(c)
            if got == "damaged" or (len(c.paths) == 1 and got != "old"):
                s["disk_damaged"] += 1
            if code == 0:
                s["disk_exit0"] += 1
        # mixed: a writer of several files was killed between them, each file whole.
        print(f"{'writer':17} {'kills':>6} {'old':>6} {'new':>6} {'mixed':>6} {'damaged':>8}"
              f" {'full/EIO':>9} {'changed':>8} {'exit 0':>7}")
        total = {k: 0 for k in next(iter(stats.values()))}
        for name, s in list(stats.items()) + [("total", total)]:
            if name != "total":
                for k in total:
                    total[k] += s[k]
            print(f"{name:17} {s['kill']:6} {s['old']:6} {s['new']:6} {s['mixed']:6}"
                  f" {s['damaged']:8} {s['disk']:9} {s['disk_damaged']:8} {s['disk_exit0']:7}")
        print(f"temporary files left by kills (removed between trials): "
              f"{sum(c.temps for c in cases)}")
        if a.big_flac_mb:
            measure_big_flac(tool, folder, a.big_flac_mb, a.rounds)
        return 1 if total["damaged"] or total["disk_damaged"] or total["disk_exit0"] else 0
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def measure_big_flac(tool, folder, mb, rounds):
    """A tag change that fits the padding of a large FLAC file: the program's write, which
    replaces the whole file, against writing the same metadata bytes in place and syncing
    (bench/flac_inplace_reference.py), whole process against whole process with the shared
    harness, the file in the page cache."""
    # White noise at 96 kHz hardly compresses: about 0.3 MB of FLAC per second.
    seconds = int(mb / 0.3) + 1
    big = os.path.join(folder, "big.flac")
    subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                    f"anoisesrc=color=white:sample_rate=96000:duration={seconds}", "-ac", "2",
                    "-sample_fmt", "s32", "-c:a", "flac", "-compression_level", "0", big],
                   check=True)
    subprocess.run([tool, "tags", "write", big, "--set", "title=Before"], check=True)
    size = os.path.getsize(big)
    with open(big, "rb") as f:
        while f.read(1 << 24):
            pass
    here = os.path.dirname(os.path.abspath(__file__))
    write = shlex.join([tool, "tags", "write", big, "--set", "title=Behind"])
    reference = shlex.join([os.path.join(here, "flac_inplace_reference.py"), big])
    print(f"tag change that fits the padding of a {size / 1e6:.0f} MB FLAC:", flush=True)
    subprocess.run([sys.executable, os.path.join(here, "compare.py"), "--rounds", str(rounds),
                    "--case", "replace whole file", write, "--case", "in place + fsync",
                    reference], check=True)
    assert os.path.getsize(big) == size


if __name__ == "__main__":
    sys.exit(main())
