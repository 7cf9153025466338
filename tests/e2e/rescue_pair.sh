#!/usr/bin/env bash
# Two Varlo in one folder, each with an unsaved song, ended by SIGHUP at the
# same moment (a tmux session closed, a logout): both songs are kept, each
# in the file its shell names. Argument: how many runs (default 3).
source "$(dirname "$0")/lib.sh"

runs=${1:-3}
prepare_folder
start_shell 80 25 VARLO_AUDIO=none VARLO_WAIT_UNIT_US=1
tm new-window -d -t story: -c "$RUN" env PS1='$ ' HISTFILE=/dev/null INPUTRC=/dev/null \
  BOX="$BOX" VARLO="$VARLO" VARLO_AUDIO=none VARLO_WAIT_UNIT_US=1 bash --norc --noprofile -i
PANE=story:1.0 wait_for_text '$' || fail "no second shell"

# The song of window W: one note, C (27) in window 0 and D (29) in window 1.
song() { printf '%s 400 \r\n0 100 \r\n' "$((27 + 2 * $1))"; }

for run in $(seq "$runs"); do
  rm -f "$RUN"/rescue*.vlo "$BOX"/pid? "$BOX"/status?
  for w in 0 1; do
    PANE=story:$w.0
    tm send-keys -t "$PANE" C-l
    type_line "sh -c 'echo \$\$ > \"\$BOX/pid$w\"; exec \"\$VARLO\"'; echo \$? > \"\$BOX/status$w\""
    to_stave
    [ "$w" = 1 ] && keys 8 8 && expect_stave "" 29
    keys W && expect_stave "" $((27 + 2 * w))
  done
  kill -HUP "$(cat "$BOX/pid0")" "$(cat "$BOX/pid1")"
  for w in 0 1; do
    poll test -s "$BOX/status$w" || fail "run $run: varlo $w did not end"
    [ "$(cat "$BOX/status$w")" = 129 ] || fail "run $run: varlo $w ended with $(cat "$BOX/status$w")"
  done
  for w in 0 1; do
    PANE=story:$w.0
    said=$(capture | sed -n 's/^varlo: the unsaved song is kept in //p')
    [ -n "$said" ] || fail "run $run: varlo $w named no rescue"
    song "$w" | expect_file "$RUN/$said"
  done
  [ "$(find "$RUN" -name 'rescue*.vlo' | wc -l)" = 2 ] || fail "run $run: $(ls "$RUN")"
done
echo "ok"
