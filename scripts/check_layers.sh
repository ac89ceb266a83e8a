#!/usr/bin/env bash
# Holds the floors of the tree: every #include runs down, never up.
# Also holds engine/map.h to the headers that mark names MAP_EXPORT.
#   scripts/check_layers.sh [root]     (default: this tree)
# Prints each include that breaks a rule, as file:line: include (rule), and
# fails when there is one.
#   engine/kernel/ (and its tests)  nothing of engine/geometry, view, window, polygon, editing, presentation
#   engine/polygon/*.{h,cpp}        (the Boolean engine) nothing of the engine but itself
#   engine/view/linestyle/          nothing of the engine but itself
#   engine/view/projection/         the kernel and itself
#   engine/geometry/ (and tests)    the kernel and itself
#   engine/view/ viewrecord, text, clipping, dib, raster (and the tests that link that floor alone)
#                                   the floors below, nothing of engine/window, editing, presentation,
#                                   polygon, view/dialogs (nor, in those tests, their test fixtures)
#   engine/view/dialogs/ (and tests) the floors below (the view, the kernel and its dialogs), nothing of
#                                   engine/window, editing, presentation, polygon
#   engine/editing/ (and tests)     the floors below, nothing of engine/window, presentation, nor the
#                                   polygon operations (engine/polygon/<folder>/)
#   engine/polygon/<folder>/ (and tests) (the polygon operations) nothing of engine/window, presentation
#   engine/presentation/ (and tests) nothing of engine/window, nor the polygon operations
#   platform/                       nothing of engine/, control/, editor/, modules/
#   engine/                         nothing of control/, editor/, modules/
#   modules/                        nothing of control/, editor/
#   editor/                         nothing of engine/, control/ (it reaches the control by automation),
#                                   modules/ (what it shares with them lies in platform/)
#   editor/shell/                   nothing of editor/exchange, tools, main
#   editor/exchange/                nothing of editor/tools, main
#   editor/tools/                   nothing of editor/main
set -uo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root" || exit 2

status=0
# check PATHS PATTERN RULE: includes in PATHS (folders, searched whole, or
# files; a space-separated list, missing ones skipped) whose quoted path
# matches PATTERN.
check() {
    local pattern=$2 rule=$3 paths=() p
    for p in $1; do [ -e "$p" ] && paths+=("$p"); done
    [ ${#paths[@]} -gt 0 ] || return 0
    local hits
    hits=$(grep -rnHE --include='*.h' --include='*.cpp' --include='*.hpp' --include='*.cc' \
        "^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"<]($pattern)" "${paths[@]}")
    if [ -n "$hits" ]; then
        while IFS= read -r line; do
            echo "${line%%#*}$(echo "$line" | grep -oE '#[[:space:]]*include.*') ($rule)"
        done <<<"$hits"
        status=1
    fi
}

upper='engine/(geometry|view|window|polygon|editing|presentation)/'
check engine/kernel "$upper" "the kernel is the base of the engine"
check tests/engine/kernel "$upper" "the kernel's tests link the kernel alone"
check "$(echo engine/polygon/*.h engine/polygon/*.cpp)" 'engine/(kernel|geometry|view|window|editing|presentation|polygon/[a-z_]+/)' \
    "the Boolean engine stands alone"
view_folders='viewrecord|text|clipping|dib|raster'
check engine/view/linestyle "engine/(kernel|geometry|polygon|window|editing|presentation|view/($view_folders|dialogs|projection))/" \
    "the line-style renderer stands on the platform alone"
check engine/view/projection "engine/(geometry|polygon|window|editing|presentation|view/($view_folders|dialogs|linestyle))/" \
    "the projections stand on the kernel"
check "engine/geometry tests/engine/geometry" 'engine/(view|window|polygon|editing|presentation)/' \
    "the point-set geometry stands on the kernel"
check "$(echo engine/view/{viewrecord,text,clipping,dib,raster})" 'engine/(window|editing|presentation|polygon|view/dialogs)/' \
    "the view floor knows nothing of the floors above it"
check "$(echo tests/engine/view/{clipping_reference,viewrecord,clipping,dib,text,raster} tests/engine/view/view_window_fixture.h)" '(engine|tests/engine)/(window|editing|presentation|polygon|view/dialogs)/' \
    "the view floor's own tests link that floor alone"
check engine/view/dialogs 'engine/(window|editing|presentation|polygon)/' \
    "the view's dialogs know nothing of the floors above them"
check tests/engine/view/dialogs '(engine|tests/engine)/(window|editing|presentation|polygon)/' \
    "the view dialogs' tests link that floor and the floors below it alone"
check engine/editing 'engine/(window|presentation|polygon/[a-z_]+)/' \
    "the editing floor knows nothing of the polygon operations, presentations or window above it"
check tests/engine/editing '(engine|tests/engine)/(window|presentation|polygon/[a-z_]+)/' \
    "the editing floor's tests link that floor and the floors below it alone"
check "$(echo engine/polygon/*/)" 'engine/(window|presentation)/' \
    "the polygon operations know nothing of the presentations or the window"
check "$(echo tests/engine/polygon/*/)" '(engine|tests/engine)/(window|presentation)/' \
    "the polygon operations' tests link that floor and the floors below it alone"
check engine/presentation 'engine/(window|polygon/[a-z_]+)/' \
    "the presentations know nothing of the polygon operations or the window"
check tests/engine/presentation '(engine|tests/engine)/(window|polygon/[a-z_]+)/' \
    "the presentations' tests link that floor and the floors below it alone"
check platform 'engine/|control/|editor/|modules/' "the platform layer knows nothing above it"
check engine 'control/|editor/|modules/' "the engine knows nothing of the control, the editor or the modules"
check modules 'control/|editor/' "outside modules know nothing of the control or the editor"
check editor 'engine/|control/' "the editor reaches the control only through automation"
check editor 'modules/' "the editor shares the modules' arithmetic through the platform"
check editor/shell 'editor/(exchange|tools|main)/' "the shell knows nothing of the exchange, the tools or the main window"
check editor/exchange 'editor/(tools|main)/' "the exchange knows nothing of the tools or the main window"
check editor/tools 'editor/main/' "the tools know nothing of the main window that makes them"

# engine/map.h, the exported interface, includes exactly the headers that
# mark a name MAP_EXPORT (what libmap.so exports).
if [ -f engine/map.h ]; then
    marked=$(grep -rlE --include='*.h' '^[^/]*\bMAP_EXPORT\b' engine | grep -vxE 'engine/(map|map_export)\.h' | sort)
    listed=$(grep -oE '^#include "engine/[^"]+"' engine/map.h | sed -E 's/^#include "(.*)"$/\1/' | sort)
    if [ "$marked" != "$listed" ]; then
        diff <(echo "$marked") <(echo "$listed") | sed -nE 's/^< (.*)/engine\/map.h: misses \1, which marks names MAP_EXPORT/p; s/^> (.*)/engine\/map.h: includes \1, which exports nothing/p'
        status=1
    fi
fi

if [ $status -ne 0 ]; then
    echo "layer check: includes above run up the floors, or engine/map.h is not the exported interface" >&2
fi
exit $status
