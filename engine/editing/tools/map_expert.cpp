/*
 * Tests a map's object store and repairs it in place. The tests reach the store through a Store
 * made from the window, collect the handles they will visit into vectors, and then delete, resize
 * or relink objects. A repair that altered the document goes through Store::changed, which sets
 * the window's modified flag; findings go into an optional report text and, for some tests, into
 * problem bits. AllTestsExpert chains seven of the tests in a fixed order and joins their reports,
 * while the reference, layer and sort tests are run on their own.
 */
#include "engine/editing/tools/map_expert.h"

#include "engine/kernel/put_if_asked.h"
#include "engine/editing/set_geometry.h"
#include "engine/geometry/point_set.h"
#include "engine/kernel/graph_classes.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/graph_rect.h"
#include "engine/kernel/layer_groups.h"
#include "engine/kernel/layers.h"
#include "engine/kernel/map_file.h"
#include "engine/kernel/object_classes.h"
#include "engine/kernel/object_queries.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/store_upkeep.h"
#include "engine/kernel/references.h"
#include "engine/kernel/undo.h"
#include "engine/kernel/window_record.h"
#include "engine/view/text/text_object.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>
#include <vector>

namespace {

// Bounds the groups walk and the bounds recursion, so links that form a cycle cannot keep them
// going forever.
constexpr int kMaxDepth = 64;

// The window's kernel and root object, valid only when the bool conversion is true. The other
// methods use the kernel unchecked, so each test returns 0 first when the conversion fails.
struct Store {
    HWND window = 0;
    OBJectKernel *kernel = nullptr;
    OBJHANDLE root = 0;
    explicit Store(HWND w)
    {
        if (_WNDRES *rec = GetWndRes(w); rec && rec->kernel) {
            window = w;
            kernel = rec->kernel;
            root = rec->rootObject;
        }
    }
    explicit operator bool() const { return kernel != nullptr; }
    OBJHANDLE rootOf(uint16_t cls) const { return GetRootOBJKern(kernel, root, cls); }
    std::vector<OBJHANDLE> layers() const
    {
        return ReferenceTargets(kernel, rootOf(CLASS_LAYERS), REF_LAYER_MEMBER);
    }
    // Every object of every layer, each layer's from the last to the first.
    std::vector<OBJHANDLE> layerObjectsBackwards() const
    {
        // The handles are copied out, so the caller can delete objects while it loops. Layers with
        // members A, B and C, D give B, A, D, C: the layers keep their order and only the members
        // are reversed.
        std::vector<OBJHANDLE> out;
        for (const OBJHANDLE layer : layers()) {
            std::vector<OBJHANDLE> members = ReferenceTargets(kernel, layer, REF_LAYER_MEMBER);
            out.insert(out.end(), members.rbegin(), members.rend());
        }
        return out;
    }
    uint16_t classOf(OBJHANDLE h) const { return GetOBJectClassID(kernel, h); }
    // A repair changed the document: it is kept by a save, and closing the
    // map asks for one (no undo step can bring the change back).
    void changed() const
    {
        if (_WNDRES *rec = GetWndRes(window))
            rec->flags |= WNDRES_MODIFIED;
    }
};

void raise(uint32_t *problems, uint32_t flag)
{
    // Bits are only added, so one variable can gather the findings of several tests; the caller
    // has to start it at 0.
    if (problems)
        *problems |= flag;
}

std::string num(long long v) { return std::to_string(v); }

// Drops repeated consecutive points (and, for a polygon, a last point equal
// to the first); the points left.
uint32_t dropRepeats(PointSetAccess &a, bool polygon)
{
    // Height counts too: two points above each other with different z are not a repeat.
    auto same = [&](uint32_t i, uint32_t j) {
        const MAP_COORDPT p = a.at(i), q = a.at(j);
        return p.x == q.x && p.y == q.y && a.z(i) == a.z(j);
    };
    // Packs the points in place: kept is the next place to write, and each point is compared with
    // the last one kept. A A B B C becomes A B C with kept at 3. The stored count is left alone;
    // the caller sets it.
    uint32_t kept = 0;
    for (uint32_t i = 0; i < a.count; ++i) {
        if (kept > 0 && same(i, kept - 1))
            continue;
        if (kept != i) {
            a.put(kept, a.at(i));
            a.putZ(kept, a.z(i));
        }
        ++kept;
    }
    // One test is enough, because neighbours differ by now and the point before a dropped last one
    // cannot equal the first as well. A B C A ends as three points.
    if (polygon && kept > 1 && same(kept - 1, 0))
        --kept;
    return kept;
}

// Takes one slot out of the holder's slot array, whatever its target is
// (a freed one included): later slots move down, the held count drops.
void dropSlot(OBJectKernel *kernel, OBJHANDLE holder, int32_t slot)
{
    // Direct edits of the slot array begin with SettleSlots and end with ForgetMemberTail, here
    // and in SortExpertInt.
    SettleSlots(kernel, holder);
    OBJectHead *head = HeadLock(kernel, holder);
    if (!head || slot < 0 || uint32_t(slot) >= head->refsHeld)
        return;
    char *slots = reinterpret_cast<char *>(head) + head->refOffset;
    // Slots are 8 bytes wide. With 5 held and slot 1 dropped, 24 bytes move from offset 16 to
    // offset 8, then the fifth slot is zeroed and 4 remain. The ranges overlap, hence memmove.
    std::memmove(slots + size_t(slot) * 8, slots + size_t(slot + 1) * 8,
                 size_t(head->refsHeld - slot - 1) * 8);
    std::memset(slots + size_t(head->refsHeld - 1) * 8, 0, 8);
    // Only the holder's half is changed. The target's incoming count is left to the caller, as
    // ReferenceCorr shows.
    --head->refsHeld;
    ForgetMemberTail(kernel, holder);
}

// A rectangle of zero width or height is not empty by this test; only crossed edges are.
bool rectEmpty(const MAP_COORDRECT &r) { return r.x1 > r.x2 || r.y1 > r.y2; }

// What the object reaches through forward references, by handle.
std::vector<bool> reachedFrom(OBJectKernel *kernel, OBJHANDLE from)
{
    // Indexed by handle, with entry 0 never set. Handles beyond the end are not followed, and
    // KernelExpert treats them as unreached.
    std::vector<bool> reached(KernGiveAllObjectsAmount(kernel) + 1, false);
    std::vector<OBJHANDLE> stack{from};
    while (!stack.empty()) {
        const OBJHANDLE h = stack.back();
        stack.pop_back();
        // A handle may be stacked several times, but the mark lets it be expanded once, which ends
        // cycles. Only handles whose head can be locked are marked, so ReferenceCorr can use their
        // heads without a test.
        if (!h || h >= reached.size() || reached[h] || !HeadLock(kernel, h))
            continue;
        reached[h] = true;
        for (const OBJHANDLE t : ReferenceTargets(kernel, h, REF_FILTER_FORWARD))
            stack.push_back(t);
    }
    return reached;
}

} // namespace

