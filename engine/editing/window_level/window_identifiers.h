// Window-level function of identifiers.
#pragma once

#include "engine/map_export.h"
#include "engine/kernel/kernel_types.h"
#include "platform/types.h"

// Sets the object's identifier (SetID): the code and the name (null keeps
// the current one, both empty remove the identifier) and the show flags of
// their texts; with undo the changes (the identifier and its texts) are
// recorded in the open undo step. 1 when the object has an identifier
// afterwards; 0 for a window without document, a null object, a removal or
// a refusal.
MAP_EXPORT int map_object_id_Set(HWND window, OBJHANDLE object, const char *code, const char *name,
                                 int showCode, int showName, int undo);
