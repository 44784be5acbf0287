#!/usr/bin/env bash
# The real application under Xvfb (run inside tests/support/x-display and dbus-run-session):
#   app_test.sh window APP X_CLOSE   the window appears with its title and size, the page
#                                    renders, a close request hides it and the process lives on
#   app_test.sh keys APP             with the window focused, Ctrl+W hides it and the process
#                                    lives on; in a new run Ctrl+Q ends the process with 0
#   app_test.sh single APP X_CLOSE   under a window manager and without a tray: a second
#                                    launch while the window is shown leaves it shown; after
#                                    Ctrl+W and again after a close request, a second launch
#                                    brings the window back, above another window and focused;
#                                    each second launch ends with 0 and one process runs
#   app_test.sh tray APP             the same with an XEmbed tray (trayer): a second launch
#                                    brings the hidden window back and active, and so does a
#                                    left click on the tray icon
#   app_test.sh tray-starts APP      under a window manager with an XEmbed tray: six starts, each
#                                    until its icon is in the tray, print no critical warning
#   app_test.sh quitting APP COPY    a launch while the running copy is quitting (COPY holds
#                                    the name, then ends at the launch's first question
#                                    without an answer) becomes the running copy, window shown
#   app_test.sh first-frame APP      under a window manager: from the window's first mapped
#                                    frame until the page has rendered, no frame is light
#   app_test.sh no-display APP       without a display: exit code 101, a message on standard
#                                    error, nothing on standard output
set -uo pipefail
mode=$1 app=$2
title='Orvel 유튜브 다운로더'
id=com.halvern.reelfetch
work=$(mktemp -d)
pid= wm= other= tray= copy=
cleanup() {
    [[ -n $pid ]] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    [[ -n $copy ]] && kill "$copy" 2>/dev/null && wait "$copy" 2>/dev/null
    [[ -n $tray ]] && kill "$tray" 2>/dev/null && wait "$tray" 2>/dev/null
    [[ -n $other ]] && kill "$other" 2>/dev/null && wait "$other" 2>/dev/null
    [[ -n $wm ]] && kill "$wm" 2>/dev/null && wait "$wm" 2>/dev/null
    # The web view's helper processes may still be writing their caches for a moment.
    for _ in $(seq 1 50); do
        rm -rf "$work" 2>/dev/null && break
        sleep 0.1
    done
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

# The main window: the tray icon bears the same title and, once the tray has taken it in,
# is visible too; only the main window's instance name is the application's id. (A search
# takes one pattern, so the two are looked up apart.)
shown() {
    comm -12 <(xdotool search --onlyvisible --classname "^${id//./\\.}\$" 2>/dev/null | sort) \
        <(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | sort) | head -1
}

# A window manager as on a desktop (it decides stacking and the active window), no tray.
start_wm() {
    openbox --sm-disable >"$work/wm" 2>&1 &
    wm=$!
    for _ in $(seq 1 600); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return
        kill -0 "$wm" 2>/dev/null || fail "the window manager ended: $(cat "$work/wm")"
        sleep 0.1
    done
    fail "the window manager did not start"
}

# An XEmbed tray (trayer) as a panel at the top of the screen.
start_tray() {
    trayer --edge top --align right --widthtype request --height 24 >"$work/tray" 2>&1 &
    tray=$!
    # The panel is shown once it manages the tray.
    local panel=
    for _ in $(seq 1 1200); do
        panel=$(xdotool search --onlyvisible --class trayer 2>/dev/null | head -1)
        [[ -n $panel ]] && return
        kill -0 "$tray" 2>/dev/null || fail "the tray ended: $(cat "$work/tray")"
        sleep 0.1
    done
    fail "the tray panel was not shown (tray: $(cat "$work/tray"))"
}

# Waits for the application's icon (in $icon) to be shown in the tray.
wait_icon() {
    icon=
    for _ in $(seq 1 1200); do
        icon=$(xdotool search --onlyvisible --classname main-tray 2>/dev/null | head -1)
        [[ -n $icon ]] && return
        sleep 0.1
    done
    fail "no tray icon in the tray"
}

# Starts the application in the background and waits for its window (in $win), looking
# every STEP seconds (default 0.1) for up to 120 s.
start() {
    local step=${1:-0.1}
    "$app" >"$work/out" 2>"$work/err" &
    pid=$!
    win=
    for _ in $(seq 1 "$(awk -v s="$step" 'BEGIN { print int(120 / s) }')"); do
        win=$(shown)
        [[ -n $win ]] && return
        kill -0 "$pid" 2>/dev/null || fail "the application ended early"
        sleep "$step"
    done
    fail "no visible window"
}

# The window's map state, asked of the X server directly: IsViewable, IsUnMapped, ...
map_state() { xwininfo -id "$win" 2>/dev/null | sed -n 's/.*Map State: //p'; }

wait_hidden() {
    for _ in $(seq 1 1200); do
        [[ $(map_state) == IsUnMapped ]] && return
        sleep 0.1
    done
    fail "the window is still shown after $1 ($(map_state), input focus $(xdotool getwindowfocus 2>/dev/null)," \
        "active $(active), window $win)"
}

# Presses keys as a user would, with the input focus on the window.
press() {
    xdotool windowfocus --sync "$win" || fail "cannot focus the window"
    xdotool key --clearmodifiers "$1" || fail "cannot press $1"
}

# The running copies of the application in this test (same binary, same HOME).
copies() {
    local n=0 p
    for p in /proc/[0-9]*; do
        [[ $p/exe -ef $app ]] || continue
        grep -qz "^HOME=$HOME\$" "$p/environ" 2>/dev/null || continue
        grep -q ') Z ' "$p/stat" 2>/dev/null && continue
        n=$((n + 1))
    done
    echo "$n"
}

# The page has rendered when the window shows more than a few colours (text, not blank).
wait_rendered() {
    colours=0
    for _ in $(seq 1 1200); do
        colours=$(import -window "$win" png:- 2>/dev/null | convert png:- -format '%k' info: 2>/dev/null || echo 0)
        ((colours > 16)) && return
        sleep 0.1
    done
    fail "the page did not render ($colours colours)"
}

# A second launch: it must end by itself with 0 (bounded only by a hang limit).
second_launch() {
    "$app" >"$work/out2" 2>"$work/err2" &
    local second=$! rc
    for _ in $(seq 1 1200); do
        kill -0 "$second" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$second" 2>/dev/null; then
        kill "$second"
        fail "the second launch $1 is still running after 120 s"
    fi
    wait "$second"
    rc=$?
    [[ $rc == 0 ]] || fail "the second launch $1 ended with $rc: $(cat "$work/err2")"
    [[ ! -s $work/out2 ]] || fail "the second launch $1 wrote to standard output: $(cat "$work/out2")"
    kill -0 "$pid" 2>/dev/null || fail "the first copy ended after a second launch $1"
    [[ $(copies) == 1 ]] || fail "$(copies) copies run after a second launch $1"
}

# The window manager's active window and its top-most client, as window numbers.
active() { xdotool getactivewindow 2>/dev/null; }
topmost() {
    local top
    top=$(xprop -root _NET_CLIENT_LIST_STACKING 2>/dev/null | sed -n 's/.*[ ,]\(0x[0-9a-f]*\)$/\1/p')
    [[ -n $top ]] && printf '%d\n' "$top"
}

# Another program's window over the whole screen, active: what a user works in meanwhile.
cover() {
    if [[ -z $other ]]; then
        xmessage -name orvel-test-other -geometry 1200x1000+0+0 'another window' &
        other=$!
    fi
    local away=
    for _ in $(seq 1 1200); do
        away=$(xdotool search --onlyvisible --classname orvel-test-other 2>/dev/null | head -1)
        [[ -n $away ]] && xdotool windowactivate "$away" 2>/dev/null
        [[ -n $away && $(active) == "$away" ]] && return
        sleep 0.1
    done
    fail "the other window did not become active"
}

# Waits until the window is shown and active, and (unless ANYWHERE is given) the top-most
# client; a tray panel is kept above every client, so with one the stacking says nothing.
wait_back() {
    local anywhere=${2:-}
    for _ in $(seq 1 1200); do
        [[ $(map_state) == IsViewable && $(active) == "$win" ]] &&
            [[ -n $anywhere || $(topmost) == "$win" ]] && return
        sleep 0.1
    done
    fail "the window is not back and active after $1" \
        "(map state $(map_state), active $(active), top $(topmost), window $win)"
}

case $mode in
window)
    x_close=$3
    start
    [[ $(xdotool getwindowname "$win") == "$title" ]] || fail "title $(xdotool getwindowname "$win")"
    geometry=$(xdotool getwindowgeometry "$win" | sed -n 's/.*Geometry: //p')
    [[ $geometry == 760x920 ]] || fail "size $geometry, expected 760x920"
    wait_rendered
    "$x_close" "$win" || fail "cannot send the close request"
    wait_hidden "a close request"
    sleep 0.5
    kill -0 "$pid" 2>/dev/null || fail "the process ended after the close request"
    [[ ! -s $work/out ]] || fail "standard output is not empty: $(cat "$work/out")"
    echo "ok: window $win $geometry, $colours colours, hidden on close, process alive"
    ;;
