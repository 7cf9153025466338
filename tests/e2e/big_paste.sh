#!/usr/bin/env bash
# A paste of any size, at any moment, runs no command, however long Varlo is
# busy while it comes. Three cases:
#   prompt  4 MB of command keys pasted at the load prompt: its first line is
#           the name, not found, so a message is held for 2 s while the rest
#           of the paste comes
#   note    the same pasted at the stave during a song of 1.6 s notes, read
#           a piece between each two of them
#   linux   TERM=linux inside tmux: a pasted `wQ` at the stave
# Afterwards the song saved under a new name is the song saved before the
# paste, byte for byte, and Q ends the run with status 0.
source "$(dirname "$0")/lib.sh"

case=${1:?case name}
prepare_folder 1 0 400
printf '27 1600 la\r\n29 1600 do\r\n31 1600 \r\n' >"$RUN/song.vlo"
term=xterm
[ "$case" = linux ] && term=linux
start_shell 80 25 TERM="$term" VARLO_AUDIO=none VARLO_WAIT_UNIT_US=1000
launch
to_stave
keys '?' song && special Enter
wait_for_text "song.vlo" || fail "song not loaded"
keys S before && special Enter
poll test -f "$RUN/before.vlo" || fail "the song was not saved before the paste"

# paste_file FILE: FILE's bytes as one bracketed paste.
paste_file() {
  tm load-buffer -b story "$1"
  tm paste-buffer -p -d -b story -t "$PANE"
}

# Every command that would end the run, clear or change the song, line ends
# to answer prompts, repeated to 4 MB.
big="$BOX/paste"
head -c 4194304 < <(yes 'Qq-IwWD*^+!$#|Z@2R9S<>&7t5n6?x' | tr '\n' '\r') >"$big"

case $case in
  prompt)
    { printf 'nosuch\r'; cat "$big"; } >"$BOX/prompt-paste"
    keys '?'
    wait_for_text "Name of Song File" || fail "no load prompt"
    paste_file "$BOX/prompt-paste"
    ;;
  note)
    keys '@'
    sleep 0.3
    paste_file "$big"
    # A key pressed during playback is taken by it, and the key after it
    # leaves the instructions it ends with: the keys below wait for both.
    sleep 5.5
    keys x
    wait_for_text "Song: before.vlo" || fail "no stave after the song"
    ;;
  linux)
    printf 'wQ' >"$BOX/wq"
    paste_file "$BOX/wq"
    ;;
  *) fail "no case $case" ;;
esac

# Keys typed after the paste come after all of it.
keys S after && special Enter
poll test -f "$RUN/after.vlo" || fail "the song was not saved after the paste"
expect_file "$RUN/after.vlo" <"$RUN/before.vlo"
keys Q
[ "$(wait_exit)" = 0 ] || fail "exit status $(cat "$BOX/status"), want 0"
extra=$(cd "$RUN" && ls | grep -v -x -e tempo.cfg -e Oratel.vlo -e song.vlo -e before.vlo -e after.vlo)
[ -z "$extra" ] || fail "files written: $extra"
echo "ok"
