#!/usr/bin/env bash
# Ways out other than Q: the terminal is restored, the exit status is 128 plus
# the signal's number, and no settings are written. One case per run:
#   sigterm  SIGTERM on the stave screen
#   sighup   SIGHUP while the space bar sounds the cursor pitch
#   ctrlc    Ctrl-C typed at a prompt
source "$(dirname "$0")/lib.sh"

prepare_folder
# Not the form varlo writes, so a write at exit would show.
printf '30 keep\r\n100 keep\r\n400 keep\r\n' >"$RUN/tempo.cfg"
cp "$RUN/tempo.cfg" "$BOX/tempo.cfg"
start_shell 80 25 VARLO_AUDIO=none VARLO_WAIT_UNIT_US=1
remember_tty
launch
to_stave

case ${1:?case name} in
  sigterm)
    keys 8 && expect_stave "" 28
    kill -TERM "$(cat "$BOX/pid")"
    want=143
    ;;
  sighup)
    keys ' ' && expect_stave "" 27
    kill -HUP "$(cat "$BOX/pid")"
    want=129
    ;;
  ctrlc)
    keys R
    wait_for_text "Rest Duration? 100-800" || fail "no rest prompt"
    keys 12
    special C-c
    want=130
    ;;
  *) fail "unknown case $1" ;;
esac

status=$(wait_exit)
[ "$status" = "$want" ] || fail "exit status $status, want $want"
poll alternate_screen 0 || fail "still on the alternate screen"
has_text 'Q=Quit' && fail "varlo's screen left behind"
expect_terminal_restored "$BOX/stty.before"
expect_file "$RUN/tempo.cfg" <"$BOX/tempo.cfg"
echo "ok"
