#!/bin/sh
# Soak run: plays level after level through wendo-headless (tools/soak/soak_script.txt) and checks that
# the engine's live objects come back to the same count at every return to the menu, that nothing is
# alive at exit, and (with RSS_LIMIT_KIB) that the resident memory grows by less than that between the
# end of the second level and the end of the last. Under AddressSanitizer, LeakSanitizer's report at
# exit makes the run fail.
#
# usage: soak.sh WENDO_HEADLESS FRAMES MIN_LEVELS [RSS_LIMIT_KIB]
# The machine gun's stroke paint is shared by every level and made at its first shot, so the count of
# the menus after the first level may exceed the first menu's by that one paint, and no more.
set -eu
headless=$1
frames=$2
min_levels=$3
rss_limit=${4:-}
here=$(cd "$(dirname "$0")" && pwd)
out=$(mktemp)
trap 'rm -f "$out"' EXIT
start=$(date +%s)
status=0
"$headless" --seed 7 --size 640x360 --script "$here/soak_script.txt" --frames "$frames" \
    --events --live --live-per-level >"$out" || status=$?
end=$(date +%s)
awk -v status="$status" -v min_levels="$min_levels" -v rss_limit="$rss_limit" -v wall=$((end - start)) \
    -v frames="$frames" '
/ menu live_total=/ {
    for (i = 3; i <= NF; ++i) { split($i, kv, "="); v[kv[1]] = kv[2] }
    menus++
    live[menus] = v["live_total"]; rss[menus] = v["rss_kib"]
    printf "menu %d at %s s: live_total=%s rss_kib=%s\n", menus, $1, v["live_total"], v["rss_kib"]
}
/ death$/ { deaths++ }
/ end-reached$/ { ends++ }
/ disposed$/ { levels++ }
/^live / { final = $0 }
END {
    bad = 0
    printf "frames=%d levels=%d deaths=%d ends=%d wall_s=%d exit=%d\n", frames, levels, deaths, ends, wall, status
    print final
    if (status != 0) { print "FAIL: wendo-headless exited with " status; bad = 1 }
    if (levels < min_levels) { print "FAIL: fewer than " min_levels " levels played"; bad = 1 }
    for (i = 2; i <= menus; ++i) {
        if (live[i] != live[2] || live[i] > live[1] + 1) { print "FAIL: live objects at menu " i " differ"; bad = 1 }
    }
    if (final != "live files=0 artboards=0 machines=0 animations=0 components=0 inputs=0 paths=0 paints=0") {
        print "FAIL: engine objects alive at exit"; bad = 1
    }
    if (rss_limit != "" && menus >= 3) {
        growth = rss[menus] - rss[3]
        printf "rss growth from the end of level 2 to the end of level %d: %d KiB\n", menus - 1, growth
        if (growth >= rss_limit) { print "FAIL: resident memory grew by " growth " KiB"; bad = 1 }
    }
    exit bad
}' "$out"
