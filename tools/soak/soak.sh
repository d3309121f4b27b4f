#!/bin/sh
# Soak run: plays level after level through wendo-headless (tools/soak/soak_script.txt) and checks that
# the engine's live objects come back to the same count at every return to the menu, that nothing is
# alive at exit, and (with RSS_LIMIT_KIB) that the resident memory grows by less than that from the
# first levels to the last: the lowest figure at the menus after levels 2-11 to the lowest at the last
# ten menus (fewer when fewer levels were played). One menu's figure is no measure on its own: when
# the level just left ended with a short fall, the renderer still holds its storage at the menu
# (about a megabyte at this size; it gives it back during the next level's opening), and a
# comparison of two single menus swung by that much with the levels' endings. Memory that leaks
# raises the lowest figures too. Under AddressSanitizer, LeakSanitizer's report at exit makes the
# run fail.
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
function lowest(v, from, to,    i, low) {
    low = v[from]
    for (i = from + 1; i <= to; ++i) { if (v[i] < low) low = v[i] }
    return low
}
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
    if (rss_limit != "" && menus >= 4) {
        k = int((menus - 2) / 2); if (k > 10) k = 10
        first = lowest(rss, 3, 3 + k - 1); last = lowest(rss, menus - k + 1, menus)
        growth = last - first
        printf "rss at the menus after levels 2-%d, lowest %d KiB; after levels %d-%d, lowest %d KiB\n", \
            k + 1, first, menus - k, menus - 1, last
        printf "rss growth from the first levels to the last: %d KiB (single menus, after level 2 and level %d: %d KiB)\n", \
            growth, menus - 1, rss[menus] - rss[3]
        if (growth >= rss_limit) { print "FAIL: resident memory grew by " growth " KiB"; bad = 1 }
    }
    exit bad
}' "$out"
