#!/usr/bin/env python3
"""Fails when an include in src/ runs up or sideways between the layers, or
when a folder of src/ is missing from the README's layout table.

The one table of the directions: each folder of src/ and the folders its
files may include (besides its own). A folder not in the table is refused
until it is given a row. Run: tools/check-layers.py [SRC_FOLDER]
"""
import os
import re
import sys

BASE = ["platform"]
# What every room of the converter may use of the program.
CONVERT = BASE + ["platform/sound", "core", "display", "store", "playback"]
CONVERT_ROOMS = ["song", "score", "midi", "melody", "audio", "web", "devices"]
LAYERS = {
    "platform": [],
    "platform/sound": BASE,
    "platform/sound/outputs": BASE + ["platform/sound"],
    "platform/real": BASE + ["platform/sound", "platform/sound/outputs"],
    "platform/fake": BASE + ["platform/sound"],
    "core": BASE,
    "store": BASE + ["core"],
    "display": BASE + ["core"],
    "playback": BASE + ["core", "display"],
    "compose": BASE + ["core", "display", "store", "playback"],
    "app": BASE + ["core", "display", "store", "playback", "compose"],
    # The companion program: never app, the terminal or a sound device. Its
    # way down: the command line, the formats, the song input they all read.
    "convert/song": CONVERT,
    "convert/score": CONVERT + ["convert/song"],
    # The grid file writes a score.
    "convert/midi": CONVERT + ["convert/song", "convert/score"],
    # The melody is chosen among a MIDI file's parts.
    "convert/melody": CONVERT + ["convert/song", "convert/midi"],
    "convert/audio": CONVERT + ["convert/song"],
    "convert/web": CONVERT + ["convert/song"],
    "convert/devices": CONVERT + ["convert/song"],
    "convert": CONVERT + ["convert/" + room for room in CONVERT_ROOMS],
    "bin": BASE + ["platform/real", "core", "app", "convert"],
}
# Outside libraries, each only where its part of the system lives.
LIBRARIES = {
    "SDL": ["platform/sound/outputs"],
    "pulse/": ["platform/sound/outputs"],
    "curses.h": ["platform/real"],
    "ncurses": ["platform/real"],
    "term.h": ["platform/real"],
    "sndfile": ["convert/audio"],
    "tinyxml2": ["convert/score"],
}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')


def folder_of(include):
    """The longest folder of the table that holds `include`, or None."""
    best = None
    for layer in LAYERS:
        if include.startswith(layer + "/") and (best is None or len(layer) > len(best)):
            best = layer
    return best


def main():
    src = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "src")
    faults = []
    readme_path = os.path.join(src, "..", "README.md")
    readme = open(readme_path, encoding="utf-8").read() if os.path.exists(readme_path) else None
    for root, dirs, names in os.walk(src):
        dirs.sort()
        folder = os.path.relpath(root, src).replace(os.sep, "/")
        if readme is not None and folder != "." and f"`src/{folder}/`" not in readme:
            faults.append(f"src/{folder}/: not in the README's layout table")
        for name in sorted(names):
            if not name.endswith((".cpp", ".h")):
                continue
            path = os.path.join(root, name)
            where = f"src/{folder}/{name}"
            if folder not in LAYERS:
                faults.append(f"{where}: the folder {folder} has no row in tools/check-layers.py")
                continue
            allowed = set(LAYERS[folder] + [folder])
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    kind, target = m.groups()
                    if kind == '"':
                        layer = folder_of(target)
                        if layer is None:
                            faults.append(f"{where}:{number}: \"{target}\" is in no layer")
                        elif layer not in allowed:
                            faults.append(f"{where}:{number}: {folder} may not include {layer} (\"{target}\")")
                    else:
                        for lib, homes in LIBRARIES.items():
                            if target.startswith(lib) and folder not in homes:
                                faults.append(f"{where}:{number}: <{target}> belongs in {', '.join(homes)} only")
    for fault in faults:
        print(fault, file=sys.stderr)
    if faults:
        print(f"{len(faults)} place(s) against the layers or the layout; the directions are "
              "the table in tools/check-layers.py", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
