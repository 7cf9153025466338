#!/usr/bin/env bash
# First run in an empty folder: the greeting plays and stops at the backquote,
# both instructions screens, the stave of an empty song; tempo.cfg and the
# five demo songs on disk; Q ends with status 0 and the shell as it was.
source "$(dirname "$0")/lib.sh"

UNIT_US=10
start_shell 80 25 VARLO_AUDIO=none VARLO_WAIT_UNIT_US=$UNIT_US
type_line 'echo shell-before-varlo'
remember_tty
started=$(now_ms)
launch

# The greeting: the stave of "oratel.vlo" with a marker on it. Its notes lie
# on rows 10 to 21, so the rows above and below them are exact.
stave_screen "oratel.vlo" | trim >"$(exp greeting)"
greeting_shown() {
  capture >"$BOX/got"
  cmp -s <(sed -n '1,9p;22,25p' "$BOX/got") <(sed -n '1,9p;22,25p' "$(exp greeting)") &&
    grep -q '▄▌' "$BOX/got"
}
poll greeting_shown || fail "greeting not playing"

# The demo songs are written before the greeting starts.
demos="Birthday.vlo Oratel.vlo Sanctiva.vlo Spangled.vlo tempo.cfg willcirc.vlo"
[ "$(cd "$RUN" && ls -A | LC_ALL=C sort -f | tr '\n' ' ')" = "$demos " ] ||
  fail "folder holds: $(ls -A "$RUN")"
settings_text 30 100 400 | expect_file "$RUN/tempo.cfg"
check_demo() {
  local file=$RUN/$1 lines=$2 last=$3
  [ "$(wc -l <"$file")" = "$lines" ] || fail "$1: $(wc -l <"$file") lines, want $lines"
  [ "$(grep -c $'\r$' "$file")" = "$lines" ] || fail "$1: not every line ends in CR LF"
  [ "$(tail -n 1 "$file")" = "$last"$'\r' ] || fail "$1: last line '$(tail -n 1 "$file")'"
}
check_demo Oratel.vlo 137 "0 100"
check_demo Sanctiva.vlo 55 "0 100"
check_demo Birthday.vlo 29 "0 100 "
check_demo Spangled.vlo 300 "0 100 "
check_demo willcirc.vlo 39 "-1 100"
for demo in Birthday.vlo Oratel.vlo Sanctiva.vlo Spangled.vlo willcirc.vlo; do
  expect_file "$RUN/$demo" <"$FIXTURES/demo/$demo"
done

# How long the whole greeting would last: each slot Tempo x Duration, then the
# gap, plus the empty slot after the last line.
greeting_ms=$(tr -d '\r' <"$RUN/Oratel.vlo" |
  awk -v unit=$UNIT_US '{ t += 30 * $2 + 100 } END { t += 30 * 100 + 100; print int(t * unit / 1000) }')
[ "$greeting_ms" -gt 8000 ] || fail "greeting of ${greeting_ms} ms too short to show the stop key"

keys '`'
instructions_screen >"$(exp instructions)"
expect_screen "$(exp instructions)" "instructions after the greeting"
stopped_after=$(($(now_ms) - started))
[ "$stopped_after" -lt $((greeting_ms / 2)) ] ||
  fail "backquote did not stop the greeting (${stopped_after} ms of ${greeting_ms} ms)"

# The first key closes the first instructions screen and the second one comes;
# the "8" that closes it must not move the cursor: "6" then shows D, not D#.
keys x 8
stave_screen "" | trim >"$(exp stave)"
expect_screen "$(exp stave)" "stave of the empty song"
keys 6
expect_stave "" 29

keys Q
[ "$(wait_exit)" = 0 ] || fail "exit status $(cat "$BOX/status"), want 0"
poll alternate_screen 0 || fail "still on the alternate screen"
has_text 'shell-before-varlo' || fail "the shell's screen is not back"
has_text 'Q=Quit' && fail "varlo's screen left behind"
expect_terminal_restored "$BOX/stty.before"
settings_text 30 100 400 | expect_file "$RUN/tempo.cfg"
echo "ok"
