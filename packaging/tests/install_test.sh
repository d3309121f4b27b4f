#!/bin/sh
# Installs the build into a scratch prefix and packs it with `cpack -G DEB`, then checks both: each
# holds exactly the files of the manifest (paths under the prefix, sorted), the desktop entry and the
# metainfo validate, and the game installed either way finds its files without the build tree (a
# short headless run reaches the menu). Usage: install_test.sh BUILD_DIR MANIFEST
set -eu
build=$(cd "$1" && pwd)
manifest=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# The files under $1, relative to it, sorted; compared with the manifest.
check_tree() {
    (cd "$1" && find . -type f | sed 's|^\./||' | LC_ALL=C sort) >"$work/found.txt"
    LC_ALL=C sort "$manifest" >"$work/expected.txt"
    if ! diff -u "$work/expected.txt" "$work/found.txt"; then
        fail "$2 does not hold what the manifest lists (- expected, + found)"
    fi
}

# The programs in $1/bin run on their own: versions, and the menu of a headless run.
check_runs() {
    for tool in wendo wendo-headless orvo-pack orvo-inspect sound-pack; do
        "$1/bin/$tool" --version | grep -q "^$tool [0-9]" || fail "$2: $tool --version"
    done
    "$1/bin/wendo-headless" --seconds 2 --events --size 320x180 >"$work/events.txt" ||
        fail "$2: wendo-headless did not run"
    grep -q "^1.267 menu$" "$work/events.txt" || fail "$2: the installed game did not reach its menu"
}

for tool in desktop-file-validate appstreamcli dpkg-deb; do
    command -v "$tool" >/dev/null 2>&1 || fail "$tool is not installed (make test installs it)"
done

cmake --install "$build" --prefix "$work/usr" >/dev/null
check_tree "$work/usr" "the install tree"
desktop-file-validate "$work/usr/share/applications/org.wendogame.Wendo.desktop" ||
    fail "desktop-file-validate"
appstreamcli validate --no-net "$work/usr/share/metainfo/org.wendogame.Wendo.metainfo.xml" ||
    fail "appstreamcli validate"
# Away from the build tree, so nothing can be found there by accident.
mv "$work/usr" "$work/moved"
check_runs "$work/moved" "the install tree"

(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/pkg" >"$work/cpack.log" 2>&1) ||
    { cat "$work/cpack.log"; fail "cpack -G DEB"; }
deb=$(ls "$work"/pkg/*.deb)
dpkg-deb --field "$deb" Package | grep -qx wendo || fail "the package is not named wendo"
dpkg-deb --field "$deb" Depends | grep -q "libsdl2" || fail "the package does not depend on SDL"
dpkg-deb --extract "$deb" "$work/root"
check_tree "$work/root/usr" "the package"
check_runs "$work/root/usr" "the package"
echo "install tree and package: $(wc -l <"$manifest") files each, valid, running"
