#!/usr/bin/env bash
# A sound server that goes away mid-song is said and come back to: the
# PulseAudio server is killed while a song plays through the pulse output;
# the song goes on by the program's own clock and ends on time, keys answer;
# with the server started again, Space sounds middle C at the sink's monitor,
# and after Q the shell is told when the server went away and that it came
# back.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/pulse.sh"

# Tempo 30, a gap of 1000 units, 10 us a unit: 40 notes of 130 ms, 5.2 s.
settings_text 30 1000 400 >"$RUN/tempo.cfg"
printf '0 100\r\n' >"$RUN/oratel.vlo"
{ for _ in $(seq 39); do echo "36 400"; done; echo "12 400"; } | crlf >"$RUN/long.vlo"

start_pulse
start_shell 80 25 VARLO_AUDIO=pulse PULSE_SERVER="$PULSE_SERVER" VARLO_AUDIO_FRAMES=1024 \
  VARLO_WAIT_UNIT_US=10 VARLO_AUDIO_TRACE="$BOX/trace"
launch
to_stave
keys '?' long
special Enter
expect_stave "long.vlo" 41
start=$(now_ms)
keys @
sleep 1
kill -KILL "$PULSE_PID"
wait "$PULSE_PID" 2>/dev/null
PULSE_PID=
# The song plays on by the program's clock: no wait hangs on the dead stream.
expect_screen "$(exp instructions)" "instructions after the song"
took=$(($(now_ms) - start))
# 5.2 s of song; the rest is the machine and tmux (polled every few ms).
[ "$took" -le 7500 ] || fail "the song took $took ms with the server gone, want about 5200"
keys x
expect_stave "long.vlo" 27

start_pulse
record_start "$BOX/space.raw"
sleep 0.3
keys ' '
sleep 2
keys x
expect_stave "long.vlo" 27
record_stop
"$WAVCHECK" --raw-f32 --rate 48000 "$BOX/space.raw" >"$BOX/space" 2>/dev/null
# The first Space tries the server again; the tone sounds once the new
# stream runs (a new stream on an idle sink takes up to 1.5 s).
awk 'NF == 3 && $1 ~ /^[0-9.]+$/ && $3 > 259 && $3 < 265 { len += $2 - $1 }
     END { exit !(len > 200) }' "$BOX/space" ||
  { cat "$BOX/space" >&2; fail "no middle C at the monitor after the server came back"; }
keys Q
[ "$(wait_exit)" = 0 ] || fail "exit status $(cat "$BOX/status"), want 0"
poll alternate_screen 0 || fail "still on the alternate screen"
capture | grep -Eqx 'varlo: the sound server went away at [0-9]+\.[0-9] s and came back at [0-9]+\.[0-9] s' ||
  { capture >&2; fail "no word of the server going away and coming back"; }
# The trace says the loss, then the return.
[ "$(awk '$1 == "lost" || $1 == "back" { printf "%s ", $1 }' "$BOX/trace")" = "lost back " ] ||
  fail "the trace does not say the server went away and came back"
# From the first tone tried after the loss to the stream running again.
retry_ms=$(awk '$1 == "lost" { lost = $2 } $1 == "back" { back = $2 }
  $1 == "made" && $4 > 0 { made[++n] = $2 }
  END { for (i = 1; i <= n; i++) if (made[i] > lost) { printf "%d", (back - made[i]) / 1e6; exit } }' \
  "$BOX/trace")
heard_ms=$(awk 'NF == 3 && $1 ~ /^[0-9.]+$/ && $3 > 259 && $3 < 265 { printf "%d", $1 - 300; exit }' \
  "$BOX/space")
echo "ok song ${took}ms, back ${retry_ms}ms after the tone, heard ${heard_ms}ms after Space"
