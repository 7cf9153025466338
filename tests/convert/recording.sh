#!/usr/bin/env bash
# The converter's WAV against the speaker itself: a song loaded with "?" and
# played with "@" under VARLO_AUDIO=wav:PATH, and the same song converted by
# varlo-convert, both analysed by wavcheck. Aligned at the first onset, every
# tone's start and end agree within one sample (20.8 us, with a little for
# the analysis) and every frequency within 0.1 %.
# Run as: recording.sh VARLO WAVCHECK VARLO_CONVERT
source "$(dirname "$0")/../e2e/lib.sh"
CONVERT=$(realpath "${1:?varlo-convert}")
[ -x "$WAVCHECK" ] || fail "wavcheck not built"

# Tempo 30 and a gap of 1000 units of 10 us; a rest, a pitch above the table
# (index 70, 3136 Hz) and one beyond hearing (index 200, silent).
settings_text 30 1000 400 >"$RUN/tempo.cfg"
printf '0 100\r\n' >"$RUN/oratel.vlo"
crlf >"$RUN/tune.vlo" <<'EOF2'
36 400 la
27 200 do
0 300
1 400 low
70 100 above
200 200 gone
60 200 high
48 100 a
EOF2

start_shell 80 25 VARLO_AUDIO="wav:$BOX/live.wav" VARLO_WAIT_UNIT_US=10
launch
to_stave
keys '?' tune
special Enter
expect_stave "tune.vlo" 9
keys @
expect_screen "$(exp instructions)" "instructions after playing"
keys x
expect_stave "tune.vlo" 27
keys Q
[ "$(wait_exit)" = 0 ] || fail "exit status $(cat "$BOX/status"), want 0"

"$CONVERT" --wait-unit-us 10 "$RUN/tune.vlo" "$BOX/converted.wav" || fail "varlo-convert failed"
"$WAVCHECK" "$BOX/live.wav" >"$BOX/live" || fail "the recording: $(cat "$BOX/live")"
"$WAVCHECK" "$BOX/converted.wav" >"$BOX/converted" || fail "the conversion: $(cat "$BOX/converted")"
# The song is the last 6 tones of the recording.
tail -n 6 "$BOX/live" >"$BOX/live.song"
tail -n +2 "$BOX/converted" >"$BOX/converted.song"
[ "$(wc -l <"$BOX/converted.song")" = 6 ] || fail "the conversion holds $(cat "$BOX/converted")"
paste "$BOX/live.song" "$BOX/converted.song" | awk '
  NR == 1 { live0 = $1; conv0 = $4 }
  {
    for (i = 1; i <= 2; i++) {
      d = ($i - live0) - ($(i + 3) - conv0)
      if (d < -0.03 || d > 0.03) { print "tone " NR ": edge off by " d " ms"; bad = 1 }
    }
    if ($3 / $6 > 1.001 || $6 / $3 > 1.001) { print "tone " NR ": " $3 " Hz live, " $6 " Hz converted"; bad = 1 }
  }
  END { exit bad }' >"$BOX/diff" || fail "$(cat "$BOX/diff" "$BOX/live.song" "$BOX/converted.song")"
echo "ok"