// Removes repeated points from the lines of every layer and deletes lines left with too few. The
// result is 1 whenever the window has a store, also when problems were found; those show in the
// flags and the report.
int PolygonsPolylinesExpert(HWND window, std::string *report, uint32_t *problems)
{
    Store s(window);
    if (!s)
        return 0;
    long long polygons = 0, polylines = 0, removedPg = 0, removedPl = 0, correctedPg = 0, correctedPl = 0;
    uint32_t flags = 0;
    for (const OBJHANDLE h : s.layerObjectsBackwards()) {
        const uint16_t cls = s.classOf(h);
        if (cls != CLASS_POLYGON && cls != CLASS_POLYLINE)
            continue;
        const bool polygon = cls == CLASS_POLYGON;
        const uint32_t least = polygon ? 3 : 2;
        (polygon ? polygons : polylines)++;
        PointSetAccess a;
        if (!LockPointSet(s.kernel, h, a))
            continue;
        // Too few points as stored and too few after dropping repeats raise different flags. A
        // polygon A A B passes here with 3 points, shrinks to 2 and is deleted further down.
        if (a.count < least) {
            DeleteTree(s.kernel, h, REF_FILTER_FORWARD);
            flags |= polygon ? EXPERT_FEW_POLYGON_POINTS : EXPERT_FEW_POLYLINE_POINTS;
            (polygon ? removedPg : removedPl)++;
            continue;
        }
        const uint32_t kept = dropRepeats(a, polygon);
        // Points are moved only after a repeat has been skipped, so an equal count means the data
        // is untouched.
        if (kept == a.count)
            continue;
        if (kept < least) {
            DeleteTree(s.kernel, h, REF_FILTER_FORWARD);
            flags |= polygon ? EXPERT_FEW_POLYGON_POINTS_AFTER : EXPERT_FEW_POLYLINE_POINTS_AFTER;
            (polygon ? removedPg : removedPl)++;
            continue;
        }
        // The stride is copied and the count stored while the access still describes the object;
        // after the resize the access is not used again.
        const uint32_t stride = a.stride;
        a.setCount(kept);
        ReSizeOBJectData(s.kernel, h, kept * stride);
        flags |= polygon ? EXPERT_POLYGON_ZERO_SEGMENTS : EXPERT_POLYLINE_ZERO_SEGMENTS;
        (polygon ? correctedPg : correctedPl)++;
    }
    std::string r = "POLYGONS/POLYLINES REPORT:\nNo. Polygons: " + num(polygons) + ".";
    if (removedPg)
        r += "\nNo. removed polygones: " + num(removedPg) + ".";
    if (correctedPg)
        r += "\nNo. corrected polygones: " + num(correctedPg) + ".";
    r += "\nNo. Polylines: " + num(polylines) + ".";
    if (removedPl)
        r += "\nNo. removed polylines: " + num(removedPl) + ".";
    if (correctedPl)
        r += "\nNo. corrected polylines: " + num(correctedPl) + ".";
    if (flags) {
        r += "\nPROBLEMS FOUND:";
        const std::pair<uint32_t, const char *> texts[] = {
            {EXPERT_FEW_POLYGON_POINTS, "To few points in polygons."},
            {EXPERT_FEW_POLYGON_POINTS_AFTER, "To few points in polygons, after corrections."},
            {EXPERT_POLYGON_ZERO_SEGMENTS, "Zero-length segments in polygons noticed."},
            {EXPERT_FEW_POLYLINE_POINTS, "To few points in polylines."},
            {EXPERT_FEW_POLYLINE_POINTS_AFTER, "To few points in polylines, after corrections."},
            {EXPERT_POLYLINE_ZERO_SEGMENTS, "Zero-length segments in polylines noticed."}};
        for (const auto &[flag, text] : texts)
            if (flags & flag)
                r += std::string("\n") + text;
    }
    if (removedPg || removedPl || correctedPg || correctedPl)
        s.changed();
    raise(problems, flags);
    PutIfAsked(report, r);
    return 1;
}

