#!/usr/bin/env bash
# White on blue in every cell of the 80x25 screen: the instructions screen,
# the stave with a marker, a prompt with its typed answer, a message on a
# cleared screen, the exit text.
source "$(dirname "$0")/lib.sh"

source "$(dirname "$0")/../../tools/ansi-cells.sh"

# all_white_on_blue: every one of the 25 rows of the pane holds 80 cells in
# bright white (colour 15, or white made bright by bold) on blue, nothing
# reversed.
all_white_on_blue() {
  tm capture-pane -p -e -N -t "$PANE" | ansi_cells >"$BOX/cells"
  local row col fg bg bold rev rows=0 r
  local -A cols=()
  BAD=""
  while read -r row col fg bg bold rev _; do
    if ! { [ "$fg" = 15 ] || { [ "$fg" = 7 ] && [ "$bold" = 1 ]; }; } ||
      [ "$bg" != 4 ] || [ "$rev" = 1 ]; then
      BAD="row $row column $col: fg $fg bold $bold bg $bg reverse $rev"
      return 1
    fi
    cols[$row]=$col rows=$row
  done <"$BOX/cells"
  for ((r = 1; r <= rows; r++)); do
    if [ "${cols[$r]:-0}" != 80 ]; then
      BAD="row $r: ${cols[$r]:-0} coloured cells, want 80"
      return 1
    fi
  done
  [ "$rows" = 25 ] || { BAD="$rows rows"; return 1; }
}

expect_colours() {
  poll all_white_on_blue || fail "not white on blue on the $1: $BAD"
}

# Tempo 1 and no gap: a slow unit costs nothing at start-up and keeps the
# two-second message of a failed load on the screen long enough to see.
prepare_folder 1 0 400
start_shell 80 25 VARLO_AUDIO=none VARLO_WAIT_UNIT_US=1000
launch
instructions_screen >"$(exp instructions)"
expect_screen "$(exp instructions)" "instructions"
expect_colours "instructions screen"
keys x x
stave_screen "" | trim >"$(exp stave)"
expect_screen "$(exp stave)" "empty stave"
expect_colours "stave screen"
keys 6 && expect_stave "" 29
expect_colours "stave with a marker"
keys R 12
wait_for_text "Rest Duration? 100-80012" || fail "no rest prompt"
expect_colours "prompt"
special Enter && expect_stave "" 29
keys '?'
wait_for_text "Reading Song from Disk" || fail "no load prompt"
expect_colours "load prompt"
special Enter
wait_for_text "Can't find Song File named .vlo !!!!!!!!!!" || fail "no message"
expect_colours "message screen"
# Quitting: the exit text stands for 18 of its 24 line ends before it scrolls.
keys Q
{
  printf '%s\n' "Varlo v. Beta 3.0" "Adjust Tempo.cfg file to suit your System speed!" \
    "First, load up Tempo.cfg in WordPad." "then change the 30 in line one to a larger number." \
    "then save the file as type text." "then re-run varlo.exe"
  printf '\n%.0s' $(seq 19)
} >"$(exp exit)"
expect_screen "$(exp exit)" "exit text"
expect_colours "exit text"
[ "$(wait_exit)" = 0 ] || fail "exit status $(cat "$BOX/status"), want 0"
echo "ok"
