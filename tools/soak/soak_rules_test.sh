#!/bin/sh
# The soak's rules on made-up runs: a stand-in for wendo-headless prints the lines of a run, and
# soak.sh must pass or fail it. Each case prints its name and what soak.sh said when it goes wrong.
set -u
here=$(cd "$(dirname "$0")" && pwd)
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failures=0

# fake NAME MENUS LIVE_AFTER_FIRST HEAP_STEP_KIB [STDERR_LINE] [ENDS]: a run of MENUS menus, the
# first with 8 live objects and the later ones with LIVE_AFTER_FIRST ("8,9,9,..." as a list), the
# heap growing by HEAP_STEP_KIB per level.
fake() {
    cat >"$dir/$1" <<SCRIPT
#!/bin/sh
i=1
while [ \$i -le $2 ]; do
    live=\$(echo "$3" | cut -d, -f\$i)
    [ -n "\$live" ] || live=\$(echo "$3" | awk -F, '{print \$NF}')
    echo "\$i.000 menu live_total=\$live rss_kib=10000 heap=\$((5000000 + (i * $4) * 1024))"
    [ \$i -le ${6:-0} ] && echo "\$i.500 end-reached"
    [ \$i -lt $2 ] && echo "\$i.900 disposed"
    i=\$((i + 1))
done
echo "live files=0 artboards=0 machines=0 animations=0 components=0 inputs=0 paths=0 paints=0"
[ -n "${5:-}" ] && echo "${5:-}" >&2
exit 0
SCRIPT
    chmod +x "$dir/$1"
}

# expect pass|fail NAME SOAK_OPTIONS...
expect() {
    want=$1; name=$2; shift 2
    if sh "$here/soak.sh" "$@" "$dir/$name" 100 4 >"$dir/out" 2>&1; then got=pass; else got=fail; fi
    if [ "$got" != "$want" ]; then
        echo "FAILED: $name $*: expected $want, got $got"; cat "$dir/out"; failures=$((failures + 1))
    else
        echo "ok: $name $* -> $got"
    fi
}

fake clean 24 8,9 0
expect pass clean --heap-limit 32
fake no_gun_first 24 8,8,9 0
expect pass no_gun_first
fake live_drops 24 8,9,9,8 0
expect fail live_drops
fake live_grows 24 8,9,9,10 0
expect fail live_grows
fake stderr_line 24 8,9 0 "wendo: bad handle 12"
expect fail stderr_line
fake leak_4k 24 8,9 4
expect fail leak_4k --heap-limit 32
fake road 24 8,9 0 "" 2
expect pass road --min-ends 2
expect fail clean --min-ends 1
[ $failures -eq 0 ]