int IdentifiersExpert(HWND window, std::string *report)
{
    Store s(window);
    if (!s)
        return 0;
    const OBJHANDLE list = s.rootOf(CLASS_IDSLIST);
    std::vector<OBJHANDLE> ids = ReferenceTargets(s.kernel, list, REF_IDLIST_MEMBER);
    int count = 0, text1 = 0, text2 = 0, deleted = 0, deleted1 = 0, deleted2 = 0;
    // Identifiers that no object uses are deleted. The first three totals include them, so 10
    // identifiers with 2 unused are reported as 10, with 2 under DELETED.
    for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
        const OBJHANDLE id = *it;
        ++count;
        int32_t pos = -1;
        const bool has1 = FirstReference(s.kernel, id, REF_ID_TEXT1, &pos) != 0;
        // The search position goes back to -1 so that the next query starts from the first slot
        // again.
        pos = -1;
        const bool has2 = FirstReference(s.kernel, id, REF_ID_TEXT2, &pos) != 0;
        text1 += has1;
        text2 += has2;
        pos = -1;
        if (FirstReference(s.kernel, id, REF_ID_USER, &pos))
            continue;
        // has1 and has2 were read before this point because the links can no longer be asked for
        // once the tree is gone.
        DeleteTree(s.kernel, id, REF_FILTER_FORWARD);
        ++deleted;
        deleted1 += has1;
        deleted2 += has2;
    }
    std::string r = "IDENTIFIRES REPORT:\nNo. Ids.: " + num(count) + ".\nNo. Text1: " + num(text1) +
                    "\nNo. Text2: " + num(text2);
    if (deleted) {
        r += "\nDELETED:";
        r += "\nNo. Ids.: " + num(deleted) + ".";
        if (deleted1)
            r += "\nNo. Text1.: " + num(deleted1) + ".";
        if (deleted2)
            r += "\nNo. Text2.: " + num(deleted2) + ".";
        s.changed();
    }
    PutIfAsked(report, r);
    return 1;
}

