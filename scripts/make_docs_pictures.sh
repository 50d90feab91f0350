#!/bin/bash
# Makes the pictures of the README from the real program:
#  - docs/main-window.png: the main window at its shown size (1022 x 600),
#    built from res/skin.xml by the skin viewer with the images of the
#    shipped Kimzu.exe (scripts/skinview.sh --shot);
#  - docs/update-dialog.png: the update dialog as Kimzu.exe shows it when a
#    newer reader is offered (the picture the run command scripts/run.sh
#    saves on its private display).
# Both run without a display of their own (DISPLAY is ignored), each with
# its own Wine station, stopped when it ends. Run from the repository
# folder; commit the pictures it writes.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
build="$(realpath -m "${KIMZU_BUILD_DIR:-$root/build}")"
mkdir -p docs

unset DISPLAY
echo "The main window (the skin viewer's picture of res/skin.xml):"
bash scripts/skinview.sh res/skin.xml Kimzu --module "$build/ship/Kimzu.exe" --shot docs/main-window.png 1022x600

echo "The update dialog (the run command's picture):"
rm -f "$build/update-dialog.png"
bash scripts/run.sh >"$build/docs-run.log" 2>&1 || { cat "$build/docs-run.log"; exit 1; }
if [ ! -f "$build/update-dialog.png" ]; then
    cat "$build/docs-run.log"
    echo "The run command saved no picture of the update dialog." >&2
    exit 1
fi
cp "$build/update-dialog.png" docs/update-dialog.png
echo "The picture is in docs/update-dialog.png"
