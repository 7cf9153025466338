#!/usr/bin/env bash
# The default output on a desktop's sound server: with a PulseAudio server of
# the story's own, Varlo plays through a stream of its own (no VARLO_AUDIO),
# corks it 2 s after the last tone ends, and the next tone starts it again and
# is heard whole.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/pulse.sh"

# The greeting is a rest: nothing sounds until Space.
settings_text 30 1000 400 >"$RUN/tempo.cfg"
printf '0 100\r\n' >"$RUN/oratel.vlo"

# corked yes|no: Varlo's stream on the server is (not) corked now.
corked() {
  pactl list sink-inputs 2>/dev/null |
    awk -v want="$1" '/^Sink Input/ { c = "" } /Corked:/ { c = $2 }
      /application.name = "Varlo"/ { found = 1; ok = (c == want) } END { exit !(found && ok) }'
}

start_pulse
# From before the start: a recorder that joins a sink whose only stream is
# corked misses the start of what the sink mixes when the stream starts.
record_start "$BOX/session.raw"
# 1024 frames, as the other stories on this server: at the default 256 (5 ms
# held) a busy machine starves the stream now and then, whoever feeds it (a
# pacat at 5 ms too), and the story judges the cork and the stream's feed.
start_shell 80 25 PULSE_SERVER="$PULSE_SERVER" SDL_AUDIODRIVER=no-such-driver VARLO_WAIT_UNIT_US=10 \
  VARLO_AUDIO_FRAMES=1024
launch
to_stave
poll corked yes || fail "the silent stream was not corked"

keys ' '
sleep 0.5
poll corked no || fail "the tone did not start the stream"
# The tone cannot end before its key is sent; the screen shows that it ended
# only later, by as much as a loaded machine delays tmux.
ended=$(now_ms)
keys x
expect_stave "" 27
poll corked yes || fail "the stream was not corked after the tone"
# 2 s from the end of the tone, not a full 2 s from a later look at it (4 s);
# the server is asked every 30 ms, and slowly on a loaded machine.
after=$(($(now_ms) - ended))
[ "$after" -ge 1950 ] && [ "$after" -le 3500 ] || fail "corked ${after} ms after the tone, want 2000"
record_stop
"$WAVCHECK" --raw-f32 --rate 48000 "$BOX/session.raw" >"$BOX/space" 2>"$BOX/wavcheck.err" || {
  cat "$BOX/space" "$BOX/wavcheck.err" >&2
  fail "the tone after the cork was not heard cleanly"
}
awk 'NF == 3 && $1 ~ /^[0-9.]+$/ { n++; len = $2 - $1; hz = $3 }
     END { exit !(n == 1 && hz > 259 && hz < 265 && len > 300 && len < 1500) }' "$BOX/space" ||
  { cat "$BOX/space" >&2; fail "the Space tone was not heard as one middle C"; }

keys Q
[ "$(wait_exit)" = 0 ] || fail "exit status $(cat "$BOX/status"), want 0"
echo "ok"
