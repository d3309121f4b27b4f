#!/bin/sh
# Window soak: plays the windowed game on an X server for about SECONDS, in sessions of 4 to 40 s. A
# session starts wendo, waits for its window, then every 3 s presses on it and pulls (as
# soak_script.txt does: in the menu the press starts a level, in the level the pull walks and fires),
# resizes the window every other press, and closes the game at the session's end: on the title, in a
# level's opening, or mid-level. The close is SIGTERM, which SDL turns into the same quit event as a
# window manager's close button (there is no window manager here).
#
# A session fails when the game does not end within 30 s of the close (its threads' backtraces are
# then printed, taken with gdb when it is installed, and the game is killed), exits with an error,
# or writes anything on stderr (under AddressSanitizer: the leak check at exit included; the system
# libraries' suppressions are toolkit/lsan.supp). Sound goes to SDL's silent driver unless
# SDL_AUDIODRIVER says otherwise.
#
# usage: window_soak.sh WENDO SECONDS
# Without DISPLAY it runs itself on a private server with xvfb-run (exit 77, a skip for CTest, when
# there is none).
set -eu
if [ $# -ne 2 ]; then
    echo "usage: window_soak.sh WENDO SECONDS" >&2
    exit 2
fi
wendo=$1
seconds=$2
here=$(cd "$(dirname "$0")" && pwd)
if [ -z "${DISPLAY:-}" ]; then
    if ! command -v xvfb-run >/dev/null 2>&1; then
        echo "SKIPPED: no DISPLAY and no xvfb-run; install the xvfb and xauth packages"
        exit 77
    fi
    exec xvfb-run -a -s "-screen 0 1280x720x24" sh "$0" "$@"
fi
for tool in xdotool; do
    if ! command -v $tool >/dev/null 2>&1; then
        echo "SKIPPED: $tool not found"
        exit 77
    fi
done
# A machine without a sound card still plays the sound through SDL's silent driver, so the game's audio
# is soaked (and closed) too and says nothing about a missing device.
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$(cd "$here/../.." && pwd)/toolkit/lsan.supp:print_suppressions=0"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Running (and not a zombie awaiting its parent's wait).
alive() {
    state=$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null || true)
    [ -n "$state" ] && [ "$state" != Z ]
}

# Seconds each session lasts before its close, in turn.
lengths="4 9 15 6 25 12 40 2 18"
sizes="800x450 1152x648 640x480 1280x720 500x700"
start=$(date +%s)
sessions=0
failures=0
closes_slowest=0
inconclusive=0
# At least one session, however short SECONDS is (the clock may tick between start and the first test).
while [ "$sessions" -eq 0 ] || [ $(($(date +%s) - start)) -lt "$seconds" ]; do
    sessions=$((sessions + 1))
    length=$(echo $lengths | cut -d' ' -f$(((sessions - 1) % 9 + 1)))
    "$wendo" >"$work/out" 2>"$work/err" &
    pid=$!
    window=$(timeout 30 xdotool search --sync --onlyvisible --pid $pid 2>/dev/null | head -n 1 || true)
    began=$(date +%s)
    presses=0
    while [ -n "$window" ] && [ $(($(date +%s) - began)) -lt "$length" ] && alive $pid; do
        presses=$((presses + 1))
        if [ $((presses % 2)) -eq 0 ]; then
            size=$(echo $sizes | cut -d' ' -f$(((presses / 2 - 1) % 5 + 1)))
            xdotool windowsize "$window" "${size%x*}" "${size#*x}" 2>/dev/null || true
            sleep 0.3
        fi
        geometry=$(xdotool getwindowgeometry "$window" 2>/dev/null | awk '/Geometry:/ {print $2}')
        w=${geometry%x*}
        h=${geometry#*x}
        [ -n "$w" ] && [ -n "$h" ] || break
        xdotool mousemove --window "$window" $((w / 2)) $((h * 28 / 100)) mousedown 1 2>/dev/null || true
        sleep 0.1
        xdotool mousemove --window "$window" $((w / 2)) $((h * 72 / 100)) 2>/dev/null || true
        sleep 2.4
        xdotool mouseup 1 2>/dev/null || true
        sleep 0.2
    done
    closed=$(date +%s)
    kill -TERM $pid 2>/dev/null || true
    while alive $pid && [ $(($(date +%s) - closed)) -lt 30 ]; do
        sleep 0.2
    done
    took=$(($(date +%s) - closed))
    [ $took -gt $closes_slowest ] && closes_slowest=$took
    problem=
    if alive $pid; then
        problem="still running 30 s after the close"
        echo "session $sessions: $problem; the threads' backtraces:"
        if command -v gdb >/dev/null 2>&1; then
            gdb -p $pid -batch -ex "thread apply all bt" 2>&1 | grep -E '^(Thread|#)' | head -n 200 || true
        else
            cat "/proc/$pid/task/"*/stack 2>/dev/null | head -n 100 || true
        fi
        kill -KILL $pid 2>/dev/null || true
    fi
    status=0
    wait $pid || status=$?
    if [ -z "$window" ]; then
        problem="${problem:+$problem; }no window appeared"
    fi
    if [ -z "$problem" ] && [ $status -ne 0 ]; then
        problem="exited with status $status"
    fi
    if [ -s "$work/err" ]; then
        problem="${problem:+$problem; }$(wc -l <"$work/err") lines on stderr"
    fi
    # LeakSanitizer's own tracer, which stops every thread to scan them, can crash at exit ("Tracer
    # caught signal 11", then "LeakSanitizer has encountered a fatal error"): no leak report, and no
    # word on the game. Such a session is said to be inconclusive, not failed; a leak report fails.
    if [ -n "$problem" ] && [ "$took" -lt 30 ] && grep -q "LeakSanitizer has encountered a fatal error" "$work/err" &&
        ! grep -q -v -e '^Tracer caught signal' -e '^==[0-9]*==' "$work/err"; then
        inconclusive=$((inconclusive + 1))
        echo "session $sessions: inconclusive, LeakSanitizer's tracer failed at exit: $(head -n 1 "$work/err")"
    elif [ -n "$problem" ]; then
        failures=$((failures + 1))
        echo "FAIL: session $sessions (closed after $length s, $presses presses): $problem"
        head -n 40 "$work/err"
    else
        echo "session $sessions: closed after $length s and $presses presses; ended in $took s"
    fi
done
echo "window soak: $sessions sessions in $(($(date +%s) - start)) s, $failures failed, $inconclusive inconclusive, slowest close $closes_slowest s"
[ $failures -eq 0 ] && [ $inconclusive -lt $sessions ]
