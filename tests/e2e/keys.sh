#!/usr/bin/env bash
# What the terminal sends beyond typed characters runs no command, whatever
# TERM says: every key and report below is sent as its bytes at the stave of
# a loaded song; the song, its name and the cursor stay as they were, no
# prompt opens, nothing quits, and the arrows and keys still work after.
# One case per run, the TERM varlo runs with: xterm, vt100, linux.
source "$(dirname "$0")/lib.sh"

term=${1:?TERM to run with}
prepare_folder
printf '27 100 la\r\n29 100 do\r\n31 100\r\n32 100\r\n34 100\r\n36 100\r\n38 100\r\n' >"$RUN/song.vlo"
cp "$RUN/song.vlo" "$BOX/song.vlo"
start_shell 80 25 TERM="$term" VARLO_AUDIO=none VARLO_WAIT_UNIT_US=1
launch
to_stave
keys '?' song && special Enter
# Seven lines leave the cursor at pitch index 8.
expect_stave "song.vlo" 8

# send_bytes TEXT: TEXT's bytes exactly, in one write (printf escapes).
send_bytes() {
  # shellcheck disable=SC2046  # one argument per byte
  tm send-keys -t "$PANE" -H $(printf "$1" | od -An -tx1)
}

sequences=(
  '\033[4~'          # End as tmux sends it (xterm's own is ESC [ F)
  '\033[2~'          # Insert
  '\033[20~' '\033[21~' '\033[23~' '\033[24~'   # F9 to F12
  '\033[6~'          # Page Down
  '\033[Z'           # Shift-Tab
  '\033OQ' '\033OS'  # F2 and F4
  '\033[[B'          # F2 on the Linux console
  '\033[I' '\033[O'  # focus reports
  '\033[99;5Q'       # a key with a modifier no description has
  '\033[<0;10;5M' '\033[<0;10;5m'   # SGR mouse reports
  '\033[1;5A' '\033[1;2P' '\033[25~' '\033[113;5u'
  '\033]11;rgb:0000/0000/0000\007'  # a colour report
  '\033P1$r0m\033\\'                # a DCS reply
  '\033_q\033\\'                    # an APC string
  '\033[M Q!' '\033[M -!' '\033[M *!'   # X10 mouse clicks at columns 49, 13, 10
  '\033[M \177Q' '\033[M \177-' '\033[M\177WW'   # column 95, button byte 127 (DEL)
  '\033(B' '\033)0' '\033#8'          # charset and test sequences
  '\033q' '\033Q' '\033\r'            # Alt-q, Alt-Q, Alt-Enter
)
for s in "${sequences[@]}"; do send_bytes "$s"; done
# The sequences above leave everything as it was: the next key is the first
# that acts.
keys 8 && expect_stave "song.vlo" 9
send_bytes '\033[A' && expect_stave "song.vlo" 10
send_bytes '\033OB' && expect_stave "song.vlo" 9
keys Q
[ "$(wait_exit)" = 0 ] || fail "exit status $(cat "$BOX/status"), want 0"
expect_file "$RUN/song.vlo" <"$BOX/song.vlo"
[ "$(find "$RUN" -name '*.vlo' | wc -l)" = 2 ] || fail "a file was written: $(ls "$RUN")"
echo "ok"
