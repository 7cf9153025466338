#!/usr/bin/env python3
"""A demo's Arduino sketch compiled for the ATmega328P at 16 MHz against
Debian's Arduino core, run on libsimavr, its trace against the WAV export:
each tone's frequency is what tone() makes of the song's pitch, each start
and end within 1 ms of the WAV's, and a song with a restart marker starts
again from slot 1.

usage: sketch_sim.py VARLO_CONVERT WAVCHECK DEMO_FOLDER SONG HARNESS.c
Exit status 77 (skipped) where the AVR tools or libsimavr are missing.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

CORE = "/usr/share/arduino/hardware/arduino/avr"
F_CPU = 16_000_000
TOLERANCE_MS = 1.0
# What the sketch needs of the core: init() and the timers, pins, tone().
CORE_FILES = ["wiring.c", "wiring_digital.c", "hooks.c", "WInterrupts.c", "Tone.cpp", "main.cpp",
              "abi.cpp"]
FLAGS = ["-mmcu=atmega328p", f"-DF_CPU={F_CPU}L", "-DARDUINO=10819", "-DARDUINO_AVR_UNO",
         "-DARDUINO_ARCH_AVR", "-Os", "-ffunction-sections", "-fdata-sections",
         f"-I{CORE}/cores/arduino", f"-I{CORE}/variants/standard"]
CXX = ["-std=gnu++11", "-fno-exceptions", "-fno-threadsafe-statics"]


def skip(why):
    print(f"SKIPPED: {why}")
    sys.exit(77)


def run(cmd, **kw):
    r = subprocess.run(cmd, capture_output=True, text=True, **kw)
    if r.returncode != 0:
        sys.exit(f"{' '.join(cmd)} failed:\n{r.stdout}{r.stderr}")
    return r.stdout


def timer2_hz(hz):
    """The frequency tone() makes on Timer2: the first prescaler whose
    compare value fits 8 bits, each division an integer one as in C."""
    for prescaler in (1, 8, 32, 64, 128, 256, 1024):
        ocr = F_CPU // hz // 2 // prescaler - 1
        if ocr <= 255:
            return F_CPU / (2 * prescaler * (ocr + 1))
    return None


def song_pitches(path, passes):
    """The Hz of the notes in the order played: the pitch table's formula on
    each note, from slot 1 again at the restart marker."""
    slots = []
    for line in open(path, encoding="latin-1").read().replace("\r", "").split("\n"):
        parts = line.split()
        if len(parts) >= 2:
            slots.append(int(parts[0]))
    out = []
    for _ in range(passes):
        for note in slots:
            if note == -1:
                break
            if note > 0:
                out.append(round(55 * 2 ** (note / 12)))
    return out


def read_vcd(path):
    """The times (s) each signal changed, with its new value."""
    scale = 1e-9
    ids, changes, now = {}, {}, 0
    for line in open(path):
        line = line.strip()
        if line.startswith("$timescale"):
            m = re.match(r"\$timescale\s+(\d+)\s*(\w+)", line)
            scale = int(m.group(1)) * {"s": 1, "ms": 1e-3, "us": 1e-6, "ns": 1e-9, "ps": 1e-12}[m.group(2)]
        elif line.startswith("$var"):
            f = line.split()
            ids[f[3]] = f[4]
            changes[f[4]] = []
        elif line.startswith("#"):
            now = int(line[1:]) * scale
        elif line and line[0] in "01" and line[1:] in ids:
            changes[ids[line[1:]]].append((now, int(line[0])))
    return changes


def main():
    convert, wavcheck, demos, song, harness = sys.argv[1:6]
    for tool in ("avr-gcc", "avr-g++", "avr-ar", "avr-size", "gcc"):
        if not shutil.which(tool):
            skip(f"{tool} is not installed (gcc-avr)")
    if not os.path.exists(f"{CORE}/cores/arduino/Tone.cpp"):
        skip("the Arduino core is not installed (arduino-core-avr)")
    if not os.path.exists("/usr/include/simavr/sim_avr.h"):
        skip("libsimavr is not installed (libsimavr-dev)")

    with tempfile.TemporaryDirectory() as tmp:
        shutil.copy(os.path.join(demos, song + ".vlo"), tmp)
        vlo = os.path.join(tmp, song + ".vlo")
        ino = os.path.join(tmp, song + ".ino")
        wav = os.path.join(tmp, song + ".wav")
        run([convert, vlo, ino])
        looping = "void loop() {\n  play();" in open(ino).read()
        run([convert, "--loops", "2", vlo, wav])

        objects = []
        for name in CORE_FILES:
            obj = os.path.join(tmp, name + ".o")
            cc = "avr-g++" if name.endswith(".cpp") else "avr-gcc"
            run([cc] + FLAGS + (CXX if name.endswith(".cpp") else []) +
                ["-c", f"{CORE}/cores/arduino/{name}", "-o", obj])
            objects.append(obj)
        run(["avr-gcc", "-mmcu=atmega328p", "-Os", "-c", "-o", os.path.join(tmp, "sketch.o"),
             "-x", "c++"] + FLAGS[1:] + CXX + [ino])
        elf = os.path.join(tmp, "sketch.elf")
        run(["avr-gcc", "-mmcu=atmega328p", "-Os", "-Wl,--gc-sections", "-o", elf,
             os.path.join(tmp, "sketch.o")] + objects)
        size = run(["avr-size", elf]).splitlines()[1].split()
        print(f"{song}: flash {int(size[0]) + int(size[1])} bytes, RAM {int(size[1]) + int(size[2])} bytes")

        exe = os.path.join(tmp, "harness")
        run(["gcc", "-O2", "-o", exe, harness, "-lsimavr"])

        reference = []
        for line in run([wavcheck, wav]).splitlines()[1:]:
            start, end, hz = line.split()
            reference.append((float(start), float(end), float(hz)))
        pass_ms = max(e for _, e, _ in reference) if not looping else None
        # A whole pass, and for a loop the first notes of the next pass too.
        pitches = song_pitches(vlo, 2 if looping else 1)
        if looping:
            first_pass = len(song_pitches(vlo, 1))
            reference = reference[:first_pass + 3]
            pitches = pitches[:first_pass + 3]
            pass_ms = reference[-1][1]
        seconds = pass_ms / 1000 + 0.5
        vcd = os.path.join(tmp, "trace.vcd")
        run([exe, elf, vcd, str(int(seconds * F_CPU))])
        trace = read_vcd(vcd)

    gate = [(t, v) for t, v in trace["gate"]]
    tones = []
    for (t, v), nxt in zip(gate, gate[1:] + [(seconds, 0)]):
        if v == 1 and nxt[1] == 0:
            tones.append((t, nxt[0]))
    if len(tones) < len(reference):
        sys.exit(f"{song}: the sketch sounded {len(tones)} tones where the WAV has {len(reference)}")
    tones = tones[:len(reference)]
    if len(pitches) != len(reference):
        sys.exit(f"{song}: the WAV has {len(reference)} tones, the song {len(pitches)} notes")

    pin = trace["pin"]
    # The board's start-up before setup(), and the time tone() takes to
    # reach its timer, are the same for every note: the clock starts at the
    # median offset of the starts.
    offsets = sorted(on * 1000 - start for (on, _), (start, _, _) in zip(tones, reference))
    origin = offsets[len(offsets) // 2]
    faults, worst_ms, worst_hz = [], 0.0, 0.0
    for k, ((on, off), (start, end, _), hz) in enumerate(zip(tones, reference, pitches)):
        on_ms, off_ms = on * 1000 - origin, off * 1000 - origin
        for what, got, want in (("start", on_ms, start), ("end", off_ms, end)):
            worst_ms = max(worst_ms, abs(got - want))
            if abs(got - want) > TOLERANCE_MS:
                faults.append(f"tone {k + 1}: {what} at {got:.3f} ms, the WAV's at {want:.3f} ms")
        if k + 1 < len(tones):
            gap, want_gap = tones[k + 1][0] * 1000 - off * 1000, reference[k + 1][0] - end
            if abs(gap - want_gap) > TOLERANCE_MS:
                faults.append(f"tone {k + 1}: a gap of {gap:.3f} ms, the WAV's {want_gap:.3f} ms")
        hold, want_hold = off_ms - on_ms, end - start
        if abs(hold - want_hold) > TOLERANCE_MS:
            faults.append(f"tone {k + 1}: a hold of {hold:.3f} ms, the WAV's {want_hold:.3f} ms")
        # The pin's period from its edges after the first, which follows
        # whatever count Timer2 had before.
        edges = [t for t, v in pin if on < t <= off][1:]
        if len(edges) < 3:
            faults.append(f"tone {k + 1}: the pin hardly moves ({len(edges)} edges)")
            continue
        measured = (len(edges) - 1) / (edges[-1] - edges[0]) / 2
        want_hz = timer2_hz(hz)
        worst_hz = max(worst_hz, abs(measured - want_hz) / want_hz)
        if abs(measured - want_hz) / want_hz > 1e-4:
            faults.append(f"tone {k + 1}: {measured:.3f} Hz, tone() makes {want_hz:.3f} of {hz} Hz")
    # Between the tones the pin stays low (noTone() brings it low just after
    # the gate closes).
    for (_, off), (on, _) in zip(tones, tones[1:]):
        if any(off + 1e-4 < t < on for t, _ in pin):
            faults.append(f"the pin moves in the silence from {off * 1000:.1f} ms")
            break
    print(f"{song}: {len(tones)} tones over {pass_ms / 1000:.1f} s; the worst edge "
          f"{worst_ms:.3f} ms off the WAV's, the worst frequency {worst_hz * 100:.4f} % off "
          f"tone()'s" + ("; the loop starts again at slot 1" if looping else ""))
    if faults:
        print("\n".join(faults[:20]))
        sys.exit(f"{song}: {len(faults)} faults")


if __name__ == "__main__":
    main()
