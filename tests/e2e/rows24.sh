#!/usr/bin/env bash
# An 80x24 terminal, the size most terminals open at: Varlo shows the 24 of
# its 25 rows that matter, rows 1 to 24 while row 25 is blank and rows 2 to 25
# while a prompt or a message stands there. One case per run:
#   screens   the instructions, the stave with a marker on rows 1, 24 and 25,
#             the three number prompts and the load prompt with an answer
#             typed (the cursor shown where it goes, hidden at the stave), a
#             resize to 80x25 and back while a prompt waits, the failure
#             message of a load, the exit scroll
#   greeting  the first run in an empty folder: the greeting plays on 24 rows
source "$(dirname "$0")/lib.sh"

# The rows of a 25-row screen FILE that 24 rows show from row FIRST on.
window() { sed -n "$2,$(($2 + 23))p" "$1"; }

# expect_window FILE FIRST WHAT: the 24-row pane shows FILE from row FIRST.
expect_window() {
  window "$1" "$2" >"$1.24"
  expect_screen "$1.24" "$3"
}

# expect_cursor X,Y | hidden: the terminal's cursor (counted from 0).
expect_cursor() {
  if [ "$1" = hidden ]; then
    poll pane_is '#{cursor_flag}' 0 || fail "cursor shown at the stave"
  else
    poll pane_is '#{cursor_flag},#{cursor_x},#{cursor_y}' "1,$1" ||
      fail "cursor at $(pane '#{cursor_flag},#{cursor_x},#{cursor_y}'), want 1,$1"
  fi
}

# The stave of an empty song with the marker of pitch index K on row 24 (the
# status line) or 25 (the screen one row up), as 25 rows.
stave_low() {
  local k=$1 stave
  stave=$(stave_screen "")
  if [ "$(marker_row "$k")" = 24 ]; then
    sed -n 1,23p <<<"$stave" | trim
    overlay "$(sed -n 24p <<<"$stave")" 25 "$(marker_text "$k")" | trim
    printf '\n\n'
  else
    sed -n 2,24p <<<"$stave" | trim
    overlay "" 25 "$(marker_text "$k")" | trim
    printf '\n\n'
  fi
}

# A 25-row FILE with row N replaced by TEXT written over it from column 1.
write_row() {
  local file=$1 n=$2 text=$3 line
  line=$(sed -n "${n}p" "$file")
  awk -v n="$n" -v text="$(overlay "$line" 1 "$text" | trim)" 'NR == n { print text; next } { print }' \
    "$file" >"$file.new" && mv "$file.new" "$file"
}

