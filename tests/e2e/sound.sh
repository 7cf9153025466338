#!/usr/bin/env bash
# What the speaker really plays: a song loaded with "?" and played with "@",
# recorded and analysed by wavcheck (every tone's frequency within 1 %, every
# start, end, hold and gap within 1 ms, no click, silence at the rest). One
# case per run:
#   wav       VARLO_AUDIO=wav:PATH
#   sdl_disk  the SDL2 output through SDL's disk driver (raw 32-bit floats)
#   no_device SDL2 without a device it can open: the song plays silently and
#             a note says so in the shell once the terminal is back
source "$(dirname "$0")/lib.sh"

# Tempo 30 and a gap of 1000 units; at 10 us a unit, a Duration of 400 holds
# 120 ms and the gap lasts 10 ms. The greeting is a rest, so the song's first
# note is the first tone of the recording.
settings_text 30 1000 400 >"$RUN/tempo.cfg"
printf '0 100\r\n' >"$RUN/oratel.vlo"
crlf >"$RUN/tune.vlo" <<'EOF'
36 400 la
27 200 do
0 300
1 400 low
60 200 high
48 100 a
12 400 end
EOF
# start_ms end_ms hz: PitchHz of 36, 27, 1, 60, 48 and 12; the rest of 300
# is 90 ms and its gap, after the gap of the note before.
cat >"$BOX/expected" <<'EOF'
0 120 440
130 190 262
300 420 58
430 490 1760
500 530 880
540 660 110
EOF

case ${1:?case name} in
  wav)
    record=$BOX/out.wav
    start_shell 80 25 VARLO_AUDIO="wav:$record" VARLO_WAIT_UNIT_US=10
    analyse=("$WAVCHECK" "$record" "$BOX/expected")
    ;;
  sdl_disk)
    record=$BOX/out.raw
    start_shell 80 25 VARLO_AUDIO=sdl SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$record" \
      VARLO_WAIT_UNIT_US=10
    analyse=("$WAVCHECK" --raw-f32 --rate 48000 "$record" "$BOX/expected")
    ;;
  no_device)
    start_shell 80 25 VARLO_AUDIO=sdl SDL_AUDIODRIVER=no-such-driver VARLO_WAIT_UNIT_US=10
    analyse=()
    ;;
  *) fail "unknown case $1" ;;
esac
[ ${#analyse[@]} = 0 ] || [ -x "$WAVCHECK" ] || fail "wavcheck not built"

launch
to_stave
keys '?' tune
special Enter
expect_stave "tune.vlo" 8
keys @
expect_screen "$(exp instructions)" "instructions after playing"
keys x
expect_stave "tune.vlo" 27
keys Q
[ "$(wait_exit)" = 0 ] || fail "exit status $(cat "$BOX/status"), want 0"

if [ ${#analyse[@]} = 0 ]; then
  poll alternate_screen 0 || fail "still on the alternate screen"
  capture | grep -q '^varlo: no sound: ' || fail "no note about the missing sound device"
elif ! "${analyse[@]}" >"$BOX/tones" 2>"$BOX/wavcheck.err"; then
  cat "$BOX/tones" "$BOX/wavcheck.err" >&2
  fail "the recording does not hold the song"
fi
echo "ok"
