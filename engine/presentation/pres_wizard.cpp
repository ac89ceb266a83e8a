#include "engine/presentation/pres_wizard.h"

#include "engine/kernel/failure_report.h"
#include "engine/kernel/coords.h"
#include "engine/kernel/graph_classes.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/graph_rect.h"
#include "engine/kernel/map_notifications.h"
#include "engine/kernel/object_classes.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/references.h"
#include "engine/kernel/undo.h"
#include "engine/kernel/window_record.h"
#include "engine/presentation/grid/grid_engine.h"
#include "engine/presentation/grid/grid_wizard.h"
#include "engine/presentation/kind_pages.h"
#include "engine/presentation/pres_dots.h"
#include "engine/presentation/pres_pie.h"
#include "engine/presentation/pres_ranges.h"
#include "engine/presentation/pres_records.h"
#include "engine/presentation/pres_symbols.h"
#include "engine/presentation/pres_texts.h"
#include "engine/presentation/range_sets.h"
#include "engine/presentation/ranges_dialogs.h"
#include "engine/presentation/spreadsheet_link.h"
#include "engine/kernel/put_if_asked.h"
#include "engine/editing/window_level/window_layers.h"
#include "engine/editing/window_level/window_view.h"
#include "platform/modal_dialog.h"
#include "platform/wait_cursor.h"

#include <QDialog>
#include <QPushButton>

#include <vector>

namespace {

// The kinds whose objects PresObjectDisplay draws.
bool presTypeDrawnAlone(uint16_t type)
{
    return type == PRES_GRID || type == PRES_PIE || type == PRES_SYMBOLS || type == PRES_TEXT;
}

// What each kind does for its descriptor: put in its default settings, show
// its own wizard page, make and actualize its objects, the last two putting
// into the report they are given why they failed.
struct KindSteps {
    uint16_t type;
    void (*defaults)(HWND, OBJHANDLE);
    int (*wizard)(HWND, OBJHANDLE);
    void (*make)(HWND, OBJHANDLE, FailureReport *);
    void (*actualize)(HWND, OBJHANDLE, FailureReport *);
};

// A step of a kind that has no failure to tell.
template <void (*step)(HWND, OBJHANDLE)>
void tellsNothing(HWND window, OBJHANDLE descr, FailureReport *)
{
    step(window, descr);
}

constexpr KindSteps kKindSteps[] = {
    {PRES_DOTS, DotDensityDefault, DotDensityWizard, tellsNothing<MakeDotDensity>,
     tellsNothing<ActualizeDotDensity>},
    {PRES_RANGES, RangesDefault, RangesWizard, tellsNothing<RangesMake>, tellsNothing<RangesActualize>},
    {PRES_GRID, GridDefaults,
     [](HWND window, OBJHANDLE descr) {
         const int r = GridProjectionStep(window, descr);
         return r == WIZ_FINISH ? GridWizard(window, descr) : r;
     },
     [](HWND window, OBJHANDLE descr, FailureReport *failure) { GridMake(window, descr, 1, failure); },
     [](HWND window, OBJHANDLE descr, FailureReport *failure) { GridActualize(window, descr, failure); }},
    {PRES_PIE, PieDefault, PieWizard,
     [](HWND window, OBJHANDLE descr, FailureReport *failure) { MakePie(window, descr, failure); },
     tellsNothing<ActualizePie>},
    {PRES_SYMBOLS, [](HWND window, OBJHANDLE descr) { SymbolsDefault(PresKernelOf(window), descr); },
     SymbolWizard, tellsNothing<MakeSymbols>, tellsNothing<ActualizeSymbols>},
    {PRES_TEXT, TextPresDefault, TextWizard, tellsNothing<MakeTexts>, tellsNothing<ActualizeTexts>},
};

// Null for other ids: they have no steps.
const KindSteps *kindSteps(OBJectKernel *kernel, OBJHANDLE descr)
{
    const uint16_t type = P_GetId(kernel, descr);
    for (const KindSteps &k : kKindSteps)
        if (k.type == type)
            return &k;
    return nullptr;
}

// The settings a kind's page can change in place: the presentation's name
// and the data of the descriptor (its type block) and of each of its columns
// (their styles). Some pages write colours and fonts there at once, before
// Finish; the text page writes the name and its flags at "Next >", which the
// projection step after it may still cancel.
std::vector<char> PresSettingsBytes(OBJectKernel *kernel, OBJHANDLE descr)
{
    char name[128] = {};
    P_GetName(kernel, descr, name, sizeof name);
    std::vector<char> bytes(name, name + sizeof name);
    std::vector<OBJHANDLE> objects{descr};
    for (OBJHANDLE c : PresReferenced(kernel, descr, REF_PRES_COLUMN))
        objects.push_back(c);
    for (OBJHANDLE h : objects) {
        char *fixed = OBJectLock(kernel, h);
        const uint32_t size = DataSpaceSize(kernel, h);
        // Each object's size first, so that moved bytes never compare equal.
        bytes.insert(bytes.end(), reinterpret_cast<const char *>(&size),
                     reinterpret_cast<const char *>(&size) + sizeof size);
        if (fixed && size)
            bytes.insert(bytes.end(), DataSpaceBegin(fixed), DataSpaceBegin(fixed) + size);
    }
    return bytes;
}

// What an actualize can change: the descriptor, its columns, its
// presentation objects and legends, each object whole after its head (its
// data, its data space and the references it holds), with its handle, so
// that objects made or removed never compare equal.
std::vector<char> PresStateBytes(OBJectKernel *kernel, OBJHANDLE descr)
{
    std::vector<OBJHANDLE> objects{descr};
    for (const uint16_t ref : {REF_PRES_COLUMN, REF_PRES_RESULT, REF_PRES_LEGEND})
        for (OBJHANDLE h : PresReferenced(kernel, descr, ref))
            objects.push_back(h);
    std::vector<char> bytes;
    for (OBJHANDLE h : objects) {
        bytes.insert(bytes.end(), reinterpret_cast<const char *>(&h),
                     reinterpret_cast<const char *>(&h) + sizeof h);
        char *fixed = OBJectLock(kernel, h);
        const OBJectHead *head = OBJectSpaceBegin(fixed);
        if (!head || head->size < OBJ_HEAD_SIZE)
            continue;
        const uint32_t size = head->size - OBJ_HEAD_SIZE;
        bytes.insert(bytes.end(), reinterpret_cast<const char *>(&size),
                     reinterpret_cast<const char *>(&size) + sizeof size);
        bytes.insert(bytes.end(), fixed, fixed + size);
    }
    return bytes;
}

} // namespace

