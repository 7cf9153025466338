#!/usr/bin/env bash
# In an ISO-8859-1 locale the screen is drawn in Latin-1: a letter Latin-1
# has is its own byte, a line glyph comes from the terminal's line-drawing
# set, a block xterm's set lacks is its ASCII stand-in, the window title
# is in Latin-1 too, and no byte of UTF-8 is sent. Typed letters come in
# Latin-1 too: each one code page 437 has is typed (and goes on disk in
# UTF-8), one it lacks is not. Read on a raw pseudo-terminal, since tmux
# takes what a pane writes as UTF-8.
set -euo pipefail
VARLO=$(realpath "$1")
BOX=$(mktemp -d "${TMPDIR:-/tmp}/varlo-latin1.XXXXXX")
trap 'rm -rf "$BOX"' EXIT
mkdir "$BOX/locales" "$BOX/run"
if ! localedef -i en_US -f ISO-8859-1 "$BOX/locales/en_US.ISO-8859-1" 2>"$BOX/localedef.err"; then
  cat "$BOX/localedef.err" >&2
  echo "skipped: localedef cannot make an ISO-8859-1 locale here (tools/install-deps.sh installs the package locales)"
  exit 0
fi
printf '30 (tempo)\r\n100 (gap)\r\n400 (quarter)\r\n' >"$BOX/run/tempo.cfg"
# One note long enough to be drawn, its syllable with an e acute (CP437 130)
# and two lines (196 and 179).
printf '27 30000 caf\202 \304\263\r\n' >"$BOX/run/oratel.vlo"
# A song named in UTF-8 on disk, loaded from the command line.
printf '36 400 la\r\n' >"$BOX/run/caf"$'\xc3\xa9'".vlo"

python3 - "$VARLO" "$BOX" <<'PY'
import fcntl, os, select, struct, subprocess, sys, termios, time

varlo, box = sys.argv[1], sys.argv[2]
main, sub = os.openpty()
fcntl.ioctl(sub, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
env = {k: v for k, v in os.environ.items() if not k.startswith("LC_")}
env.update(LANG="en_US.ISO-8859-1", LOCPATH=box + "/locales", TERM="xterm",
           VARLO_AUDIO="none", VARLO_WAIT_UNIT_US="1")
child = subprocess.Popen([varlo, b"caf\xc3\xa9"], cwd=box + "/run", env=env, stdin=sub, stdout=sub, stderr=sub,
                         start_new_session=True,
                         preexec_fn=lambda: fcntl.ioctl(0, termios.TIOCSCTTY, 0))
os.close(sub)
out = b""

asked = 0

def read_until(needle, seconds=20, since=0):
    global out, asked
    end = time.monotonic() + seconds
    while needle not in out[since:] and time.monotonic() < end:
        if select.select([main], [], [], 0.1)[0]:
            try:
                out += os.read(main, 65536)
            except OSError:
                break
            # Asked which terminal it is (DA1 last), the terminal answers as xterm.
            at = out.find(b"\x1b[c", asked)
            if at >= 0:
                asked = at + 3
                os.write(main, b"\x1bP>|XTerm(379)\x1b\\\x1b[>41;379;0c\x1b[?65;1;9c")
    return needle in out[since:]

def fail(why):
    sys.stderr.write("latin1: %s\n%r\n" % (why, out[-3000:]))
    child.kill()
    sys.exit(1)

if not read_until(b"caf\xe9"): fail("the syllable is not drawn as Latin-1 e acute")
if not read_until(b"Instructions"): fail("no instructions screen")
os.write(main, b"x")
time.sleep(0.3)
os.write(main, b"x")
if not read_until(b"Song: caf\xe9.vlo"): fail("the song named on the command line not loaded")
if not read_until(b"\x1b]2;Varlo: caf\xe9.vlo\x07"): fail("the window title is not in Latin-1")
# Saves under names typed in Latin-1: d, e acute, j, a grave; x, e acute,
# pound, degree, y; and x, three quarters (no letter of code page 437), y.
for typed, shown in ((b"d\xe9j\xe0", b"d\xe9j\xe0"), (b"x\xe9\xa3\xb0y", b"x\xe9\xa3\xb0y"),
                     (b"x\xbey", b"xy")):
    mark = len(out)
    os.write(main, b"S")
    if not read_until(b"Song name without extension :", since=mark): fail("no save prompt")
    os.write(main, typed + b"\r")
    if not read_until(b"Song: " + shown + b".vlo", since=mark): fail("not saved as %r" % shown)
os.write(main, b"Q")
read_until(b"\x00never", 3)
if child.wait(10) != 0: fail("exit status %d" % child.returncode)
# The lines from the line-drawing set (xterm's smacs, then q and x); the
# blocks of the stave and of the marker as "#".
drawn = [part.split(b"\x1b(B", 1)[0] for part in out.split(b"\x1b(0")[1:]]
if not any(part.endswith(b"qx") for part in drawn):
    fail("the lines are not drawn from the line-drawing set")
if b"\r\x1b[3d   ######" not in out or b"##--C---" not in out:
    fail("the blocks are not drawn as #")
if os.environ.get("LATIN1_DUMP"):
    open(os.environ["LATIN1_DUMP"], "wb").write(out)
for utf8 in (b"\xe2\x96\x88", b"\xc3\xa9", b"\xe2\x96"):
    if utf8 in out: fail("UTF-8 sent: %r" % utf8)
saved = sorted(os.listdir(os.fsencode(box + "/run")))
want = sorted([b"caf\xc3\xa9.vlo", b"d\xc3\xa9j\xc3\xa0.vlo", b"x\xc3\xa9\xc2\xa3\xc2\xb0y.vlo", b"xy.vlo",
               b"oratel.vlo", b"tempo.cfg"])
if saved != want: fail("the folder holds %r" % saved)
print("ok")
PY
