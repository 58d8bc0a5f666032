#!/usr/bin/env python3
"""The baseline for the batch commands: the same ffmpeg argument lists that vaskelo-tool runs
for `convert mp3` and `normalize` (peak mode), one file after another, with nothing else.

usage: bench/batch_in_turn.py FFMPEG convert|normalize OUTDIR FILE...
"""
import os
import re
import subprocess
import sys


def run(argv, capture=False):
    p = subprocess.run(argv, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                       stderr=subprocess.STDOUT, check=False)
    if p.returncode != 0:
        sys.exit(f"ffmpeg failed: {argv}\n{p.stdout.decode(errors='replace')}")
    return p.stdout.decode(errors="replace") if capture else ""


def main():
    ffmpeg, mode, outdir, files = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
    os.makedirs(outdir, exist_ok=True)
    for src in files:
        name = os.path.basename(src)
        if mode == "convert":
            dest = os.path.join(outdir, os.path.splitext(name)[0] + ".mp3")
            run([ffmpeg, "-y", "-i", src, "-ar", "48000", "-codec:a", "libmp3lame", "-b:a",
                 "192k", "-map_metadata", "0", "-id3v2_version", "3", dest])
        else:
            text = run([ffmpeg, "-hide_banner", "-nostats", "-i", src, "-af",
                        "volume=-12dB,volumedetect", "-f", "null", "-"], capture=True)
            peak = float(re.search(r"max_volume:\s*(\S+) dB", text).group(1)) + 12
            dest = os.path.join(outdir, name)
            run([ffmpeg, "-y", "-i", src, "-af", "volume=%.2fdB" % (-1.0 - peak),
                 "-map_metadata", "0", "-ar", "48000", "-c:a", "libmp3lame", "-b:a", "320k",
                 dest])


main()
