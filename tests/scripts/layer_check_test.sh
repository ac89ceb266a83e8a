#!/usr/bin/env bash
# The layer check passes on this tree and fails, naming file and include, on
# a tree with one upward include planted in each guarded folder.
set -uo pipefail
src=$(cd "$(dirname "$0")/../.." && pwd)
check="$src/scripts/check_layers.sh"
fail() { echo "FAIL: $*"; exit 1; }

"$check" "$src" >/dev/null || fail "the tree itself breaks a floor"

plant=$(mktemp -d)
trap 'rm -rf "$plant"' EXIT
cases=(
  "engine/kernel/a.cpp|engine/window/page.h"
  "engine/kernel/b.h|engine/geometry/point_set.h"
  "tests/engine/kernel/c.cpp|engine/view/text/text_object.h"
  "platform/d.cpp|engine/kernel/bank.h"
  "engine/window/e.cpp|control/map_control.h"
  "modules/tm/f.cpp|editor/shell/main.h"
  "editor/shell/g.cpp|engine/map.h"
  "engine/view/projection/j.cpp|modules/tm_math/datum_shift.h"
  "editor/shell/geo/k.cpp|modules/tm_math/datum_shift.h"
  "platform/l.cpp|modules/tm_math/datum_shift.h"
  "editor/shell/tools/m.cpp|editor/tools/legend_tool.h"
  "editor/shell/map/n.h|editor/exchange/dxf_writer.h"
  "editor/exchange/o.cpp|editor/tools/map_cleaner.h"
  "editor/tools/p.cpp|editor/main/main_form.h"
  "engine/geometry/q.cpp|engine/view/viewrecord/view_transforms.h"
  "engine/view/text/r.cpp|engine/window/page.h"
  "engine/view/clipping/s.h|engine/editing/set_geometry.h"
  "tests/engine/view/clipping_reference/t.cpp|tests/engine/window/window_fixture.h"
  "engine/polygon/u.cpp|engine/polygon/buffer/buffer_geometry.h"
  "engine/view/linestyle/v.cpp|engine/kernel/coords.h"
  "engine/view/dialogs/y.cpp|engine/window/undo_window.h"
  "engine/view/dialogs/z.h|engine/presentation/pres_wizard.h"
  "engine/editing/aa.cpp|engine/window/wndres.h"
  "engine/editing/window_level/ab.h|engine/presentation/pres_records.h"
  "engine/editing/tools/ac.cpp|engine/polygon/cutting/cutting_engine.h"
  "engine/polygon/cutting/ad.cpp|engine/window/undo_window.h"
  "engine/polygon/buffer/ae.cpp|engine/presentation/legend/legend.h"
  "engine/presentation/af.cpp|engine/window/wndres.h"
  "engine/presentation/grid/ag.cpp|engine/polygon/cutting/cutting_engine.h"
)
for c in "${cases[@]}"; do
  file=${c%%|*} include=${c##*|}
  rm -rf "${plant:?}"/*
  mkdir -p "$plant/$(dirname "$file")"
  printf '#include "platform/types.h"\n#include "%s"\n' "$include" >"$plant/$file"
  out=$("$check" "$plant" 2>&1) && fail "$file including $include passed"
  grep -qF "$file:2:#include \"$include\"" <<<"$out" || fail "no report naming $file and $include: $out"
done
# Includes that run down pass.
rm -rf "${plant:?}"/*
mkdir -p "$plant/engine/window" "$plant/engine/kernel"
printf '#include "engine/kernel/bank.h"\n#include "platform/types.h"\n' >"$plant/engine/window/h.cpp"
printf '#include "engine/kernel/coords.h"\n' >"$plant/engine/kernel/i.cpp"
mkdir -p "$plant/engine/view/text" "$plant/engine/polygon"
printf '#include "engine/geometry/point_set.h"\n' >"$plant/engine/view/text/w.cpp"
printf '#include "engine/polygon/graph.h"\n' >"$plant/engine/polygon/x.cpp"
mkdir -p "$plant/engine/view/dialogs"
printf '#include "engine/view/viewrecord/view_zoom.h"\n#include "engine/kernel/dialogs/object_browser.h"\n' \
  >"$plant/engine/view/dialogs/a.cpp"
mkdir -p "$plant/engine/editing/tools" "$plant/engine/polygon/cutting" "$plant/engine/presentation/legend"
printf '#include "engine/polygon/graph.h"\n#include "engine/view/viewrecord/view_zoom.h"\n' \
  >"$plant/engine/editing/tools/b.cpp"
printf '#include "engine/editing/window_level/window_points.h"\n' >"$plant/engine/polygon/cutting/c.cpp"
printf '#include "engine/editing/upper_services.h"\n' >"$plant/engine/presentation/legend/d.cpp"
"$check" "$plant" >/dev/null || fail "downward includes refused"
echo "layer check: every planted include refused, the tree clean"
