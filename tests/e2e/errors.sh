#!/usr/bin/env bash
# What the user sees when something is wrong. One case per run:
#   missing_name    "?" with a name that names no file (also one with a "/"),
#                   "S" with a name that leads out of the folder
#   bad_number      "?" with a song file with a letter in a number
#   oratel_missing  "oratel.vlo" deleted while tempo.cfg stays, then the way
#                   out the report gives
#   abc_prompt      "abc" typed at a prompt
#   demo_unwritable a demo song that cannot be written, then a start that can
# A run that stops shows its report in the shell after the terminal is back.
# A failure the user can recover from is held on the screen for two seconds
# of real time, whatever the wait unit, and the session goes on.
source "$(dirname "$0")/lib.sh"

# expect_held TEXT: TEXT comes on the screen and stays there at least a
# second and a half (it is held for two; polling and capture take some).
expect_held() {
  wait_for_text "$1" || fail "'$1' not shown"
  local seen gone
  seen=$(now_ms)
  poll sh -c "! tmux -S '$SOCKET' capture-pane -p -t '$PANE' | grep -qF -- \"\$1\"" _ "$1" ||
    fail "'$1' never went"
  gone=$(now_ms)
  [ $((gone - seen)) -ge 1500 ] || fail "'$1' shown for only $((gone - seen)) ms"
}

# expect_stop STATUS REPORT: varlo ends with STATUS, the terminal is restored
# and REPORT stands on its own line of the shell's screen.
expect_stop() {
  local status
  status=$(wait_exit)
  [ "$status" = "$1" ] || fail "exit status $status, want $1"
  poll alternate_screen 0 || fail "still on the alternate screen"
  capture | grep -qxF -- "$2" || fail "no '$2' in the shell"
  expect_terminal_restored "$BOX/stty.before"
}