QPushButton *WizardButton(QDialog &dialog, const char *text, int id, bool ends)
{
    auto *b = WithItemId(new QPushButton(QString::fromLatin1(text), &dialog), id);
    if (ends)
        QObject::connect(b, &QPushButton::clicked, &dialog, [&dialog, id] { dialog.done(id); });
    return b;
}

void WizardHelpKey(QDialog &dialog, HWND window, int32_t topic)
{
    HelpOnF1(&dialog, [window, topic] { GormF1Help(window, topic); });
}

bool PresIsListed(OBJectKernel *kernel, OBJHANDLE descr)
{
    if (!kernel || !descr)
        return false;
    int32_t pos = -1;
    return FirstReference(kernel, descr, REF_PRES_DESCR_BACK, &pos) != 0;
}

void PresUndoRecordMade(HWND window, OBJectKernel *kernel, OBJHANDLE descr, OBJHANDLE madeLayer)
{
    // The layer goes first: undo hides the objects on it before it, and
    // redo shows it before them.
    if (madeLayer)
        Undo_AddNew(kernel, madeLayer);
    Undo_AddNew(kernel, descr);
    for (const uint16_t id : {REF_PRES_RESULT, REF_PRES_COLUMN}) {
        const std::vector<OBJHANDLE> held = PresReferenced(kernel, descr, id);
        for (auto it = held.rbegin(); it != held.rend(); ++it)
            Undo_AddNew(kernel, *it);
    }
    Undo_SetNewStep(window, kernel, kUndoPresentation);
}

void PresRemoveUnrecorded(OBJectKernel *kernel, OBJHANDLE descr)
{
    if (!kernel || GetOBJectClassID(kernel, descr) != CLASS_PRESDESCR)
        return;
    DisconnectPresColumns(kernel, descr);
    for (OBJHANDLE p : PresReferenced(kernel, descr, REF_PRES_RESULT))
        OBJectDelete(kernel, p);
    for (OBJHANDLE c : PresReferenced(kernel, descr, REF_PRES_COLUMN))
        OBJectDelete(kernel, c);
    OBJectDelete(kernel, descr);
}

