#!/usr/bin/env bash
# The PC speaker output, VARLO_AUDIO=pcspkr:DEVICE, with a FIFO standing in
# for the speaker's input device. An independent reader (python3's struct)
# decodes what arrives as Linux input_event records and keeps the tones
# (EV_SND, SND_TONE), one value a line. One case per run:
#   greeting   first run: the greeting's tones, in order, exact in Hz
#   quit       Q while the space bar sounds the cursor pitch
#   sigterm    SIGTERM while a tone sounds
#   sighup     SIGHUP while a tone sounds
#   ctrlc      Ctrl-C typed while a tone sounds
#   sigquit    SIGQUIT (Ctrl-\) while a tone sounds
#   SIG*       a crash signal (SEGV, ABRT, BUS, FPE, ILL) while a tone sounds
#   sigkill    SIGKILL while a tone sounds: the tone stays (nothing can be
#              done), and the next start silences it first
#   ctrlz      Ctrl-Z while a tone sounds, then fg: silence, then the tone again
#   missing    a device that does not exist: a silent run and a note that says why
#   denied     a device of mode 000, varlo as an unprivileged user (setpriv)
# Every way out it can see ends with a silence record last.
source "$(dirname "$0")/lib.sh"

FIFO=$BOX/speaker
TONES=$BOX/tones
READER=""
trap '[ -n "$READER" ] && kill "$READER" 2>/dev/null; cleanup' EXIT

# start_reader: the reader opens the FIFO (so that varlo's open finds it
# read) and writes each tone to $TONES as it arrives, until the writer is gone.
start_reader() {
  rm -f "$TONES" "$BOX/reader.ready"
  python3 - "$FIFO" "$TONES" "$BOX/reader.ready" <<'EOF' &
import os, select, struct, sys
EV_SND, SND_TONE = 0x12, 0x02
record = struct.Struct('llHHi')  # struct input_event: timeval, type, code, value
fd = os.open(sys.argv[1], os.O_RDONLY | os.O_NONBLOCK)
out = open(sys.argv[2], 'w', buffering=1)
open(sys.argv[3], 'w').close()
waiter = select.poll()
waiter.register(fd, select.POLLIN)
data = b''
while True:
    # No hang-up is reported before a writer has come: this waits for one.
    waiter.poll()
    try:
        chunk = os.read(fd, 4096)
    except BlockingIOError:
        continue
    if not chunk:
        break
    data += chunk
    while len(data) >= record.size:
        _, _, kind, code, value = record.unpack_from(data)
        data = data[record.size:]
        if kind == EV_SND and code == SND_TONE:
            print(value, file=out)
if data:
    print('partial record of %d bytes' % len(data), file=out)
EOF
  READER=$!
  poll test -e "$BOX/reader.ready" || fail "the FIFO's reader did not start"
}

# wait_reader: the reader has seen the writer go.
wait_reader() {
  wait "$READER" || fail "the FIFO's reader failed"
  READER=""
}

tones() { tr '\n' ' ' <"$TONES" | sed 's/ $//'; }
# tones_are LIST: the tones so far are LIST ("0 262 0").
tones_are() { [ "$(tones)" = "$1" ]; }
expect_tones() {
  poll tones_are "$1" || fail "tones '$(tones)', want '$1' ($2)"
}

# The shell's screen with wrapped lines joined, for the note after the exit.
joined() { tm capture-pane -p -J -t "$PANE"; }
expect_note() {
  poll alternate_screen 0 || fail "still on the alternate screen"
  joined | grep -qxF -- "$1" || {
    joined >&2
    fail "no note: $1"
  }
}

