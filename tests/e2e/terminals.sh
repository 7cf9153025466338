#!/usr/bin/env bash
# What Varlo does before its screen starts, and on terminals of other kinds.
# One case per run:
#   help     -h (--help) prints its text and ends; the folder stays empty
#   version  --version likewise
#   dumb     TERM=dumb: one line saying why, status 1, the folder empty
#   vt220    a terminal without colours: the screen in the terminal's own
#            colours, the cursor hidden at the stave and shown at a prompt
#   usage    a mistyped option, a song in another folder: one line on stderr,
#            status 64, the folder empty
#   song     a song named on the command line (./tune.vlo, as the shell
#            completes it) is loaded after the start
#   title    the window title names the song and says there is no sound
#            (SDL2 without a device); the old title is back after the quit
#   title_urxvt, title_st  terminals that cannot give a title back: the
#            title stays the shell's all along
source "$(dirname "$0")/lib.sh"

# run_in_shell ARGS...: varlo with ARGS from the shell, its status in $BOX/status.
run_in_shell() {
  rm -f "$BOX/status"
  type_line "\"\$VARLO\" $*; echo \$? > \"\$BOX/status\""
}

expect_empty_folder() {
  [ -z "$(ls -A "$RUN")" ] || fail "the folder holds: $(ls -A "$RUN")"
}

case ${1:?case name} in
  help)
    start_shell 80 24
    run_in_shell -h song.vlo
    [ "$(wait_exit)" = 0 ] || fail "exit status $(cat "$BOX/status"), want 0"
    for text in "Usage: varlo [-h | --help | --version | SONG]" "tempo.cfg" "VARLO_AUDIO" \
      "The manual: man varlo"; do
      has_text "$text" || fail "help without \"$text\""
    done
    # The help's first line is still on the 24-row screen, under the command.
    [ "$(capture | grep -n '^Usage: varlo' | cut -d: -f1)" = 2 ] || fail "help longer than a screen"
    alternate_screen 0 || fail "the screen was started"
    expect_empty_folder
    ;;

  version)
    start_shell 80 24
    run_in_shell song.vlo --version
    [ "$(wait_exit)" = 0 ] || fail "exit status $(cat "$BOX/status"), want 0"
    [ "$(capture | sed -n 2p)" = "varlo 1.0" ] || fail "no version line"
    expect_empty_folder
    ;;

  dumb)
    start_shell 80 24 TERM=dumb
    run_in_shell
    [ "$(wait_exit)" = 1 ] || fail "exit status $(cat "$BOX/status"), want 1"
    [ "$(capture | sed -n 2,3p)" = "varlo: this terminal cannot place the cursor (TERM=dumb)
\$" ] || fail "not the one line about the terminal"
    expect_empty_folder
    ;;

  usage)
    start_shell 80 24
    mkdir "$BOX/songs"
    for args in --hepl -x "one two" "../songs/tune"; do
      rm -f "$BOX/status"
      type_line "clear; \"\$VARLO\" $args 2>\"\$BOX/err\"; echo \$? > \"\$BOX/status\""
      [ "$(wait_exit)" = 64 ] || fail "$args: exit status $(cat "$BOX/status"), want 64"
      if [ "$args" = ../songs/tune ]; then
        want='(cd ../songs && varlo tune)$'
      else
        want='(usage: varlo \[-h | --help | --version | SONG\])$'
      fi
      [ "$(wc -l <"$BOX/err")" = 1 ] && grep -q "$want" "$BOX/err" || fail "$args: said $(cat "$BOX/err")"
      expect_empty_folder
    done
    ;;

  song)
    prepare_folder
    crlf >"$RUN/Tune.vlo" <<<'36 400 la'
    start_shell 80 25 VARLO_AUDIO=none VARLO_WAIT_UNIT_US=1
    type_line "\"\$VARLO\" ./tune.vlo; echo \$? > \"\$BOX/status\""
    instructions_screen >"$(exp instructions)"
    expect_screen "$(exp instructions)" "instructions after the greeting"
    keys x x
    wait_for_text "Song: tune.vlo" || fail "tune.vlo not loaded: $(capture)"
    keys Q
    [ "$(wait_exit)" = 0 ] || fail "exit status $(cat "$BOX/status"), want 0"
    ;;

  vt220)
    prepare_folder
    start_shell 80 25 TERM=vt220 VARLO_AUDIO=none VARLO_WAIT_UNIT_US=1
    launch
    to_stave
    poll pane_is '#{cursor_flag}' 0 || fail "cursor shown at the stave"
    keys R 5
    poll pane_is '#{cursor_flag},#{cursor_x},#{cursor_y}' 1,47,24 ||
      fail "cursor at $(pane '#{cursor_flag},#{cursor_x},#{cursor_y}') at the prompt"
    special Enter
    poll pane_is '#{cursor_flag}' 0 || fail "cursor shown after the prompt"
    # No colour at all: every cell in the terminal's default colours.
    tm capture-pane -e -p -t "$PANE" | grep -q $'\e\\[[0-9;]*4[0-7]m' && fail "a background colour sent"
    keys Q
    [ "$(wait_exit)" = 0 ] || fail "exit status $(cat "$BOX/status"), want 0"
    ;;

  title)
    prepare_folder
    crlf >"$RUN/tune.vlo" <<<'36 400 la'
    start_shell 80 25 VARLO_AUDIO=sdl SDL_AUDIODRIVER=no-such-driver VARLO_WAIT_UNIT_US=1
    printf '\e]2;the shell before\a' >"$(tm display -p -t "$PANE" '#{pane_tty}')"
    poll pane_is '#{pane_title}' "the shell before" || fail "title not set for the shell"
    launch
    to_stave
    title_is() {
      local title
      title=$(pane '#{pane_title}')
      [[ $title == "$1 (no sound: "*")" ]] && [ "${#title}" -gt $((${#1} + 13)) ]
    }
    poll title_is "Varlo" || fail "title at the stave: $(pane '#{pane_title}')"
    keys '?' tune
    special Enter
    wait_for_text "Song: tune.vlo" || fail "tune.vlo not loaded"
    poll title_is "Varlo: tune.vlo" || fail "title after a load: $(pane '#{pane_title}')"
    keys Q
    [ "$(wait_exit)" = 0 ] || fail "exit status $(cat "$BOX/status"), want 0"
    poll pane_is '#{pane_title}' "the shell before" ||
      fail "title after the quit: $(pane '#{pane_title}')"
    ;;

  title_urxvt | title_st)
    prepare_folder
    term=rxvt-unicode-256color
    [ "$1" = title_st ] && term=st-256color
    start_shell 80 25 TERM=$term VARLO_AUDIO=none VARLO_WAIT_UNIT_US=1
    printf '\e]2;the shell before\a' >"$(tm display -p -t "$PANE" '#{pane_tty}')"
    poll pane_is '#{pane_title}' "the shell before" || fail "title not set for the shell"
    launch
    to_stave
    keys S tune
    special Enter
    wait_for_text "Song: tune.vlo" || fail "tune.vlo not saved"
    pane_is '#{pane_title}' "the shell before" || fail "title at the stave: $(pane '#{pane_title}')"
    keys Q
    [ "$(wait_exit)" = 0 ] || fail "exit status $(cat "$BOX/status"), want 0"
    pane_is '#{pane_title}' "the shell before" || fail "title after the quit: $(pane '#{pane_title}')"
    ;;

  *) fail "unknown case $1" ;;
esac
echo "ok"