keys)
    start
    wait_rendered
    # Plain letters and other Ctrl keys are the page's.
    press q
    press ctrl+a
    sleep 0.5
    [[ $(map_state) == IsViewable ]] || fail "the window was hidden by a key other than Ctrl+W"
    kill -0 "$pid" 2>/dev/null || fail "the process ended on a key other than Ctrl+Q"
    press ctrl+w
    wait_hidden "Ctrl+W"
    sleep 0.5
    kill -0 "$pid" 2>/dev/null || fail "the process ended after Ctrl+W"

    kill "$pid" && wait "$pid" 2>/dev/null
    pid=
    start
    wait_rendered
    press ctrl+q
    for _ in $(seq 1 1200); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$pid" 2>/dev/null && fail "the process still runs 120 s after Ctrl+Q"
    wait "$pid"
    rc=$?
    pid=
    [[ $rc == 0 ]] || fail "exit code $rc after Ctrl+Q, expected 0"
    [[ ! -s $work/out ]] || fail "standard output is not empty: $(cat "$work/out")"
    echo "ok: Ctrl+W hid the window and the process lived on; Ctrl+Q ended it with 0"
    ;;
single)
    x_close=$3
    start_wm
    start
    wait_rendered
    second_launch "while the window is shown"
    [[ $(map_state) == IsViewable ]] || fail "the window is not shown after a second launch"
    press ctrl+w
    wait_hidden "Ctrl+W"
    cover
    second_launch "after Ctrl+W"
    wait_back "a second launch after Ctrl+W"
    "$x_close" "$win" || fail "cannot send the close request"
    wait_hidden "a close request"
    cover
    second_launch "after a close request"
    wait_back "a second launch after a close request"
    echo "ok: second launches ended with 0, one copy runs, each brought the hidden window back on top and active"
    ;;
