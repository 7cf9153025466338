#!/usr/bin/python3
"""MIDI files made by abc2midi (from abcmidi's own examples) and by MuseScore 3
(its Fugue demo, and two Varlo demos it read as MusicXML) imported as songs,
then written as MusicXML in the quarter note the import printed: no value
is rounded, and the song's notes (pitch classes, as keys move by octaves
into Varlo's range) start where the part's notes do, as mido reads them.

Run as: midi_import.py VARLO_CONVERT DEMO_FOLDER
Exit 77 (skipped) where abc2midi, MuseScore 3 or python3-mido is missing."""

import glob
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
from fractions import Fraction

ABC = ["boys", "daramud", "demo", "detune"]
ABC_FOLDER = "/usr/share/doc/abcmidi/examples"


def part_notes(path, track, channel):
    """(onset in quarter notes, key) of the highest note at each onset; the
    part is the first with notes when none is named."""
    import mido
    f = mido.MidiFile(path)
    if not track:
        track, channel = next((i + 1, m.channel + 1) for i, t in enumerate(f.tracks) for m in t
                              if m.type == "note_on")
    at, top = 0, {}
    for m in f.tracks[track - 1]:
        at += m.time
        if m.type == "note_on" and m.velocity > 0 and m.channel == channel - 1:
            top[at] = max(top.get(at, 0), m.note)
    return [(Fraction(t, f.ticks_per_beat), k) for t, k in sorted(top.items())], f.ticks_per_beat


def song_notes(path, quarter):
    notes, at = [], Fraction(0)
    with open(path, "rb") as f:
        for line in f.read().decode("cp437").split("\r\n"):
            words = line.split()
            if len(words) < 2:
                continue
            note, duration = int(words[0]), int(words[1])
            if note > 0:
                notes.append((at, note + 33))
            at += Fraction(duration, quarter)
    return notes


def main():
    convert, demos = sys.argv[1], sys.argv[2]
    mscore = shutil.which("mscore3")
    try:
        import mido  # noqa: F401
    except ImportError:
        mscore = None
    if not shutil.which("abc2midi") or not mscore or not glob.glob(ABC_FOLDER + "/boys.abc"):
        print("skipped: needs abc2midi (abcmidi), MuseScore 3 (mscore3) and python3-mido")
        return 77
    fugue = glob.glob("/usr/share/mscore3*/demos/Fugue_1.mscx")
    ok = True
    with tempfile.TemporaryDirectory() as box:
        files = []
        for name in ABC:
            mid = os.path.join(box, name + ".mid")
            subprocess.run(["abc2midi", os.path.join(ABC_FOLDER, name + ".abc"), "-o", mid],
                           capture_output=True, timeout=60)
            files.append(mid)
        jobs = []
        if fugue:
            jobs.append({"in": fugue[0], "out": os.path.join(box, "Fugue_1.mid")})
        for song, options in (("Birthday", ["--time", "3/4", "--pickup", "400"]), ("Spangled", [])):
            shutil.copy(os.path.join(demos, song + ".vlo"), box)
            xml = os.path.join(box, song + ".musicxml")
            subprocess.run([convert] + options + [os.path.join(box, song + ".vlo"), xml],
                           check=True, capture_output=True)
            jobs.append({"in": xml, "out": os.path.join(box, "ms-" + song + ".mid")})
        with open(os.path.join(box, "job.json"), "w") as f:
            json.dump(jobs, f)
        command = [mscore, "-j", os.path.join(box, "job.json")]
        env = dict(os.environ, XDG_RUNTIME_DIR=box, HOME=box)
        if shutil.which("xvfb-run"):
            command = ["xvfb-run", "-a", "-s", "-nolisten tcp"] + command
        else:
            env["QT_QPA_PLATFORM"] = "offscreen"
        subprocess.run(command, env=env, capture_output=True, timeout=240)
        files += [j["out"] for j in jobs]
        for mid in files:
            name = os.path.basename(mid)
            if not os.path.exists(mid):
                print("%s: not made" % name)
                ok = False
                continue
            song = mid[:-4] + ".vlo"
            run = subprocess.run([convert, mid, song], capture_output=True, text=True)
            q = re.search(r"is Duration (\d+) at Tempo", run.stderr)
            part = re.search(r"track (\d+)[^,]*, channel (\d+)", run.stderr)
            if run.returncode != 0 or not q:
                print("%s: not read on its beat: %s" % (name, run.stderr))
                ok = False
                continue
            quarter = int(q.group(1))
            track, channel = (int(part.group(1)), int(part.group(2))) if part else (0, 0)
            xml = mid[:-4] + ".musicxml"
            back = subprocess.run([convert, "--quarter", str(quarter), song, xml],
                                  capture_output=True, text=True)
            if back.returncode != 0 or "nearest" in back.stderr:
                print("%s: %s" % (name, back.stderr.strip()))
                ok = False
            want, division = part_notes(mid, track, channel)
            got = song_notes(song, quarter)
            slack = Fraction(max(1, division // 120), division)
            bad = [(i, w, g) for i, (w, g) in enumerate(zip(want, got))
                   if abs(w[0] - g[0]) > slack or w[1] % 12 != g[1] % 12]
            if len(want) != len(got) or bad:
                print("%s: %d notes in the part, %d in the song; first differences: %s"
                      % (name, len(want), len(got), bad[:3]))
                ok = False
    print("ok" if ok else "FAILED")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