case ${1:?case name} in
  missing_name)
    prepare_folder 1 0 400
    mkdir "$RUN/sub" && printf '27 400 x\r\n' >"$RUN/sub/x.vlo"
    start_shell 80 25 VARLO_AUDIO=none VARLO_WAIT_UNIT_US=1
    launch
    to_stave
    for name in nosuch sub/x; do
      keys '?' "$name"
      special Enter
      { echo "Can't find Song File named $name.vlo !!!!!!!!!!"; printf '\n%.0s' $(seq 24); } \
        >"$(exp message)"
      expect_screen "$(exp message)" "message for '$name'"
      expect_held "Can't find Song File named $name.vlo !!!!!!!!!!"
      expect_stave "Not Found!" 27
    done
    # A typed name never reaches outside the folder; the failure is shown.
    keys S ../evil
    special Enter
    expect_held "Error in Making File ../evil.vlo"
    expect_stave "../evil.vlo" 1
    # A name cut into its extension is refused, and the file of that name stays.
    printf 'other\r\n' >"$RUN/christmas-medley-202"
    keys S christmas-medley-2024
    special Enter
    expect_held "Error in Making File christmas-medley-202"
    expect_stave "christmas-medley-202" 1
    printf 'other\r\n' | expect_file "$RUN/christmas-medley-202"
    [ -e "$BOX/evil.vlo" ] && fail "a save wrote outside the folder"
    # The song is still the empty one: saving it writes one empty slot.
    keys S kept
    special Enter
    expect_stave "kept.vlo" 1
    printf '0 100 \r\n' | expect_file "$RUN/kept.vlo"
    keys Q
    [ "$(wait_exit)" = 0 ] || fail "exit status $(cat "$BOX/status"), want 0"
    ;;

  bad_number)
    # The song in memory outlives a file that does not read.
    prepare_folder
    printf '27 400 la\r\n3x 400\r\n' >"$RUN/bad.vlo"
    start_shell 80 25 VARLO_AUDIO=none VARLO_WAIT_UNIT_US=1
    launch
    to_stave
    keys W && expect_stave "" 27
    keys '?' bad
    special Enter
    expect_held "Can't read Song File named bad.vlo: no number in line 2"
    expect_stave "" 27
    keys S kept
    special Enter
    expect_stave "kept.vlo" 1
    printf '27 400 \r\n0 100 \r\n' | expect_file "$RUN/kept.vlo"
    keys Q
    [ "$(wait_exit)" = 0 ] || fail "exit status $(cat "$BOX/status"), want 0"
    ;;

  oratel_missing)
    prepare_folder
    rm "$RUN/Oratel.vlo"
    cp "$RUN/tempo.cfg" "$BOX/tempo.cfg"
    start_shell 80 25 VARLO_AUDIO=none VARLO_WAIT_UNIT_US=1
    remember_tty
    launch
    expect_stop 2 "Runtime error 002 at StartupLoad."
    has_text "oratel.vlo is missing: delete tempo.cfg to write the demo songs again" ||
      fail "no way out said"
    [ "$(ls -A "$RUN")" = tempo.cfg ] || fail "folder holds: $(ls -A "$RUN")"
    expect_file "$RUN/tempo.cfg" <"$BOX/tempo.cfg"
    rm "$RUN/tempo.cfg"
    launch
    wait_for_text "Instructions" || fail "no greeting after the way out"
    keys x x Q
    [ "$(wait_exit)" = 0 ] || fail "exit status $(cat "$BOX/status"), want 0"
    expect_file "$RUN/Oratel.vlo" <"$FIXTURES/demo/Oratel.vlo"
    ;;

  abc_prompt)
    # A typo is said, and the same question is asked again.
    prepare_folder
    start_shell 80 25 VARLO_AUDIO=none VARLO_WAIT_UNIT_US=1
    launch
    to_stave
    keys R
    wait_for_text "Rest Duration? 100-800" || fail "no rest prompt"
    keys abc
    special Enter
    expect_held "Not a number: type digits, then Enter."
    has_text "Rest Duration? 100-800abc" && fail "the typo is still there"
    wait_for_text "Rest Duration? 100-800" || fail "not asked again"
    keys 300
    special Enter
    expect_stave "" 27
    keys S rest
    special Enter
    expect_stave "rest.vlo" 1
    printf '0 300 \r\n0 100 \r\n' | expect_file "$RUN/rest.vlo"
    keys Q
    [ "$(wait_exit)" = 0 ] || fail "exit status $(cat "$BOX/status"), want 0"
    ;;

  demo_unwritable)
    # A folder where the second demo song should go: root can write anywhere,
    # but not a file over a folder.
    mkdir "$RUN/Sanctiva.vlo"
    start_shell 80 25 VARLO_AUDIO=none VARLO_WAIT_UNIT_US=1
    remember_tty
    launch
    expect_stop 4 "Error in Opening File Sanctiva.vlo"
    has_text "Sanctiva.vlo is a folder, not a file." || fail "no reason said"
    # The files before it stay, the ones after it are not written, and no
    # settings file marks the first run as done.
    [ "$(cd "$RUN" && ls -A | LC_ALL=C sort | tr '\n' ' ')" = "Oratel.vlo Sanctiva.vlo " ] ||
      fail "folder holds: $(ls -A "$RUN")"
    [ -d "$RUN/Sanctiva.vlo" ] || fail "Sanctiva.vlo replaced"
    [ "$(wc -l <"$RUN/Oratel.vlo")" = 137 ] || fail "Oratel.vlo incomplete"
    expect_file "$RUN/Oratel.vlo" <"$FIXTURES/demo/Oratel.vlo"
    # Once the folder is out of the way, the next start is a first run again.
    rmdir "$RUN/Sanctiva.vlo"
    launch
    wait_for_text "Instructions" || fail "no greeting on the second start"
    keys x x Q
    [ "$(wait_exit)" = 0 ] || fail "exit status $(cat "$BOX/status"), want 0"
    [ "$(cd "$RUN" && ls -A | LC_ALL=C sort | tr '\n' ' ')" = \
      "Birthday.vlo Oratel.vlo Sanctiva.vlo Spangled.vlo tempo.cfg willcirc.vlo " ] ||
      fail "folder holds: $(ls -A "$RUN")"
    settings_text 30 100 400 | expect_file "$RUN/tempo.cfg"
    ;;

  *) fail "unknown case $1" ;;
esac
echo "ok"
