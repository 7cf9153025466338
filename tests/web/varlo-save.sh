#!/bin/bash
# Varlo's own S save of a song: the built varlo in tmux loads SONG with "?"
# and saves it with S; the file it writes is copied to OUT.
#
#   varlo-save.sh VARLO SONG OUT
source "$(dirname "$0")/../e2e/lib.sh" "$1" ""
song=$2
out=$3
prepare_folder 30 100 400
cp "$song" "$RUN/tune.vlo"
start_shell 80 25 VARLO_AUDIO=none VARLO_WAIT_UNIT_US=1
launch
to_stave
keys '?'
wait_for_text "(Without .vlo extension) :" || fail "no load prompt"
keys tune
wait_for_text "extension) :tune" || fail "the name not typed"
special Enter
wait_for_text "Song: tune.vlo" || fail "the song did not load"
keys S
wait_for_text "Song name without extension :" || fail "no save prompt"
keys saved
wait_for_text "extension :saved" || fail "the name not typed"
special Enter
poll test -s "$RUN/saved.vlo" || fail "nothing saved"
keys Q
[ "$(wait_exit)" = 0 ] || fail "varlo did not quit cleanly"
cp "$RUN/saved.vlo" "$out"