// The recalculating mode deletes empty texts and refreshes the rectangle of the others. The
// remove-all mode deletes each text it can lock, and a mode in between deletes those shorter than
// two characters. Only the recalculating mode raises a problem flag.
int TextsExpert(HWND window, int mode, std::string *report, uint32_t *problems)
{
    Store s(window);
    if (!s || mode < EXPERT_TEXTS_RECALCULATE || mode > EXPERT_TEXTS_REMOVE_ALL)
        return 0;
    long long count = 0, removed = 0;
    uint32_t flags = 0;
    bool recalculated = false;
    for (const OBJHANDLE h : s.layerObjectsBackwards()) {
        if (s.classOf(h) != CLASS_TEXT)
            continue;
        ++count;
        const char *p = OBJectLock(s.kernel, h);
        if (!p)
            continue;
        size_t length = 0;
        // A stored length of 0 settles the matter without reading the text. Otherwise the
        // characters are counted, so a text whose first character is the terminator is empty too.
        // Cutting at the buffer size does no harm, as the length is only compared with 0 and 2.
        if (LoadField<uint32_t>(p, offsetof(TextObjectData, textLength)) != 0) {
            char text[1024] = {};
            TextObjectTextGet(s.kernel, h, text, sizeof text);
            length = std::strlen(text);
        }
        bool remove = false;
        if (mode == EXPERT_TEXTS_RECALCULATE) {
            remove = length == 0;
            if (remove)
                flags |= EXPERT_ZERO_LENGTH_TEXTS;
        } else {
            remove = mode == EXPERT_TEXTS_REMOVE_ALL || length < 2;
        }
        if (remove) {
            DeleteTree(s.kernel, h, REF_FILTER_FORWARD);
            ++removed;
        } else if (mode == EXPERT_TEXTS_RECALCULATE) {
            // A rectangle put right is kept only by a save, as the
            // bounding test's are.
            const MAP_COORDRECT before = ObjectBoundRect(s.kernel, h);
            TextObjectRecalcRect(window, h);
            const MAP_COORDRECT after = ObjectBoundRect(s.kernel, h);
            recalculated = recalculated || before.x1 != after.x1 || before.y1 != after.y1 ||
                           before.x2 != after.x2 || before.y2 != after.y2;
        }
    }
    std::string r = "TEXTS REPORT:\nNo. Texts: " + num(count) + ".";
    if (removed)
        r += "\nNo. removed texts: " + num(removed) + ".";
    if (removed || recalculated)
        s.changed();
    if (flags)
        r += "\nPROBLEMS FOUND:\nZero length texts noticed.";
    raise(problems, flags);
    PutIfAsked(report, r);
    return 1;
}

int GroupsExpert(HWND window, std::string *report, uint32_t *problems)
{
    Store s(window);
    if (!s)
        return 0;
    std::vector<OBJHANDLE> groups;
    std::unordered_set<OBJHANDLE> counted;
    // The groups tree, depth first; a group reached twice counts once.
    std::vector<std::pair<OBJHANDLE, int>> stack{{s.rootOf(CLASS_GROUPS), 0}};
    while (!stack.empty()) {
        // This must be a copy, since the pop destroys the stack entry.
        const auto [h, depth] = stack.back();
        stack.pop_back();
        if (!h || depth > kMaxDepth)
            continue;
        if (s.classOf(h) == CLASS_GROUP) {
            // The root of the tree is not a CLASS_GROUP, so it is walked but neither counted nor
            // considered for deletion.
            if (!counted.insert(h).second)
                continue;
            groups.push_back(h);
        }
        const std::vector<OBJHANDLE> members = ReferenceTargets(s.kernel, h, REF_GROUP_MEMBER);
        // Pushed in reverse so that members are popped in their stored order.
        for (auto it = members.rbegin(); it != members.rend(); ++it)
            if (s.classOf(*it) & CLASSBIT_GROUPTREE)
                stack.push_back({*it, depth + 1});
    }
    long long improper = 0;
    for (const OBJHANDLE g : groups) {
        // Deletion starts only after the tree has been walked. A layer group is kept even when it
        // has no members, and the reported number of groups includes those deleted here.
        if (!ReferenceTargets(s.kernel, g, REF_GROUP_MEMBER).empty() || LG_IsLayerGroup(s.kernel, g))
            continue;
        DeleteTree(s.kernel, g, REF_FILTER_FORWARD);
        ++improper;
    }
    std::string r = "GROUPS REPORT:\nNo. Groups: " + num(groups.size()) + ".";
    if (improper) {
        r += "\nNo. unproper groups: " + num(improper) + ".";
        r += "\nPROBLEMS FOUND:\nGroups without members.";
        raise(problems, EXPERT_EMPTY_GROUPS);
        s.changed();
    }
    PutIfAsked(report, r);
    return 1;
}

