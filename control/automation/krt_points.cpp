/*
 * Keeps an ordered list of map coordinates for automation hosts and, beside it, the rectangle
 * bound that is widened as points are written. Add and SetItem store a point and update bound,
 * while SetCount and Assign change the list alone. Indexes start at 0, and points pass to and from
 * the host as copies.
 */
#include "control/automation/krt_points.h"

#include "control/automation/geometry_class_ids.h"
#include "control/automation/member_helpers.h"
#include "control/automation/model_members.h"
#include "control/automation/library_objects.h"
#include "control/krt_geometry.h"
#include "control/krtmap_module.h"

#include <algorithm>

namespace {

using automation_members::As;

// Widens the rectangle just enough to hold the point and never shrinks it: 0,0 to 10,10 with the
// point 15,-3 becomes 0,-3 to 15,10.
void Grow(MAP_COORDRECT &r, const MAP_COORDPT &p)
{
    r.x1 = std::min(r.x1, p.x);
    r.y1 = std::min(r.y1, p.y);
    r.x2 = std::max(r.x2, p.x);
    r.y2 = std::max(r.y2, p.y);
}

} // namespace

std::shared_ptr<const MemberTable> KrtPoints::Table()
{
    static const auto table = LibraryTable(ClassInfo{
        .className = "KrtPoints",
        .progId = "KrtLib.KrtPoints",
        .clsid = kKrtPointsClsid,
        .dispatchIid = kIKrtPointsIid,
        .interfaceName = "IKrtPoints",
        .members =
            {
                {.name = "Count",
                 .kind = MemberKind::Property,
                 .type = VT_I4,
                 .get = [](DispatchObject &o, MemberCall &c) { c.SetLong(As<KrtPoints>(o).count()); },
                 .put = [](DispatchObject &o, MemberCall &c) { As<KrtPoints>(o).SetCount(c.value().lVal); }},
                {.name = "Add",
                 .kind = MemberKind::Method,
                 .type = VT_I4,
                 .params = {VT_VARIANT},
                 .get =
                     [](DispatchObject &o, MemberCall &c) {
                         // Add raises an error for a value that is not a point, whereas a put on
                         // Item ignores one.
                         const KrtPoint *p = AsKrtPoint(c.Dispatch(0));
                         if (!p)
                             model::ThrowBadOleType();
                         c.SetLong(As<KrtPoints>(o).Add(p->x, p->y));
                     }},
                {.name = "AddXY",
                 .kind = MemberKind::Method,
                 .type = VT_I4,
                 .params = {VT_I4, VT_I4},
                 .get = [](DispatchObject &o,
                           MemberCall &c) { c.SetLong(As<KrtPoints>(o).Add(c.Long(0), c.Long(1))); }},
                {.name = "RemoveAll",
                 .kind = MemberKind::Method,
                 .type = VT_I4,
                 .get =
                     [](DispatchObject &o, MemberCall &c) {
                         As<KrtPoints>(o).RemoveAll();
                         c.SetLong(1);
                     }},
                {.name = "Item",
                 .kind = MemberKind::Property,
                 .type = VT_VARIANT,
                 .params = {VT_I4},
                 .get =
                     [](DispatchObject &o, MemberCall &c) {
                         const KrtPoints &self = As<KrtPoints>(o);
                         const int32_t i = c.Long(0);
                         if (i < 0 || i >= self.count()) {
                             c.SetDispatch(nullptr);
                             return;
                         }
                         // The host gets a new point. Changing its x or y leaves the list alone
                         // until the point is put back through Item.
                         auto *p = new KrtPoint;
                         p->x = self.points()[size_t(i)].x;
                         p->y = self.points()[size_t(i)].y;
                         c.SetDispatch(p);
                     },
                 .put =
                     [](DispatchObject &o, MemberCall &c) {
                         // An index outside the list is ignored as well, since SetItem then
                         // changes nothing and its result is not passed on.
                         if (const KrtPoint *p = AsKrtPoint(automation_members::DispatchOf(c.value())))
                             As<KrtPoints>(o).SetItem(c.Long(0), p->x, p->y);
                     },
                 .putRef = true},
            },
    });
    return table;
}

KrtPoints::KrtPoints() : DispatchObject(Table()), lock_(KrtMapModule()) {}
KrtPoints::~KrtPoints() = default;

void KrtPoints::Reserve(size_t n)
{
    // Grows by at least 512 entries at a time, so that a host adding points one by one does not
    // cause a reallocation on each call: with room for 512, asking for 513 reserves 1024.
    if (n <= points_.capacity())
        return;
    points_.reserve(std::max(n, points_.capacity() + 512));
}

int32_t KrtPoints::Add(int32_t x, int32_t y)
{
    if (int64_t(points_.size()) >= kMaxPoints)
        throw AutomationException(E_OUTOFMEMORY, "Out of memory");
    Reserve(points_.size() + 1);
    // Taken before the push, so the result is the index of the new point; the first one gets 0.
    const int32_t index = count();
    // The point before the new one may come from SetCount or Assign, which do not touch bound, so
    // it is taken in here. After SetCount(1), Add(5, 5) widens bound by 0,0 and then by 5,5.
    if (!points_.empty())
        Grow(bound, points_.back());
    points_.push_back({x, y});
    Grow(bound, points_.back());
    return index;
}

void KrtPoints::SetCount(int64_t n)
{
    // A negative count is ignored and leaves the list as it was.
    if (n < 0)
        return;
    if (n == 0) {
        // Swapping with an empty vector gives the memory back, which clear() would not do.
        std::vector<MAP_COORDPT>().swap(points_);
        return;
    }
    if (n > kMaxPoints)
        throw AutomationException(E_OUTOFMEMORY, "Out of memory");
    try {
        Reserve(size_t(n));
        // A smaller count cuts points off the end; a larger one keeps the present points and fills
        // up with 0,0.
        points_.resize(size_t(n), MAP_COORDPT{0, 0});
    } catch (const std::bad_alloc &) {
        // Turned into an automation error, the same one the limit above raises, so the host sees
        // one failure for both.
        throw AutomationException(E_OUTOFMEMORY, "Out of memory");
    }
}

// Replaces the whole list and takes over the caller's vector without copying when it is moved in.
// bound keeps its old value.
void KrtPoints::Assign(std::vector<MAP_COORDPT> points) { points_ = std::move(points); }

bool KrtPoints::SetItem(int32_t index, int32_t x, int32_t y)
{
    if (index < 0 || index >= count())
        return false;
    const size_t i = size_t(index);
    // The neighbours are taken in for the same reason as in Add: they may have been stored without
    // widening bound. The old value at this index is not taken in by this call.
    if (i > 0)
        Grow(bound, points_[i - 1]);
    if (i + 1 < points_.size())
        Grow(bound, points_[i + 1]);
    points_[i] = {x, y};
    Grow(bound, points_[i]);
    return true;
}
