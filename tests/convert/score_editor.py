#!/usr/bin/python3
"""A demo song exported to MIDI and to MusicXML and opened in MuseScore 3,
which writes what it read as MusicXML of its own: every note is there, in
order, in one voice, at its place and with its written value (a tied value
as the sum of its ties, within a tick of 1/960 quarter note, or the nearest
64th note for a value that is none), each syllable under its note, the
metre and pickup asked for, the tempo as played and, from MusicXML, every
beam as written. BirthdQ is Birthday after "#", in the quarter note its
durations fit. MuseScore's MIDI import (with its default
options, as a user opens the file) lengthens a note into a rest after it
where that gives simpler notation, so from MIDI a note before a rest may
last up to the next note; from MusicXML every value is as written.

Run as: score_editor.py VARLO_CONVERT DEMO_FOLDER SONG [OPTION...]
Exit 77 (skipped) where MuseScore 3 is not installed."""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
from fractions import Fraction

QUARTER = 400  # the Duration of a quarter note the song is written in
TICK = Fraction(1, 960)
STEPS = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}


def song_notes(path):
    """The notes of the song as "@" plays it once: (key, onset, value,
    syllable, room) with times in quarter notes, read from the song file
    itself; room is the time up to the next note."""
    notes, at = [], Fraction(0)
    with open(path, "rb") as f:
        lines = f.read().decode("cp437").split("\r\n")
    slots = []
    for line in lines:
        words = line.split()
        if len(words) < 2:
            continue
        note, duration = int(words[0]), int(words[1])
        # The syllable: what follows the Duration, 12 characters with the
        # blanks before it.
        rest = line.lstrip()[len(words[0]):].lstrip()[len(words[1]):]
        slots.append((note, duration, rest[:12].strip()))
    played = []
    for s in slots:
        if s[0] == -1:
            break
        played.append(s)
    else:
        played.append((0, 100, ""))  # the empty slot a load adds
    for note, duration, syllable in played:
        value = Fraction(duration, QUARTER)
        if note > 0:
            notes.append([note + 33, at, value, syllable, value])
        elif notes:
            notes[-1][4] += value
        at += value
    return notes


def grid_tolerance(t):
    """One tick, and the distance to the nearest 64th note."""
    return TICK + abs(t - Fraction(round(t * 16), 16))


def read_back(path):
    """MuseScore's notes: (key, onset, value, lyric), ties joined, with the
    measures' numbers, implicit flags, lengths and time signatures."""
    root = ET.parse(path).getroot()
    notes, measures, faults = [], [], []
    divisions, at = 1, Fraction(0)
    for part in root.iter("part"):
        for m in part.iter("measure"):
            start, length = at, Fraction(0)
            times = []
            for e in m:
                if e.tag == "attributes":
                    if e.findtext("divisions"):
                        divisions = int(e.findtext("divisions"))
                    t = e.find("time")
                    if t is not None:
                        times.append("%s/%s" % (t.findtext("beats"), t.findtext("beat-type")))
                elif e.tag in ("backup", "forward"):
                    faults.append("a %s in measure %s: more than one voice" % (e.tag, m.get("number")))
                elif e.tag == "note":
                    d = Fraction(int(e.findtext("duration") or 0), divisions)
                    if e.find("chord") is not None:
                        faults.append("a chord in measure %s" % m.get("number"))
                        continue
                    if (e.findtext("voice") or "1") != "1":
                        faults.append("voice %s in measure %s" % (e.findtext("voice"), m.get("number")))
                    p = e.find("pitch")
                    if p is not None:
                        key = 12 * (int(p.findtext("octave")) + 1) + STEPS[p.findtext("step")]
                        key += int(float(p.findtext("alter") or 0))
                        ties = {t.get("type") for t in e.findall("tie")}
                        lyric = (e.findtext("lyric/text") or "").strip()
                        if "stop" in ties and notes and notes[-1][0] == key:
                            k, on, v, ly = notes[-1]
                            notes[-1] = (k, on, v + d, ly or lyric)
                        else:
                            notes.append((key, at, d, lyric))
                    at += d
                    length += d
            measures.append((m.get("number"), m.get("implicit") == "yes", length, times))
    return notes, measures, faults


def beams(path):
    """Each note head's value and first beam, as a MusicXML file has them."""
    root = ET.parse(path).getroot()
    return [(n.findtext("type"), n.findtext("beam[@number='1']") or "-")
            for n in root.iter("note") if n.find("rest") is None]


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


