#!/usr/bin/python3
"""Makes a BIN/CUE disc image from generated tones, for the CD tests and the benchmark.

    make-cd-image.py FOLDER NAME TRACK...

TRACK is "audio:SECONDS:FREQUENCY[:PREGAP_SECTORS]" or "data:SECTORS". Audio is made by sox
as 16-bit little-endian stereo at 44.1 kHz and padded with silence to whole 2352-byte sectors.
A pregap is a quiet tone of its own placed before the track's index 1 (so it belongs to the
previous track when that one is read). Writes NAME.bin, NAME.cue and, for every audio track,
NAME-NN.raw: the bytes a reader must return for track NN (up to the next track's index 1).
"""
import os
import subprocess
import sys

SECTOR = 2352


def tone(seconds, frequency, volume="0.5"):
    out = subprocess.run(
        ["sox", "-n", "-r", "44100", "-c", "2", "-b", "16", "-e", "signed-integer", "-L",
         "-t", "raw", "-", "synth", str(seconds), "sine", str(frequency), "vol", volume],
        check=True, stdout=subprocess.PIPE).stdout
    return out + b"\0" * (-len(out) % SECTOR)


def data_sectors(count):
    sync = b"\x00" + b"\xff" * 10 + b"\x00"
    return b"".join(sync + bytes(4) + bytes([i % 251]) * (SECTOR - 16) for i in range(count))


def msf(sector):
    return "%02d:%02d:%02d" % (sector // (75 * 60), sector // 75 % 60, sector % 75)


def main():
    folder, name, wanted = sys.argv[1], sys.argv[2], sys.argv[3:]
    parts = []  # (kind, pregap bytes, body bytes)
    for wish in wanted:
        f = wish.split(":")
        if f[0] == "audio":
            pregap = b""
            if len(f) > 3 and int(f[3]) > 0:
                pregap = tone(int(f[3]) / 75.0, 3000, "0.1")[: int(f[3]) * SECTOR]
            parts.append(("AUDIO", pregap, tone(float(f[1]), int(f[2]))))
        elif f[0] == "data":
            parts.append(("MODE1/2352", b"", data_sectors(int(f[1]))))
        else:
            sys.exit("unknown track " + wish)
    cue = ['FILE "%s.bin" BINARY' % name]
    starts = []
    pos = 0
    for n, (kind, pregap, body) in enumerate(parts, 1):
        cue.append("  TRACK %02d %s" % (n, kind))
        if pregap:
            cue.append("    INDEX 00 " + msf(pos // SECTOR))
            pos += len(pregap)
        cue.append("    INDEX 01 " + msf(pos // SECTOR))
        starts.append(pos)
        pos += len(body)
    image = b"".join(p + b for _, p, b in parts)
    with open(os.path.join(folder, name + ".bin"), "wb") as out:
        out.write(image)
    with open(os.path.join(folder, name + ".cue"), "w") as out:
        out.write("\n".join(cue) + "\n")
    ends = starts[1:] + [len(image)]
    for n, (kind, _, _) in enumerate(parts, 1):
        if kind == "AUDIO":
            with open(os.path.join(folder, "%s-%02d.raw" % (name, n)), "wb") as out:
                out.write(image[starts[n - 1]:ends[n - 1]])


if __name__ == "__main__":
    main()
