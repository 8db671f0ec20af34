#!/usr/bin/env bash
# with-display.sh COMMAND [ARGS...] -- runs a command with DISPLAY set to a fresh Xvfb of its own
#
# For Windows programs that create windows but are not driven from outside:
# Wine cannot create a window without an X display.
set -u
work=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
cleanup() {
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
if ! [ -s "$work/display" ]; then
    cat "$work/xvfb.log" >&2
    echo "with-display: Xvfb did not start" >&2
    exit 1
fi
DISPLAY=:$(head -1 "$work/display") "$@"
