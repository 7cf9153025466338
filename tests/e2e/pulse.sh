# shellcheck shell=bash
# A PulseAudio server of the story's own, as most desktops play sound: a null
# sink (no card needed) whose monitor parec records. Sourced after lib.sh;
# the server and the recorder are stopped by their PIDs when the story ends.

PULSE_DIR=$BOX/pulse
PULSE_PID=
PAREC_PID=

stop_pulse() {
  [ -n "$PAREC_PID" ] && kill -INT "$PAREC_PID" 2>/dev/null && wait "$PAREC_PID" 2>/dev/null
  PAREC_PID=
  [ -n "$PULSE_PID" ] && kill "$PULSE_PID" 2>/dev/null && wait "$PULSE_PID" 2>/dev/null
  PULSE_PID=
}
trap 'stop_pulse; cleanup' EXIT

# start_pulse: the server in $PULSE_DIR (its runtime folder and home), the
# sink "varlo" at 48 kHz; PULSE_SERVER names its socket.
start_pulse() {
  command -v pulseaudio >/dev/null && command -v parec >/dev/null ||
    fail "pulseaudio and parec are needed (tools/install-deps.sh installs them)"
  mkdir -p "$PULSE_DIR/run" "$PULSE_DIR/home"
  export PULSE_SERVER=unix:$PULSE_DIR/run/native
  # -n: no default configuration (no card, no session bus); as root too.
  XDG_RUNTIME_DIR=$PULSE_DIR/run HOME=$PULSE_DIR/home \
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --disable-shm=yes --use-pid-file=no \
    --load="module-null-sink sink_name=varlo format=float32le rate=48000 channels=1" \
    --load="module-native-protocol-unix socket=$PULSE_DIR/run/native auth-anonymous=1" \
    >"$PULSE_DIR/log" 2>&1 &
  PULSE_PID=$!
  poll pactl_ready || { cat "$PULSE_DIR/log" >&2; fail "the PulseAudio server did not start"; }
}
pactl_ready() { pactl list short sinks 2>/dev/null | grep -q '^[0-9]*[[:space:]]varlo[[:space:]]'; }

# record_start FILE / record_stop: the sink's monitor as raw 32-bit float mono
# samples at 48 kHz. A new stream on the idle sink starts late: the recording
# has begun once parec has written something.
record_start() {
  parec --device=varlo.monitor --format=float32le --rate=48000 --channels=1 \
    --latency-msec=10 >"$1" 2>>"$PULSE_DIR/log" &
  PAREC_PID=$!
  poll test -s "$1" || fail "parec records nothing"
}
record_stop() {
  sleep 0.3  # the tail of the last tone through the server
  kill -INT "$PAREC_PID" 2>/dev/null
  wait "$PAREC_PID" 2>/dev/null
  PAREC_PID=
}
