#!/usr/bin/env bash
# retry_once.sh SCRIPT ARGS...: runs a story, and once more if it fails. Only
# for the story through a real PulseAudio server, whose null sink can stall a
# new stream for seconds on a loaded machine (the late callback is reported);
# a fault of Varlo's fails both runs.
bash "$@" && exit 0
echo "retrying once: the first run failed (above)" >&2
exec bash "$@"
