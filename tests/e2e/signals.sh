#!/usr/bin/env bash
# Ways out other than Q, and the signal keys: the terminal is restored, the
# exit status is 128 plus the signal's number, and no settings are written.
# One case per run:
#   sigterm      SIGTERM on the stave screen
#   sighup       SIGHUP while the space bar sounds the cursor pitch
#   ctrlc        Ctrl-C typed at a prompt
#   ctrlc_note   Ctrl-C during a note of duration -1 (about a minute long)
#   ctrlc_scroll Ctrl-C during the exit scroll at Tempo 300 (settings written
#                by then, as after Q)
#   ctrl_quit    Ctrl-\ (SIGQUIT) on the stave screen
#   sigusr1      SIGUSR1, whose default action ends the program
#   ctrlz        Ctrl-Z on the stave: the shell's terminal back, then fg:
#                the stave again, keys work, Q quits normally
#   ctrlz_tone   Ctrl-Z while the space bar sounds: silent while stopped,
#                the tone again after fg (WAV output)
#   ctrls        Ctrl-S freezes nothing: the next key still moves the cursor
source "$(dirname "$0")/lib.sh"

case=${1:?case name}
prepare_folder
# Not the form varlo writes, so a write at exit would show.
printf '30 keep\r\n100 keep\r\n400 keep\r\n' >"$RUN/tempo.cfg"
unit=1 audio=none
case $case in
  ctrlc_note) unit=1000 ;;
  ctrlc_scroll)
    printf '300 keep\r\n100 keep\r\n400 keep\r\n' >"$RUN/tempo.cfg"
    unit=33.333
    ;;
  ctrlz_tone) audio=wav:$BOX/out.wav ;;
esac
cp "$RUN/tempo.cfg" "$BOX/tempo.cfg"
start_shell 80 25 VARLO_AUDIO="$audio" VARLO_WAIT_UNIT_US=$unit
remember_tty
launch
to_stave

# back_from_stop: the shell's terminal while stopped, then fg and the stave
# screen with the marker of pitch $1 again.
back_from_stop() {
  poll test -s "$BOX/status" || fail "not stopped"
  [ "$(cat "$BOX/status")" = 148 ] || fail "status $(cat "$BOX/status") when stopped, want 148"
  poll alternate_screen 0 || fail "still on the alternate screen when stopped"
  wait_for_text 'Stopped' || fail "the shell does not say stopped"
  poll pane_is '#{cursor_flag}' 1 || fail "cursor hidden while stopped"
  rm -f "$BOX/status" "$BOX/stty.stopped"
  type_line 'stty -g > "$BOX/stty.stopped"'
  poll test -s "$BOX/stty.stopped" || fail "stty did not run"
  cmp -s "$BOX/stty.before" "$BOX/stty.stopped" || fail "tty modes changed while stopped"
  type_line 'fg; echo $? > "$BOX/status"'
  expect_stave "" "$1"
}

want_settings=$BOX/tempo.cfg
case $case in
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
  ctrlc_note)
    printf '27 -1 long\r\n' >"$RUN/long.vlo"
    keys '?' long && special Enter
    wait_for_text "Song: long.vlo" || fail "long.vlo not loaded"
    keys @
    expect_stave "long.vlo" 27 " long"
    sleep 0.2
    special C-c
    want=130
    ;;
  ctrlc_scroll)
    keys Q
    wait_for_text "then re-run varlo.exe" || fail "no exit text"
    special C-c
    settings_text 300 100 400 >"$BOX/written.cfg"
    want_settings=$BOX/written.cfg
    want=130
    ;;
  ctrl_quit)
    keys 8 && expect_stave "" 28
    special 'C-\'
    want=131
    ;;
  sigusr1)
    keys 8 && expect_stave "" 28
    kill -USR1 "$(cat "$BOX/pid")"
    want=138
    ;;
  ctrlz)
    keys 8 && expect_stave "" 28
    special C-z
    back_from_stop 28
    keys 8 && expect_stave "" 29
    keys Q
    settings_text 30 100 400 >"$BOX/written.cfg"
    want_settings=$BOX/written.cfg
    want=0
    ;;
  ctrlz_tone)
    keys ' ' && expect_stave "" 27
    sleep 0.5
    special C-z
    sleep 1
    back_from_stop 27
    sleep 0.5
    keys 8 && expect_stave "" 28
    keys Q
    settings_text 30 100 400 >"$BOX/written.cfg"
    want_settings=$BOX/written.cfg
    want=0
    ;;
  ctrls)
    special C-s
    keys 8 && expect_stave "" 28
    special C-q
    keys 8 && expect_stave "" 29
    kill -TERM "$(cat "$BOX/pid")"
    want=143
    ;;
  *) fail "unknown case $case" ;;
esac

status=$(wait_exit)
[ "$status" = "$want" ] || fail "exit status $status, want $want"
poll alternate_screen 0 || fail "still on the alternate screen"
has_text 'Q=Quit' && fail "varlo's screen left behind"
expect_terminal_restored "$BOX/stty.before"
expect_file "$RUN/tempo.cfg" <"$want_settings"

if [ "$case" = ctrlz_tone ]; then
  [ -n "$WAVCHECK" ] || { echo "ok (wavcheck not built: tone not checked)"; exit 0; }
  "$WAVCHECK" "$BOX/out.wav" >"$BOX/tones" || fail "wavcheck could not read the output"
  # Two tones of the same pitch: before the stop and after fg, with the
  # second of silence between them.
  awk 'NF == 3 && $3 + 0 > 0 { n++; s[n] = $1; e[n] = $2; hz[n] = $3 }
       END { exit !(n >= 2 && hz[1] == hz[2] && s[2] - e[1] >= 900) }' "$BOX/tones" ||
    fail "not silent while stopped and sounding again after: $(cat "$BOX/tones")"
fi
echo "ok"
