# shellcheck shell=bash disable=SC2034  # variables for the stories that source it
# Shared by the end-to-end stories: the built varlo in tmux, driven with
# send-keys and read with capture-pane, in a fresh folder of its own.
#
# A story script is run with the path of varlo, the path of wavcheck (empty
# when it is not built) and its own arguments; it sources this file, which
# takes the first two off. It gets:
#   $VARLO, $WAVCHECK
#   $RUN   the empty folder varlo runs in (the story may put files there)
#   $BOX   bookkeeping outside $RUN: status, pid, expected screens, captures
# and always leaves with the tmux server killed and the folders removed
# (kept with E2E_KEEP=1, for a look after a failure). Every wait polls until
# a deadline of E2E_DEADLINE_S seconds (default 20).

set -u
set -o pipefail
# A check at the end of a pipeline (`... | expect_file F`) runs in this shell,
# so its failure ends the story.
shopt -s lastpipe

VARLO=$(realpath "$1")
WAVCHECK=${2:-}
shift $(($# < 2 ? $# : 2))
# tmux and ncursesw both need a UTF-8 locale to show code page 437 glyphs.
export LC_ALL=C.UTF-8
unset TMUX TMUX_PANE

BOX=$(mktemp -d "${TMPDIR:-/tmp}/varlo-e2e.XXXXXX")
RUN=$BOX/run
mkdir "$RUN" "$BOX/exp"
# A tmux server of the story's own, on a socket in a short folder of its own
# (a socket's path is limited to about 107 bytes; TMPDIR may be long), both
# removed at the end: nothing is left in /tmp/tmux-UID.
SOCKDIR=$(mktemp -d /tmp/vt.XXXX)
SOCKET=$SOCKDIR/s
PANE=story:0.0
DEADLINE_S=${E2E_DEADLINE_S:-20}

cleanup() {
  tmux -S "$SOCKET" kill-server 2>/dev/null
  rm -rf "$SOCKDIR"
  if [ "${E2E_KEEP:-0}" = 1 ]; then echo "kept: $BOX" >&2; else rm -rf "$BOX"; fi
}
trap cleanup EXIT

tm() { tmux -S "$SOCKET" "$@"; }

fail() {
  echo "FAIL: $*" >&2
  if tm has-session -t story 2>/dev/null; then
    echo "--- screen ---" >&2
    tm capture-pane -p -t "$PANE" >&2
    echo "--- end ---" >&2
  fi
  exit 1
}

skip() {
  echo "skipped: $*"
  exit 0
}

# share_box UID: the story's folders, still empty, move out of TMPDIR (which
# may be private, 0700, and is not the story's to open) into the build tree,
# where the user UID that varlo will run as can reach them; the story is
# skipped, saying why, where that user cannot.
share_box() {
  local base box
  base=$(dirname "$VARLO")/e2e-shared
  mkdir -p "$base" && chmod 711 "$base" || skip "cannot make $base"
  box=$(mktemp -d "$base/box.XXXXXX") || skip "cannot make a folder in $base"
  chmod 711 "$box"
  if ! setpriv --reuid="$1" --regid="$(id -g "$1" 2>/dev/null || echo "$1")" --clear-groups \
    test -x "$box"; then
    rm -rf "$box"
    skip "user $1 cannot reach $base: a folder above it is closed to other users"
  fi
  rm -rf "$BOX"
  BOX=$box
  RUN=$BOX/run
  mkdir "$RUN" "$BOX/exp"
}

# ---------------------------------------------------------------- the terminal

# start_shell [WIDTH HEIGHT [VAR=VALUE ...]]: an interactive bash in $RUN in a
# detached tmux window, with the given variables in its environment.
start_shell() {
  local width=${1:-80} height=${2:-25}
  shift $(($# < 2 ? $# : 2))
  tm -f /dev/null new-session -d -s story -x "$width" -y "$height" -c "$RUN" \
    env PS1='$ ' HISTFILE=/dev/null INPUTRC=/dev/null BOX="$BOX" VARLO="$VARLO" "$@" \
    bash --norc --noprofile -i || fail "tmux did not start"
  wait_for_text '$' || fail "no shell prompt"
}

# type_line TEXT: types TEXT and Enter into the shell.
type_line() {
  tm send-keys -t "$PANE" -l "$1"
  tm send-keys -t "$PANE" Enter
}

# keys ARG...: typed exactly as given (send-keys -l), one argument after the other.
keys() {
  local k
  for k in "$@"; do tm send-keys -t "$PANE" -l "$k"; done
}

# special KEY...: tmux key names (Up, Down, Enter, C-c, ...).
special() { tm send-keys -t "$PANE" "$@"; }

# launch: starts varlo from the shell; its exit status lands in $BOX/status and
# its process id in $BOX/pid. The pid comes from a shell that then becomes
# varlo, so signals reach varlo itself.
launch() {
  rm -f "$BOX/status" "$BOX/pid"
  type_line "sh -c 'echo \$\$ > \"\$BOX/pid\"; exec \"\$VARLO\"'; echo \$? > \"\$BOX/status\""
}

# wait_exit: waits for varlo to end and prints its exit status.
wait_exit() {
  poll test -s "$BOX/status" || fail "varlo did not end"
  cat "$BOX/status"
}

pane() { tm display-message -p -t "$PANE" "$1"; }
# pane_is FORMAT VALUE: the pane's tmux FORMAT reads VALUE now.
pane_is() { [ "$(pane "$1")" = "$2" ]; }
# alternate_screen 0|1: whether the pane shows its alternate screen (a
# curses program running) or the shell's own.
alternate_screen() { pane_is '#{alternate_on}' "$1"; }

# The screen as the user sees it, trailing blanks cut.
capture() { tm capture-pane -p -t "$PANE" | sed 's/ *$//'; }

now_ms() { echo $((${EPOCHREALTIME/./} / 1000)); }

# poll COMMAND...: retries until it succeeds or $DEADLINE_S seconds pass.
poll() {
  local end=$(($(now_ms) + DEADLINE_S * 1000))
  until "$@"; do
    [ "$(now_ms)" -gt "$end" ] && return 1
    sleep 0.03
  done
}

has_text() { capture | grep -qF -- "$1"; }
wait_for_text() { poll has_text "$1"; }

screen_matches() { capture >"$BOX/got" && cmp -s "$BOX/got" "$1"; }

# expect_screen FILE WHAT: waits until the screen equals FILE line for line.
expect_screen() {
  if ! poll screen_matches "$1"; then
    echo "--- expected ${2:-screen} (<) vs seen (>) ---" >&2
    diff "$1" "$BOX/got" >&2
    fail "${2:-screen} not shown"
  fi
}

# expect_terminal_restored STTY_BEFORE: the shell's screen is back, the cursor
# visible, and the tty modes are those from before (echo on); typed text echoes.
expect_terminal_restored() {
  local before=$1
  poll alternate_screen 0 || fail "still on the alternate screen"
  poll pane_is '#{cursor_flag}' 1 || fail "cursor hidden after exit"
  wait_for_text '$' || fail "no prompt after exit"
  type_line 'stty -g > "$BOX/stty.after"'
  poll test -s "$BOX/stty.after" || fail "stty did not run"
  cmp -s "$before" "$BOX/stty.after" ||
    fail "tty modes changed: $(cat "$before") -> $(cat "$BOX/stty.after")"
  # cat reads through the tty's own line discipline: with echo on, the typed
  # line shows once as it is typed and once as cat writes it.
  echoed_twice() { [ "$(capture | grep -c '^echo-check-42$')" = 2 ]; }
  type_line 'cat'
  poll pane_is '#{pane_current_command}' cat || fail "cat did not start"
  type_line 'echo-check-42'
  poll echoed_twice || fail "typed text does not echo"
  special C-d
}

# remember_tty: the shell's tty modes, for expect_terminal_restored.
remember_tty() {
  type_line 'stty -g > "$BOX/stty.before"'
  poll test -s "$BOX/stty.before" || fail "stty did not run"
}

# ---------------------------------------------------------------- files

# A song or settings file from LF-ended text: each line gets CR LF.
crlf() { sed 's/$/\r/'; }

# expect_file PATH: the file's bytes equal standard input's.
expect_file() {
  local path=$1
  cat >"$BOX/want"
  [ -f "$path" ] || fail "no file $path"
  if ! cmp -s "$BOX/want" "$path"; then
    echo "--- expected $path (<) vs written (>) ---" >&2
    diff <(od -c "$BOX/want") <(od -c "$path") >&2
    fail "$path differs"
  fi
}

# The settings file as varlo writes it.
settings_text() {
  printf '%s\n' "$1 (tempo adjustment - 300 for 2 Ghz)" "$2 (microscopic internote timing)" \
    "$3 (400 is standard duration of a quarter note)" \
    "Note: Adjust tempo and internote timing to suit your system!" \
    "Encode Flats as the Sharp of the next lower note." | crlf
}

# prepare_folder [TEMPO INTERNOTE QUARTER]: a folder varlo has run in before,
# with a one-note greeting so that start-up takes no time.
prepare_folder() {
  settings_text "${1:-30}" "${2:-100}" "${3:-400}" >"$RUN/tempo.cfg"
  printf '27 100 hi\r\n' >"$RUN/Oratel.vlo"
}

# ---------------------------------------------------------------- the screens

# The screens and markers as the unit tests pin them: the golden fixtures.
FIXTURES=$(realpath "$(dirname "${BASH_SOURCE[0]}")/../fixtures")

# overlay TEXT COLUMN OVERLAY: OVERLAY written over TEXT from COLUMN on.
overlay() {
  local text=$1 col=$2 over=$3
  while [ "${#text}" -lt $((col - 1 + ${#over})) ]; do text+=' '; done
  printf '%s' "${text:0:col-1}$over${text:col-1+${#over}}"
}

# The marker of cursor index K (1 to 46), from its line "K HZ ROW |TEXT|" of
# markers.txt.
marker_line() { grep -m 1 "^$1 " "$FIXTURES/markers.txt" || fail "no marker for index $1"; }
marker_row() {
  local fields
  read -r -a fields <<<"$(marker_line "$1")"
  echo "${fields[2]}"
}
marker_text() {
  local m
  m=$(marker_line "$1")
  m=${m#*|}
  printf '%s' "${m%|}"
}

# stave_screen NAME [PITCH [SYLLABLE]]: the stave screen with NAME in the
# status line and, with PITCH, the marker of that pitch index (its row up to
# 23) followed by SYLLABLE. Trailing blanks cut, as capture gives them.
stave_screen() {
  local name=$1 pitch=${2:-} syllable=${3:-} row=0 mrow=0 line
  [ -n "$pitch" ] && mrow=$(marker_row "$pitch")
  while IFS= read -r line; do
    row=$((row + 1))
    if [ "$row" = "$mrow" ] && [ "$row" -le 23 ]; then
      line=$(overlay "$line" 25 "$(marker_text "$pitch")$syllable")
    fi
    [ "$row" = 24 ] && line="${line%%Song: *}Song: $name${line#*Song: }"
    printf '%s\n' "$line"
  done <"$FIXTURES/stave.txt"
}

instructions_screen() { trim <"$FIXTURES/instructions.txt"; }

# Screens are written to files in $BOX/exp and compared there.
exp() { echo "$BOX/exp/$1"; }
trim() { sed 's/ *$//'; }

# to_stave: from launch to the stave screen of the keyboard loop, through the
# greeting (which ends by itself) and both instructions screens.
to_stave() {
  instructions_screen >"$(exp instructions)"
  expect_screen "$(exp instructions)" "instructions after the greeting"
  keys x x
  stave_screen "" | trim >"$(exp stave)"
  expect_screen "$(exp stave)" "empty stave"
}

# expect_stave NAME PITCH [SYLLABLE]: waits for the stave screen with a marker.
expect_stave() {
  stave_screen "$1" "$2" "${3:-}" | trim >"$(exp stave)"
  expect_screen "$(exp stave)" "stave with the marker of pitch $2"
}