int PresWizardRun(HWND window, PresWizardPages &pages)
{
    OBJectKernel *kernel = PresKernelOf(window);
    if (!kernel)
        return WIZ_CANCEL;
    OBJHANDLE d = 0;
    int r = 0;
    uint16_t t = 0;
    // A listed ranges or grid presentation left by Finish takes the chosen
    // set in and is actualized after it: the two may give back just what
    // it held. The map is marked only when the presentation as a whole
    // differs from what it was before its page.
    bool finishJudged = false;
    bool markedBefore = false;
    std::vector<char> stateBefore;
    enum class Step { Topics, Kind, Decide, Finish, Cancel, End } step = Step::Topics;
    while (step != Step::End) {
        switch (step) {
        case Step::Topics: {
            OBJHANDLE next = d;
            r = pages.Topics(&next);
            // A descriptor of an earlier pass that the wizard leaves behind
            // was never recorded: it goes.
            if (next != d && d && !PresIsListed(kernel, d))
                PresRemoveUnrecorded(kernel, d);
            d = next;
            if (r == WIZ_CANCEL)
                step = Step::Cancel;
            else if (r == WIZ_NEXT && d && C_Count(kernel, d) > 0)
                step = PresIsListed(kernel, d) ? (t = P_GetId(kernel, d), Step::Decide) : Step::Kind;
            break;
        }
        case Step::Kind:
            t = P_GetId(kernel, d);
            r = pages.Kind(d, &t);
            step = Step::Decide;
            break;
        case Step::Decide:
            if (r == WIZ_NEXT || r == WIZ_FINISH) {
                if (t != P_GetId(kernel, d))
                    ReDefPresentation(window, d, t);
                if (r == WIZ_NEXT) {
                    // A listed presentation's page may change its colours
                    // and fonts in place and then be left by Back or
                    // Cancel: the change stays, so closing the map asks to
                    // save it.
                    const bool listed = PresIsListed(kernel, d);
                    const std::vector<char> before =
                        listed ? PresSettingsBytes(kernel, d) : std::vector<char>{};
                    if (listed) {
                        stateBefore = PresStateBytes(kernel, d);
                        const _WNDRES *rec = GetWndRes(window);
                        markedBefore = rec && (rec->flags & WNDRES_MODIFIED);
                    }
                    r = pages.KindPage(d);
                    const uint16_t type = P_GetId(kernel, d);
                    finishJudged = listed && r == WIZ_FINISH && (type == PRES_RANGES || type == PRES_GRID);
                    if (listed && !finishJudged && PresSettingsBytes(kernel, d) != before)
                        if (_WNDRES *rec = GetWndRes(window))
                            rec->flags |= WNDRES_MODIFIED;
                    if (r == 0) {
                        step = Step::Topics;
                        break;
                    }
                }
                step = Step::Finish;
            } else if (r == WIZ_CANCEL) {
                step = Step::Cancel;
            } else {
                step = Step::Topics;
            }
            break;
        case Step::Finish:
            if (r == WIZ_FINISH) {
                FailureReport failure;
                if (!PresIsListed(kernel, d)) {
                    OBJHANDLE madeLayer = 0;
                    const int32_t made = MakePresentation(window, d, &failure, &madeLayer);
                    ShowFailure(window, failure);
                    if (made > 0) {
                        PresUndoRecordMade(window, kernel, d, madeLayer);
                        if (P_GetId(kernel, d) == PRES_GRID) {
                            ActualizePresentation(window, d, &failure);
                            ShowFailure(window, failure);
                        }
                    }
                    d = 0; // made, or removed by the make
                } else {
                    // What its page changed (settings, name, classes) has
                    // marked the map already, and so does an actualize that
                    // changes the presentation: Finish on a page left as it
                    // was changes nothing and marks nothing.
                    if (const uint16_t type = P_GetId(kernel, d); type == PRES_RANGES || type == PRES_GRID) {
                        ActualizePresentation(window, d, &failure);
                        ShowFailure(window, failure);
                    }
                    if (_WNDRES *rec = GetWndRes(window); rec && finishJudged) {
                        const bool changed = PresStateBytes(kernel, d) != stateBefore;
                        rec->flags = uint16_t(markedBefore || changed ? rec->flags | WNDRES_MODIFIED
                                                                      : rec->flags & ~WNDRES_MODIFIED);
                    }
                }
                step = Step::End;
            } else if (r == WIZ_BACK) {
                r = WIZ_NEXT;
                step = PresIsListed(kernel, d) ? Step::Topics : Step::Kind;
            } else if (r == WIZ_CANCEL) {
                step = Step::Cancel;
            } else {
                step = Step::Topics;
            }
            break;
        case Step::Cancel:
            if (d && !PresIsListed(kernel, d))
                PresRemoveUnrecorded(kernel, d);
            d = 0;
            step = Step::End;
            break;
        case Step::End:
            break;
        }
    }
    map_rect_Invalidate(window, nullptr);
    return r;
}

