#!/usr/bin/env bash
# A sound server that stops answering cannot hold the way out: with the
# PulseAudio server stopped (SIGSTOP) while the space bar sounds through the
# output OUTPUT (sdl: SDL2's pulseaudio driver), SIGTERM ends Varlo within
# the exit bound (500 ms, with room for the machine), the unsaved song is
# rescued and the terminal is given back.
# Usage: server_stop.sh OUTPUT
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/pulse.sh"

output=${1:?output}
case $output in
  sdl) audio=(VARLO_AUDIO=sdl SDL_AUDIODRIVER=pulseaudio) ;;
  *) audio=(VARLO_AUDIO="$output") ;;
esac

prepare_folder
start_pulse
start_shell 80 25 "${audio[@]}" PULSE_SERVER="$PULSE_SERVER" VARLO_WAIT_UNIT_US=1
remember_tty
launch
to_stave
keys W && expect_stave "" 27
keys ' ' && expect_stave "" 27
sleep 0.3
kill -STOP "$PULSE_PID"
# Long enough for the output to be waiting on the server.
sleep 0.3
pid=$(cat "$BOX/pid")
start=$(now_ms)
kill -TERM "$pid"
while kill -0 "$pid" 2>/dev/null && [ $(($(now_ms) - start)) -lt 5000 ]; do sleep 0.005; done
took=$(($(now_ms) - start))
kill -CONT "$PULSE_PID"
[ "$took" -le 600 ] || fail "Varlo took $took ms to end after SIGTERM with the server stopped"
status=$(wait_exit)
[ "$status" = 143 ] || fail "exit status $status, want 143"
expect_terminal_restored "$BOX/stty.before"
crlf <<'END' | expect_file "$RUN/rescue.vlo"
27 400 
0 100 
END
capture | grep -qxF "varlo: the unsaved song is kept in rescue.vlo" || fail "no word of the rescue"
echo "ok took ${took}ms"
