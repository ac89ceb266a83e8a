// What the editing operations share: the map window's document with its
// selection, the undo step that closes an operation only when something was
// recorded, and the registry switches of the engine's "Settings" key.
#pragma once

#include "engine/editing/window_level/window_heights.h"
#include "engine/kernel/coords.h"
#include "engine/kernel/kernel_types.h"
#include "platform/types.h"
#include "platform/wait_cursor.h"

#include <cstdint>
#include <vector>

struct MapDoc;

// The objects the selection list refers to directly, in selection order.
std::vector<OBJHANDLE> SelectedObjects(HWND window);
// The selected objects with the members of selected groups at every depth
// in their place (the groups themselves left out), each object once.
std::vector<OBJHANDLE> SelectedLeaves(HWND window);
// The group directly holding the object, 0 when none.
OBJHANDLE ParentGroup(const MapDoc &doc, OBJHANDLE object);
// The leaves of a group at every depth, in member order; the group's own
// members when it holds no groups.
std::vector<OBJHANDLE> GroupLeaves(OBJectKernel *kernel, OBJHANDLE group);

// The selection's bounding rectangle; false without selection.
bool SelectionBounds(HWND window, MAP_COORDRECT &rect);
// Invalidates a rectangle that holds something (an empty one is skipped).
void InvalidateMapArea(HWND window, const MAP_COORDRECT &rect);
// The points of a polygon (classId CLASS_POLYGON) or of a polyline, without
// heights.
std::vector<MAP_COORDPT> PlainPoints(HWND window, OBJHANDLE object, uint16_t classId);

// The points of a polygon (classId CLASS_POLYGON) or of a polyline with
// their heights (HeightPoints); none when the object is of the other class.
HeightPoints PointsWithHeights(HWND window, OBJHANDLE object, uint16_t classId);
// Writes the points over the object, or into a new object of the class in
// the active layer when *object is 0 (no undo record), keeping the heights
// when they carry them; 1 on success.
int WritePointsWithHeights(HWND window, OBJHANDLE *object, uint16_t classId, const HeightPoints &points);

// The selection's area across an operation: its bounds are taken on
// construction, and Repaint invalidates them and the selection's bounds
// then.
class SelectionArea {
public:
    explicit SelectionArea(HWND window);
    void Repaint() const;

private:
    HWND window_;
    MAP_COORDRECT before_{};
};

// A 32-bit switch under the engine key's "Settings"; missing gives the
// default.
int EngineSettingInt(const char *name, int missing);

// Notes the undo position on construction; Close ends the step with the
// code and marks the map modified when the position moved since. Returns
// whether it did.
class UndoStepScope {
public:
    explicit UndoStepScope(HWND window);
    bool moved() const;
    bool Close(uint16_t code);

private:
    HWND window_;
    OBJectKernel *kernel_;
    int position_;
};

// Shows the wait cursor for a scope.
using WaitCursorScope = WaitCursor;

// Sends a progress notification of the kind to the window.
void SendProgress(HWND window, WPARAM kind, LPARAM value);
