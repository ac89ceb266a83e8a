// The boxes the engine's floors hand up with a window or a store at hand: a
// grid's failure met on a notice over the map, the polygon doctor's question
// over its window and the map file's save form. How a box is shown is the
// program's: the engine's start-up (EngineStartup) puts them in its record
// of services, whose part (EngineServiceParts::boxes) travels with every
// window record and store made with it; the floor that shows a box asks the
// record at hand. A record without boxes (a program of the floors below the
// window, or a record made without them) shows none: a failure stays only
// where it was reported, the doctor's answer is No and the save form is
// cancelled.
#pragma once

#include "engine/kernel/kernel_types.h"
#include "platform/message_box.h"
#include "platform/types.h"

#include <functional>
#include <optional>
#include <string>

struct EngineServiceParts;
struct FailureReport;
struct FileDialogRequest;

// A failure met while following a notice (a polygon's new rectangle, a
// sheet's changed cells) has no command of the user waiting for it: it is
// shown over the window.
using PresNoticeFailureShow = std::function<void(HWND window, const FailureReport &report)>;

// The question before a polygon left with too few points goes, asked in
// the middle of the work (a cut): the box that asks it, over the window.
struct PolygonDoctorQuestion {
    HWND window = 0;
    std::string text; // the polygon's points, layer, identifiers, rectangle, "DELETE IT?"
    const char *caption = "Doctor";
    UINT style = MB_YESNO;
};
// The answer: true deletes the polygon.
using PolygonDoctorAsk = std::function<bool(const PolygonDoctorQuestion &question)>;

// The save dialog of map documents: the chosen path, or nothing when
// cancelled; the "Save Selection" check box's state goes to saveSelection.
using MapSaveDialogHook =
    std::function<std::optional<std::string>(const FileDialogRequest &, int *saveSelection)>;

struct EngineBoxServices {
    PresNoticeFailureShow presNoticeFailureShow;
    PolygonDoctorAsk polygonDoctorAsk;
    MapSaveDialogHook mapSaveDialog;
};

// The boxes of a record of services; with no record, or a record without
// boxes, a record whose entries are all empty.
const EngineBoxServices &BoxServicesOf(const EngineServiceParts *services);