case ${1:?case name} in
  screens)
    # Tempo 3: the exit scroll moves a row each 300 ms, slow enough to watch.
    prepare_folder 3 100 400
    start_shell 80 24 VARLO_AUDIO=none VARLO_WAIT_UNIT_US=1000
    launch
    instructions_screen >"$(exp instructions)"
    expect_window "$(exp instructions)" 1 "first instructions screen"
    expect_cursor hidden
    keys x
    expect_window "$(exp instructions)" 1 "second instructions screen"
    keys x
    stave_screen "" | trim >"$(exp stave)"
    expect_window "$(exp stave)" 1 "stave of the empty song"
    expect_cursor hidden

    # Up to the G of row 1.
    keys HHHHHHHHHHHHHHHHHHH
    stave_screen "" 46 | trim >"$(exp g5)"
    expect_window "$(exp g5)" 1 "stave with the marker on row 1"
    expect_cursor hidden

    # The re-timing prompt lands on row 2, under the marker.
    keys t 300
    cp "$(exp g5)" "$(exp time)"
    write_row "$(exp time)" 2 "                            Duration? 1/8=200 W=1600300"
    expect_window "$(exp time)" 1 "re-timing prompt on row 2"
    expect_cursor 55,1
    special Enter
    expect_window "$(exp g5)" 1 "stave after re-timing"
    expect_cursor hidden

    # Down to the E of row 24, on the status line.
    keys PPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPP
    stave_low 7 >"$(exp e2)"
    expect_window "$(exp e2)" 1 "stave with the marker on row 24"

    # The rest prompt on row 25 moves the window down a row.
    keys R 12
    cp "$(exp e2)" "$(exp rest)"
    write_row "$(exp rest)" 25 "                        Rest Duration? 100-80012"
    expect_window "$(exp rest)" 2 "rest prompt on row 25"
    expect_cursor 48,23
    tm resize-window -t story -x 80 -y 25
    expect_screen "$(exp rest)" "rest prompt on 25 rows"
    expect_cursor 48,24
    tm resize-window -t story -x 80 -y 24
    expect_window "$(exp rest)" 2 "rest prompt after a resize back to 24 rows"
    expect_cursor 48,23
    keys 0
    special Enter
    expect_window "$(exp e2)" 1 "stave after the rest"
    expect_cursor hidden

    # Down to the C of row 25: the screen stands one row higher.
    keys PPPP
    stave_low 3 >"$(exp c2)"
    expect_window "$(exp c2)" 1 "stave with the marker on row 25"

    keys n 500
    cp "$(exp c2)" "$(exp quarter)"
    write_row "$(exp quarter)" 25 "                      NEW MELODY NOTE DURATION  400500"
    expect_window "$(exp quarter)" 2 "note duration prompt on row 25"
    expect_cursor 54,23
    special Enter
    expect_window "$(exp c2)" 1 "stave after the note duration"

    # A load of a song that is not there: the prompt, then the failure.
    keys '?' nosuch
    printf '%s\n' "Reading Song from Disk" \
      "Eight Character Name of Song File (Without .vlo extension) :nosuch" >"$(exp load)"
    printf '\n%.0s' $(seq 23) >>"$(exp load)"
    expect_window "$(exp load)" 1 "load prompt"
    expect_cursor 66,1
    special Enter
    { echo "Can't find Song File named nosuch.vlo !!!!!!!!!!"; printf '\n%.0s' $(seq 24); } >"$(exp failed)"
    expect_window "$(exp failed)" 1 "failure message of the load"
    stave_low 3 | sed 's/Song:  Press/Song: Not Found! Press/' >"$(exp notfound)"
    expect_window "$(exp notfound)" 1 "stave after the failed load"

    # The exit text, then rows leaving at the top one by one.
    keys Q
    exit_text=("Varlo v. Beta 3.0" "Adjust Tempo.cfg file to suit your System speed!"
      "First, load up Tempo.cfg in WordPad." "then change the 30 in line one to a larger number."
      "then save the file as type text." "then re-run varlo.exe")
    { printf '%s\n' "${exit_text[@]}"; printf '\n%.0s' $(seq 19); } >"$(exp exit)"
    expect_window "$(exp exit)" 1 "exit text"
    # Any of the five screens with some of the text gone (each shows for
    # 300 ms), all in 24 rows.
    for up in 1 2 3 4 5; do
      { printf '%s\n' "${exit_text[@]:up}"; printf '\n%.0s' $(seq $((18 + up))); } |
        window /dev/stdin 1 >"$(exp exit.$up)"
    done
    scrolled() {
      local up
      for up in 1 2 3 4 5; do screen_matches "$(exp exit.$up)" && return 0; done
      return 1
    }
    poll scrolled || fail "exit text not scrolled up in 24 rows"
    [ "$(wait_exit)" = 0 ] || fail "exit status $(cat "$BOX/status"), want 0"
    ;;

  greeting)
    start_shell 80 24 VARLO_AUDIO=none VARLO_WAIT_UNIT_US=10
    launch
    # The notes of "oratel.vlo" lie on rows 10 to 21: the rows above and
    # below them are exact, and row 25 stays blank.
    stave_screen "oratel.vlo" | trim >"$(exp greeting)"
    greeting_shown() {
      capture >"$BOX/got"
      [ "$(wc -l <"$BOX/got")" = 24 ] &&
        cmp -s <(sed -n '1,9p;22,24p' "$BOX/got") <(sed -n '1,9p;22,24p' "$(exp greeting)") &&
        grep -q '▄▌' "$BOX/got"
    }
    poll greeting_shown || fail "greeting not playing on 24 rows"
    expect_cursor hidden
    keys '`'
    instructions_screen >"$(exp instructions)"
    expect_window "$(exp instructions)" 1 "instructions after the greeting"
    keys x x Q
    [ "$(wait_exit)" = 0 ] || fail "exit status $(cat "$BOX/status"), want 0"
    ;;

  *) fail "unknown case $1" ;;
esac
echo "ok"
