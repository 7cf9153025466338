#!/usr/bin/python3
"""A demo song exported to MIDI on the beat grid and rendered by timidity:
every note's onset is within max(5 ms, 2 %) of the time since the onset
before it as Varlo plays the song, and the span from the first note's onset
to the end of the last note's sound within 2 %.

The lead the file asks for sounds on through the short gap between two
notes, so the onsets are measured on a copy played on a marimba (only its
program changed), where each note starts with a click of its own. The end is
measured on the file as written.

Run as: timidity_timing.py VARLO_CONVERT DEMO_FOLDER SONG
Exit 77 (skipped) where timidity, python3-numpy or python3-mido is missing."""

import os
import shutil
import subprocess
import sys
import tempfile
import wave

try:
    import mido
    import numpy as np
except ImportError:
    np = mido = None

TEMPO, GAP, QUARTER = 30, 100, 400
UNIT_S = 33.333e-6
RATE = 48000
MARIMBA = 12  # General MIDI program 13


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


def render(timidity, mid, wav):
    """`mid` rendered mono by timidity, its reverb, chorus and delay off."""
    subprocess.run([timidity, "-Ow", "-EFreverb=d", "-EFchorus=d", "-EFdelay=d", "--output-mono",
                    "-s", str(RATE), "-o", wav, mid],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with wave.open(wav) as w:
        return np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").astype(float)


def struck(mid, out):
    """A copy of `mid` played on a marimba, whose every note starts with a
    sharp attack; the notes and their times stay as written."""
    f = mido.MidiFile(mid)
    for track in f.tracks:
        for i, msg in enumerate(track):
            if msg.type == "program_change":
                track[i] = msg.copy(program=MARIMBA)
    f.save(out)


def envelope(x, seconds):
    """The RMS of `x` over a sliding window of `seconds`."""
    width = max(1, int(seconds * RATE))
    return np.sqrt(np.convolve(x * x, np.ones(width) / width, mode="same"))


def onset(e, at, reach):
    """Where the attack nearest `at` (within `reach` seconds) in the envelope
    `e` reaches half its height, or None where no note starts there."""
    a, b = max(0, int((at - reach) * RATE)), int((at + reach) * RATE)
    seg = e[a:b]
    if len(seg) < 3:
        return None
    top = int(np.argmax(seg))
    base = seg[:top + 1].min()
    # A note that starts elsewhere leaves only the tail of the one before.
    if top == 0 or top == len(seg) - 1 or seg[top] < 2 * base:
        return None
    return (a + int(np.nonzero(seg[:top + 1] >= (base + seg[top]) / 2)[0][0])) / RATE


def main():
    convert, demos, song = sys.argv[1], sys.argv[2], sys.argv[3]
    timidity = shutil.which("timidity")
    if not timidity or np is None:
        print("skipped: needs timidity, python3-numpy and python3-mido"
              " (tools/install-deps.sh installs them)")
        return 77
    with tempfile.TemporaryDirectory() as box:
        shutil.copy(os.path.join(demos, song + ".vlo"), box)
        with open(os.path.join(box, "tempo.cfg"), "wb") as f:
            f.write(b"%d (t)\r\n%d (g)\r\n%d (q)\r\n" % (TEMPO, GAP, QUARTER))
        mid, marimba = os.path.join(box, song + ".mid"), os.path.join(box, "marimba.mid")
        subprocess.run([convert, os.path.join(box, song + ".vlo"), mid], check=True,
                       stderr=subprocess.DEVNULL)
        struck(mid, marimba)
        lead = render(timidity, mid, os.path.join(box, "lead.wav"))
        struck_x = render(timidity, marimba, os.path.join(box, "marimba.wav"))

    # Each note: where Varlo plays it, where the grid file puts it, and the
    # end of its hold as Varlo plays it.
    quarter_s = (TEMPO * QUARTER + GAP) * UNIT_S
    notes, song_t, grid_t = [], 0.0, 0.0
    for note, duration in played(os.path.join(demos, song + ".vlo")):
        if note > 0:
            notes.append((song_t, grid_t, song_t + TEMPO * duration * UNIT_S))
        song_t += (TEMPO * duration + GAP) * UNIT_S
        grid_t += duration / QUARTER * quarter_s

    # The attack's rise in the 1 ms RMS of the first difference, which the
    # ringing of earlier notes hardly reaches.
    e = envelope(np.diff(struck_x, prepend=0.0), 0.001)
    start = np.nonzero(e > 0.05 * e.max())[0][0] / RATE - notes[0][1]
    grid = [g for _, g, _ in notes] + [float("inf")]
    found, bad = [], []
    for i, (_, gt, _) in enumerate(notes):
        near = min(0.03, 0.45 * (gt - grid[i - 1]) if i else 0.03, 0.45 * (grid[i + 1] - gt))
        found.append(onset(e, start + gt, near))
        if found[-1] is None:
            bad.append((i + 1, "no onset within %.0f ms of %.3f s" % (near * 1000, gt)))

    worst = 0.0
    for i in range(1, len(notes)):
        if found[i] is None or found[i - 1] is None:
            continue
        want, got = notes[i][0] - notes[i - 1][0], found[i] - found[i - 1]
        tolerance = max(0.005, 0.02 * want)
        worst = max(worst, abs(got - want) / tolerance)
        if abs(got - want) > tolerance:
            bad.append((i + 1, "%.1f ms after the onset before, Varlo plays %.1f ms"
                        % (got * 1000, want * 1000)))

    # The lead's sound, from the first onset to where its last note (with
    # its short release) falls silent.
    loud = np.nonzero(envelope(lead, 0.005) > 0.01 * np.abs(lead).max())[0]
    want, got = notes[-1][2] - notes[0][0], (loud[-1] - loud[0]) / RATE
    if abs(got - want) > 0.02 * want:
        bad.append((len(notes) + 1, "first onset to the end of the last note %.3f s,"
                    " Varlo plays %.3f s" % (got, want)))
    for n, b in sorted(bad)[:20]:
        print("%s: note %d: %s" % (song, n, b) if n <= len(notes) else "%s: %s" % (song, b))
    print("%s: %d of %d onsets found; the worst at %.0f %% of its tolerance; length %.3f s"
          " of %.3f s" % (song, sum(f is not None for f in found), len(notes), worst * 100,
                          got, want))
    print("ok" if not bad else "FAILED")
    return 0 if not bad else 1


if __name__ == "__main__":
    sys.exit(main())
