#!/usr/bin/python3
"""A demo song exported to MIDI on the beat grid and rendered by timidity
(its reverb, chorus and delay off): the time between the onsets its audio
shows unmistakably (the first note and each note after a rest, where the
note's energy at its own pitch reaches half its height) is within
max(5 ms, 2 %) of the same span as Varlo plays the song, and the span from
the first such onset to the last within 2 %. The soundfont's lead sounds
on through the short gap between two notes, so onsets inside a phrase are
not told apart here; the MuseScore test checks their places on the grid.

Run as: timidity_timing.py VARLO_CONVERT DEMO_FOLDER SONG
Exit 77 (skipped) where timidity or python3-numpy is missing."""

import os
import shutil
import subprocess
import sys
import tempfile
import wave

try:
    import numpy as np
except ImportError:
    np = None

TEMPO, GAP, QUARTER = 30, 100, 400
UNIT_S = 33.333e-6
RATE = 48000


def played(path):
    """(note, duration) of each slot as "@" plays the song once."""
    slots = []
    with open(path, "rb") as f:
        for line in f.read().decode("cp437").split("\r\n"):
            words = line.split()
            if len(words) < 2:
                continue
            if int(words[0]) == -1:
                return slots
            slots.append((int(words[0]), int(words[1])))
    return slots + [(0, 100)]  # the empty slot a load adds


def energy(x, at, hz, width):
    """The energy at `hz` of a Hann window of `width` samples centred on each
    sample index in `at`."""
    n = np.arange(width)
    w = np.hanning(width) * np.exp(-2j * np.pi * hz * n / RATE)
    out = np.empty(len(at))
    for i, c in enumerate(at):
        s = int(c) - width // 2
        seg = x[max(s, 0):s + width]
        if s < 0 or len(seg) < width:
            out[i] = 0
        else:
            out[i] = abs(np.dot(seg, w)) ** 2
    return out


def main():
    convert, demos, song = sys.argv[1], sys.argv[2], sys.argv[3]
    timidity = shutil.which("timidity")
    if not timidity or np is None:
        print("skipped: needs timidity and python3-numpy (tools/install-deps.sh installs them)")
        return 77
    with tempfile.TemporaryDirectory() as box:
        shutil.copy(os.path.join(demos, song + ".vlo"), box)
        with open(os.path.join(box, "tempo.cfg"), "wb") as f:
            f.write(b"%d (t)\r\n%d (g)\r\n%d (q)\r\n" % (TEMPO, GAP, QUARTER))
        mid, wav = os.path.join(box, song + ".mid"), os.path.join(box, song + ".wav")
        subprocess.run([convert, os.path.join(box, song + ".vlo"), mid], check=True,
                       stderr=subprocess.DEVNULL)
        subprocess.run([timidity, "-Ow", "-EFreverb=d", "-EFchorus=d", "-EFdelay=d", "--output-mono", "-s", str(RATE), "-o", wav, mid],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with wave.open(wav) as w:
            x = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").astype(float)

    # Each note: its key, where Varlo plays it, where the grid file puts it,
    # and whether silence comes before it.
    quarter_s = (TEMPO * QUARTER + GAP) * UNIT_S
    notes, song_t, grid_t, after_rest = [], 0.0, 0.0, True
    for note, duration in played(os.path.join(demos, song + ".vlo")):
        if note > 0:
            notes.append((note + 33, song_t, grid_t, after_rest))
        after_rest = note <= 0
        song_t += (TEMPO * duration + GAP) * UNIT_S
        grid_t += duration / QUARTER * quarter_s

    hop = RATE // 2000  # 0.5 ms
    width = int(0.06 * RATE)
    found = []  # (song time, measured time)
    bad = []
    for i, (key, st, gt, shows) in enumerate(notes):
        if not shows:
            continue
        hz = 440 * 2 ** ((key - 69) / 12)
        at = np.arange(int((gt - 0.06) * RATE), int((gt + 0.08) * RATE), hop)
        new = energy(x, at, hz, width)
        over = np.nonzero(new >= 0.5 * new.max())[0]
        if len(over) == 0:
            bad.append("note %d: no onset near %.3f s" % (i + 1, gt))
            continue
        found.append((st, at[over[0]] / RATE, i + 1))

    worst = 0.0
    for (s0, m0, _), (s1, m1, n) in zip(found, found[1:]):
        want, got = s1 - s0, m1 - m0
        worst = max(worst, abs(got - want) / max(0.005, 0.02 * want))
        if abs(got - want) > max(0.005, 0.02 * want):
            bad.append("note %d: %.1f ms after the onset before, Varlo plays %.1f ms"
                       % (n, got * 1000, want * 1000))
    if len(found) > 1:
        want, got = found[-1][0] - found[0][0], found[-1][1] - found[0][1]
        if abs(got - want) > 0.02 * want:
            bad.append("first to last onset %.3f s, Varlo plays %.3f s" % (got, want))
    for b in bad[:20]:
        print("%s: %s" % (song, b))
    print("%s: %d of %d onsets found; the worst at %.0f %% of its tolerance"
          % (song, len(found), len(notes), worst * 100))
    print("ok" if not bad else "FAILED")
    return 0 if not bad else 1


if __name__ == "__main__":
    sys.exit(main())
