// The order in which the main window's tool manager creates its tools,
// which is the order in which they are asked for a click or an enable
// state: the first tool that owns an id answers for it.
#pragma once

#include "editor/shell/tools/tool_manager.h"

#include <span>

std::span<const TToolEntry> ToolCreationOrder();
