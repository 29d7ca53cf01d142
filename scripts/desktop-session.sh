#!/usr/bin/env bash
# desktop-session.sh COMMAND...: runs COMMAND on a desktop of its own, as a player's
# would be: an X server (Xvfb) on a free display number, a window manager (openbox) and a
# sound server (PulseAudio with a null sink). All three are stopped afterwards; the exit
# code is COMMAND's, or 3 when the desktop could not be started.
set -euo pipefail

runtime=$(mktemp -d /tmp/tabulim-desktop.XXXXXX)
chmod 700 "$runtime"
pids=()
stop() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$runtime"
}
trap stop EXIT

# Polls `check` every 0.1 s for at most 15 s.
wait_until() {
  local what=$1
  shift
  for _ in $(seq 1 150); do
    if "$@" >/dev/null 2>&1; then return 0; fi
    sleep 0.1
  done
  echo "desktop-session: $what did not start within 15 s" >&2
  exit 3
}

# The server picks a display number nobody holds and writes it to the file.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$runtime/display" >"$runtime/xvfb.log" 2>&1 &
pids+=($!)
wait_until "the X server" test -s "$runtime/display"
export DISPLAY=":$(head -n1 "$runtime/display")"

openbox --sm-disable >"$runtime/openbox.log" 2>&1 &
pids+=($!)
wait_until "the window manager" sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"'

export XDG_RUNTIME_DIR="$runtime"
export HOME="$runtime"
pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
  --load="module-null-sink sink_name=nullsink" --load=module-native-protocol-unix \
  >"$runtime/pulse.log" 2>&1 &
pids+=($!)
wait_until "the sound server" pactl info

echo "desktop-session: display $DISPLAY with openbox and PulseAudio (null sink)"
status=0
"$@" || status=$?
exit "$status"