extern "C" {

int32_t MakePresentation(HWND window, OBJHANDLE descr) { return MakePresentation(window, descr, nullptr); }

} // extern "C"

int32_t MakePresentation(HWND window, OBJHANDLE descr, FailureReport *failure, OBJHANDLE *madeLayerOut)
{
    PutIfAsked(failure, {});
    PutIfAsked(madeLayerOut, 0);
    OBJectKernel *kernel = PresKernelOf(window);
    // A presentation the user discarded (kept hidden for undo) is made no
    // more: undoing the discard brings it back as it was.
    if (!kernel || GetOBJectClassID(kernel, descr) != CLASS_PRESDESCR || !IsOBJectInDocument(kernel, descr))
        return 0;
    OBJHANDLE layer = PresLayerOf(window);
    OBJHANDLE madeLayer = 0;
    if (!layer) {
        if (map_layer_Create(window, &layer, nullptr, 0, -1, kPresLayerName, 0, -1, 0, 1, 3, 0, 1) != 1 ||
            !layer)
            return 0;
        MAP_COORDRECT empty = kEmptyBoundRect;
        SendOBJectMessage(kernel, layer, layer, 0, GRM_SETBOUNDRECT, 0, LPARAM(&empty));
        madeLayer = layer;
    }
    const OBJHANDLE list = GetRootOBJect(window, CLASS_PRESLIST);
    if (!PresIsListed(kernel, descr) && list)
        InsertRefInPos(kernel, list, REF_PRES_DESCR, descr, -1, -1);
    PresDdeConnect(window, descr);
    {
        const WaitCursor wait;
        if (const KindSteps *k = kindSteps(kernel, descr))
            k->make(window, descr, failure);
    }
    const int32_t made = int32_t(GetNumberOfReferencesFrom(kernel, descr, REF_PRES_RESULT));
    if (made > 0) {
        if (_WNDRES *rec = GetWndRes(window))
            rec->flags |= WNDRES_MODIFIED;
        PutIfAsked(madeLayerOut, madeLayer);
        return made;
    }
    // Nothing made: the descriptor and a layer made for it go without a
    // trace in the undo history.
    PresRemoveUnrecorded(kernel, descr);
    if (madeLayer)
        OBJectDelete(kernel, madeLayer);
    return 0;
}

bool PresObjectDrawnAlone(OBJectKernel *kernel, OBJHANDLE present)
{
    PresentRecord r;
    return PresentRead(kernel, present, &r) && presTypeDrawnAlone(r.type);
}

bool PresObjectMoves(OBJectKernel *kernel, OBJHANDLE present)
{
    PresentRecord r;
    MAP_COORDPT anchor;
    return kernel && PresentRead(kernel, present, &r) &&
           (r.type == PRES_PIE || r.type == PRES_SYMBOLS || r.type == PRES_TEXT) &&
           PresDataRead(kernel, present, CLASS_PRESENT, 0, &anchor, sizeof anchor);
}

extern "C" {

void ActualizePresentation(HWND window, OBJHANDLE descr) { ActualizePresentation(window, descr, nullptr); }

} // extern "C"

