"""sound_clock.py --varlo PATH --wavcheck PATH [--before PATH] [--runs N]:
the sound clock through a PulseAudio server of its own (a null sink, parec on
its monitor), measured by running the end-to-end stories of
tests/e2e/sound_server.sh with their boxes kept, and printed as rows of the
benchmark page's table:

- notes whole under a stalled server: the stall story (300 ms, 1 s and 300 ms
  notes; the server stopped for 300 ms in the long one), the per cent of notes
  heard whole in the recording (their pieces adding up to the note's length,
  1 ms and 2 ms per dropout; a note of the wrong pitch or out of order is not
  whole);
- notes whole under full load: the greeting story (two 300 ms notes, a key
  pressed the moment the instructions screen shows) beside `stress-ng --cpu`
  on every core, judged the same way;
- screen-to-sound skew: from VARLO_AUDIO_TRACE, each note's frame presented
  against the time its change was rendered (the callback that took it, plus
  its frame within the buffer); the server's own latency comes on top of it.
  Only a build that traces frames gives it.

--before names a build of varlo measured beside this one in the same run.
"""
import argparse
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
STORY = os.path.join(HERE, "..", "tests", "e2e", "sound_server.sh")
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
import notes_whole  # noqa: E402  the stories' own judge of a note


def whole_notes(tones, want):
    """How many notes of `want` are heard whole, in order."""
    notes, _ = notes_whole.heard(tones, want)
    return sum(1 for n in notes if n[3])


def skews(trace):
    """Each scheduled tone's frame presented against its change rendered, ms."""
    made, took, frames = [], [], []
    for line in open(trace):
        f = line.split()
        if f[0] == "made":
            made.append((int(f[1]), int(f[3]), f[4] == "1"))
        elif f[0] == "took" and len(f) >= 5:
            took.append((int(f[1]) + int(f[2]) * 1_000_000_000 // 48000, int(f[3])))
        elif f[0] == "frame":
            frames.append(int(f[1]))
    out = []
    for (made_ns, hz, live), (rendered_ns, took_hz) in zip(made, took):
        if hz <= 0 or live or took_hz != hz:
            continue
        after = [t for t in frames if t >= made_ns]
        if after:
            out.append((after[0] - rendered_ns) / 1e6)
    return out


def run(varlo, wavcheck, case, frames, load):
    env = dict(os.environ, E2E_KEEP="1")
    stress = None
    if load:
        stress = subprocess.Popen(["stress-ng", "--cpu", str(os.cpu_count()), "--quiet"])
    try:
        p = subprocess.run(["bash", STORY, varlo, wavcheck, case, "sdl", str(frames)],
                           env=env, capture_output=True, text=True, timeout=120)
    finally:
        if stress:
            stress.terminate()
            stress.wait()
    box = re.search(r"kept: (\S+)", p.stderr)
    return box.group(1) if box else None


def measure(varlo, wavcheck, runs):
    out = {}
    for name, case, load in (("stall", "stall", False), ("load", "greeting", True),
                             ("quiet", "greeting", False)):
        heard = total = 0
        sk = []
        for _ in range(runs):
            box = run(varlo, wavcheck, case, 256, load)
            if box is None:
                continue
            subprocess.run([wavcheck, "--raw-f32", "--rate", "48000", box + "/song.raw"],
                           stdout=open(box + "/tones.all", "w"), stderr=subprocess.DEVNULL)
            want = notes_whole.rows(box + "/expected")
            heard += whole_notes(notes_whole.rows(box + "/tones.all"), want)
            total += len(want)
            if os.path.exists(box + "/trace"):
                sk += skews(box + "/trace")
            subprocess.run(["rm", "-rf", box])
        out[name] = (heard, total, sk)
    return out


def pct(heard, total):
    return f"{100.0 * heard / total:.0f}% ({heard} of {total} notes)" if total else "–"


def spread(values):
    if not values:
        return "– (no frames in the trace)"
    v = sorted(values)
    at = lambda q: v[min(len(v) - 1, int(q * len(v)))]
    return f"{at(0.5):.1f} / {at(0.99):.1f} / {v[-1]:.1f} ms ({len(v)} notes)"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--varlo", required=True)
    ap.add_argument("--wavcheck", required=True)
    ap.add_argument("--before")
    ap.add_argument("--runs", type=int, default=10)
    a = ap.parse_args()
    now = measure(a.varlo, a.wavcheck, a.runs)
    before = measure(a.before, a.wavcheck, a.runs) if a.before else None
    b = lambda key, f: f(*before[key][:2]) if before else "–"
    sk_now = now["quiet"][2] + now["stall"][2]
    sk_before = (before["quiet"][2] + before["stall"][2]) if before else None
    print("| notes whole through PulseAudio, the server stopped 300 ms in a 1 s note "
          f"(256 frames, {a.runs} runs) | 100% | {pct(*now['stall'][:2])} | "
          f"{b('stall', pct)} | {'met' if now['stall'][0] == now['stall'][1] else '**missed**'} |")
    print("| notes whole through PulseAudio under `stress-ng --cpu` on every core, the greeting "
          f"with a key at once (256 frames, {a.runs} runs) | 100% | {pct(*now['load'][:2])} | "
          f"{b('load', pct)} | {'met' if now['load'][0] == now['load'][1] else '**missed**'} |")
    print("| notes whole through PulseAudio, the greeting with a key at once, quiet machine "
          f"(256 frames, {a.runs} runs) | 100% | {pct(*now['quiet'][:2])} | "
          f"{b('quiet', pct)} | {'met' if now['quiet'][0] == now['quiet'][1] else '**missed**'} |")
    print("| screen-to-sound skew through PulseAudio: a note's frame against its change rendered, "
          "p50 / p99 / max | within one callback (5.3 ms) | "
          f"{spread(sk_now)} | {spread(sk_before) if before else '–'} | "
          f"{'met' if sk_now and max(sk_now) <= 5.4 else '**missed**'} |")


if __name__ == "__main__":
    sys.exit(main())
