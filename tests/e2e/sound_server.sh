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
#   escapes   Birthday, Escape pressed 8 times 0.7 s apart while it plays:
#   arrows    the same with Up, and with Alt+x; no look for a key holds the
#   altx      song, so every note and every silence keeps its length
#   rest      a note, a rest of 2.5 s (the stream has gone quiet long enough
#             to stop), a note: the second starts its rest after the first
#   rest_stall  the same, the server stopped for 300 ms in the first note:
#             the song is late after it, the rest no shorter
#   rests     a greeting of rests only: its time passes and the
#             instructions follow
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
  escapes | arrows | altx)
    # Tempo 100 at 10 us a unit: a Duration lasts as many milliseconds.
    settings_text 100 1000 400 >"$RUN/tempo.cfg"
    cp "$FIXTURES/demo/Birthday.vlo" "$RUN/oratel.vlo"
    ;;
  rests)
    settings_text 100 1000 400 >"$RUN/tempo.cfg"
    printf '0 1\r\n0 300\r\n0 2500\r\n' >"$RUN/oratel.vlo"
    : >"$BOX/expected"
    ;;
  rest | rest_stall)
    settings_text 100 1000 400 >"$RUN/tempo.cfg"
    printf '36 1000\r\n0 2500\r\n27 300\r\n' >"$RUN/oratel.vlo"
    ;;
  *) fail "unknown case $case_name" ;;
esac
# The table of what the song sounds as: each note's start, end and pitch in
# ms (Tempo x Duration units of 10 us, then the gap of 10 ms).
if [ ! -e "$BOX/expected" ]; then
  python3 - "$RUN/oratel.vlo" "$RUN/tempo.cfg" >"$BOX/expected" <<'EOF'
import sys
tempo = int(open(sys.argv[2]).read().split()[0])
t, hz = 0.0, [0.0]
ratio = 1.0
for _ in range(61):
    ratio *= 1.0594631
    hz.append(float(int(ratio * 55.0 + 0.5)))
for line in open(sys.argv[1], newline=''):
    note, duration = (int(x) for x in line.split()[:2])
    hold = tempo * duration * 0.01
    if note > 0:
        print(f"{t:.3f} {t + hold:.3f} {hz[note]:.0f}")
    t += hold + 10
EOF
fi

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
case $case_name in
  stall | rest_stall)
    after_sound 610
    kill -STOP "$PULSE_PID"
    sleep 0.3
    kill -CONT "$PULSE_PID"
    ;;
  escapes | arrows | altx)
    after_sound 0
    key=(Escape)
    [ "$case_name" = arrows ] && key=(Up)
    [ "$case_name" = altx ] && key=(M-x)
    for _ in 1 2 3 4 5 6 7 8; do
      sleep 0.7
      special "${key[@]}"
    done
    ;;
esac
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
# After a stall the server drops a few milliseconds of what it was given
# around it (up to 3.4 ms measured): the silence after it is judged to 5 ms,
# a rest cut by the stall's length being the fault.
gaps=
case $case_name in
  escapes | arrows | altx | rest) gaps=gaps ;;
  rest_stall) gaps=gaps=5 ;;
esac
python3 "$(dirname "$0")/notes_whole.py" "$BOX/tones" "$BOX/expected" "$BOX/trace" "$within" \
  $gaps || fail "the notes are not whole"
# After exit, what the user heard: of a stopped server, that the song waited
# for it, once; of a run where it did not, no wait. The holes a busy machine
# leaves inside a note (the pieces above) are said as they happened.
poll alternate_screen 0 || fail "still on the alternate screen"
said=$(capture | grep '^varlo: ' | grep -v 'ran out of samples' || true)
case $case_name in
  stall | rest_stall)
    [ "$(grep -c 'stalled 1 time' <<<"$said")" = 1 ] || fail "the stall not said once: $said"
    ;;
  *) [ -z "$said" ] || fail "said of a run that waited for nothing: $said" ;;
esac
echo "ok"
