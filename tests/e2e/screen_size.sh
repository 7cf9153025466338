#!/usr/bin/env bash
# Terminals of another size. One case per run:
#   small  70x20: a notice until the window is made 80x25, then the program
#          goes on where it is
#   large  120x40: the 80x25 screen centred, nothing around it
source "$(dirname "$0")/lib.sh"

prepare_folder

case ${1:?case name} in
  small)
    start_shell 70 20 VARLO_AUDIO=none VARLO_WAIT_UNIT_US=1
    launch
    poll alternate_screen 1 || fail "varlo did not start"
    notice() {
      [ "$(capture | sed '/^$/d; s/^ *//')" = \
        "Varlo needs a terminal of at least 80x24; this one is 70x20." ]
    }
    poll notice || fail "no notice on a 70x20 terminal"
    has_text "Instructions" && fail "the screen shown on a terminal too small for it"
    tm resize-window -t story -x 80 -y 25
    to_stave
    keys 8 && expect_stave "" 28
    keys Q
    [ "$(wait_exit)" = 0 ] || fail "exit status $(cat "$BOX/status"), want 0"
    ;;

  large)
    start_shell 120 40 VARLO_AUDIO=none VARLO_WAIT_UNIT_US=1
    launch
    # centred FILE: FILE's 25 rows moved 20 columns right and down by half of
    # the 15 spare rows (rounded either way), as the 120x40 pane shows them.
    centred() {
      local top
      for top in 7 8; do
        { printf '\n%.0s' $(seq "$top")
          sed 's/^\(.\)/                    \1/' "$1"
          printf '\n%.0s' $(seq $((15 - top))); } >"$1.$top"
      done
    }
    screen_centred() { screen_matches "$1.7" || screen_matches "$1.8"; }
    expect_centred() {
      centred "$1"
      poll screen_centred "$1" || {
        diff "$1.7" "$BOX/got" >&2
        fail "$2 not centred"
      }
    }
    instructions_screen >"$(exp instructions)"
    expect_centred "$(exp instructions)" "instructions screen"
    keys x x
    stave_screen "" | trim >"$(exp stave)"
    expect_centred "$(exp stave)" "stave screen"
    keys 6
    stave_screen "" 29 | trim >"$(exp stave)"
    expect_centred "$(exp stave)" "stave with a marker"
    keys Q
    [ "$(wait_exit)" = 0 ] || fail "exit status $(cat "$BOX/status"), want 0"
    ;;

  *) fail "unknown case $1" ;;
esac
echo "ok"
