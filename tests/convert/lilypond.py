#!/usr/bin/python3
"""The demo songs, Birthday after "#" and a song whose last word goes on
(a last syllable ending in "-") and a loop that ends in a short bar, exported to MusicXML, converted
by LilyPond's musicxml2ly (with its MIDI block) and engraved by LilyPond in
one run: every file compiles into a PDF, and each tempo LilyPond is given
is a whole number of quarter notes a minute; no word is left unended.

Run as: lilypond.py VARLO_CONVERT DEMO_FOLDER
Exit 77 (skipped) where LilyPond is not installed."""

import os
import re
import shutil
import subprocess
import sys
import tempfile

SONGS = {"Oratel": [], "Sanctiva": [], "Birthday": ["--time", "3/4", "--pickup", "400"],
         "Spangled": [], "willcirc": [], "BirthdQ": ["--time", "3/4", "--pickup", "378"],
         "Goes": [], "Loop": []}


def quickened(path, out):
    """The song after "#": each Duration divided by 1.0594631, rounded."""
    lines = []
    with open(path, "rb") as f:
        for line in f.read().split(b"\r\n"):
            m = re.match(rb"(\s*-?\d+\s+)(\d+)(.*)", line)
            if m:
                d = int(int(m.group(2)) / 1.0594631 + 0.5)
                lines.append(m.group(1) + str(d).encode() + m.group(3))
    with open(out, "wb") as f:
        f.write(b"\r\n".join(lines) + b"\r\n")


def main():
    convert, demos = sys.argv[1], sys.argv[2]
    for tool in ("musicxml2ly", "lilypond"):
        if not shutil.which(tool):
            print("skipped: %s is not installed (Debian's lilypond)" % tool)
            return 77
    ok = True
    with tempfile.TemporaryDirectory() as box:
        for song in SONGS:
            if song not in ("BirthdQ", "Goes", "Loop"):
                shutil.copy(os.path.join(demos, song + ".vlo"), box)
        quickened(os.path.join(demos, "Birthday.vlo"), os.path.join(box, "BirthdQ.vlo"))
        with open(os.path.join(box, "Goes.vlo"), "wb") as f:
            f.write(b"27 400 Hap-\r\n27 400 py\r\n29 400 birth-\r\n31 400 day-\r\n")
        # A loop whose last bar is 3/8.
        with open(os.path.join(box, "Loop.vlo"), "wb") as f:
            f.write(b"27 400\r\n29 400\r\n31 400\r\n32 400\r\n34 400\r\n36 200\r\n-1 100\r\n")
        with open(os.path.join(box, "tempo.cfg"), "wb") as f:
            f.write(b"30 (t)\r\n100 (g)\r\n400 (q)\r\n")
        sources = []
        for song, options in SONGS.items():
            xml = os.path.join(box, song + ".musicxml")
            run = subprocess.run([convert] + options + [os.path.join(box, song + ".vlo"), xml],
                                 capture_output=True, text=True)
            if run.returncode != 0 or "to the nearest" in run.stderr:
                print("%s: varlo-convert: %s" % (song, run.stderr))
                ok = False
            ly = os.path.join(box, song + ".ly")
            subprocess.run(["musicxml2ly", "-m", "-o", ly, xml], capture_output=True, timeout=60,
                           check=True)
            with open(ly) as f:
                text = f.read()
            for tempo in re.findall(r"\\tempo\s*4\s*=\s*([0-9.]+)", text):
                if not tempo.isdigit():
                    print("%s: \\tempo 4 = %s is no whole number" % (song, tempo))
                    ok = False
            sources.append(ly)
        run = subprocess.run(["lilypond", "-dno-point-and-click"] + [os.path.basename(s) for s in sources],
                             capture_output=True, text=True, timeout=240, cwd=box)
        if run.returncode != 0:
            print("lilypond failed: %s" % run.stderr[-3000:])
            ok = False
        if "unterminated hyphen" in run.stderr:
            print("lilypond: %s" % run.stderr[-3000:])
            ok = False
        for song in SONGS:
            if not os.path.exists(os.path.join(box, song + ".pdf")):
                print("%s: no PDF" % song)
                ok = False
    print("ok" if ok else "FAILED")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
