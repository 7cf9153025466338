#!/usr/bin/env bash
# What the speaker really plays: a song loaded with "?" and played with "@",
# recorded and analysed by wavcheck (every tone's frequency within 1 %, every
# start, end, hold and gap within 1 ms, no click, silence at the rest). One
# case per run:
#   wav       VARLO_AUDIO=wav:PATH
#   sdl_disk  the SDL2 output through SDL's disk driver (raw 32-bit floats),
#             every change on its own sample (the trace's device samples)
#   pulse OUTPUT  the output OUTPUT (sdl: SDL2's pulseaudio driver) through a
#             PulseAudio server of the story's own (a null sink, its monitor
#             recorded by parec), as a desktop plays it; then Space sounds the
#             cursor's middle C until the next key
#   sdl_disk_rest  the same with a greeting of one rest a unit long, which
#             the disk device must play out, never wait on
#   no_device SDL2 without a device it can open: the song plays silently and
#             a note says so in the shell once the terminal is back
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/pulse.sh"

after_song() { :; }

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

if [ "${1:?case name}" = sdl_disk_rest ]; then
  printf '0 1\r\n' >"$RUN/oratel.vlo"
  set -- sdl_disk
fi
case $1 in
  wav)
    record=$BOX/out.wav
    start_shell 80 25 VARLO_AUDIO="wav:$record" VARLO_WAIT_UNIT_US=10
    analyse=("$WAVCHECK" "$record" "$BOX/expected")
    ;;
  sdl_disk)
    record=$BOX/out.raw
    start_shell 80 25 VARLO_AUDIO=sdl SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$record" \
      VARLO_WAIT_UNIT_US=10 VARLO_AUDIO_TRACE="$BOX/trace"
    analyse=("$WAVCHECK" --raw-f32 --rate 48000 "$record" "$BOX/expected")
    ;;
  pulse)
    start_pulse
    record=$BOX/song.raw
    record_start "$record"
    # The notes, lengths and gaps are this story's; a buffer of 1024 frames
    # keeps a loaded machine from breaking them with the server's underruns.
    # The default buffer's latency and gaps are measured by the benchmarks.
    case ${2:?output} in
      sdl) audio=(VARLO_AUDIO=sdl SDL_AUDIODRIVER=pulseaudio) ;;
      *) audio=(VARLO_AUDIO="$2") ;;
    esac
    start_shell 80 25 "${audio[@]}" PULSE_SERVER="$PULSE_SERVER" VARLO_AUDIO_FRAMES=1024 \
      VARLO_WAIT_UNIT_US=10
    analyse=("$WAVCHECK" --raw-f32 --rate 48000 "$record" "$BOX/expected")
    # The live tone: Space at the stave, then a key that ends it; one tone of
    # middle C, as long as the keys were apart (within the terminal's timing).
    after_song() {
      record_stop
      record_start "$BOX/space.raw"
      sleep 0.3
      keys ' '
      sleep 0.5
      keys x
      expect_stave "tune.vlo" 27
      record_stop
      "$WAVCHECK" --raw-f32 --rate 48000 "$BOX/space.raw" >"$BOX/space" 2>/dev/null
      awk 'NF == 3 && $1 ~ /^[0-9.]+$/ { n++; len = $2 - $1; hz = $3 }
           END { exit !(n == 1 && hz > 259 && hz < 265 && len > 300 && len < 1500) }' \
        "$BOX/space" || { cat "$BOX/space" >&2; fail "the Space tone was not heard as one middle C"; }
    }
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
after_song
keys Q
[ "$(wait_exit)" = 0 ] || fail "exit status $(cat "$BOX/status"), want 0"

if [ ${#analyse[@]} = 0 ]; then
  poll alternate_screen 0 || fail "still on the alternate screen"
  capture | grep -q '^varlo: no sound: sdl: the sound system did not start (SDL: ' ||
    fail "no note about the missing sound device"
  capture | grep -qx 'varlo: VARLO_AUDIO=wav:FILE records the sound in a WAV file instead' ||
    fail "no word on recording instead"
elif ! "${analyse[@]}" >"$BOX/tones" 2>"$BOX/wavcheck.err"; then
  cat "$BOX/tones" "$BOX/wavcheck.err" >&2
  fail "the recording does not hold the song"
elif [ -s "$BOX/trace" ] &&
  ! python3 "$(dirname "$0")/notes_whole.py" "$BOX/tones" "$BOX/expected" "$BOX/trace" \
    2>"$BOX/whole.err"; then
  cat "$BOX/whole.err" >&2
  fail "a change is off its sample"
fi
echo "ok"
