#!/usr/bin/env bash
# screenshots.sh VNPACK WIN64_BUILD OUT_DIR -- every page of the example setup as a PNG picture
#
# Builds the example's setup from the staged project of WIN64_BUILD with the
# native VNPACK, walks its installation and uninstallation wizards under
# Xvfb and Wine (run-scenario.sh) and keeps each page, cut out of the
# screen, as OUT_DIR/NN-page.png.
set -euo pipefail
if [ $# -ne 3 ]; then
    echo "usage: screenshots.sh VNPACK WIN64_BUILD OUT_DIR" >&2
    exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
vnpack=$(realpath "$1") build=$(realpath "$2") out=$3
for needed in "$vnpack" "$build/app/vnsetup.exe" "$build/tests/driver/vndriver.exe" \
              "$build/examples/lumivox/app/project/project.toml"; do
    if [ ! -e "$needed" ]; then
        echo "screenshots: $needed is missing; build the native tools and the win64 tree first (make asan win64)" >&2
        exit 1
    fi
done
command -v convert >/dev/null || { echo "screenshots: ImageMagick's convert is missing (apt-get install imagemagick)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bash "$here/make-setups.sh" "$vnpack" "$build/app/vnsetup.exe" "$build/examples/lumivox/app/project" "$work/setups"

walk() {
    local scenario=$1
    shift
    bash "$here/run-scenario.sh" --prefix-root "$build/wine" --driver "$build/tests/driver/vndriver.exe" \
        --scenario "$here/scenarios/$scenario" --shots "$work/shots" "$@" >"$work/walk.log" 2>&1 || {
        cat "$work/walk.log" >&2
        echo "screenshots: the walk $scenario failed" >&2
        exit 1
    }
}
# the example with the folder page, to show it too
walk screenshots_install.vds --expect-exit 2 -- "$work/setups/folder.exe"
# an update over an older version, long enough (bulk) to be seen
hooks=$here/prefix-hooks.sh
walk screenshots_update.vds --expect-exit 0 \
    --before "bash $hooks app-folder-as 'C:\Lumivox'" --before "bash $hooks installed-version 2.0.0" \
    -- "$work/setups/bulk.exe" update
# the uninstaller of an installation in C:\Lumivox (an update goes where the
# registry says), with the language that installation stored
walk screenshots_uninstall.vds --expect-exit 2 \
    --before "bash $hooks app-folder-as 'C:\Lumivox'" --before "bash $hooks installed-version 2.0.0" \
    --before "bash $hooks install-silently '$work/setups/lumivox.exe'" \
    -- "$work/setups/lumivox-uninst.exe" 'C:\Lumivox'

mkdir -p "$out"
rm -f "$out"/*.png
# The Wine desktop around the window is one flat colour: trimming it
# leaves the window with its frame.
for shot in "$work"/shots/*.png; do
    convert "$shot" -trim +repage "$out/$(basename "$shot")"
done
ls "$out"
