#!/usr/bin/env bash
# A song with unsaved changes outlives the end of the run, however it ends:
# it is written to rescue.vlo (or the first free rescueN.vlo) and the shell
# is told so. One case per run:
#   sighup      SIGHUP after W (the terminal closed)
#   sigterm     SIGTERM after W, with rescue.vlo already there
#   runtime     a run-time error at the quit (tempo.cfg read-only) after W
#   saved       SIGTERM after W and a save: nothing to keep
#   quit        three notes, then q: a slip beside W keeps them
#   quit_upper  likewise with Q
#   quit_saved  W, a save, then q: nothing to keep
#   quit_empty  q with the empty song, after an R prompt left: nothing
#   rest_ctrlc  Ctrl-C at the R prompt of the empty song: nothing
source "$(dirname "$0")/lib.sh"

prepare_folder
start_shell 80 25 VARLO_AUDIO=none VARLO_WAIT_UNIT_US=1
remember_tty
launch
to_stave

# One note at the cursor's start, C (index 27), then the empty slot.
song() { crlf <<'END'
27 400 
0 100 
END
}
case $1 in
  quit | quit_upper | quit_empty | rest_ctrlc) ;;
  *) keys W && expect_stave "" 27 ;;
esac

case ${1:?case name} in
  quit | quit_upper)
    special Up
    keys W W W && expect_stave "" 28
    song() { crlf <<'END'
28 400 
28 400 
28 400 
0 100 
END
}
    [ "$1" = quit ] && keys q || keys Q
    want=0 file=rescue.vlo
    ;;
  quit_saved)
    keys S tune
    special Enter
    expect_stave "tune.vlo" 1
    keys q
    want=0 file=
    ;;
  quit_empty)
    keys R
    wait_for_text "Rest Duration?" || fail "no R prompt"
    special Escape
    expect_stave "" 27
    keys q
    want=0 file=
    ;;
  rest_ctrlc)
    keys R
    wait_for_text "Rest Duration?" || fail "no R prompt"
    special C-c
    want=130 file=
    ;;
  sighup)
    kill -HUP "$(cat "$BOX/pid")"
    want=129 file=rescue.vlo
    ;;
  sigterm)
    printf 'mine\r\n' >"$RUN/rescue.vlo"
    kill -TERM "$(cat "$BOX/pid")"
    want=143 file=rescue1.vlo
    ;;
  runtime)
    chmod 444 "$RUN/tempo.cfg"
    keys Q
    want=5 file=rescue.vlo
    ;;
  saved)
    keys S tune
    special Enter
    expect_stave "tune.vlo" 1
    kill -TERM "$(cat "$BOX/pid")"
    want=143 file=
    ;;
  *) fail "unknown case $1" ;;
esac

status=$(wait_exit)
[ "$status" = "$want" ] || fail "exit status $status, want $want"
expect_terminal_restored "$BOX/stty.before"
if [ -n "$file" ]; then
  song | expect_file "$RUN/$file"
  capture | grep -qxF "varlo: the unsaved song is kept in $file" || fail "no word of $file in the shell"
else
  has_text "unsaved song" && fail "a rescue was said"
  case $1 in quit_empty | rest_ctrlc) ;; *) song | expect_file "$RUN/tune.vlo" ;; esac
fi
[ "$1" = runtime ] && { capture | grep -A1 -xF "Runtime error 005 at PutConfig." | grep -qxF "tempo.cfg is read-only." || fail "no report"; }
[ "$1" = sigterm ] && { printf 'mine\r\n' | expect_file "$RUN/rescue.vlo"; }
# Nothing else appears in the folder.
want_names="Oratel.vlo ${file:+$file }tempo.cfg "
[ "$1" = sigterm ] && want_names="Oratel.vlo rescue.vlo rescue1.vlo tempo.cfg "
case $1 in saved | quit_saved) want_names="Oratel.vlo tempo.cfg tune.vlo " ;; esac
names=$(cd "$RUN" && ls -A | LC_ALL=C sort | tr '\n' ' ')
[ "$names" = "$want_names" ] || fail "folder holds: $names"
echo "ok"
