#!/usr/bin/env python3
"""Checks that include arrows only point down the floors of src/.

The ground (base) includes nothing of ours but itself; logic files include no window header;
nothing below the roof (app) includes from it; a window file includes window headers only of
its own folder or of the shared window folder. Prints each offending include; exit 1 if any.
"""
import pathlib
import re
import sys

SRC = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "src")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
SHARED_WINDOWS = "widgets"


def problems(path):
    folder = path.parent.name
    is_window = path.name.startswith("u_") or folder in (SHARED_WINDOWS, "app")
    for target in INCLUDE.findall(path.read_text(encoding="utf-8", errors="replace")):
        parts = target.split("/")
        if len(parts) != 2:
            continue
        to_folder, to_name = parts
        to_window = to_name.startswith("u_") or to_folder == SHARED_WINDOWS
        if folder == "app":
            continue
        if to_folder == "app":
            yield f"{path}: includes {target} from the main window's folder"
        elif folder == "base" and to_folder != "base":
            yield f"{path}: the ground includes {target}"
        elif to_window and not is_window:
            yield f"{path}: logic file includes window header {target}"
        elif to_window and to_folder not in (folder, SHARED_WINDOWS):
            yield f"{path}: includes window header {target} of another folder"


found = [p for f in sorted(SRC.rglob("*")) if f.suffix in (".h", ".cpp") for p in problems(f)]
for line in found:
    print(line)
print(f"{len(found)} layering problems" if found else "layers: every include points down")
sys.exit(1 if found else 0)
