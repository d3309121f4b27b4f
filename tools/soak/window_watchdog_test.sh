#!/bin/sh
# The window soak's watchdog on a stand-in for the game that opens no window and ignores the close:
# the soak must fail that session, say it was still running 30 s after the close, and print its
# backtrace.
set -u
here=$(cd "$(dirname "$0")" && pwd)
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
printf '#!/bin/sh\ntrap "" TERM\nexec sleep 600\n' >"$dir/stuck"
chmod +x "$dir/stuck"
status=0
sh "$here/window_soak.sh" "$dir/stuck" 1 >"$dir/out" 2>&1 || status=$?
cat "$dir/out"
[ $status -eq 77 ] && exit 77
fail() { echo "FAILED: $1"; exit 1; }
[ $status -ne 0 ] || fail "the soak passed a game that never ended"
grep -q "still running 30 s after the close; the threads' backtraces:" "$dir/out" || fail "no watchdog line"
if command -v gdb >/dev/null 2>&1; then
    grep -q "^#0 " "$dir/out" || fail "no backtrace"
fi
grep -q "^window soak: 1 sessions" "$dir/out" || fail "no summary"
echo "ok"
