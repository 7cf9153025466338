"""notes_whole.py TONES EXPECTED TRACE [MS [gaps[=MS]]]: every note of EXPECTED (start_ms
end_ms hz, one a line, a gap between any two) heard whole and in order, through a
sound server that may have stalled, and placed on its own sample; with "gaps",
every silence between two notes (a rest included) heard at its length too, to
MS (or the MS after "gaps="), from the end of one note as heard to the start
of the next.

A stopped server plays nothing, and a null sink fills the time it lost with
silence (a sound card would too); after it the server may run dry a few times
more. So the recording (TONES: wavcheck's table of it) holds each note in
pieces of its pitch: every note must be there, in order, its pieces adding up
to its length (MS, 1 by default, and 2 ms more per piece: a server that runs dry may
drop a little of what it was given; a sliver of another pitch at such an edge is not a note). And the
device must have been given every change on its own
sample: the device samples of the changes it took (VARLO_AUDIO_TRACE), from
the song's first tone on, keep the song's distances to one sample.
"""
import sys


def rows(path):
    """The (start_ms, end_ms, hz) rows of a table, other lines skipped."""
    out = []
    for line in open(path):
        try:
            r = tuple(float(p) for p in line.split()[:3])
        except ValueError:
            continue
        if len(r) == 3:
            out.append(r)
    return out


def heard(tones, want, within_ms=1.0):
    """Each note of `want` as heard: (hz, sounding ms, pieces, whole, start, end).
    A piece of the pitch sounding goes on its note, unless the silence before
    it is the gap before a next note of the same pitch: two notes of one pitch
    stay two."""
    notes = []  # [hz, sounding ms, pieces, start, end]

    def goes_on(i, silence):
        # A hole in a note, unless the next note is of the same pitch and the
        # silence as long as the gap between the two.
        if i + 1 >= len(want) or abs(want[i + 1][2] - want[i][2]) >= 0.01 * want[i][2]:
            return True
        return silence < (want[i + 1][0] - want[i][1]) / 2

    for start, end, hz in tones:
        same = notes and abs(notes[-1][0] - hz) < 0.01 * hz
        if end - start < 5 and not same:
            continue  # the edge of a dropout, not a note
        if same and (goes_on(len(notes) - 1, start - notes[-1][4]) or end - start < 5):
            notes[-1][1] += end - start
            notes[-1][2] += 1
            notes[-1][4] = end
        else:
            notes.append([hz, end - start, 1, start, end])
    out = []
    for (hz, ms, pieces, start, end), (ws, we, whz) in zip(notes, want):
        whole = abs(hz - whz) < 0.01 * whz and abs(ms - (we - ws)) <= within_ms + 2 * (pieces - 1)
        out.append((hz, ms, pieces, whole, start, end))
    return out, len(notes)


def gaps_off(notes, want, within_ms):
    """The silences between two notes heard longer or shorter than wanted."""
    out = []
    for i in range(1, min(len(notes), len(want))):
        got = notes[i][4] - notes[i - 1][5]
        exp = want[i][0] - want[i - 1][1]
        if abs(got - exp) > within_ms:
            out.append(f"silence before note {i + 1}: {got:.3f} ms, want {exp:.3f} ms")
    return out


def off_samples(trace, want):
    """The changes the device took off their samples, as messages."""
    # From the song's first tone on, a repeated stop (a rest) taken once.
    took = []
    for line in open(trace):
        if not line.startswith("took "):
            continue
        hz, sample = int(line.split()[3]), int(line.split()[4])
        if (took or hz != 0) and (not took or took[-1][1] != hz):
            took.append((sample, hz))
    edges = [t for ws, we, _ in want for t in (ws, we)]
    if len(took) < len(edges):
        return [f"the device took {len(took)} changes, want {len(edges)}"]
    out = []
    for i in range(1, len(edges)):
        got, exp = took[i][0] - took[0][0], round((edges[i] - edges[0]) * 48)
        if abs(got - exp) > 1:
            out.append(f"change {i}: device sample {got}, want {exp}")
    return out


def main(argv):
    want = rows(argv[2])
    within_ms = float(argv[4]) if len(argv) > 4 else 1.0
    notes, count = heard(rows(argv[1]), want, within_ms)
    ok = count == len(want)
    if not ok:
        print(f"{count} notes heard, want {len(want)}", file=sys.stderr)
    for (hz, ms, pieces, whole, _, _), (ws, we, whz) in zip(notes, want):
        ok = ok and whole
        print(f"{hz:.0f} Hz: {ms:.3f} ms in {pieces} piece(s), want {whz:.0f} Hz {we - ws:.3f} ms"
              f"{'' if whole else '  <--'}", file=sys.stderr)
    messages = off_samples(argv[3], want)
    if len(argv) > 5 and argv[5].startswith("gaps"):
        gap_ms = float(argv[5][5:]) if argv[5].startswith("gaps=") else within_ms
        messages += gaps_off(notes, want, gap_ms)
    for message in messages:
        print(message, file=sys.stderr)
        ok = False
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
