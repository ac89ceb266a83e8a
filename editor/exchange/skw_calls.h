// Small helpers of the map set writer's calls into the datastore.
#pragma once

#include "editor/shell/map/krt_control.h"

#include "platform/automation_safearray.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace skwcalls {

inline Variant S(std::string_view text) { return VariantFromString(text); }
inline Variant L(int32_t v) { return VariantFromLong(v); }
inline Variant D(const KrtDispatch &object) { return VariantFromDispatch(object.get()); }
inline KrtDispatch Obj(const Variant &v) { return KrtDispatch(VariantObject(v)); }

// A method's object result; throws when the datastore gave none.
inline KrtDispatch Made(const KrtDispatch &owner, std::string_view method,
                        std::initializer_list<Variant> args)
{
    KrtDispatch made = Obj(owner.Call(method, args));
    if (made.IsNone())
        throw ControlException(-1, "The datastore made nothing for " + std::string(method) + ".");
    return made;
}

// A coordinate array: two rows (x, y), one column per point.
inline Variant Coordinates(const std::vector<std::pair<int32_t, int32_t>> &points)
{
    const SAFEARRAYBOUND bounds[2] = {{2, 0}, {uint32_t(points.size()), 0}};
    SAFEARRAY *array = SafeArrayCreate(VT_I4, 2, bounds);
    if (!array)
        throw ControlException(-1, "No memory for a coordinate array.");
    auto *data = static_cast<int32_t *>(array->pvData);
    for (const auto &[x, y] : points) {
        *data++ = x;
        *data++ = y;
    }
    return VariantFromArray(array);
}

} // namespace skwcalls
