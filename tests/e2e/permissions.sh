#!/usr/bin/env bash
# Varlo run by an unprivileged user (through setpriv; CI runs as root), in a
# folder of that user's that also holds files of root's. One case per run:
#   unreadable_settings  root's tempo.cfg (0600): the start stops with a
#                        report that names it, and nothing is written
#   roots_song           a save over root's 0644 song is refused, a new song
#                        is the user's, with 0666 less the umask
source "$(dirname "$0")/lib.sh"

[ "$(id -u)" = 0 ] || skip "needs root to set up files of two users"
command -v setpriv >/dev/null || skip "no setpriv"
USER_ID=65534
share_box "$USER_ID"
chmod 755 "$BOX"
chown "$USER_ID:$USER_ID" "$RUN"

# launch_as_user: varlo as the user, from the root shell that keeps its status.
launch_as_user() {
  rm -f "$BOX/status"
  type_line "umask 022; setpriv --reuid=$USER_ID --regid=$USER_ID --clear-groups \"\$VARLO\"; echo \$? > \"\$BOX/status\""
}

# listing: every entry of $RUN with its owner, mode and checksum.
listing() {
  (cd "$RUN" && shopt -s nullglob dotglob && for f in *; do
    echo "$f $(stat -c '%u %a' "$f") $(md5sum <"$f")"
  done)
}

case ${1:?case name} in
  unreadable_settings)
    prepare_folder 300 100 400
    chown "$USER_ID:$USER_ID" "$RUN/Oratel.vlo"
    chmod 600 "$RUN/tempo.cfg"
    listing >"$BOX/before"
    start_shell 80 25 VARLO_AUDIO=none VARLO_WAIT_UNIT_US=1
    launch_as_user
    poll test -s "$BOX/status" || fail "varlo did not end"
    [ "$(cat "$BOX/status")" = 5 ] || fail "exit status $(cat "$BOX/status"), want 5"
    poll alternate_screen 0 || fail "still on the alternate screen"
    reported() {
      capture | grep -A1 -xF "Runtime error 005 at GetConfig." |
        grep -qxF "tempo.cfg cannot be read: permission denied."
    }
    poll reported || fail "no report of the unreadable tempo.cfg in the shell"
    listing | cmp -s - "$BOX/before" || fail "the folder changed: $(listing)"
    ;;

  roots_song)
    prepare_folder
    chown "$USER_ID:$USER_ID" "$RUN/Oratel.vlo" "$RUN/tempo.cfg"
    printf '30 400 root\r\n' >"$RUN/roots.vlo"
    chmod 644 "$RUN/roots.vlo"
    start_shell 80 25 VARLO_AUDIO=none VARLO_WAIT_UNIT_US=1
    launch_as_user
    to_stave
    keys S roots
    special Enter
    expect_stave "roots.vlo" 1
    keys S mine
    special Enter
    expect_stave "mine.vlo" 1
    keys Q
    poll test -s "$BOX/status" || fail "varlo did not end"
    [ "$(cat "$BOX/status")" = 0 ] || fail "exit status $(cat "$BOX/status"), want 0"
    printf '30 400 root\r\n' | expect_file "$RUN/roots.vlo"
    [ "$(stat -c '%u %a' "$RUN/roots.vlo")" = "0 644" ] || fail "roots.vlo: $(stat -c '%u %a' "$RUN/roots.vlo")"
    printf '0 100 \r\n' | expect_file "$RUN/mine.vlo"
    [ "$(stat -c '%u %a' "$RUN/mine.vlo")" = "$USER_ID 644" ] || fail "mine.vlo: $(stat -c '%u %a' "$RUN/mine.vlo")"
    [ "$(cd "$RUN" && ls -A | LC_ALL=C sort | tr '\n' ' ')" = "Oratel.vlo mine.vlo roots.vlo tempo.cfg " ] ||
      fail "folder holds: $(ls -A "$RUN")"
    ;;

  *) fail "unknown case $1" ;;
esac
echo "ok"
