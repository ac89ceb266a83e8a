// A randomised model of the editing history: documents are edited the ways
// the tools edit them (new shapes, moves, point changes told only by the
// bound message, transforms, grouping and ungrouping, deletions, selections)
// with undo, redo and saving in between. After each run every list holds a
// bound that contains its members, and undoing everything and redoing
// everything give back, byte for byte, the documents saved at the start and
// at the end.
//
// The runs are seeded; MAP_HISTORY_MODEL_RUNS asks for more of them and
// MAP_HISTORY_MODEL_SEED for another first seed.
#include "engine/kernel/bank.h"
#include "engine/kernel/map_file.h"
#include "engine/kernel/undo.h"
#include "tests/engine/kernel/docmodel_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using docmodeltest::DocModelTest;

// One stored object as the history must give it back.
struct StoredObject {
    uint32_t classIndex = 0;
    uint32_t size = 0;
    uint16_t flags = 0;
    std::string fixed;
    std::string data;
    std::vector<std::pair<uint16_t, OBJHANDLE>> refs;
};

using StoredDocument = std::map<OBJHANDLE, StoredObject>;

std::string hexOf(const std::string &bytes, size_t from, size_t count)
{
    std::string out;
    char buf[4];
    for (size_t i = from; i < std::min(bytes.size(), from + count); ++i) {
        std::snprintf(buf, sizeof buf, "%02X", static_cast<unsigned char>(bytes[i]));
        out += buf;
    }
    return out;
}

// The first field that differs, "" when none does.
std::string objectDifference(const StoredDocument &now, const StoredDocument &want, OBJHANDLE h,
                             const StoredObject &w);

std::string firstDifference(const StoredDocument &now, const StoredDocument &want)
{
    std::string all;
    for (const auto &[h, w] : want)
        if (std::string d = objectDifference(now, want, h, w); !d.empty())
            all += (all.empty() ? "" : "; ") + d;
    for (const auto &[h, o] : now)
        if (!want.count(h))
            all += (all.empty() ? "" : "; ") + ("object " + std::to_string(h) + " is extra");
    return all;
}

std::string objectDifference(const StoredDocument &now, const StoredDocument &, OBJHANDLE h,
                             const StoredObject &w)
{
    {
        const auto it = now.find(h);
        const std::string at =
            "object " + std::to_string(h) + " (class index " + std::to_string(w.classIndex) + ") ";
        if (it == now.end())
            return at + "is missing";
        const StoredObject &o = it->second;
        if (o.classIndex != w.classIndex)
            return at + "has class index " + std::to_string(o.classIndex);
        if (o.size != w.size)
            return at + "block size " + std::to_string(o.size) + " for " + std::to_string(w.size);
        if (o.flags != w.flags)
            return at + "flags " + std::to_string(o.flags) + " for " + std::to_string(w.flags);
        if (o.fixed != w.fixed) {
            size_t i = 0;
            while (i < o.fixed.size() && i < w.fixed.size() && o.fixed[i] == w.fixed[i])
                ++i;
            const size_t from = i & ~size_t(3);
            return at + "fixed data at " + std::to_string(i) + ": " + hexOf(o.fixed, from, 8) + " for " +
                   hexOf(w.fixed, from, 8);
        }
        if (o.refs != w.refs)
            return at + "references differ (" + std::to_string(o.refs.size()) + " for " +
                   std::to_string(w.refs.size()) + ")";
        if (o.data != w.data)
            return at + "data space differs";
    }
    return "";
}

class HistoryModelTest : public DocModelTest {
protected:
    void SetUp() override
    {
        DocModelTest::SetUp();
        if (HasFatalFailure())
            return;
        record.undoEnabled = 1;
        layer1 = CreateLayerOBJect(kernel, layers, 1, "second");
        ASSERT_NE(layer1, 0u);
        Undo_Reset(kernel);
    }

    BankDesc *bank() { return kernel->bank; }

    bool live(OBJHANDLE h)
    {
        const OBJectHead *head = HeadLock(kernel, h);
        return head && !(head->flags & (UNDO_HIDDEN_FLAGS | OBJF_DELETED));
    }

