#!/usr/bin/env bash
# The greeting through a PulseAudio server of the story's own (a null sink,
# its monitor recorded by parec), as a desktop plays it, with the output
# OUTPUT (sdl: SDL2's pulseaudio driver) and a buffer of FRAMES frames. Every
# note must be heard whole and in order, and every change placed on its own
# device sample (notes_whole.py). One case per run:
#   greeting  two notes of 300 ms, and a key pressed the moment the
#             instructions screen shows: the key cuts no note, however soon
#             it comes after the last one
#   stall     300 ms, 1 s and 300 ms notes, the server stopped (SIGSTOP) for
#             300 ms in the middle of the long one: the song waits for the
#             device and no note is shortened or lengthened (notes_whole.py
#             says how the server's silence is told from a note cut short)
# Usage: sound_server.sh CASE OUTPUT FRAMES
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/pulse.sh"

case_name=${1:?case} output=${2:?output} frames=${3:?frames}
[ -x "$WAVCHECK" ] || fail "wavcheck not built"

# Tempo 30 at 10 us a unit: a Duration of 1000 holds 300 ms, the gap of 1000
# units lasts 10 ms.
settings_text 30 1000 400 >"$RUN/tempo.cfg"
case $case_name in
  greeting)
    printf '36 1000\r\n27 1000\r\n' >"$RUN/oratel.vlo"
    printf '0 300 440\n310 610 262\n' >"$BOX/expected"
    ;;
  stall)
    printf '36 1000\r\n27 3333\r\n48 1000\r\n' >"$RUN/oratel.vlo"
    printf '0 300 440\n310 1309.9 262\n1319.9 1619.9 880\n' >"$BOX/expected"
    ;;
  *) fail "unknown case $case_name" ;;
esac

case $output in
  sdl) audio=(VARLO_AUDIO=sdl SDL_AUDIODRIVER=pulseaudio) ;;
  *) audio=(VARLO_AUDIO="$output") ;;
esac

# after_sound FROM_MS: waits until the recording holds FROM_MS after the
# start of its first tone.
after_sound() {
  python3 - "$BOX/song.raw" "$1" "$DEADLINE_S" <<'EOF' || fail "no tone in the recording"
import array, os, sys, time
path, after_ms, deadline = sys.argv[1], float(sys.argv[2]), time.time() + float(sys.argv[3])
first = None
while time.time() < deadline:
    data = array.array('f')
    with open(path, 'rb') as f:
        raw = f.read()
    data.frombytes(raw[:len(raw) // 4 * 4])
    if first is None:
        first = next((i for i, x in enumerate(data) if abs(x) > 0.02), None)
    if first is not None and len(data) >= first + after_ms * 48:
        sys.exit(0)
    time.sleep(0.005)
sys.exit(1)
EOF
}

start_pulse
record_start "$BOX/song.raw"
start_shell 80 25 "${audio[@]}" PULSE_SERVER="$PULSE_SERVER" VARLO_AUDIO_FRAMES="$frames" \
  VARLO_WAIT_UNIT_US=10 VARLO_AUDIO_TRACE="$BOX/trace"
launch
if [ "$case_name" = stall ]; then
  after_sound 610
  kill -STOP "$PULSE_PID"
  sleep 0.3
  kill -CONT "$PULSE_PID"
fi
instructions_screen >"$(exp instructions)"
expect_screen "$(exp instructions)" "instructions after the greeting"
keys x
keys x
stave_screen "" | trim >"$(exp stave)"
expect_screen "$(exp stave)" "empty stave"
keys Q
[ "$(wait_exit)" = 0 ] || fail "exit status $(cat "$BOX/status"), want 0"
record_stop
# A busy machine makes the server itself run dry now and then, as the stall
# does (at 128 frames, 2.7 ms, more often, and its start may drop a
# millisecond): every note is judged in its pieces, to 1 ms (2 at 128
# frames), and every change on its device sample.
"$WAVCHECK" --raw-f32 --rate 48000 "$BOX/song.raw" >"$BOX/tones" 2>/dev/null
within=1
[ "$frames" -lt 256 ] && within=2
python3 "$(dirname "$0")/notes_whole.py" "$BOX/tones" "$BOX/expected" "$BOX/trace" "$within" ||
  fail "the notes are not whole"
echo "ok"
