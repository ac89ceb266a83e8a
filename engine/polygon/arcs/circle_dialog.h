// The circle dialog: places a circle (a polygon approximating it) by centre,
// radius and number of segments, or changes an existing circle. Radius and
// segments are remembered in the engine's settings. CircleDialogModel holds
// the values and what OK does; DlgCircle builds the dialog over it.
#pragma once

#include "engine/map_export.h"
#include "engine/kernel/coords.h"
#include "engine/kernel/kernel_types.h"
#include "platform/types.h"

#include <cstdint>
#include <string>

struct _WNDRES;

inline constexpr int kCircleDialogTemplate = 0x4349; // the template "CIRCLE_DIALOG"
inline constexpr int kCircleCentreXId = 171;
inline constexpr int kCircleCentreYId = 172;
inline constexpr int kCircleRadiusId = 173;
inline constexpr int kCircleSegmentsId = 178;
inline constexpr int kCircleHelpId = 57670;
// Undo step code of a circle made or changed.
inline constexpr uint16_t UNDO_CODE_CIRCLE = 2;
// More segments than this make no circle (the vertices of a circle are
// whole map units apart at best; this keeps a typing slip from a hang).
inline constexpr int32_t kCircleMaxSegments = 1000000;

inline constexpr const char *kCircleRadiusSetting = "Circle radius";
inline constexpr const char *kCircleSegmentsSetting = "Circle segments";

class CircleDialogModel {
public:
    // The stored radius and segments (a value that cannot be read is
    // written back with its default), the centre given; with a circle, its
    // radius (centre to first vertex) and vertex count instead. A circle
    // the user discarded (kept hidden for undo) counts as none.
    void Load(HWND window, OBJHANDLE circle, MAP_COORDPT centre);

    // The texts of the four fields as the dialog shows them ("%ld").
    std::string text(int id) const;
    // Reads a field back as atoi does: text that is not a number reads 0.
    void setText(int id, const std::string &text);
    // What OK says of a field whose text is not a whole number within the
    // 32-bit range (blanks around it and a sign allowed), so that a typing
    // slip never places the circle at a number's leading digits or at 0;
    // empty when the field is taken.
    static std::string FieldRefusal(int id, const std::string &text);
    // What OK says when whole numbers give no circle (segments outside 3 to
    // kCircleMaxSegments, a radius of 0 or below, a circle beyond the map's
    // coordinates), with the field it names in *field; empty when a circle
    // can be made. The dialog stays, so nothing is stored or changed.
    static std::string CircleRefusal(int32_t centreX, int32_t centreY, int32_t radius, int32_t segments,
                                     int *field);

    // What OK does: stores radius and segments, and when a circle can be
    // made of them, makes it in one undo step, selected. A circle being
    // changed takes the new vertices in place, keeping its layer, look,
    // identifiers and group; left as loaded, it is not touched at all. True
    // when a circle was made or changed; nothing else changes when not.
    bool Apply(HWND window);
    // Whether the settings file kept the radius and segments Apply stored.
    bool SettingsKept() const { return settingsKept_; }

    int32_t centreX = 0, centreY = 0, radius = 100, segments = 10;
    OBJHANDLE circle = 0;

private:
    MAP_COORDRECT oldBound_{};
    bool settingsKept_ = true;
    // The circle's values as loaded.
    int32_t loadedX_ = 0, loadedY_ = 0, loadedRadius_ = 0, loadedSegments_ = 0;
};

// The engine's circular selection: keeps the window record only.
class CCircularSelection {
public:
    CCircularSelection(_WNDRES *record, _COORDPT centre, long radius, int, int);
    CCircularSelection &operator=(const CCircularSelection &other);
    _WNDRES *record() const { return record_; }

private:
    _WNDRES *record_;
};

extern "C" {

// Runs the circle dialog for a new circle at the centre (circle 0, or a
// circle the user discarded) or for an existing circle about its stored
// centre. 1.
MAP_EXPORT int DlgCircle(HWND window, OBJHANDLE circle, MAP_COORDPT centre);
// Opens the dialog for the first selected object when it is a polygon made
// as a circle (both centre fields non-zero, its vertices still around the
// centre). 1 when the dialog was opened, else 0.
MAP_EXPORT int ReDefCircle(HWND window);

} // extern "C"
