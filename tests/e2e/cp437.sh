#!/usr/bin/env bash
# Code page 437 on a UTF-8 terminal: the stave's blocks and the marker's half
# blocks (every screen compared here holds them), syllable bytes above 127 as
# their CP437 characters, control bytes in a syllable as glyphs that change
# nothing else on the terminal, and a typed non-ASCII name that round-trips.
source "$(dirname "$0")/lib.sh"

prepare_folder
# song NAME SYLLABLE_BYTES: 25 rests, then a note with the syllable, so that a
# load leaves the cursor at 27 and "D" makes that last line the current slot.
song() {
  { for _ in $(seq 25); do printf '0 100\r\n'; done; printf '27 400 %b\r\n' "$2"; } >"$RUN/$1.vlo"
}
song accents 'caf\x82 \x9c\xe3\xf8\xb0'
song clear 'a\x1b[2J\x1bc\x07z'
song title '\x1b]2;pwn\x07z'

start_shell 80 25 VARLO_AUDIO=none VARLO_WAIT_UNIT_US=1
launch
to_stave

# show NAME SHOWN: loads NAME, steps back onto its last line, and expects the
# stave with that line's syllable as SHOWN (the separating blank first).
show() {
  keys '?' "$1"
  special Enter
  expect_stave "$1.vlo" 27
  keys D
  expect_stave "$1.vlo" 27 "$2"
}
show accents ' café £π°░'
show clear ' a←[2J←c•z'
show title ' ←]2;pwn•z'
# The title names the song, and nothing of a syllable reaches it.
[ "$(pane '#{pane_title}')" = "Varlo: title.vlo" ] || fail "a syllable changed the terminal's title"

# A name typed in UTF-8 is kept in CP437 and shown back the same.
keys S 'café'
special Enter
expect_stave "café.vlo" 1 ' ←]2;pwn•z'
keys - && expect_stave "" 42
keys '?' 'café'
special Enter
# The saved song had 26 slots: 26 lines leave the cursor at 27.
expect_stave "café.vlo" 27

keys Q
[ "$(wait_exit)" = 0 ] || fail "exit status $(cat "$BOX/status"), want 0"
echo "ok"
