#!/usr/bin/env python3
"""Whole process against whole process: runs two (or more) commands in alternating rounds and
prints wall and CPU time per side as min/median/max, and the ratio of the medians to the first.

usage: bench/compare.py [--rounds N] [--warmup K] [--server NAME] [--server-pid PID ...]
                        [--from SECONDS] [--cwd DIR]
                        --case LABEL 'CMD ...' --case LABEL 'CMD ...' [...]

CMD is split like a shell would split it (shlex) but never run through a shell. CPU time is the
child's user+system time including the children it waited for (wait4). --server NAME also adds
the CPU time that processes called NAME (the sound server) spent while each command ran, so a
player that makes the server work harder pays for it. --server-pid PID does the same for one
process (a private sound server or X server started for the run), and may be given more than
once. --from S counts CPU and wall time only from S seconds after the start, so a long-running
command is measured in its steady state (the start-up has a benchmark of its own); the command
must still be running then. Prints one JSON line per case at the end after the table when --json
is given.
"""
import argparse
import json
import os
import shlex
import statistics
import subprocess
import sys
import time

TICK = os.sysconf("SC_CLK_TCK")


def pid_cpu(pid, children=False):
    """CPU seconds of a process (all its threads), with its waited-for children if asked."""
    with open(f"/proc/{pid}/stat") as f:
        stat = f.read()
    fields = stat[stat.rindex(")") + 2 :].split()
    ticks = int(fields[11]) + int(fields[12])
    if children:
        ticks += int(fields[13]) + int(fields[14])
    return ticks / TICK


def servers_cpu(name, pids):
    return (server_cpu(name) if name else 0.0) + sum(pid_cpu(p) for p in pids)


def server_cpu(name):
    total = 0.0
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open(f"/proc/{pid}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        comm = stat[stat.index("(") + 1 : stat.rindex(")")]
        if comm != name:
            continue
        fields = stat[stat.rindex(")") + 2 :].split()
        total += (int(fields[11]) + int(fields[12])) / TICK
    return total


def run_once(argv, cwd, server, env, server_pids=(), skip=0.0):
    start = time.perf_counter()
    before = servers_cpu(server, server_pids)
    proc = subprocess.Popen(argv, cwd=cwd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    own_before = 0.0
    if skip > 0:
        time.sleep(max(0.0, start + skip - time.perf_counter()))
        try:
            own_before = pid_cpu(proc.pid, children=True)
        except OSError:
            own_before = None
        if proc.poll() is not None or own_before is None:
            sys.exit(f"command ended before {skip} s: {shlex.join(argv)}")
        before = servers_cpu(server, server_pids)
        start = time.perf_counter()
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.perf_counter() - start
    proc.returncode = os.waitstatus_to_exitcode(status)
    err = proc.stderr.read().decode(errors="replace")
    proc.stderr.close()
    if proc.returncode != 0:
        sys.exit(f"command failed ({proc.returncode}): {shlex.join(argv)}\n{err}")
    cpu = usage.ru_utime + usage.ru_stime - own_before
    cpu += servers_cpu(server, server_pids) - before
    return wall, cpu


def summary(values):
    return min(values), statistics.median(values), max(values)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--rounds", type=int, default=7)
    ap.add_argument("--warmup", type=int, default=1)
    ap.add_argument("--server", default="")
    ap.add_argument("--server-pid", type=int, action="append", default=[])
    ap.add_argument("--from", dest="skip", type=float, default=0.0)
    ap.add_argument("--cwd", default=None)
    ap.add_argument("--json", action="store_true")
    ap.add_argument("--case", nargs=2, action="append", metavar=("LABEL", "CMD"), required=True)
    args = ap.parse_args()
    if args.rounds < 7:
        print("note: fewer than 7 rounds do not make a figure for a note", file=sys.stderr)
    cases = [(label, shlex.split(cmd)) for label, cmd in args.case]
    env = dict(os.environ)
    for _ in range(args.warmup):
        for _, argv in cases:
            run_once(argv, args.cwd, "", env)
    walls = {label: [] for label, _ in cases}
    cpus = {label: [] for label, _ in cases}
    for r in range(args.rounds):
        # Alternate the order so a drift in machine load hits every side alike.
        order = cases if r % 2 == 0 else list(reversed(cases))
        for label, argv in order:
            wall, cpu = run_once(argv, args.cwd, args.server, env, args.server_pid, args.skip)
            walls[label].append(wall)
            cpus[label].append(cpu)
    ref = cases[0][0]
    ref_wall = statistics.median(walls[ref])
    ref_cpu = statistics.median(cpus[ref])
    counted = ([f"'{args.server}'"] if args.server else []) + [f"pid {p}" for p in args.server_pid]
    print(f"{args.rounds} alternating rounds; times in s as min / median / max"
          + (f"; from {args.skip:g} s after the start" if args.skip > 0 else "")
          + (f"; CPU includes {', '.join(counted)}" if counted else ""))
    print(f"{'case':<24} {'wall':>26} {'cpu':>26} {'wall×':>7} {'cpu×':>7}")
    rows = []
    for label, argv in cases:
        w = summary(walls[label])
        c = summary(cpus[label])
        rw = w[1] / ref_wall if ref_wall > 0 else float("nan")
        rc = c[1] / ref_cpu if ref_cpu > 0 else float("nan")
        print(f"{label:<24} {w[0]:8.3f}/{w[1]:8.3f}/{w[2]:8.3f} {c[0]:8.3f}/{c[1]:8.3f}/{c[2]:8.3f}"
              f" {rw:7.2f} {rc:7.2f}")
        rows.append({"case": label, "command": shlex.join(argv), "wall": w, "cpu": c,
                     "wall_ratio": rw, "cpu_ratio": rc})
    if args.json:
        for row in rows:
            print(json.dumps(row))


if __name__ == "__main__":
    main()