tray)
    start_wm
    start_tray
    start
    wait_rendered
    wait_icon
    press ctrl+w
    wait_hidden "the first Ctrl+W"
    cover
    second_launch "with a tray"
    wait_back "a second launch with a tray" anywhere
    press ctrl+w
    wait_hidden "Ctrl+W after the second launch"
    cover
    xdotool mousemove --window "$icon" 8 8 click 1 || fail "cannot click the tray icon"
    wait_back "a left click on the tray icon" anywhere
    echo "ok: with a tray, a second launch and the tray icon each brought the hidden window back, active"
    ;;
tray-starts)
    # The toolkit's complaints at start come from the moments the tray takes the icon in, which
    # vary from start to start; several starts give each its chance.
    start_wm
    start_tray
    for run in 1 2 3 4 5 6; do
        start
        wait_icon
        # The tray has embedded the icon; what the toolkit says about it follows within moments.
        sleep 1
        kill "$pid" && wait "$pid" 2>/dev/null
        pid=
        grep -q CRITICAL "$work/err" && fail "start $run with a tray printed a critical warning"
        # Ended, the application leaves its icon in the tray for a moment: the next start looks
        # for its own.
        for _ in $(seq 1 600); do
            xdotool search --onlyvisible --classname main-tray >/dev/null 2>&1 || break
            sleep 0.1
        done
    done
    echo "ok: six starts with a tray, none printed a critical warning"
    ;;
quitting)
    "$3" "$id" >"$work/copy" 2>&1 &
    copy=$!
    for _ in $(seq 1 1200); do
        grep -q '^ready$' "$work/copy" && break
        kill -0 "$copy" 2>/dev/null || fail "the stand-in copy ended: $(cat "$work/copy")"
        sleep 0.1
    done
    grep -q '^ready$' "$work/copy" || fail "the stand-in copy did not take the name"
    start
    grep -q '^asked ' "$work/copy" || fail "the launch never asked the running copy: $(cat "$work/copy")"
    kill -0 "$copy" 2>/dev/null && fail "the stand-in copy still runs"
    sleep 0.5
    kill -0 "$pid" 2>/dev/null || fail "the launch ended after its window was shown"
    [[ $(copies) == 1 ]] || fail "$(copies) copies run"
    echo "ok: the running copy $(sed -n 's/^asked //p' "$work/copy" | head -1) ended unanswered; the launch shows its window"
    ;;
first-frame)
    start_wm
    start 0.01
    # Every frame that can be taken, from the first mapping until three show the rendered
    # page; a frame is light when its mean brightness is above one half (the page's
    # background is near black, the toolkit's default window background near white).
    frames=0 rendered=0
    for _ in $(seq 1 2400); do
        xwd -silent -id "$win" >"$work/frame.xwd" 2>/dev/null || continue
        read -r colours mean < <(convert "xwd:$work/frame.xwd" -format '%k %[fx:mean]\n' info: 2>/dev/null)
        [[ -n $mean ]] || continue
        frames=$((frames + 1))
        ((frames == 1)) && first=$mean
        if awk -v m="$mean" 'BEGIN { exit !(m > 0.5) }'; then
            cp "$work/frame.xwd" "${TMPDIR:-/tmp}/orvel-light-frame.xwd"
            fail "frame $frames is light: mean brightness $mean, $colours colours (kept as ${TMPDIR:-/tmp}/orvel-light-frame.xwd)"
        fi
        ((colours > 16)) && rendered=$((rendered + 1))
        ((rendered >= 3)) && break
    done
    ((rendered >= 3)) || fail "the page did not render in $frames frames"
    echo "ok: $frames frames from the first mapping, none light (first frame's mean brightness $first)"
    ;;
*)
    fail "unknown mode $mode"
    ;;
esac
