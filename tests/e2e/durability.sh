#!/usr/bin/env bash
# Every file varlo writes is flushed before it replaces the old one, and the
# folder after the rename, as strace sees the calls (an independent reader):
# a save, then tempo.cfg at quit.
source "$(dirname "$0")/lib.sh"

command -v strace >/dev/null || { echo "skipped: no strace"; exit 0; }
strace -qq -o /dev/null true 2>/dev/null || { echo "skipped: strace cannot trace here"; exit 0; }

prepare_folder
printf '1 2 old\r\n' >"$RUN/song.vlo"
start_shell 80 25 VARLO_AUDIO=none VARLO_WAIT_UNIT_US=1
rm -f "$BOX/status"
type_line "strace -qq -o \"\$BOX/trace\" -e trace=openat,fsync,close,rename,renameat,renameat2 \"\$VARLO\"; echo \$? > \"\$BOX/status\""
to_stave
keys S song
special Enter
expect_stave "song.vlo" 1
keys Q
poll test -s "$BOX/status" || fail "varlo did not end"
[ "$(cat "$BOX/status")" = 0 ] || fail "exit status $(cat "$BOX/status"), want 0"
printf '0 100 \r\n' | expect_file "$RUN/song.vlo"

# expect_durable NAME: in the trace, a temporary .varlo- file is created
# exclusively, flushed and closed, renamed over ./NAME, and the folder is
# opened and flushed, in that order.
expect_durable() {
  awk -v target="\"./$1\"" '
    step < 4 && /^openat\(.*"\.\/\.varlo-[A-Za-z0-9]+".*O_CREAT\|O_EXCL/ {
      split($0, q, "\""); tmp = q[2]; fd = $NF; step = 1; next }
    step == 1 && $0 ~ "^fsync\\(" fd "\\) += 0" { step = 2; next }
    step == 2 && $0 ~ "^close\\(" fd "\\) += 0" { step = 3; next }
    step == 3 && /^rename/ && index($0, "\"" tmp "\", " target) && / = 0$/ { step = 4; next }
    step == 4 && /^openat\(AT_FDCWD, "\.", .*O_DIRECTORY/ { dir = $NF; step = 5; next }
    step == 5 && $0 ~ "^fsync\\(" dir "\\) += 0" { step = 6; exit }
    END { exit step == 6 ? 0 : 1 }' "$BOX/trace" ||
    { grep -E 'varlo-|fsync|rename|O_DIRECTORY' "$BOX/trace" >&2; fail "$1 not written durably"; }
}
expect_durable song.vlo
expect_durable tempo.cfg
echo "ok"
