#!/bin/sh
# Soak run: plays level after level through wendo-headless (tools/soak/soak_script.txt by default) and
# fails when
# - wendo-headless exits with an error, or writes anything at all on stderr (a bad handle, an asset
#   line, a sanitizer's report: every one of them is a fault in a run of the packed game);
# - fewer than MIN_LEVELS levels were played, or fewer than --min-ends of them reached the end of the
#   road;
# - the engine's live objects at a menu are not those of the first menu, or one more: the machine
#   gun's stroke paint is shared by every level and made at its first shot, so once it exists the count
#   stays one higher (a level that ends before the gun fires leaves the count as it was);
# - anything of the engine is alive at exit;
# - with --rss-limit or --heap-limit, the resident memory or the heap in use grows by that many KiB or
#   more from the first levels to the last: the lowest figure at the menus after levels 2-11 to the
#   lowest at the last ten menus (fewer when fewer levels were played). One menu's figure is no measure
#   on its own: what a level leaves held at the menu (the renderer's storage after a short fall, the
#   caches a level filled) swings a single menu's figure by about a megabyte, with the levels'
#   endings. Memory that leaks raises the lowest figures too.
# Under AddressSanitizer, LeakSanitizer's report at exit goes to stderr and so fails the run.
#
# usage: soak.sh [--size WxH] [--seed N] [--script FILE] [--min-ends N] [--rss-limit KIB]
#                [--heap-limit KIB] [--threads N] WENDO_HEADLESS FRAMES MIN_LEVELS [RSS_LIMIT_KIB]
# --threads N: raster threads of the run. With one, the run is the same to the byte every time (no
# thread's share of the work depends on timing), so the heap at the menus is an exact measure and a
# small --heap-limit catches a small leak.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
size=640x360
seed=7
script=$here/soak_script.txt
min_ends=0
rss_limit=
heap_limit=
threads=
while [ $# -gt 0 ]; do
    case $1 in
    --size) size=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    --script) script=$2; shift 2 ;;
    --min-ends) min_ends=$2; shift 2 ;;
    --rss-limit) rss_limit=$2; shift 2 ;;
    --heap-limit) heap_limit=$2; shift 2 ;;
    --threads) threads=$2; shift 2 ;;
    --*) echo "soak.sh: unknown option $1" >&2; exit 2 ;;
    *) break ;;
    esac
done
if [ $# -lt 3 ] || [ $# -gt 4 ]; then
    echo "usage: soak.sh [--size WxH] [--seed N] [--script FILE] [--min-ends N] [--rss-limit KIB] [--heap-limit KIB] [--threads N] WENDO_HEADLESS FRAMES MIN_LEVELS [RSS_LIMIT_KIB]" >&2
    exit 2
fi
headless=$1
frames=$2
min_levels=$3
[ $# -eq 4 ] && rss_limit=$4
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
start=$(date +%s)
status=0
# The known system-library suppressions would otherwise print their summary on stderr.
LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}print_suppressions=0" \
    "$headless" --seed "$seed" --size "$size" --script "$script" --frames "$frames" ${threads:+--threads "$threads"} \
    --events --live --live-per-level >"$out" 2>"$err" || status=$?
end=$(date +%s)
echo "soak: size $size, seed $seed, script $(basename "$script")"
if [ -s "$err" ]; then
    echo "stderr of wendo-headless (first 40 lines):"
    head -n 40 "$err"
fi
awk -v status="$status" -v min_levels="$min_levels" -v min_ends="$min_ends" -v rss_limit="$rss_limit" \
    -v heap_limit="$heap_limit" -v wall=$((end - start)) -v frames="$frames" -v stderr_lines="$(wc -l <"$err")" \
    -v stderr_bytes="$(wc -c <"$err")" '
/ menu live_total=/ {
    for (i = 3; i <= NF; ++i) { split($i, kv, "="); v[kv[1]] = kv[2] }
    menus++
    live[menus] = v["live_total"]; rss[menus] = v["rss_kib"]; heap[menus] = int(v["heap"] / 1024)
    printf "menu %d at %s s: live_total=%s rss_kib=%s heap_kib=%d\n", menus, $1, v["live_total"], v["rss_kib"], heap[menus]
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
# The growth of figure `v` from the first levels to the last, checked against `limit` (KiB).
function growth(name, v, limit,    k, first, last, grown) {
    k = int((menus - 2) / 2); if (k > 10) k = 10
    first = lowest(v, 3, 3 + k - 1); last = lowest(v, menus - k + 1, menus)
    grown = last - first
    printf "%s at the menus after levels 2-%d, lowest %d KiB; after levels %d-%d, lowest %d KiB: growth %d KiB\n", \
        name, k + 1, first, menus - k, menus - 1, last, grown
    if (limit != "" && grown >= limit) { print "FAIL: " name " grew by " grown " KiB"; return 1 }
    return 0
}
END {
    bad = 0
    printf "frames=%d levels=%d deaths=%d ends=%d wall_s=%d exit=%d\n", frames, levels, deaths, ends, wall, status
    print final
    if (status != 0) { print "FAIL: wendo-headless exited with " status; bad = 1 }
    if (stderr_bytes > 0) { print "FAIL: " stderr_lines " lines on stderr"; bad = 1 }
    if (levels < min_levels) { print "FAIL: fewer than " min_levels " levels played"; bad = 1 }
    if (ends < min_ends) { print "FAIL: fewer than " min_ends " levels reached the end of the road"; bad = 1 }
    for (i = 2; i <= menus; ++i) {
        if (live[i] < live[1] || live[i] > live[1] + 1 || (i > 2 && live[i] < live[i - 1])) {
            print "FAIL: live objects at menu " i " differ"; bad = 1
        }
    }
    if (final != "live files=0 artboards=0 machines=0 animations=0 components=0 inputs=0 paths=0 paints=0") {
        print "FAIL: engine objects alive at exit"; bad = 1
    }
    if (menus >= 4) {
        if (growth("rss", rss, rss_limit)) bad = 1
        if (growth("heap", heap, heap_limit)) bad = 1
    }
    exit bad
}' "$out"
