// What the measuring tabs share: the map's mouse events they react to,
// rounding and the 32-bit range of map coordinates, and tool buttons added
// to a tab.
#pragma once

#include "editor/shell/catalogue/tool_button.h"
#include "editor/shell/geometry/geometry_numbers.h"
#include "editor/shell/tools/tool_manager.h"
#include "editor/shell/tools/ui_builder.h"

#include <QPointer>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

// Nearest integer, an exact half to the even one.
inline double RoundHalfEven(double v) { return std::nearbyint(v); }

// A tool button of the id, placed on the parent and kept in the list.
inline TToolBtn *AddTabButton(TToolMgr &mgr, TUIBuilder &ui, std::vector<QPointer<TToolBtn>> &kept,
                              uint8_t id, QWidget *parent, int left, int top, int width)
{
    auto *b = new TToolBtn;
    mgr.SetButton(b, id);
    ui.Place(b, parent, left, top, width, 25);
    kept.emplace_back(b);
    return b;
}
