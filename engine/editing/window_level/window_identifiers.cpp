#include "engine/editing/window_level/window_identifiers.h"

#include "engine/kernel/graph_classes.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/identifiers.h"
#include "engine/kernel/layers.h"
#include "engine/kernel/layers_support.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/references.h"
#include "engine/kernel/window_record.h"
#include "engine/view/text/text_object.h"

#include <algorithm>
#include <array>
#include <string>

namespace {

// What the object's identifier puts on the map: its two labels (where they
// stand, their strings and their places in their layers' drawing order) and
// the objects that take drawing attributes from it.
struct IdentifierDrawing {
    OBJHANDLE id = 0;
    std::array<OBJHANDLE, 2> labels{};
    std::array<_COORDRECT, 2> rects{kEmptyBoundRect, kEmptyBoundRect};
    std::array<std::string, 2> strings;
    std::array<int32_t, 2> order{-1, -1};
    // The labels, and the carriers when the identifier lends them attributes.
    _COORDRECT area = kEmptyBoundRect;

    bool operator==(const IdentifierDrawing &o) const
    {
        return id == o.id && labels == o.labels && strings == o.strings && order == o.order &&
               std::equal(rects.begin(), rects.end(), o.rects.begin(),
                          [](const _COORDRECT &a, const _COORDRECT &b) {
                              return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2;
                          });
    }
};

IdentifierDrawing drawingOf(OBJectKernel *kernel, OBJHANDLE object)
{
    IdentifierDrawing d;
    d.id = GetID(kernel, object);
    if (!d.id)
        return d;
    const uint16_t links[2] = {REF_ID_TEXT1, REF_ID_TEXT2};
    for (size_t i = 0; i < 2; ++i) {
        const OBJHANDLE text = docmodel::FirstTarget(kernel, d.id, links[i]);
        if (!text)
            continue;
        d.labels[i] = text;
        d.rects[i] = ObjectBoundRect(kernel, text);
        SumBoundRect(&d.area, &d.rects[i]);
        char buffer[256] = {};
        TextObjectTextGet(kernel, text, buffer, int(sizeof buffer) - 1);
        d.strings[i] = buffer;
        if (const OBJHANDLE layer = GetOBJectLayer(kernel, text))
            d.order[i] = FindReference(kernel, layer, REF_LAYER_MEMBER, text);
    }
    // An identifier that lends its objects a colour, a style or a fill
    // changes how they are drawn when it goes.
    if (SendOBJectMessage(kernel, 0, d.id, 0, GRM_GETATTRIBUTES, 0, 0) != 0) {
        int32_t pos = -1;
        for (OBJHANDLE user = FirstReference(kernel, d.id, REF_ID_USER, &pos); user;
             user = GetReference(kernel, d.id, REF_ID_USER, &pos)) {
            const _COORDRECT r = ObjectBoundRect(kernel, user);
            SumBoundRect(&d.area, &r);
        }
    }
    return d;
}

} // namespace

int map_object_id_Set(HWND window, OBJHANDLE object, const char *code, const char *name, int showCode,
                      int showName, int undo)
{
    const _WNDRES *rec = GetWndRes(window);
    // A discarded object takes no identifier: its texts would be new
    // objects of the map tied to an object that is gone from it.
    if (!window || !object || !rec || !rec->kernel || !IsOBJectInDocument(rec->kernel, object))
        return 0;
    // A label drawn anew shows itself, but where a longer or removed one
    // stood the window is painted again; a call that changed nothing on the
    // map (refused, or asking for what stands) paints nothing.
    const IdentifierDrawing before = drawingOf(rec->kernel, object);
    const OBJHANDLE id = SetID(rec->kernel, GetRootOBJect(window, CLASS_IDSLIST),
                               GetRootOBJect(window, CLASS_LAYERS), GetRootOBJect(window, CLASS_GROUPS),
                               window, object, code, name, showCode, showName, nullptr, undo);
    const IdentifierDrawing after = drawingOf(rec->kernel, object);
    if (!(after == before))
        InvalidateGraphChange(window, before.area, after.area);
    return id ? 1 : 0;
}