int KernelExpert(HWND window, std::string *report)
{
    Store s(window);
    if (!s)
        return 0;
    // Goes before the reachability walk, so that no undo step remains that refers to an object
    // killed below.
    Undo_Reset(s.kernel);
    const std::vector<bool> reached = reachedFrom(s.kernel, s.root);
    std::vector<OBJHANDLE> unreached;
    // The handles are gathered before anything is killed, so the iteration runs over a store that
    // does not change. Handle 0 both starts and ends it.
    for (OBJHANDLE h = KernelGetNextHandle(s.kernel, 0); h; h = KernelGetNextHandle(s.kernel, h))
        if (h >= reached.size() || !reached[h])
            unreached.push_back(h);
    // Each link of an unreached object goes in both halves first, so that
    // no reachable object keeps a link to a freed one.
    for (const OBJHANDLE h : unreached) {
        SettleSlots(s.kernel, h);
        const OBJectHead *head = HeadLock(s.kernel, h);
        // From the last slot to the first, so that a removal does not shift slots still to be
        // visited. Where the paired removal reports OBJ_INVALID, dropSlot takes out the holder's
        // half alone.
        for (int32_t slot = head ? int32_t(head->refsHeld) - 1 : -1; slot >= 0; --slot)
            if (RemoveNthReference(s.kernel, h, slot) == OBJ_INVALID)
                dropSlot(s.kernel, h, slot);
    }
    // A separate loop, because unreached objects can refer to each other: all their links are cut
    // before the first of them is freed.
    for (const OBJHANDLE h : unreached)
        KillOBJect(s.kernel, h);
    // The live objects keep their handles: a host's objects, the tools and
    // the editor's layer list hold them across this dialog, and renumbering
    // made them name another object, or a new one made afterwards. The
    // freed slots are handed out again, and reading the document packs it.
    if (!unreached.empty())
        s.changed();
    PutIfAsked(report, "KERNEL REPORT:\nNo. of killed objects: " + num(unreached.size()) +
                           ".\nKernel compressed successfully");
    return 1;
}

namespace {

// Works from the top down. Containers get an empty rectangle first, and the objects below them
// then send their bounds message up the back links. Doing the containers last would wipe what
// their members had reported. There is no visited mark, so an object reached by two paths is
// handled twice.
void processBounds(OBJectKernel *kernel, OBJHANDLE h, int depth)
{
    if (depth > kMaxDepth || !HeadLock(kernel, h))
        return;
    const uint16_t cls = GetOBJectClassID(kernel, h);
    switch (cls) {
    case CLASS_POLYGON:
    case CLASS_POLYLINE: {
        MAP_COORDRECT r = kEmptyBoundRect;
        SetOfLinesegmentCalculateBR(kernel, h, &r);
        SendOBJectMessage(kernel, h, h, 0, GRM_SETBOUNDRECT, 0, LPARAM(&r));
        // Lines have just had their own rectangle computed from their points; they then notify
        // their holders like the other drawable classes.
        [[fallthrough]];
    }
    case CLASS_TEXT:
    case CLASS_LEGEND:
    case CLASS_BITMAP:
    case CLASS_PAGE:
    case CLASS_NAIL:
    case CLASS_PRESENT: {
        const MAP_COORDRECT none = kEmptyBoundRect;
        PropagateOBJectMessage(kernel, h, REF_FILTER_LINK_BACK, GRM_CHILDBOUNDRECT, 0, LPARAM(&none));
        break;
    }
    case CLASS_LAYER:
        // The break leaves only the switch: such a layer keeps its rectangle, while the objects
        // below it are still processed.
        if (LayerFlagGet(kernel, h) & 1)
            break;
        [[fallthrough]];
    case CLASS_GROUP:
    case CLASS_SELLIST:
    case CLASS_LAYERS: {
        MAP_COORDRECT empty = kEmptyBoundRect;
        SendOBJectMessage(kernel, h, h, 0, GRM_SETBOUNDRECT, 0, LPARAM(&empty));
        break;
    }
    default:
        break;
    }
    for (const OBJHANDLE t : ReferenceTargets(kernel, h, REF_FILTER_FORWARD))
        processBounds(kernel, t, depth + 1);
}

} // namespace

int BoundExpert(HWND window)
{
    Store s(window);
    if (!s)
        return 0;
    // A rectangle put right is kept only by a save: note whether any moved.
    std::vector<std::pair<OBJHANDLE, MAP_COORDRECT>> before;
    // Covers every object in the store, not just those the walk reaches, since a message can
    // change the rectangle of a holder as well.
    for (OBJHANDLE h = KernelGetNextHandle(s.kernel, 0); h; h = KernelGetNextHandle(s.kernel, h))
        before.push_back({h, ObjectBoundRect(s.kernel, h)});
    processBounds(s.kernel, s.root, 0);
    for (const auto &[h, r] : before) {
        const MAP_COORDRECT now = ObjectBoundRect(s.kernel, h);
        if (now.x1 != r.x1 || now.y1 != r.y1 || now.x2 != r.x2 || now.y2 != r.y2) {
            s.changed();
            // One difference is enough to mark the map; the rest need not be compared.
            break;
        }
    }
    return 1;
}