void ActualizePresentation(HWND window, OBJHANDLE descr, FailureReport *failure)
{
    PutIfAsked(failure, {});
    OBJectKernel *kernel = PresKernelOf(window);
    if (!kernel || !IsOBJectInDocument(kernel, descr))
        return;
    const KindSteps *k = kindSteps(kernel, descr);
    if (!k)
        return;
    // The presentation is stored with the map: an actualize that changed it
    // (new values from its data, objects made or removed) is a change of
    // the map, so that closing it asks to save; the same data again is none.
    const std::vector<char> before = PresStateBytes(kernel, descr);
    k->actualize(window, descr, failure);
    if (PresStateBytes(kernel, descr) != before)
        if (_WNDRES *rec = GetWndRes(window))
            rec->flags |= WNDRES_MODIFIED;
}

extern "C" {

int PresObjectDisplay(HWND window, HDC dc, OBJHANDLE present, uint16_t mode, GraphDispl *)
{
    if (!dc)
        return 0;
    // Dot density and ranges are drawn with their map objects.
    PresentRecord r;
    if (!PresentRead(PresKernelOf(window), present, &r) || !presTypeDrawnAlone(r.type))
        return 1;
    switch (r.type) {
    case PRES_GRID:
        // A grid with nothing to draw yet (no values computed) is no
        // failure of the display.
        GridDisplay(window, dc, present);
        break;
    case PRES_PIE:
        PresPieDisplay(window, dc, present, mode);
        break;
    case PRES_SYMBOLS:
        PresSymbolDisplay(window, dc, present, mode);
        break;
    case PRES_TEXT:
        PresTextDisplay(window, dc, present, mode);
        break;
    default:
        break;
    }
    return 1;
}

int PresObjectMoveFits(OBJectKernel *kernel, OBJHANDLE present, int32_t dx, int32_t dy)
{
    PresentRecord r;
    MAP_COORDPT anchor;
    if (!kernel || !PresObjectMoves(kernel, present) || !PresentRead(kernel, present, &r) ||
        !PresDataRead(kernel, present, CLASS_PRESENT, 0, &anchor, sizeof anchor))
        return 1;
    const auto onPlane = [](int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; };
    const auto fits = [&](int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
        // An empty rectangle has no place to leave.
        return x1 > x2 || y1 > y2 ||
               (onPlane(int64_t(x1) + dx) && onPlane(int64_t(x2) + dx) && onPlane(int64_t(y1) + dy) &&
                onPlane(int64_t(y2) + dy));
    };
    return fits(r.bound[0], r.bound[1], r.bound[2], r.bound[3]) &&
                   fits(anchor.x, anchor.y, anchor.x, anchor.y)
               ? 1
               : 0;
}

int PresObjectMove(OBJectKernel *kernel, OBJHANDLE present, int32_t dx, int32_t dy)
{
    PresentRecord r;
    if (!kernel || !IsOBJectInDocument(kernel, present) || !PresentRead(kernel, present, &r))
        return 0;
    // Carried past the ends of the coordinates the figure would pile up at
    // the edge, apart from its objects: such a move is refused whole (the
    // callers ask PresObjectMoveFits first, with the objects moved along).
    if (!PresObjectMoveFits(kernel, present, dx, dy))
        return 0;
    MAP_COORDPT anchor;
    if (PresObjectMoves(kernel, present) &&
        PresDataRead(kernel, present, CLASS_PRESENT, 0, &anchor, sizeof anchor)) {
        WorldBoundMove(r.bound, dx, dy);
        PresentWrite(kernel, present, r);
        MAP_COORDRECT at{anchor.x, anchor.y, anchor.x, anchor.y};
        WorldRectMove(&at, dx, dy);
        anchor = {at.x1, at.y1};
        PresDataWrite(kernel, present, CLASS_PRESENT, 0, &anchor, sizeof anchor);
    }
    SendOBJectMessage(kernel, present, present, 0, GRM_INVALIDATE, 0, 0);
    return 1;
}

void PresDefault(HWND window, OBJHANDLE descr)
{
    if (const KindSteps *k = kindSteps(PresKernelOf(window), descr))
        k->defaults(window, descr);
}

int PresKindWizard(HWND window, OBJHANDLE descr)
{
    // No pages for other ids: back to the topics.
    const KindSteps *k = kindSteps(PresKernelOf(window), descr);
    return k ? k->wizard(window, descr) : 0;
}

} // extern "C"
