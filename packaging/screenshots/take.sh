#!/usr/bin/env bash
# take.sh BUILD OUT.png: the metainfo's screenshot, taken of a real window under Xvfb with a
# window manager: three formulas drawn, Genie beside the main window saying the closing
# message. Needs openbox, xdotool, x11-apps and imagemagick (for this alone, not the build).
set -euo pipefail
if [ -z "${DISPLAY:-}" ]; then exec xvfb-run -a -s "-screen 0 800x560x24" "$0" "$@"; fi
build=$(realpath "$1") out=$(realpath -m "$2")
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
cp "$build"/bin/Kurvo.exe "$build"/bin/*.acs "$work/"
slot() { printf '<Formula><FormulaText>%s</FormulaText><FormulaColor>%s</FormulaColor><FormulaChecked>%s</FormulaChecked></Formula>' "$@"; }
{
    printf '<Kurvo><FormulaConfig>'
    slot 'Sin(X)*5' 255 1; slot 'X^2/4-6' 16711680 1; slot '1/(1+X^2)*8' 32768 1
    for _ in $(seq 4 13); do slot '' 0 0; done
    printf '</FormulaConfig><FieldConfig><MinX>-10</MinX><MinY>-10</MinY><MaxX>10</MaxX>'
    printf '<MaxY>10</MaxY></FieldConfig></Kurvo>'
} >"$work/Config.XML"
openbox >/dev/null 2>&1 &
sleep 1
"$work/Kurvo.exe" >/dev/null 2>&1 &
sleep 3
window=$(xdotool search --class Kurvo | head -1)
xdotool windowmove "$window" 60 60 windowactivate --sync "$window"
sleep 0.5
xdotool key --window "$window" ctrl+d
sleep 4
# Properties > Agent Config, the first character, OK; then Draw again for its closing message.
xdotool key alt+p a
sleep 1
xdotool key Down Return Return
sleep 2
xdotool key --window "$window" ctrl+d
sleep 1.5
xwd -root -silent >"$work/root.xwd"
/usr/bin/convert "$work/root.xwd" -crop 560x420+55+36 +repage -strip "$out"
