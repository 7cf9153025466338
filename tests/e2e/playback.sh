#!/usr/bin/env bash
# Playing a song that ends with the restart marker: it goes round and round
# with its markers and syllables, "~" does not stop it, the backquote does;
# the key that closes the instructions screen then acts, so Q quits.
source "$(dirname "$0")/lib.sh"

# Tempo 1, no gap, 1 ms a unit: each note holds 300 ms.
prepare_folder 1 0 400
printf '36 300 la\r\n39 300 do\r\n-1 100\r\n' >"$RUN/loop.vlo"
start_shell 80 25 VARLO_AUDIO=none VARLO_WAIT_UNIT_US=1000
launch
to_stave
keys '?' loop
special Enter
wait_for_text "Song: loop.vlo" || fail "loop.vlo not loaded"

stave_screen "loop.vlo" 36 " la" | trim >"$(exp la)"
stave_screen "loop.vlo" 39 " do" | trim >"$(exp do)"
# round TIMES: the two notes shown one after the other, TIMES over.
round() {
  local n
  for n in $(seq "$1"); do
    expect_screen "$(exp la)" "A with its syllable"
    expect_screen "$(exp do)" "C with its syllable"
  done
}
keys @
round 2
keys '~'
round 2
keys '`'
expect_screen "$(exp instructions)" "instructions after the backquote"
keys Q
[ "$(wait_exit)" = 0 ] || fail "exit status $(cat "$BOX/status"), want 0"
echo "ok"
