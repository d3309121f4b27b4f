#!/bin/sh
# The game in a real window on a virtual X server, played with xdotool as a player would: Enter starts
# a level, Esc pauses (the pause screen's panel shows), a click on "Resume" resumes, the window losing
# the focus pauses again, Down and Enter pick "Quit to menu", and on the menu Esc twice quits with
# status 0, having set its window icon. Then --fullscreen fills the screen, and the refusals: a video
# driver that shows nothing, a bad --window, --version. Run by run_under_xvfb.sh (DISPLAY is set).
# Usage: window_play.sh WENDO [SLOWNESS], SLOWNESS multiplying every wait (a sanitizer build loads its
# level more slowly).
set -u
wendo=$1
slowness=${2:-1}
work=$(mktemp -d)
pid=""
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

for tool in xdotool import convert; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIPPED: $tool not found; install xdotool and imagemagick to run this test"
        exit 77
    fi
done

nap() {
    sleep "$(awk "BEGIN { print $1 * $slowness }")"
}

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# The colour of the window's pixel at (x, y), as "srgb(r,g,b)".
pixel() {
    import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" "$work/shot.png" &&
        convert "$work/shot.png" -format "%[pixel:p{$1,$2}]" info:
}

# Waits up to 10 s (times the slowness) for the game to end; its exit status, or 124.
wait_exit() {
    for _ in $(seq $((100 * slowness))); do
        if ! kill -0 "$pid" 2>/dev/null; then
            wait "$pid"
            status=$?
            pid=""
            return $status
        fi
        sleep 0.1
    done
    return 124
}

start() {
    "$wendo" "$@" >"$work/wendo.log" 2>&1 &
    pid=$!
    window=$(timeout 10 xdotool search --sync --onlyvisible --name '^Wendo$' | head -1)
    [ -n "$window" ] || fail "no window"
    eval "$(xdotool getwindowgeometry --shell "$window")"
    xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
    xdotool windowfocus --sync "$window"
}

# The pause screen's panel at this spot (the art's (320, 130), half size in a 640 x 360 window).
panel="srgb(247,232,200)"

start --window 640x360
nap 2
xdotool key Return
nap 5
xdotool key Escape
nap 0.5
[ "$(pixel 160 65)" = "$panel" ] || fail "Esc shows no pause screen"
xdotool mousemove $((X + 320)) $((Y + 110)) click 1
nap 0.5
[ "$(pixel 160 65)" != "$panel" ] || fail "a click on Resume does not resume"
xdotool windowfocus --sync "$(xdotool search --maxdepth 0 --name '' | head -1)"
nap 0.5
[ "$(pixel 160 65)" = "$panel" ] || fail "losing the focus does not pause"
xdotool windowfocus --sync "$window"
nap 0.3
[ "$(pixel 160 65)" = "$panel" ] || fail "regaining the focus resumes by itself"
xdotool key Down Return
nap 4
xdotool key Escape
nap 0.5
xdotool key Escape
wait_exit || fail "Esc twice on the menu does not quit (status $?): $(cat "$work/wendo.log")"
! grep -q "no window icon" "$work/wendo.log" || fail "$(cat "$work/wendo.log")"

start --fullscreen
screen=$(xdotool getdisplaygeometry)
[ "$WIDTH $HEIGHT" = "$screen" ] || fail "--fullscreen gives ${WIDTH}x${HEIGHT} on a $screen screen"
nap 2
xdotool key Escape
nap 0.3
xdotool key Return
wait_exit || fail "Esc and Enter on the menu do not quit"

for driver in offscreen dummy; do
    SDL_VIDEODRIVER=$driver "$wendo" >"$work/out.txt" 2>&1 && fail "the $driver driver was accepted"
    grep -q "^wendo: no display found; run wendo-headless" "$work/out.txt" ||
        fail "the $driver driver: $(cat "$work/out.txt")"
done
"$wendo" --window 12 >/dev/null 2>&1
[ $? -eq 2 ] || fail "a bad --window is not refused with status 2"
"$wendo" --version | grep -q "^wendo [0-9]" || fail "--version"
"$wendo" --help | grep -q "Shift" || fail "--help does not list the keys"
echo "window play: pause, resume, focus pause, quit to menu, quit, fullscreen, refusals"
