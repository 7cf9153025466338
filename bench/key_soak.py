#!/usr/bin/env python3
"""Memory of a long session in which keys are typed during long notes.

Starts Varlo on a raw pty (80x25, TERM=xterm, no sound) in a fresh folder,
loads a song of 499 notes of DURATION ms each (2 s by default; make the song
outlast the run), plays it with "@" and types a key
that runs no command ("x") RATE times a second for the whole run, as a held
key's autorepeat does. Every INTERVAL seconds it prints Varlo's resident
memory (VmRSS), its open descriptors and its threads, one line each, then
the growth over the run and over its last half.

  bench/key_soak.py --varlo build/varlo --seconds 900 [--rate 30] [--interval 30]
                    [--duration 2000]
"""
import argparse
import fcntl
import os
import pty
import select
import shutil
import struct
import subprocess
import tempfile
import termios
import time


def status(pid):
    fields = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            key, _, value = line.partition(":")
            fields[key] = value.strip()
    fds = len(os.listdir(f"/proc/{pid}/fd"))
    return int(fields["VmRSS"].split()[0]), fds, int(fields["Threads"])


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--varlo", required=True)
    ap.add_argument("--seconds", type=float, default=900)
    ap.add_argument("--rate", type=float, default=30)
    ap.add_argument("--interval", type=float, default=30)
    ap.add_argument("--duration", type=int, default=2000)
    args = ap.parse_args()

    box = tempfile.mkdtemp(prefix="soak.")
    with open(os.path.join(box, "tempo.cfg"), "w") as f:
        f.write("30 (tempo)\r\n100 (gap)\r\n400 (quarter)\r\n")
    with open(os.path.join(box, "oratel.vlo"), "w") as f:
        f.write("27 10 hi\r\n")
    with open(os.path.join(box, "long.vlo"), "w") as f:
        f.write("".join(f"{20 + i % 20} {args.duration} s{i}\r\n" for i in range(499)))

    master, slave = pty.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    env = dict(os.environ, TERM="xterm", VARLO_AUDIO="none", LANG="C.UTF-8")
    proc = subprocess.Popen([os.path.abspath(args.varlo)], cwd=box, env=env, stdin=slave,
                            stdout=slave, stderr=slave, start_new_session=True,
                            preexec_fn=lambda: fcntl.ioctl(0, termios.TIOCSCTTY, 0))
    os.close(slave)

    def drain(seconds):
        end = time.monotonic() + seconds
        while True:
            left = end - time.monotonic()
            if left <= 0:
                return
            r, _, _ = select.select([master], [], [], left)
            if r:
                try:
                    os.read(master, 65536)
                except OSError:
                    return

    def type_keys(keys, pause=0.3):
        for k in keys:
            os.write(master, k.encode())
            drain(pause)

    drain(1.0)
    type_keys([" ", " "], 0.8)            # the two instructions screens
    type_keys(["?"] + list("long") + ["\r"], 0.2)
    drain(0.5)
    type_keys(["@"], 0.5)

    start = time.monotonic()
    samples = []
    next_sample = start
    next_key = start
    print("seconds,rss_kb,fds,threads", flush=True)
    while time.monotonic() - start < args.seconds and proc.poll() is None:
        now = time.monotonic()
        if now >= next_sample:
            rss, fds, threads = status(proc.pid)
            samples.append((now - start, rss, fds, threads))
            print(f"{now - start:.0f},{rss},{fds},{threads}", flush=True)
            next_sample += args.interval
        if now >= next_key:
            os.write(master, b"x")
            next_key += 1.0 / args.rate
        drain(max(0.0, min(next_key, next_sample) - time.monotonic()))
    if proc.poll() is None and samples:
        rss, fds, threads = status(proc.pid)
        samples.append((time.monotonic() - start, rss, fds, threads))
        print(f"{samples[-1][0]:.0f},{rss},{fds},{threads}", flush=True)
    first, last = samples[0], samples[-1]
    half = min(samples, key=lambda s: abs(s[0] - last[0] / 2))
    print(f"# {last[0]:.0f} s: RSS {first[1]} -> {last[1]} KB ({last[1] - first[1]:+d}), "
          f"last half {last[1] - half[1]:+d} KB; fds {first[2]} -> {last[2]}, "
          f"threads {first[3]} -> {last[3]}")
    os.killpg(proc.pid, 15)
    proc.wait()
    os.close(master)
    shutil.rmtree(box)


if __name__ == "__main__":
    main()
