#!/usr/bin/env bash
# Each floor's link check builds, and the same floor with one call planted
# up to a floor above it fails to link, naming the symbol it lacks. The
# kernel and the polygon engine link no widgets: a call into the platform
# layer's GUI part, or a widget shown, is refused the same way.
#   floor_link_test.sh <cmake> <build>
set -uo pipefail
cmake=$1 build=$2
fail() { echo "FAIL: $*"; exit 1; }
cases=(
  "kernel|LockPointSet"
  "geometry|PM_MapToWindow"
  "view|map_layer_Create"
  "view_dialogs|map_Undo"
  "editing|LegendMove"
  "polygon_operations|map_Redo"
  "presentation|map_Undo_N_Times"
  "kernel_gui|PresentMessageBox"
  "kernel_widgets|QMessageBox::information"
  "polygon_widgets|QWidget::"
)
for c in "${cases[@]}"; do
  plant=${c%%|*} symbol=${c##*|}
  floor=${plant%_gui}
  floor=${floor%_widgets}
  "$cmake" --build "$build" --target "map_${floor}_link_check" >/dev/null 2>&1 ||
    fail "the link check of map_${floor} fails on the tree itself"
  out=$("$cmake" --build "$build" --target "floor_plant_${plant}" 2>&1) &&
    fail "map_${floor} linked with a call up to ${symbol}"
  grep -q "undefined reference to \`${symbol}" <<<"$out" ||
    fail "map_${floor} with the planted call ${plant} failed, but not for ${symbol}: $out"
done
echo "floor link check: every planted upward call refused, every floor links alone"