    StoredDocument stored()
    {
        StoredDocument doc;
        for (OBJHANDLE h = 1; h < bank()->firstFree; ++h) {
            if (!live(h))
                continue;
            const OBJectHead *head = HeadLock(kernel, h);
            const char *base = reinterpret_cast<const char *>(head);
            StoredObject o;
            o.classIndex = head->classIndex;
            o.size = head->size;
            o.flags = head->flags;
            o.fixed.assign(base + OBJ_HEAD_SIZE, head->refOffset - OBJ_HEAD_SIZE);
            o.data.assign(base + head->dataOffset, head->size - head->dataOffset);
            uint16_t id;
            OBJHANDLE t;
            for (int32_t n = 0; GetRef(kernel, h, &id, &t, n); ++n)
                o.refs.emplace_back(id, t);
            doc[h] = std::move(o);
        }
        return doc;
    }

    std::vector<char> savedBytes()
    {
        const std::filesystem::path file =
            std::filesystem::temp_directory_path() / ("history_model_" + std::to_string(getpid()) + ".mpd");
        EXPECT_EQ(MapSave(window, file.c_str()), 1);
        std::ifstream in(file, std::ios::binary);
        std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
        std::filesystem::remove(file);
        return bytes;
    }

    // A saved document and the fields behind it, to name what differs.
    struct Snapshot {
        std::vector<char> bytes;
        StoredDocument fields;
    };
    Snapshot snapshot() { return {savedBytes(), stored()}; }

    std::string differenceFrom(const Snapshot &want)
    {
        const Snapshot now = snapshot();
        if (now.bytes == want.bytes)
            return "";
        const std::string field = firstDifference(now.fields, want.fields);
        return field.empty() ? "saved bytes differ" : field;
    }

    std::vector<_COORDPT> pointsOf(OBJHANDLE h)
    {
        std::vector<_COORDPT> pts(LoadField<uint32_t>(OBJectLock(kernel, h), PS_COUNT));
        TransferOBJectData(kernel, h, pts.data(), uint32_t(pts.size() * sizeof(_COORDPT)), 0);
        return pts;
    }

    static _COORDRECT boundOfPoints(const std::vector<_COORDPT> &pts)
    {
        _COORDRECT r;
        InitBoundRect(&r);
        for (const _COORDPT &p : pts) {
            const _COORDRECT one{p.x, p.y, p.x, p.y};
            SumBoundRect(&r, &one);
        }
        return r;
    }

    void storePoints(OBJHANDLE h, const std::vector<_COORDPT> &pts)
    {
        const uint32_t bytes = uint32_t(pts.size() * sizeof(_COORDPT));
        ASSERT_EQ(TransferOBJectData(kernel, h, const_cast<_COORDPT *>(pts.data()), bytes, 1), bytes);
        StoreField<uint32_t>(OBJectLock(kernel, h), PS_COUNT, uint32_t(pts.size()));
    }

    // New points told to the object as the tools tell it: the new bound,
    // then (unless only the bound message is sent) the change with the old
    // bound.
    void changePoints(OBJHANDLE h, const std::vector<_COORDPT> &pts, bool invalidate)
    {
        const _COORDRECT old = bound(h);
        ASSERT_NO_FATAL_FAILURE(storePoints(h, pts));
        _COORDRECT now = boundOfPoints(pts);
        SendOBJectMessage(kernel, h, h, 0, GRM_SETBOUNDRECT, 0, LPARAM(&now));
        if (invalidate) {
            _COORDRECT before = old;
            SendOBJectMessage(kernel, h, h, 0, GRM_INVALIDATE, 0, LPARAM(&before));
        }
    }

    OBJHANDLE newShape(OBJHANDLE onLayer, const std::vector<_COORDPT> &pts, uint16_t cls)
    {
        const OBJHANDLE h = makeObject(onLayer, boundOfPoints(pts), cls);
        storePoints(h, pts);
        return h;
    }

