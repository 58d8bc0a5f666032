#!/usr/bin/python3
"""The in-place tag write the program no longer does, as a reference for what replacing the
whole file costs: rewrites a FLAC file's metadata region (everything before the first audio
frame, where a tag change that fits the padding lands) with the same bytes at the same offset
and syncs the file. Nothing else of the file is read or written.

usage: bench/flac_inplace_reference.py FILE.flac

Compare with the program's own write, whole process against whole process:

  bench/compare.py --rounds 7 \
      --case rename 'build/vaskelo-tool tags write big.flac --set title=Take' \
      --case in-place 'bench/flac_inplace_reference.py big.flac'
"""
import os
import struct
import sys


def metadata_end(fd):
    """Offset of the first audio frame: after "fLaC" and the last metadata block."""
    if os.pread(fd, 4, 0) != b"fLaC":
        sys.exit("not a FLAC file")
    at = 4
    while True:
        header = os.pread(fd, 4, at)
        if len(header) < 4:
            sys.exit("metadata runs past the end of the file")
        last = header[0] & 0x80
        length = struct.unpack(">I", b"\0" + header[1:])[0]
        at += 4 + length
        if last:
            return at


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    fd = os.open(sys.argv[1], os.O_RDWR)
    try:
        end = metadata_end(fd)
        region = os.pread(fd, end, 0)
        done = 0
        while done < len(region):
            done += os.pwrite(fd, region[done:], done)
        os.fsync(fd)
    finally:
        os.close(fd)


if __name__ == "__main__":
    main()
