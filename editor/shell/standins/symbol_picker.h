// The symbol character picker lives with the program's small dialogs.
#pragma once

#include "editor/shell/dialogs/small_dialogs.h"