mkfifo -m 600 "$FIFO"
case=${1:?case name}
case $case in
  greeting)
    # The first run writes the demo songs and plays Oratel.vlo.
    start_reader
    start_shell 80 25 VARLO_AUDIO="pcspkr:$FIFO" VARLO_WAIT_UNIT_US=1
    launch
    to_stave
    keys Q
    [ "$(wait_exit)" = 0 ] || fail "exit status $(cat "$BOX/status"), want 0"
    wait_reader
    # A silence first, then each note of the song and its silence, each
    # PitchHz from 55 Hz in equal-tempered semitones; a rest sends nothing.
    want=$(tr -d '\r' <"$RUN/Oratel.vlo" | awk '
      BEGIN { printf "0" }
      $1 != 0 { printf " %d 0", int(55 * 2 ^ ($1 / 12) + 0.5) }')
    [ "$(wc -l <"$RUN/Oratel.vlo")" -gt 100 ] || fail "the greeting is not the demo song"
    tones_are "$want" || fail "tones '$(tones)', want '$want'"
    echo "ok"
    exit 0
    ;;
  denied)
    # The FIFO is read, but varlo may not open it.
    [ "$(id -u)" = 0 ] || skip "needs root to run varlo as another user"
    command -v setpriv >/dev/null || skip "no setpriv"
    share_box "$(id -u nobody)"
    FIFO=$BOX/speaker
    TONES=$BOX/tones
    mkfifo -m 000 "$FIFO"
    prepare_folder
    chmod 777 "$RUN"
    chmod 666 "$RUN"/*
    start_reader
    start_shell 80 25 VARLO_AUDIO="pcspkr:$FIFO" VARLO_WAIT_UNIT_US=1
    type_line "sh -c 'echo \$\$ > \"\$BOX/pid\"; exec setpriv --reuid=nobody --regid=$(id -g nobody) --clear-groups \"\$VARLO\"'; echo \$? > \"\$BOX/status\""
    to_stave
    keys ' ' Q
    [ "$(wait_exit)" = 0 ] || fail "exit status $(cat "$BOX/status"), want 0"
    expect_note "varlo: no sound: pcspkr: cannot open $FIFO: Permission denied; add the udev rule from varlo's README, or join the group \"$(stat -c %G "$FIFO")\" that owns it"
    [ ! -s "$TONES" ] || fail "tones arrived: $(tones)"
    echo "ok"
    exit 0
    ;;
  missing)
    prepare_folder
    start_shell 80 25 VARLO_AUDIO="pcspkr:$BOX/no-speaker" VARLO_WAIT_UNIT_US=1
    launch
    to_stave
    keys ' ' Q
    [ "$(wait_exit)" = 0 ] || fail "exit status $(cat "$BOX/status"), want 0"
    expect_note "varlo: no sound: pcspkr: cannot open $BOX/no-speaker: No such file or directory; is the speaker's driver loaded? (sudo modprobe pcspkr)"
    echo "ok"
    exit 0
    ;;
esac

# The other cases end a run while the space bar sounds middle C. The
# greeting of one note sounds it first.
prepare_folder
start_reader
start_shell 80 25 VARLO_AUDIO="pcspkr:$FIFO" VARLO_WAIT_UNIT_US=1
type_line 'ulimit -c 0'
launch
to_stave
expect_tones "0 262 0" "the greeting"
keys ' '
expect_tones "0 262 0 262" "the space bar"
pid=$(cat "$BOX/pid")
want_status=0
want_tones="0 262 0 262 0"
case $case in
  quit) keys Q ;;
  sigterm) kill -TERM "$pid" && want_status=143 ;;
  sighup) kill -HUP "$pid" && want_status=129 ;;
  ctrlc) special C-c && want_status=130 ;;
  sigkill)
    kill -KILL "$pid"
    status=$(wait_exit)
    [ "$status" = 137 ] || fail "exit status $status, want 137"
    wait_reader
    tones_are "0 262 0 262" || fail "tones '$(tones)', want '0 262 0 262'"
    start_reader
    # The terminal was not restored either: put it right for the next run.
    type_line 'stty sane; tput rmcup; clear'
    launch
    to_stave
    keys Q
    # The first record, before the greeting's note, silences the speaker.
    want_tones="0 262 0"
    ;;
  sigquit) kill -QUIT "$pid" && want_status=131 ;;
  SIG*)
    kill -s "${case#SIG}" "$pid"
    want_status=$((128 + $(kill -l "${case#SIG}")))
    ;;
  ctrlz)
    special C-z
    expect_tones "0 262 0 262 0" "silence before the stop"
    poll has_text 'Stopped' || fail "varlo did not stop"
    # The shell wrote the stop's status; the one after fg is the exit's.
    rm -f "$BOX/status"
    type_line 'fg; echo $? > "$BOX/status"'
    expect_tones "0 262 0 262 0 262" "the tone again after fg"
    keys Q
    want_tones="0 262 0 262 0 262 0"
    ;;
  *) fail "unknown case $case" ;;
esac
status=$(wait_exit)
[ "$status" = "$want_status" ] || fail "exit status $status, want $want_status"
wait_reader
tones_are "$want_tones" || fail "tones '$(tones)', want '$want_tones'"
echo "ok"