def check(name, want, got, measures, faults, pickup, time, into_rests):
    bad = list(faults)
    if len(got) != len(want):
        bad.append("%d notes read back, %d written" % (len(got), len(want)))
    for i, (w, g) in enumerate(zip(want, got)):
        wk, won, wv, wl, room = w
        gk, gon, gv, gl = g
        where = "note %d (%s)" % (i + 1, wl)
        if wk != gk:
            bad.append("%s: key %d, written %d" % (where, gk, wk))
            break  # out of order from here on
        if abs(gon - won) > grid_tolerance(won):
            bad.append("%s: at quarter %s, written at %s" % (where, float(gon), float(won)))
            break
        if into_rests and wv < gv <= room + grid_tolerance(room):
            pass
        elif abs(gv - wv) > grid_tolerance(wv):
            bad.append("%s: %s quarters long, written %s" % (where, float(gv), float(wv)))
        if gl != wl:
            bad.append("%s: lyric %r" % (where, gl))
    first = measures[0] if measures else None
    if time and (not first or time not in first[3]):
        bad.append("the first measure's time signature: %s, not %s" % (first and first[3], time))
    if pickup:
        value = Fraction(pickup, QUARTER)
        if not first or not first[1] or first[2] != value:
            bad.append("the first measure: %s, not an implicit measure of %s quarters"
                       % (first, value))
    for b in bad[:20]:
        print("%s: %s" % (name, b))
    return not bad


def main():
    convert, demos, song = sys.argv[1], sys.argv[2], sys.argv[3]
    options = sys.argv[4:]
    mscore = shutil.which("mscore3")
    if not mscore:
        print("skipped: MuseScore 3 (mscore3) is not installed (tools/install-deps.sh installs it)")
        return 77
    xvfb = shutil.which("xvfb-run")
    pickup = int(options[options.index("--pickup") + 1]) if "--pickup" in options else 0
    time = options[options.index("--time") + 1] if "--time" in options else "4/4"
    global QUARTER
    with tempfile.TemporaryDirectory() as box:
        if song == "BirthdQ":
            # Birthday after "#", written in the quarter note its durations
            # fit, which varlo-convert finds.
            quickened(os.path.join(demos, "Birthday.vlo"), os.path.join(box, song + ".vlo"))
        else:
            shutil.copy(os.path.join(demos, song + ".vlo"), box)
        with open(os.path.join(box, "tempo.cfg"), "wb") as f:
            f.write(b"30 (t)\r\n100 (g)\r\n%d (q)\r\n" % QUARTER)
        if song == "BirthdQ":
            QUARTER = 378
        want = song_notes(os.path.join(box, song + ".vlo"))
        ok = True
        for n, ext in enumerate(("mid", "musicxml")):
            exported = os.path.join(box, song + "." + ext)
            subprocess.run([convert] + options + [os.path.join(box, song + ".vlo"), exported],
                           check=True)
            read = os.path.join(box, "read-" + ext + ".musicxml")
            command = [mscore, "-o", read, exported]
            env = dict(os.environ, XDG_RUNTIME_DIR=box, HOME=box)
            if xvfb:
                # A display of its own: the demos run side by side.
                command = [xvfb, "-n", str(100 + 2 * (os.getpid() % 30000) + n), "-s", "-nolisten tcp"] + command
            else:
                env["QT_QPA_PLATFORM"] = "offscreen"
            run = subprocess.run(command, env=env, capture_output=True, text=True, timeout=120)
            if run.returncode != 0 or not os.path.exists(read):
                print("%s.%s: MuseScore failed: %s" % (song, ext, run.stderr[-2000:]))
                ok = False
                continue
            got, measures, faults = read_back(read)
            tempo = ET.parse(read).getroot().find(".//sound[@tempo]")
            played = 60e6 / ((30 * QUARTER + 100) * 33.333)
            if tempo is None or abs(float(tempo.get("tempo")) - played) > 0.5:
                print("%s.%s: tempo %s read back, %.2f played" % (
                    song, ext, tempo is not None and tempo.get("tempo"), played))
                ok = False
            if ext == "musicxml" and beams(read) != beams(exported):
                written, back = beams(exported), beams(read)
                at = next((i for i, (w, b) in enumerate(zip(written, back)) if w != b),
                          min(len(written), len(back)))
                print("%s: beams read back differ from note %d: %s, written %s"
                      % (song, at + 1, back[at:at + 4], written[at:at + 4]))
                ok = False
            ok = check(song + "." + ext, want, got, measures, faults, pickup, time,
                       ext == "mid") and ok
    print("ok" if ok else "FAILED")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
