#!/usr/bin/env bash
# Typed lines as the console gives them: a control byte is text, echoed as
# its code page 437 glyph, and a typed number ends at it; Escape alone leaves
# the prompt, with nothing saved.
source "$(dirname "$0")/lib.sh"

prepare_folder 30 100 400
start_shell 80 25 VARLO_AUDIO=none VARLO_WAIT_UNIT_US=1
launch
to_stave

# "12", Tab, "34" at each number prompt gives 12; the Tab shows as ○.
keys R 12
special Tab
keys 34
wait_for_text "Rest Duration? 100-80012○34" || fail "no Tab glyph at the rest prompt"
special Enter
expect_stave "" 27
keys W && expect_stave "" 27
keys t 56
special Tab
keys 78
wait_for_text "Duration? 1/8=200 W=160056○78" || fail "no Tab glyph at the duration prompt"
special Enter
expect_stave "" 27
keys n 7
special Tab
keys 5
wait_for_text "NEW MELODY NOTE DURATION  4007○5" || fail "no Tab glyph at the quarter-note prompt"
special Enter
expect_stave "" 27

# Escape alone at the save's prompt: back at the stave, nothing written.
keys S gone
wait_for_text "Eight Character Song name without extension :gone" || fail "no save prompt"
special Escape
expect_stave "" 27
[ ! -e "$RUN/gone.vlo" ] || fail "Escape saved the song"

keys S song
special Enter
expect_stave "song.vlo" 1
printf '0 12 \r\n27 56 \r\n0 100 \r\n' | expect_file "$RUN/song.vlo"

keys Q
[ "$(wait_exit)" = 0 ] || fail "exit status $(cat "$BOX/status"), want 0"
settings_text 30 100 7 | expect_file "$RUN/tempo.cfg"
echo "ok"