int DoghnutsExpert(HWND window, std::string *report)
{
    Store s(window);
    if (!s)
        return 0;
    int plain = 0, other = 0;
    for (const OBJHANDLE h : s.layerObjectsBackwards()) {
        if (s.classOf(h) != CLASS_POLYGON)
            continue;
        // Each polygon lands in exactly one of the two counts. Only those answering for
        // GF_NOBRIDGE are altered, so a map without them is not marked as modified.
        if (SendOBJectMessage(s.kernel, h, h, 0, GRM_GETFLAGS, GF_NOBRIDGE, 0)) {
            SendOBJectMessage(s.kernel, h, h, 0, GRM_SETFLAGS, GF_NOBRIDGE, 0);
            ++plain;
            s.changed();
        } else {
            ++other;
        }
    }
    PutIfAsked(report, "DOUGHNUTS REPORT:\nNo. Non Doughnuts: " + num(plain) +
                           ".\nNo. Doughnuts & Unknown: " + num(other) + ".");
    return 1;
}

// A handle is valid when it is not 0, its head can be locked, it is not flagged deleted and its
// class is in the table. A class added to the kernel must be entered here too, or ReferenceCorr
// drops the links to its objects.
int IsOBJValid(OBJectKernel *kernel, OBJHANDLE handle)
{
    static constexpr uint16_t kValid[] = {
        CLASS_POLYGON,  CLASS_POLYLINE,  CLASS_TEXT,         CLASS_LEGEND, CLASS_POINTS,    CLASS_BITMAP,
        CLASS_PAGE,     CLASS_EXTRA,     CLASS_ZOBJ,         CLASS_NAIL,   CLASS_PRESENT,   CLASS_SELLIST,
        CLASS_IDSLIST,  CLASS_ID,        CLASS_GISLIST,      CLASS_GIS,    CLASS_BLOCKLIST, CLASS_ALLOBJECTS,
        CLASS_PRESLIST, CLASS_PRESDESCR, CLASS_PRESDESCRCOL, CLASS_LAYERS, CLASS_LAYER,     CLASS_GROUPS,
        CLASS_ASPECT,   CLASS_GROUP,     CLASS_UNDO};
    const OBJectHead *head = handle ? HeadLock(kernel, handle) : nullptr;
    if (!head || (head->flags & OBJF_DELETED))
        return 0;
    const uint16_t cls = GetOBJectClassID(kernel, handle);
    return std::find(std::begin(kValid), std::end(kValid), cls) != std::end(kValid) ? 1 : 0;
}

int IsRefValid(uint16_t id)
{
    // The range ends are included: 0x8011 and 0x8020 pass, 0x8012 between them does not.
    // ReferenceCorr removes references with an id outside this set.
    return (id >= 0x800E && id <= 0x8011) || (id >= 0x8020 && id <= 0x802D) || id == 0x8202 || id == 0x8203 ||
                   id == 0x8404 || id == 0x8405 || (id >= 0x840A && id <= 0x840D) || id == 0x8802 ||
                   id == 0x8803 || (id >= 0x8806 && id <= 0x8809)
               ? 1
               : 0;
}

// Rebuilds the incoming counts of what the object reaches, then removes links with a bad target or
// id. Returns the number of links removed.
int ReferenceCorr(OBJectKernel *kernel, OBJHANDLE object, int *counter)
{
    if (!kernel || !HeadLock(kernel, object))
        return 0;
    // What the object reaches, in handle order.
    const std::vector<bool> seen = reachedFrom(kernel, object);
    std::vector<OBJHANDLE> reached;
    for (OBJHANDLE h = 1; h < seen.size(); ++h)
        if (seen[h])
            reached.push_back(h);
    // All counts are zeroed before any is raised. In a single loop, clearing a later object would
    // wipe what earlier holders had already added to it.
    for (const OBJHANDLE h : reached)
        HeadLock(kernel, h)->refsIncoming = 0;
    for (const OBJHANDLE h : reached) {
        uint16_t id = 0;
        OBJHANDLE t = 0;
        // Only links held by reached objects are counted, so those from unreachable holders drop
        // out of the totals. The loop ends at the first slot GetRef refuses.
        for (int32_t slot = 0; GetRef(kernel, h, &id, &t, slot); ++slot)
            if (OBJectHead *th = t ? HeadLock(kernel, t) : nullptr)
                ++th->refsIncoming;
    }
    // References to invalid objects or with invalid ids go.
    int removed = 0;
    for (const OBJHANDLE h : reached) {
        SettleSlots(kernel, h);
        const OBJectHead *head = HeadLock(kernel, h);
        for (int32_t slot = head ? int32_t(head->refsHeld) - 1 : -1; slot >= 0; --slot) {
            uint16_t id = 0;
            OBJHANDLE t = 0;
            if (!GetRef(kernel, h, &id, &t, slot))
                continue;
            if (!IsOBJValid(kernel, t) || !IsRefValid(id)) {
                // dropSlot changes the holder alone, so the count just rebuilt is lowered here.
                // The test for a count above zero keeps it from running below it.
                if (OBJectHead *th = HeadLock(kernel, t); th && th->refsIncoming)
                    --th->refsIncoming;
                dropSlot(kernel, h, slot);
                ++removed;
            }
        }
    }
    // The report counts only the undo list's repair; the counter is passed
    // along unchanged.
    (void)counter;
    return removed;
}

