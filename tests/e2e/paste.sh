#!/usr/bin/env bash
# Pasted text (tmux paste-buffer -p, as a terminal sends a bracketed paste):
# at the instructions screen and the stave it is dropped whole, letters, line
# ends and all; at a prompt it is the answer up to its first line end, and the
# rest is dropped.
source "$(dirname "$0")/lib.sh"

prepare_folder 30 100 400
start_shell 80 25 VARLO_AUDIO=none VARLO_WAIT_UNIT_US=1
launch

# paste TEXT: TEXT (printf escapes) as one bracketed paste.
paste() {
  # shellcheck disable=SC2059  # the escapes are the point
  tm set-buffer -b story -- "$(printf "$1")"
  tm paste-buffer -p -d -b story -t "$PANE"
}

# At the instructions screen, which any key dismisses: a paste is no key.
instructions_screen >"$(exp instructions)"
expect_screen "$(exp instructions)" "instructions after the greeting"
paste 'xq'
sleep 0.3
expect_screen "$(exp instructions)" "instructions after a paste"
to_stave

# At the stave: "q" would quit, "-" and "I" clear, "R" opens a prompt, "8" moves.
paste 'Q quit? no: -I8 W R 12\r@ S save\r'
keys 8 && expect_stave "" 28

# At a prompt: the rest recorded is 250, what follows the line end is dropped.
keys W && expect_stave "" 28
keys R
wait_for_text "Rest Duration? 100-800" || fail "no rest prompt"
paste '250\r999\rq8'
expect_stave "" 28
keys 8 && expect_stave "" 29

# A name pasted at the save prompt.
keys S
wait_for_text "Eight Character Song name" || fail "no save prompt"
paste 'pasted\rQ'
expect_stave "pasted.vlo" 1
crlf <<'EOF2' | expect_file "$RUN/pasted.vlo"
28 400 
0 250 
0 100 
EOF2
keys Q
[ "$(wait_exit)" = 0 ] || fail "exit status $(cat "$BOX/status"), want 0"
echo "ok"
