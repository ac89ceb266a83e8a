#!/usr/bin/env bash
# Each floor's link check builds, and the same floor with one call planted
# up to a floor above it fails to link, naming the symbol it lacks.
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
)
for c in "${cases[@]}"; do
  floor=${c%%|*} symbol=${c##*|}
  "$cmake" --build "$build" --target "map_${floor}_link_check" >/dev/null 2>&1 ||
    fail "the link check of map_${floor} fails on the tree itself"
  out=$("$cmake" --build "$build" --target "floor_plant_${floor}" 2>&1) &&
    fail "map_${floor} linked with a call up to ${symbol}"
  grep -q "undefined reference to \`${symbol}" <<<"$out" ||
    fail "map_${floor} with the planted call failed, but not for ${symbol}: $out"
done
echo "floor link check: every planted upward call refused, every floor links alone"