int ReferencesExpert(HWND window, std::string *report)
{
    Store s(window);
    if (!s)
        return 0;
    int corrected = 0;
    if (const OBJHANDLE undo = s.rootOf(CLASS_UNDO); undo && RemoveNonRootRefs(s.kernel, undo))
        ++corrected;
    // The removals decide whether the map is marked as modified, but the report shows only the
    // corrected count.
    int removed = ReferenceCorr(s.kernel, s.root, &corrected);
    const OBJHANDLE layersRoot = s.rootOf(CLASS_LAYERS);
    auto removeMembers = [&](OBJHANDLE holder, auto keep) {
        // Counts down so that a removal leaves the lower slots in place. These targets can be
        // sound objects in the wrong place, so the link is removed with RemoveNthReference and not
        // with dropSlot.
        for (int32_t slot = int32_t(GetNumberOfReferencesFrom(s.kernel, holder, 0)) - 1; slot >= 0; --slot) {
            uint16_t id = 0;
            OBJHANDLE t = 0;
            if (GetRef(s.kernel, holder, &id, &t, slot) && id == REF_LAYER_MEMBER && !keep(t)) {
                RemoveNthReference(s.kernel, holder, slot);
                ++removed;
            }
        }
    };
    removeMembers(layersRoot, [&](OBJHANDLE t) { return s.classOf(t) == CLASS_LAYER; });
    // The layers are read after the step above, so only true layers are left as holders. A layer
    // may hold members of any class except CLASS_ID.
    for (const OBJHANDLE layer : s.layers())
        removeMembers(layer, [&](OBJHANDLE t) { return s.classOf(t) != CLASS_ID; });
    if (corrected || removed)
        s.changed();
    PutIfAsked(report, "REFERENCES REPORT:\nNo. of corrected object: " + num(corrected));
    return 1;
}

int LayersExpert(HWND window, std::string *report)
{
    Store s(window);
    if (!s)
        return 0;
    int set = 0;
    for (const OBJHANDLE layer : s.layers()) {
        // The class is checked before the bytes are read as a Layer, because the offsets below fit
        // no other object.
        char *p = s.classOf(layer) == CLASS_LAYER ? OBJectLock(s.kernel, layer) : nullptr;
        if (!p)
            continue;
        const uint16_t mask = LoadField<uint16_t>(p, offsetof(Layer, attrMask));
        if (mask & 8)
            continue;
        // Only this bit is added: a mask of 3 becomes 11. A second run finds the bit set and
        // changes nothing.
        StoreField<uint16_t>(p, offsetof(Layer, attrMask), uint16_t(mask | 8));
        ++set;
    }
    if (set)
        s.changed();
    PutIfAsked(report,
               "LAYERS REPORT:\nNo of layers without flag for setting colour: " + num(set) + " (were set)");
    return 1;
}

namespace {

// Has the layout of one stored reference, because whole slot arrays are copied in and out of it as
// bytes; the assertion guards the size.
struct Slot {
    uint32_t target;
    uint16_t id;
    // Not read here, but it must travel with its slot when the slots are reordered.
    uint16_t word;
};
static_assert(sizeof(Slot) == 8);

} // namespace

