#!/usr/bin/env bash
# stave.sh [VARLO [PNG]]: makes the README's picture of the stave screen
# (docs/stave.png) from the real program in tmux: a first run, a demo song
# loaded, the cursor moved to A with the syllable of a slot beside it.
# Needs tmux, ImageMagick and fonts-dejavu-core.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
varlo=$(realpath "${1:-$here/../../build/varlo}")
out=$(realpath -m "${2:-$here/../../docs/stave.png}")
export LC_ALL=C.UTF-8
unset TMUX

box=$(mktemp -d)
sockdir=$(mktemp -d /tmp/vt.XXXX)
socket=$sockdir/s
trap 'tmux -S "$socket" kill-server 2>/dev/null || true; rm -rf "$box" "$sockdir"' EXIT
tm() { tmux -S "$socket" "$@"; }
keys() { for k in "$@"; do tm send-keys -t shot -l "$k"; done; }
wait_for() {
  for _ in $(seq 400); do
    tm capture-pane -p -t shot | grep -qF -- "$1" && return 0
    sleep 0.05
  done
  echo "stave.sh: '$1' never appeared" >&2
  exit 1
}

mkdir "$box/run"
tm -f /dev/null new-session -d -s shot -x 80 -y 25 -c "$box/run" \
  env VARLO_AUDIO=none VARLO_WAIT_UNIT_US=1 "$varlo"
wait_for "Instructions"
keys x x
wait_for "Song:  Press @"
# Birthday.vlo has 29 lines: the cursor comes to 30; two steps back make its
# last note the current slot, whose syllable the marker shows.
keys '?' Birthday
tm send-keys -t shot Enter
wait_for "Song: Birthday.vlo"
keys D D 6 6 6
wait_for "▄▌  A"
tm capture-pane -p -e -N -t shot >"$box/screen"
keys Q
"$here/ansi2png.sh" "$box/screen" "$out"
echo "wrote $out"
