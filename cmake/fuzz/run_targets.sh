#!/bin/sh
# Builds and runs libFuzzer targets, each on its own: a target that does not build, or finds
# something, is reported in the table at the end and stops no other target.
#
#   run_targets.sh BUILD_DIR SECONDS JOBS MERGE [TARGET...]
#
# BUILD_DIR is a configured `fuzz` preset build, whose fuzz/<name>.target files describe the targets
# (cmake/Wendo.cmake, wendo_fuzz_target); no TARGET means all of them. Each runs for SECONDS, JOBS at
# a time (one process each), on a working corpus in BUILD_DIR/fuzz/corpus/<name> seeded with the
# target's committed corpus/ and regressions/ and its inputs. A failing input goes to
# BUILD_DIR/fuzz/findings/<name>/, never into the source tree: it is committed to the target's
# regressions/ together with its fix. With MERGE=1, a target that found nothing merges the inputs of
# its run (those under 16 KiB) that cover something new into its committed corpus/. The exit status
# is 0 only when every target built, ran and found nothing.
set -u

if [ $# -lt 4 ]; then
    echo "usage: $0 BUILD_DIR SECONDS JOBS MERGE [TARGET...]" >&2
    exit 2
fi
build=$1 seconds=$2 jobs=$3 merge=$4
shift 4
case "$seconds$jobs" in
*[!0-9]*) echo "SECONDS and JOBS are whole numbers" >&2; exit 2 ;;
esac
[ "$jobs" -ge 1 ] || jobs=1
work=$build/fuzz
max_committed_kb=16

all=$(cd "$work" 2>/dev/null && ls -- *.target 2>/dev/null | sed 's/\.target$//')
if [ -z "$all" ]; then
    echo "no fuzz targets in $work: configure the fuzz preset first" >&2
    exit 2
fi
targets=${*:-$all}
for t in $targets; do
    if [ ! -f "$work/$t.target" ]; then
        echo "unknown fuzz target \"$t\"; the targets are:" $all >&2
        exit 2
    fi
done

# The files that `--only EXT FOLDER`, FOLDER and FILE arguments name, copied into one seed folder.
collect_inputs() {
    into=$1
    shift
    rm -rf "$into"
    mkdir -p "$into"
    while [ $# -gt 0 ]; do
        ext=""
        if [ "$1" = --only ] && [ $# -ge 3 ]; then
            ext=$2
            shift 2
        fi
        if [ -d "$1" ]; then
            for f in "$1"/*"$ext"; do
                [ -f "$f" ] && cp "$f" "$into/"
            done
        elif [ -f "$1" ]; then
            cp "$1" "$into/"
        fi
        shift
    done
}

# Runs one built target; its log is $work/logs/<name>.log, its outcome $work/logs/<name>.status.
run_one() {
    t=$1
    # shellcheck disable=SC1090
    . "$work/$t.target"
    log=$work/logs/$t.log
    findings=$work/findings/$t
    corpus=$work/corpus/$t
    seeds=$work/seeds/$t
    rm -rf "$findings"
    mkdir -p "$findings" "$corpus"
    # shellcheck disable=SC2086
    collect_inputs "$seeds" $target_inputs
    set -- -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$findings/"
    [ -n "$target_dict" ] && set -- "$@" -dict="$target_dict"
    set -- "$@" "$corpus" "$seeds"
    [ -d "$target_data/corpus" ] && set -- "$@" "$target_data/corpus"
    [ -d "$target_data/regressions" ] && set -- "$@" "$target_data/regressions"
    "$work/${t}_fuzz" "$@" >"$log" 2>&1
    rc=$?
    status=ok
    if [ -n "$(ls -A "$findings")" ]; then
        status=finding
    elif [ $rc -ne 0 ]; then
        status="failed ($rc)"
    fi
    if [ "$status" = ok ] && [ "$merge" = 1 ]; then
        # Only small inputs go into the repository; the large seeds come from the build anyway.
        small=$work/small/$t
        rm -rf "$small"
        mkdir -p "$small" "$target_data/corpus"
        find "$corpus" -type f -size -${max_committed_kb}k -exec cp {} "$small/" \;
        "$work/${t}_fuzz" -merge=1 -timeout=10 -rss_limit_mb=2048 "$target_data/corpus" "$small" \
            >"$work/logs/$t.merge.log" 2>&1 || status="merge failed"
    fi
    echo "$status" >"$work/logs/$t.status"
}

mkdir -p "$work/logs"
ready=""
for t in $targets; do
    rm -f "$work/logs/$t.status"
    # shellcheck disable=SC1090
    . "$work/$t.target"
    echo "== building $t"
    # shellcheck disable=SC2086
    if cmake --build "$build" --target $target_build >"$work/logs/$t.build.log" 2>&1; then
        ready="$ready $t"
    else
        echo "build failed" >"$work/logs/$t.status"
        tail -n 20 "$work/logs/$t.build.log"
    fi
done

running=0
for t in $ready; do
    echo "== fuzzing $t for $seconds s (log: $work/logs/$t.log)"
    run_one "$t" &
    running=$((running + 1))
    if [ $running -ge "$jobs" ]; then
        wait
        running=0
    fi
done
wait

failed=0
printf '\n%-18s %12s %8s %10s  %s\n' target execs coverage features findings
for t in $targets; do
    status=$(cat "$work/logs/$t.status" 2>/dev/null || echo "not run")
    log=$work/logs/$t.log
    execs=- cov=- ft=-
    if [ -f "$log" ] && [ "$status" != "build failed" ] && [ "$status" != "not run" ]; then
        execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
        cov=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1 | cut -d' ' -f2)
        ft=$(grep -o 'ft: [0-9]*' "$log" | tail -n 1 | cut -d' ' -f2)
    fi
    case $status in
    ok) shown="none" ;;
    finding) shown="$(ls "$work/findings/$t" | tr '\n' ' ')(in $work/findings/$t)" ;;
    *) shown=$status ;;
    esac
    printf '%-18s %12s %8s %10s  %s\n' "$t" "${execs:--}" "${cov:--}" "${ft:--}" "$shown"
    [ "$status" = ok ] || failed=1
done
if [ $failed -ne 0 ]; then
    echo "fuzzing found problems: see the logs in $work/logs" >&2
    for t in $targets; do
        if [ "$(cat "$work/logs/$t.status" 2>/dev/null)" = finding ]; then
            echo "--- $t" >&2
            grep -m 1 -A 12 -E 'ERROR|runtime error|deadly signal|Test unit written' "$work/logs/$t.log" >&2
        fi
    done
fi
exit $failed