// Reorders the member slots of each layer by the chosen key. Returns 1 even when the layers were
// already in order.
int SortExpertInt(HWND window, const SortData *sort)
{
    Store s(window);
    if (!s || !sort)
        return 0;
    const bool up = sort->ascending != 0;
    auto key = [&](OBJHANDLE h) -> int64_t {
        const MAP_COORDRECT r = ObjectBoundRect(s.kernel, h);
        switch (sort->key) {
        case EXPERT_SORT_X:
            // Ascending order goes by the low edge and descending by the high one. An object from
            // 10 to 90 has key 10 going up and 90 going down, so one order is not simply the other
            // reversed.
            return up ? r.x1 : r.x2;
        case EXPERT_SORT_Y:
            return up ? r.y1 : r.y2;
        case EXPERT_SORT_AREA:
            // The sides are widened before they are subtracted and multiplied: a square of 100000
            // has an area of 10000000000, too large for 32 bits. An empty rectangle gets 0, as two
            // negative sides would otherwise give a positive area.
            return rectEmpty(r) ? 0 : (int64_t(r.x2) - r.x1) * (int64_t(r.y2) - r.y1);
        default: {
            PointSetAccess a;
            return LockPointSet(s.kernel, h, a) ? int64_t(a.count) : 0;
        }
        }
    };
    for (const OBJHANDLE layer : s.layers()) {
        SettleSlots(s.kernel, layer);
        OBJectHead *head = HeadLock(s.kernel, layer);
        if (!head || !head->refsHeld)
            continue;
        char *slots = reinterpret_cast<char *>(head) + head->refOffset;
        // The slots are copied out because computing the keys locks other objects; the old pointer
        // is not used again, and the head is locked afresh before writing.
        std::vector<Slot> all(head->refsHeld);
        std::memcpy(all.data(), slots, all.size() * sizeof(Slot));
        // Other slots first, in their order; then the members by the key.
        std::vector<Slot> others, members;
        for (const Slot &slot : all)
            (slot.id == REF_LAYER_MEMBER ? members : others).push_back(slot);
        std::vector<std::pair<int64_t, Slot>> keyed;
        // Keys are computed once per member, which spares the sort from locking objects at each
        // comparison.
        for (const Slot &m : members)
            keyed.push_back({key(m.target), m});
        const auto byKey = [up](const auto &a, const auto &b) {
            // Strict in both directions, as a sort requires. With the stable sort, members with
            // equal keys keep their stored order, going down as well as up.
            return up ? a.first < b.first : a.first > b.first;
        };
        if (sort->key == EXPERT_SORT_POINTS) {
            // Only polygons and polylines have a point count: they are
            // ordered among themselves, the others keep their places.
            std::vector<size_t> at;
            std::vector<std::pair<int64_t, Slot>> lines;
            for (size_t i = 0; i < keyed.size(); ++i) {
                const uint16_t cls = s.classOf(keyed[i].second.target);
                if (cls == CLASS_POLYGON || cls == CLASS_POLYLINE) {
                    at.push_back(i);
                    lines.push_back(keyed[i]);
                }
            }
            std::stable_sort(lines.begin(), lines.end(), byKey);
            // Puts the sorted lines back into the places that lines held. Ascending, a polygon of
            // 5 points, a text and a polyline of 3 become polyline, text, polygon.
            for (size_t i = 0; i < at.size(); ++i)
                keyed[at[i]] = lines[i];
        } else {
            std::stable_sort(keyed.begin(), keyed.end(), byKey);
        }
        std::vector<Slot> sorted = others;
        for (const auto &k : keyed)
            sorted.push_back(k.second);
        // Compares the whole slot array, so a layer whose other slots stood between its members is
        // rewritten even if the members were in order. An unchanged layer does not mark the map.
        if (std::memcmp(sorted.data(), all.data(), all.size() * sizeof(Slot)) == 0)
            continue; // already in this order
        all = std::move(sorted);
        s.changed();
        head = HeadLock(s.kernel, layer);
        std::memcpy(reinterpret_cast<char *>(head) + head->refOffset, all.data(), all.size() * sizeof(Slot));
        // The last member may now sit in a different slot.
        ForgetMemberTail(s.kernel, layer);
    }
    return 1;
}

// Each step calls before, if one is given, and then runs its test. The tests get no flags pointer,
// so problems show only in the joined text.
int AllTestsExpert(HWND window, std::string *report, const std::function<void(ExpertStep)> &before)
{
    Store s(window);
    if (!s)
        return 0;
    std::string part, all;
    auto add = [&](const std::string &text) { all += (all.empty() ? "" : "\n\n") + text; };
    auto begin = [&](ExpertStep step) {
        if (before)
            before(step);
    };
    begin(ExpertStep::Polygons);
    PolygonsPolylinesExpert(window, &part, nullptr);
    add(part);
    begin(ExpertStep::Identifiers);
    IdentifiersExpert(window, &part);
    add(part);
    begin(ExpertStep::Texts);
    TextsExpert(window, EXPERT_TEXTS_RECALCULATE, &part, nullptr);
    add(part);
    begin(ExpertStep::Groups);
    GroupsExpert(window, &part, nullptr);
    add(part);
    // Comes after the four steps that can delete trees, so objects they leave unreachable are
    // killed too. The bounds follow, computed from what remains.
    begin(ExpertStep::Kernel);
    KernelExpert(window, &part);
    add(part);
    begin(ExpertStep::Bounds);
    BoundExpert(window);
    // BoundExpert produces no report of its own, so a fixed text stands in its place.
    add("BOUNDINGS REPORT:\nBounding Rectangles Propagated");
    begin(ExpertStep::Doughnuts);
    DoghnutsExpert(window, &part);
    add(part);
    PutIfAsked(report, all);
    return 1;
}
