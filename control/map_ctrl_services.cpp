// What the automation objects that stand for engine objects ask of the
// control: identifier texts, type and layer, lengths and areas in the view's
// units, and scrolling an object into view.
#include "control/map_ctrl.h"

#include "engine/kernel/graph_classes.h"
#include "engine/kernel/window_record.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/layers.h"
#include "engine/kernel/object_classes.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/undo.h"
#include "engine/view/projection/unit_table.h"
#include "engine/view/viewrecord/presentation_manager.h"
#include "engine/view/viewrecord/view_zoom.h"
#include "engine/editing/window_level/window_children.h"
#include "engine/editing/window_level/window_identifiers.h"
#include "engine/editing/window_level/window_objects.h"

// The engine call has one buffer and size pair for each identifier, so the one asked for gets the
// buffer and the other gets null and 0. Handles 0 and -1 give an empty text without asking the
// engine.
std::string CMapCtrl::GetObjectID(OBJHANDLE object, bool primary)
{
    if (object == 0 || object == OBJHANDLE(-1))
        return {};
    // Zeroed first, so that a call that writes nothing gives an empty text.
    char buffer[64] = {};
    if (primary)
        map_object_id_Get(m_hWnd, object, buffer, sizeof buffer, nullptr, 0, nullptr, nullptr);
    else
        map_object_id_Get(m_hWnd, object, nullptr, 0, buffer, sizeof buffer, nullptr, nullptr);
    // A text that fills all 64 bytes is cut to 63 characters here, so that building the string
    // cannot read past the buffer.
    buffer[sizeof buffer - 1] = 0;
    return buffer;
}

// Only the chosen identifier's text is passed, with null for the other, and visible goes in the
// place that belongs to it. Object 0 returns 0; otherwise the engine's result is passed on.
int CMapCtrl::SetObjectID(OBJHANDLE object, bool primary, const std::string &text, int visible)
{
    if (object == 0)
        return 0;
    // Inside a host's undo step the identifier and its texts are part of
    // the step, so that undoing it leaves no label behind.
    const int undo = m_pWndRes && m_pWndRes->undoEnabled == 0 ? 1 : 0;
    // The identifier's label texts are made or removed here.
    StopDrawingThread();
    if (primary)
        return map_object_id_Set(m_hWnd, object, text.c_str(), nullptr, visible, 0, undo);
    return map_object_id_Set(m_hWnd, object, nullptr, text.c_str(), 0, visible, undo);
}

int CMapCtrl::GetObjectType(OBJHANDLE object)
{
    // An object deleted with an undo record stays in the store, hidden, until
    // the history lets it go: to a host it is gone.
    if (object && m_pWndRes && m_pWndRes->kernel &&
        GetOBJectFlag(m_pWndRes->kernel, object, UNDO_HIDDEN_FLAGS))
        return 0;
    return map_object_type_Get(m_hWnd, object);
}

// Handle 0 asks for the active layer instead of an object's layer.
OBJHANDLE CMapCtrl::GetObjectLayer(OBJHANDLE object)
{
    if (object)
        return map_object_layer_Get(m_hWnd, object);
    if (!m_pWndRes || !m_pWndRes->kernel)
        return 0;
    return GetActiveLayer(m_pWndRes->kernel, GetRootOBJect(m_hWnd, CLASS_LAYERS));
}

// Both records are checked before Measure is called, since Measure and its selLength argument read
// m_pWndRes without a check of their own.
double CMapCtrl::GetObjectLength(OBJHANDLE object)
{
    if (!m_pWndRes || !m_pView)
        return 0.0;
    return ValueInUnit(m_pView, m_pView->projection.lengthUnit,
                       Measure(object, SUMMEASURE_LENGTH, figureLength, m_pWndRes->selLength));
}

double CMapCtrl::GetObjectArea(OBJHANDLE object)
{
    if (!m_pWndRes || !m_pView)
        return 0.0;
    return ValueInUnit(m_pView, m_pView->projection.areaUnit,
                       Measure(object, SUMMEASURE_AREA, figureArea, m_pWndRes->selArea));
}

// Object 0 stands for what the user is working on: the figure's running value in operation states
// 2, 8 and 9, the selection's sum in others. A real object is asked by message, and the answer
// stays 0 without a kernel.
double CMapCtrl::Measure(OBJHANDLE object, uint32_t measure, double figure, double selection) const
{
    if (!object)
        return m_nOperationState == 2 || m_nOperationState == 8 || m_nOperationState == 9 ? figure
                                                                                          : selection;
    double value = 0.0;
    if (m_pWndRes->kernel)
        SendOBJectMessage(m_pWndRes->kernel, 0, object, 0xC001, GRM_SUMMEASURE, SUMMEASURE_ALL | measure,
                          LPARAM(&value));
    return value;
}

// Divides by the reference unit's factor and multiplies by the target's: 2500 with factors 1 and
// 0.001 gives 2.5. An unknown target or reference unit gives 0.
double CMapCtrl::ValueInUnit(const PresentationManager *view, int unit, double value)
{
    const tagUnitInfo *target = FindUnitInfo(unit);
    if (!target || !view)
        return 0.0;
    const tagUnitInfo *base = FindUnitInfo(view->projection.baseUnit);
    const tagUnitInfo *transformed = FindUnitInfo(view->projection.transformedUnit);
    const bool baseAngular = base && (base->kind & UNIT_ANGLE);
    // With both units angular there is no length unit to divide by, so the value counts as one of
    // factor 1 and takes the target's factor alone.
    if (baseAngular && transformed && (transformed->kind & UNIT_ANGLE))
        return value * target->factor;
    const tagUnitInfo *reference = baseAngular ? transformed : base;
    if (!reference || reference->factor == 0.0)
        return 0.0;
    // An area holds the reference factor twice, once for each axis, while the target's factor is
    // already one of area. With a reference factor of 100 and a target factor of 1, 50000 becomes
    // 50000 / 10000 * 1 = 5.
    if (target->kind & UNIT_AREA)
        return value / (reference->factor * reference->factor) * target->factor;
    return value / reference->factor * target->factor;
}

int CMapCtrl::LocateObject(OBJHANDLE object)
{
    if (!m_pWndRes || !m_pWndRes->kernel || !m_pView)
        return 1;
    // The box starts inside out, its first corner above its second, so that one the object never
    // filled in can be told from a real one below.
    MAP_COORDRECT bound{2147483647, 2147483647, -2147483647, -2147483647};
    SendOBJectMessage(m_pWndRes->kernel, 0, object, 0, GRM_GETBOUNDRECT, 0, LPARAM(&bound));
    if (WorldRectIsValid(&bound)) {
        StopDrawingThread();
        // Summed in 64 bits: 1500000000 and 1700000000 add up to more than an int32_t holds,
        // though their middle, 1600000000, fits.
        const MAP_COORDPT centre{int32_t((int64_t(bound.x1) + bound.x2) / 2),
                                 int32_t((int64_t(bound.y1) + bound.y2) / 2)};
        PM_ScrollWindowToPoint(m_pView, m_hWnd, centre);
        SyncScrollBars();
    }
    return 1;
}
