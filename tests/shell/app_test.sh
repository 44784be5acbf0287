#!/usr/bin/env bash
# The real application under Xvfb (run inside xvfb-run and dbus-run-session):
#   app_test.sh window APP X_CLOSE   the window appears with its title and size, the page
#                                    renders, a close request hides it and the process lives on
#   app_test.sh no-display APP       without a display: exit code 101, a message on standard
#                                    error, nothing on standard output
set -uo pipefail
mode=$1 app=$2
work=$(mktemp -d)
pid=
cleanup() {
    [[ -n $pid ]] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; echo "--- application stderr:" >&2; cat "$work/err" >&2 2>/dev/null; exit 1; }

# The application's folders stay inside the test.
export HOME=$work/home XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache XDG_CONFIG_HOME=$work/config
export XDG_RUNTIME_DIR=$work/run
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

if [[ $mode == no-display ]]; then
    env -u DISPLAY -u WAYLAND_DISPLAY "$app" >"$work/out" 2>"$work/err"
    rc=$?
    [[ $rc == 101 ]] || fail "exit code $rc, expected 101"
    [[ -s $work/err ]] || fail "no message on standard error"
    grep -q display "$work/err" || fail "the message does not name the display: $(cat "$work/err")"
    [[ ! -s $work/out ]] || fail "standard output is not empty: $(cat "$work/out")"
    echo "ok: $(cat "$work/err")"
    exit 0
fi

x_close=$3
"$app" >"$work/out" 2>"$work/err" &
pid=$!
win=
for _ in $(seq 1 100); do
    win=$(xdotool search --onlyvisible --name 'Orvel 유튜브 다운로더' 2>/dev/null | head -1)
    [[ -n $win ]] && break
    kill -0 "$pid" 2>/dev/null || fail "the application ended early"
    sleep 0.1
done
[[ -n $win ]] || fail "no visible window"
[[ $(xdotool getwindowname "$win") == 'Orvel 유튜브 다운로더' ]] || fail "title $(xdotool getwindowname "$win")"
geometry=$(xdotool getwindowgeometry "$win" | sed -n 's/.*Geometry: //p')
[[ $geometry == 760x920 ]] || fail "size $geometry, expected 760x920"

# The page has rendered when the window shows more than a few colours (text, not blank).
colours=0
for _ in $(seq 1 100); do
    colours=$(import -window "$win" png:- 2>/dev/null | convert png:- -format '%k' info: 2>/dev/null || echo 0)
    ((colours > 16)) && break
    sleep 0.1
done
((colours > 16)) || fail "the page did not render ($colours colours)"

"$x_close" "$win" || fail "cannot send the close request"
for _ in $(seq 1 50); do
    xdotool search --onlyvisible --name 'Orvel 유튜브 다운로더' >/dev/null 2>&1 || break
    sleep 0.1
done
xdotool search --onlyvisible --name 'Orvel 유튜브 다운로더' >/dev/null 2>&1 && fail "the window is still shown after a close request"
sleep 0.5
kill -0 "$pid" 2>/dev/null || fail "the process ended after the close request"
[[ ! -s $work/out ]] || fail "standard output is not empty: $(cat "$work/out")"
echo "ok: window $win $geometry, $colours colours, hidden on close, process alive"