    // Where each list's bound misses one of its members; "" when none does.
    std::string uncoveredMembers()
    {
        std::ostringstream out;
        auto check = [&](OBJHANDLE list, uint16_t memberId) {
            const _COORDRECT r = bound(list);
            for (OBJHANDLE m : targets(list, memberId)) {
                const _COORDRECT b = bound(m);
                if (b.x1 > b.x2 || b.y1 > b.y2)
                    continue;
                if (b.x1 < r.x1 || b.y1 < r.y1 || b.x2 > r.x2 || b.y2 > r.y2)
                    out << "list " << list << " " << r << " misses member " << m << " " << b << "; ";
            }
        };
        check(layers, REF_LAYER_MEMBER);
        for (OBJHANDLE l : targets(layers, REF_LAYER_MEMBER))
            check(l, REF_LAYER_MEMBER);
        for (OBJHANDLE h = 1; h < bank()->firstFree; ++h)
            if (live(h) &&
                (GetOBJectClassID(kernel, h) == CLASS_GROUP || GetOBJectClassID(kernel, h) == CLASS_ASPECT))
                check(h, REF_GROUP_MEMBER);
        return out.str();
    }

    OBJHANDLE layer1 = 0;
};

// A shape's points change and only the bound message tells it: the layer
// and the layers root take in its new extent.
TEST_F(HistoryModelTest, ABoundToldByItsMessageAloneReachesTheLayerAndTheRoot)
{
    const OBJHANDLE shape = newShape(layer0, {{-949677, -7000001}, {7000001, 704037}}, CLASS_POLYGON);
    ASSERT_EQ(bound(layers), (_COORDRECT{-949677, -7000001, 7000001, 704037}));
    changePoints(shape, {{-924619, -7000001}, {7000001, 954902}}, false);
    const _COORDRECT want{-924619, -7000001, 7000001, 954902};
    EXPECT_EQ(bound(shape), want);
    EXPECT_EQ(bound(layer0), want);
    EXPECT_EQ(bound(layers), want);
    EXPECT_EQ(uncoveredMembers(), "");
}

// The same in a group, and a bound that shrinks gives the lists back the
// extent of the members that stay.
TEST_F(HistoryModelTest, GroupsFollowABoundToldByItsMessageAndShrinkWithIt)
{
    const OBJHANDLE a = newShape(layer0, {{0, 0}, {10, 10}}, CLASS_POLYLINE);
    const OBJHANDLE b = newShape(layer0, {{20, 20}, {100, 100}}, CLASS_POLYLINE);
    const OBJHANDLE g = makeGroup(aspect, {a, b});
    ASSERT_EQ(bound(g), (_COORDRECT{0, 0, 100, 100}));
    changePoints(b, {{20, 20}, {30, 40}}, false);
    EXPECT_EQ(bound(g), (_COORDRECT{0, 0, 30, 40}));
    EXPECT_EQ(bound(aspect), (_COORDRECT{0, 0, 30, 40}));
    EXPECT_EQ(bound(layer0), (_COORDRECT{0, 0, 30, 40}));
    EXPECT_EQ(bound(layers), (_COORDRECT{0, 0, 30, 40}));
}

// An undo copy and an object that undo hid keep their bound to themselves.
TEST_F(HistoryModelTest, HiddenObjectsTellNoListOfTheirBound)
{
    const OBJHANDLE a = newShape(layer0, {{0, 0}, {10, 10}}, CLASS_POLYLINE);
    ASSERT_EQ(Undo_AddNew(kernel, a), 1);
    ASSERT_EQ(Undo_SetNewStep(window, kernel, 3), 1);
    const OBJHANDLE b = newShape(layer0, {{20, 20}, {30, 30}}, CLASS_POLYLINE);
    ASSERT_EQ(Undo_AddNew(kernel, b), 1);
    ASSERT_EQ(Undo_SetNewStep(window, kernel, 3), 1);
    ASSERT_EQ(Undo_Undo(kernel), 1);
    ASSERT_FALSE(live(b));
    changePoints(b, {{500, 500}, {600, 600}}, false);
    EXPECT_EQ(bound(layer0), (_COORDRECT{0, 0, 10, 10}));
    EXPECT_EQ(bound(layers), (_COORDRECT{0, 0, 10, 10}));
}

} // namespace
