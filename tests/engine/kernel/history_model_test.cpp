// A randomised model of the editing history: documents are edited the ways
// the tools edit them (new shapes, moves, point changes told only by the
// bound message, transforms, grouping and ungrouping, deletions, selections,
// new, deleted and moved layers, layer groups) with undo, redo and saving
// in between. After every operation each list
// holds a bound that contains its members and the selection's fields hold;
// undoing everything gives back every stored field of the document saved at
// the start, and redoing everything those of the document saved at the end,
// but for the selection, which the history does not keep (the saved bytes
// are compared too when nothing is selected).
//
// The runs are seeded, each on a new document; MAP_HISTORY_MODEL_RUNS asks
// for more of them and MAP_HISTORY_MODEL_SEED for another first seed.
#include "engine/kernel/bank.h"
#include "engine/kernel/map_file.h"
#include "engine/kernel/object_classes.h"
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

constexpr int kDefaultRuns = 12;
constexpr int kOpsPerRun = 40;
// The kinds of operation of the model; layer moves joined last.
constexpr int kKindsBeforeLayerMoves = 17;
constexpr int kAllKinds = 18;

int runsWanted()
{
    if (const char *v = std::getenv("MAP_HISTORY_MODEL_RUNS"))
        if (const int n = std::atoi(v); n > 0)
            return n;
    return kDefaultRuns;
}

uint32_t firstSeed()
{
    if (const char *v = std::getenv("MAP_HISTORY_MODEL_SEED"))
        return uint32_t(std::strtoul(v, nullptr, 10));
    return 7001;
}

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

std::string objectDifference(const StoredDocument &now, const StoredDocument &want, OBJHANDLE h,
                             const StoredObject &w);

// The fields that differ, "" when none does.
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
            "object " + std::to_string(h) + " (class " + std::to_string(GetClassId(int(w.classIndex))) + ") ";
        if (it == now.end())
            return at + "is missing";
        const StoredObject &o = it->second;
        if (o.classIndex != w.classIndex)
            return at + "has class index " + std::to_string(o.classIndex);
        if (o.size != w.size && o.size && w.size)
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

    // A new document and window in place of the fixture's.
    void newDocument()
    {
        TearDown();
        record = _WNDRES{};
        windowMessages.clear();
        notifications.clear();
        boxes.clear();
        SetUp();
    }

    // The blocks of the objects but for the count of links that point at
    // them: an object that undo hid keeps its links, and they count until
    // the history drops it.
    std::string blocksOf(std::initializer_list<OBJHANDLE> objects)
    {
        std::string out;
        for (OBJHANDLE h : objects) {
            const OBJectHead *head = HeadLock(kernel, h);
            std::string bytes(reinterpret_cast<const char *>(head), head->size);
            StoreField<uint32_t>(bytes.data(), offsetof(OBJectHead, refsIncoming), 0);
            out += hexOf(bytes, 0, 4096) + " / ";
        }
        return out;
    }

    // Undoes and redoes the last step twice: the blocks are as they were
    // before it after each undo, and as it left them after each redo.
    template <typename Blocks>
    void undoAndRedoGiveBack(Blocks blocks, const std::string &before, const std::string &after)
    {
        for (int round = 0; round < 2; ++round) {
            ASSERT_EQ(Undo_Undo(kernel), 1);
            EXPECT_EQ(blocks(), before) << "undone, round " << round;
            ASSERT_EQ(Undo_Redo(kernel), 1);
            EXPECT_EQ(blocks(), after) << "redone, round " << round;
        }
    }

    BankDesc *bank() { return kernel->bank; }

    bool live(OBJHANDLE h)
    {
        const OBJectHead *head = HeadLock(kernel, h);
        return head && !(head->flags & (UNDO_HIDDEN_FLAGS | OBJF_DELETED));
    }

    // Every stored field of the document but those of the selection, which
    // the history does not keep: the selection list itself, the objects'
    // links to it and their selected marks, and the selected members and
    // points that the lists take from it. A block that holds a link to the
    // selection is as large as that link makes it.
    StoredDocument stored()
    {
        StoredDocument doc;
        for (OBJHANDLE h = 1; h < bank()->firstFree; ++h) {
            const uint16_t cls = GetOBJectClassID(kernel, h);
            if (!live(h) || cls == CLASS_SELLIST)
                continue;
            const OBJectHead *head = HeadLock(kernel, h);
            const char *base = reinterpret_cast<const char *>(head);
            StoredObject o;
            o.classIndex = head->classIndex;
            o.size = head->size;
            o.flags = head->flags;
            o.fixed.assign(base + OBJ_HEAD_SIZE, head->refOffset - OBJ_HEAD_SIZE);
            o.data.assign(base + head->dataOffset, head->size - head->dataOffset);
            bool selection = false;
            uint16_t id;
            OBJHANDLE t;
            for (int32_t n = 0; GetRef(kernel, h, &id, &t, n); ++n) {
                if (id == REF_SELECTED_BACK)
                    selection = true;
                else
                    o.refs.emplace_back(id, t);
            }
            if (selection)
                o.size = 0;
            if (cls < 0x100 || (cls & (CLASSBIT_LAYERTREE | CLASSBIT_GROUPTREE))) {
                const auto flags = LoadField<uint16_t>(o.fixed.data(), GOH_FLAGS);
                StoreField<uint16_t>(o.fixed.data(), GOH_FLAGS,
                                     uint16_t(flags & ~(GF_SELECTED | GF_SELLISTCOPY | GF_DRAWNSELECTED)));
                StoreField(o.fixed.data(), GOH_SELPOINT, _COORDPT{0, 0});
                if (cls & CLASSBIT_LIST)
                    StoreField<int32_t>(o.fixed.data(), GOH_SELSLOT, 0);
            }
            doc[h] = std::move(o);
        }
        return doc;
    }

    // What the selection's fields say that does not hold; "" when all hold:
    // the list and its objects name each other, selected marks are on the
    // selected objects only, the lists' selected members are theirs, and the
    // list's current and last deselected objects are in the document.
    std::string selectionProblems()
    {
        std::ostringstream out;
        const std::vector<OBJHANDLE> chosen = selected();
        for (OBJHANDLE h = 1; h < bank()->firstFree; ++h) {
            const uint16_t cls = GetOBJectClassID(kernel, h);
            if (!live(h) || !(cls < 0x100 || cls == CLASS_GROUP))
                continue;
            const bool inList = std::count(chosen.begin(), chosen.end(), h) > 0;
            const bool back = FindReference(kernel, h, REF_SELECTED_BACK, selList) >= 0;
            const bool marked = (graphFlags(h) & GF_SELECTED) != 0;
            if (inList != back || inList != marked)
                out << "object " << h << " class " << cls << " listed " << inList << " linked " << back
                    << " marked " << marked << "; ";
        }
        for (OBJHANDLE h = 1; h < bank()->firstFree; ++h) {
            const uint16_t cls = GetOBJectClassID(kernel, h);
            if (!live(h) || !(cls & CLASSBIT_LAYERTREE))
                continue;
            const int32_t slot = LoadField<int32_t>(OBJectLock(kernel, h), GOH_SELSLOT);
            if (slot < -1 || slot >= int32_t(HeadLock(kernel, h)->refsHeld))
                out << "list " << h << " names slot " << slot << "; ";
        }
        const char *p = OBJectLock(kernel, selList);
        const auto current = LoadField<int32_t>(p, GOH_SELSLOT);
        const auto last = LoadField<uint32_t>(p, offsetof(SelList, lastDeselected));
        if (current != -1 && current != 0 && !live(OBJHANDLE(current)))
            out << "current object " << current << " is gone; ";
        if (last && !live(last))
            out << "last deselected " << last << " is gone; ";
        return out.str();
    }

    // What a command records before it changes anything, as the tools do:
    // the layers root, the selection list, the active layer, the selected
    // objects with the leaves of selected groups, and their layers.
    void recordSelection(OBJHANDLE alsoLayer = 0)
    {
        std::vector<OBJHANDLE> changed{layers, selList, GetActiveLayer(kernel, layers), alsoLayer};
        std::vector<OBJHANDLE> todo = selected();
        while (!todo.empty()) {
            const OBJHANDLE h = todo.back();
            todo.pop_back();
            changed.push_back(h);
            changed.push_back(GetOBJectLayer(kernel, h));
            for (OBJHANDLE m : targets(h, REF_GROUP_MEMBER))
                todo.push_back(m);
        }
        std::sort(changed.begin(), changed.end());
        changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
        for (OBJHANDLE h : changed) {
            if (h) {
                ASSERT_EQ(Undo_ChangeObject(kernel, h), 1);
            }
        }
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

    std::string differenceFrom(const StoredDocument &want) { return firstDifference(stored(), want); }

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

    // A new layer, as the control's layer creation records it: the layer
    // put under the layer groups' root, then added, in a step of its own.
    OBJHANDLE newLayerStep(int32_t number)
    {
        const OBJHANDLE l = CreateLayerOBJect(kernel, layers, number, "made");
        EXPECT_NE(l, 0u);
        if (!l)
            return 0;
        EXPECT_EQ(LG_SetInt(kernel, nullptr, LG_RootGet(kernel, layers), &l, 1, 0, 0), 1);
        EXPECT_EQ(Undo_AddNew(kernel, l), 1);
        EXPECT_EQ(Undo_SetNewStep(window, kernel, 8), 1);
        return l;
    }

    // The model: seeded runs of random edits of the first kinds of operation
    // (the kinds are numbered in the order they joined the model, so that a
    // sequence recorded before a kind joined runs as it did).
    struct ModelSettings {
        uint32_t firstSeed;
        int runs;
        bool newDocuments; // each run on a new document, else on the last run's
        int kinds;
    };

    void runModel(const ModelSettings &m)
    {
        std::vector<OBJHANDLE> madeGroups, madeLayers;
        for (int run = 0; run < m.runs; ++run) {
            const uint32_t seed = m.firstSeed + uint32_t(run);
            SCOPED_TRACE("seed " + std::to_string(seed));
            // Each run starts from an empty history: on a new document, or on
            // the document the last run left, its selection cleared.
            if (m.newDocuments) {
                ASSERT_NO_FATAL_FAILURE(newDocument());
                madeGroups.clear();
                madeLayers.clear();
            }
            SetSelection(window, nullptr, 0, 0, 0);
            Undo_Reset(kernel);
            std::mt19937 rng(seed);
            auto pick = [&rng](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(rng)); };
            auto coord = [&](int span) { return int32_t(pick(2 * span + 1) - span); };
            auto somePoints = [&] {
                std::vector<_COORDPT> pts(size_t(2 + pick(4)));
                const int span = pick(4) == 0 ? 7000000 : 1000;
                for (_COORDPT &p : pts)
                    p = {coord(span), coord(span)};
                return pts;
            };
            auto drawables = [&] {
                std::vector<OBJHANDLE> out;
                for (OBJHANDLE l : layerOrder())
                    for (OBJHANDLE h : targets(l, REF_LAYER_MEMBER))
                        out.push_back(h);
                return out;
            };
            // The layers the model made that are in the document now.
            auto liveMadeLayers = [&] {
                std::vector<OBJHANDLE> out;
                for (OBJHANDLE l : layerOrder())
                    if (std::count(madeLayers.begin(), madeLayers.end(), l))
                        out.push_back(l);
                return out;
            };
            auto anyOf = [&](const std::vector<OBJHANDLE> &v) {
                return v.empty() ? 0 : v[size_t(pick(int(v.size())))];
            };
            // The groups of map objects in the active aspect (the layer groups
            // are none of them).
            auto objectGroups = [&] {
                std::vector<OBJHANDLE> out;
                for (OBJHANDLE h : targets(aspect, REF_GROUP_MEMBER))
                    if (std::count(madeGroups.begin(), madeGroups.end(), h))
                        out.push_back(h);
                return out;
            };
            auto topLevel = [&] {
                std::vector<OBJHANDLE> out = objectGroups();
                for (OBJHANDLE h : drawables())
                    if (!GroupParentGet(kernel, h))
                        out.push_back(h);
                return out;
            };

            const StoredDocument start = stored();

            for (int op = 0; op < kOpsPerRun; ++op) {
                const int what = pick(m.kinds);
                SCOPED_TRACE("operation " + std::to_string(op) + " of kind " + std::to_string(what));
                if (what < 3) {
                    const std::vector<OBJHANDLE> made = liveMadeLayers();
                    const OBJHANDLE layer = !made.empty() && pick(3) == 0 ? anyOf(made)
                                            : pick(2)                     ? layer0
                                                                          : layer1;
                    ASSERT_NO_FATAL_FAILURE(recordSelection(layer));
                    const OBJHANDLE h =
                        newShape(layer, somePoints(), pick(2) ? CLASS_POLYGON : CLASS_POLYLINE);
                    ASSERT_EQ(Undo_AddNew(kernel, h), 1);
                    ASSERT_EQ(Undo_SetNewStep(window, kernel, 2), 1);
                } else if (what < 6) {
                    // A move, a point change told by the bound message alone, or
                    // a turn about the shape's first point.
                    const OBJHANDLE h = anyOf(drawables());
                    if (!h)
                        continue;
                    ASSERT_NO_FATAL_FAILURE(recordSelection());
                    ASSERT_EQ(Undo_ChangeObject(kernel, h), 1);
                    std::vector<_COORDPT> pts = pointsOf(h);
                    if (what == 3) {
                        const int32_t dx = coord(300), dy = coord(300);
                        for (_COORDPT &p : pts)
                            p = {p.x + dx, p.y + dy};
                    } else if (what == 4) {
                        pts = somePoints();
                    } else {
                        const double a = pick(360) * std::numbers::pi / 180.0;
                        const _COORDPT c = pts.front();
                        for (_COORDPT &p : pts) {
                            const double x = p.x - c.x, y = p.y - c.y;
                            p = {int32_t(std::lround(c.x + x * std::cos(a) - y * std::sin(a))),
                                 int32_t(std::lround(c.y + x * std::sin(a) + y * std::cos(a)))};
                        }
                    }
                    ASSERT_NO_FATAL_FAILURE(changePoints(h, pts, what != 4));
                    ASSERT_EQ(Undo_SetNewStep(window, kernel, what == 3 ? 250 : what == 4 ? 220 : 252), 1);
                } else if (what == 6) {
                    // Grouping the selection, as the grouping command records it.
                    std::vector<OBJHANDLE> free = topLevel();
                    if (free.size() < 2)
                        continue;
                    std::shuffle(free.begin(), free.end(), rng);
                    free.resize(size_t(2 + pick(int(std::min<size_t>(free.size() - 1, 3)))));
                    SetSelection(window, free.data(), uint32_t(free.size()), 0, 0);
                    ASSERT_NO_FATAL_FAILURE(recordSelection());
                    for (OBJHANDLE m : free)
                        ASSERT_EQ(Undo_ChangeObject(kernel, m), 1);
                    ASSERT_EQ(Undo_ChangeObject(kernel, aspect), 1);
                    const OBJHANDLE g = MakeGroup(kernel, groups, selList, 0);
                    ASSERT_NE(g, 0u);
                    madeGroups.push_back(g);
                    SetSelection(window, &g, 1, 0, 0);
                    ASSERT_EQ(Undo_AddNew(kernel, g), 1);
                    ASSERT_EQ(Undo_SetNewStep(window, kernel, 201), 1);
                } else if (what == 7) {
                    // Ungrouping, as the ungrouping command records it.
                    const OBJHANDLE g = anyOf(objectGroups());
                    if (!g)
                        continue;
                    SetSelection(window, &g, 1, 0, 0);
                    ASSERT_NO_FATAL_FAILURE(recordSelection());
                    const std::vector<OBJHANDLE> members = targets(g, REF_GROUP_MEMBER);
                    ASSERT_EQ(Undo_DeleteOBJect(kernel, g), 1);
                    SetSelection(window, members.data(), uint32_t(members.size()), 1, 0);
                    ASSERT_EQ(Undo_SetNewStep(window, kernel, 202), 1);
                } else if (what == 8) {
                    const OBJHANDLE h = anyOf(topLevel());
                    if (!h)
                        continue;
                    ASSERT_NO_FATAL_FAILURE(recordSelection());
                    ASSERT_EQ(Undo_DeleteTree(kernel, h), 1);
                    ASSERT_EQ(Undo_SetNewStep(window, kernel, 100), 1);
                } else if (what == 9) {
                    std::vector<OBJHANDLE> chosen;
                    for (int n = 1 + pick(3); n > 0; --n)
                        if (const OBJHANDLE h = anyOf(pick(2) ? topLevel() : drawables()))
                            chosen.push_back(h);
                    SetSelection(window, chosen.data(), uint32_t(chosen.size()), pick(2), 0);
                } else if (what == 10) {
                    SetSelection(window, nullptr, 0, 0, 0);
                } else if (what < 12) {
                    for (int n = 1 + pick(3); n > 0 && Undo_Undo(kernel);)
                        --n;
                } else if (what == 12) {
                    for (int n = 1 + pick(3); n > 0 && Undo_Redo(kernel);)
                        --n;
                } else if (what == 13) {
                    savedBytes();
                } else if (what == 14) {
                    const OBJHANDLE l = newLayerStep(100 + int32_t(madeLayers.size()));
                    ASSERT_NE(l, 0u);
                    madeLayers.push_back(l);
                } else if (what == 15) {
                    // A made layer deleted with its objects.
                    const OBJHANDLE l = anyOf(liveMadeLayers());
                    if (!l)
                        continue;
                    ASSERT_NO_FATAL_FAILURE(recordSelection(l));
                    ASSERT_EQ(Undo_DeleteTree(kernel, l), 1);
                    ASSERT_EQ(Undo_SetNewStep(window, kernel, 102), 1);
                } else if (what == 16) {
                    // A layer group made of one or two layers, taken from the
                    // groups they hang in, whose blocks are recorded first.
                    std::vector<OBJHANDLE> chosen{anyOf(layerOrder())};
                    if (pick(2))
                        if (const OBJHANDLE l = anyOf(layerOrder()); l != chosen.front())
                            chosen.push_back(l);
                    const OBJHANDLE root = LG_RootGet(kernel, layers);
                    ASSERT_NE(root, 0u);
                    std::vector<OBJHANDLE> changed{root};
                    for (OBJHANDLE l : chosen) {
                        changed.push_back(l);
                        changed.push_back(GroupParentGet(kernel, l));
                    }
                    std::sort(changed.begin(), changed.end());
                    changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
                    for (OBJHANDLE h : changed) {
                        if (h) {
                            ASSERT_EQ(Undo_ChangeObject(kernel, h), 1);
                        }
                    }
                    OBJHANDLE g = 0;
                    ASSERT_EQ(map_LG_Create(&record, "set", &g, chosen.data(), uint32_t(chosen.size()), 0),
                              1);
                    ASSERT_EQ(Undo_AddNew(kernel, g), 1);
                    ASSERT_EQ(Undo_SetNewStep(window, kernel, 9), 1);
                } else {
                    // A layer moved one place up or down in the drawing order,
                    // as the layer settings move it, the move recording the
                    // Layers root. No layer moves behind the last one.
                    const std::vector<OBJHANDLE> order = layerOrder();
                    const OBJHANDLE l = anyOf(order);
                    const int32_t place = LayerPlaceGet(kernel, l, layers);
                    ASSERT_GE(place, 0);
                    const int32_t to = pick(2) ? place + 1 : place - 1;
                    if (to < 0)
                        continue;
                    std::vector<OBJHANDLE> want = order;
                    want.erase(want.begin() + place);
                    want.insert(want.begin() + std::min<ptrdiff_t>(to, ptrdiff_t(want.size()) - 1), l);
                    const OBJHANDLE active = GetActiveLayer(kernel, layers);
                    ASSERT_EQ(LayerPlaceSet(kernel, l, to, layers, 1), 1);
                    ASSERT_EQ(layerOrder(), want);
                    ASSERT_EQ(GetActiveLayer(kernel, layers), active);
                    ASSERT_EQ(Undo_SetNewStep(window, kernel, 261), 1);
                }
                ASSERT_EQ(uncoveredMembers(), "");
                ASSERT_EQ(selectionProblems(), "");
            }
            while (Undo_Redo(kernel)) {
            }
            ASSERT_EQ(uncoveredMembers(), "") << "after redoing everything";
            // The selection is no part of the history: the run ends with none,
            // as it started.
            SetSelection(window, nullptr, 0, 0, 0);
            const StoredDocument end = stored();
            const std::vector<char> endBytes = savedBytes();
            while (Undo_Undo(kernel)) {
            }
            ASSERT_EQ(differenceFrom(start), "") << "after undoing everything";
            ASSERT_EQ(uncoveredMembers(), "") << "after undoing everything";
            ASSERT_EQ(selectionProblems(), "") << "after undoing everything";
            while (Undo_Redo(kernel)) {
            }
            ASSERT_EQ(differenceFrom(end), "") << "after redoing everything";
            ASSERT_EQ(uncoveredMembers(), "") << "after redoing everything again";
            ASSERT_EQ(selectionProblems(), "") << "after redoing everything again";
            // Nothing was selected at the end: the saved document is the same,
            // byte for byte.
            if (selected().empty()) {
                EXPECT_TRUE(savedBytes() == endBytes) << "the saved document after redoing everything";
            }
        }
    }

    // Saves the document and reads it back in place of the fixture's, as
    // opening it again does: the history starts empty, and the handles of
    // the objects written (those in `keep` too) are renumbered.
    void saveAndReadBack(std::vector<OBJHANDLE> &keep)
    {
        std::map<OBJHANDLE, OBJHANDLE> renumbered;
        OBJHANDLE next = 1;
        for (OBJHANDLE h = 1; h < bank()->firstFree; ++h)
            if (live(h))
                renumbered[h] = next++;
        const std::filesystem::path file =
            std::filesystem::temp_directory_path() / ("history_reread_" + std::to_string(getpid()) + ".mpd");
        ASSERT_EQ(MapSave(window, file.c_str()), 1);
        KernelDelete(record.kernel);
        record.kernel = nullptr;
        OBJHANDLE root = 0;
        OBJectKernel *read = nullptr;
        std::string refused;
        ASSERT_EQ(ReadMapFileReporting(window, file.c_str(), &root, &read, 0, &refused), 1) << refused;
        std::filesystem::remove(file);
        kernel = read;
        ASSERT_EQ(SetRootOBJect(window, root), root);
        for (OBJHANDLE *h : {&all, &layers, &groups, &undo, &selList, &idsList, &aspect, &layer0, &layer1})
            *h = renumbered.at(*h);
        for (OBJHANDLE &h : keep)
            h = renumbered.at(h);
        Undo_Reset(kernel);
    }

    // Groups the objects as the grouping command records it; the new group.
    OBJHANDLE groupStep(const std::vector<OBJHANDLE> &members)
    {
        SetSelection(window, members.data(), uint32_t(members.size()), 0, 0);
        recordSelection();
        for (OBJHANDLE m : members)
            EXPECT_EQ(Undo_ChangeObject(kernel, m), 1);
        EXPECT_EQ(Undo_ChangeObject(kernel, aspect), 1);
        const OBJHANDLE g = MakeGroup(kernel, groups, selList, 0);
        EXPECT_NE(g, 0u);
        SetSelection(window, &g, 1, 0, 0);
        EXPECT_EQ(Undo_AddNew(kernel, g), 1);
        EXPECT_EQ(Undo_SetNewStep(window, kernel, 201), 1);
        return g;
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

// A named group's block is not a whole number of slots long: a member's
// link that a deletion takes out and its undo puts back must leave the block
// as it was on each side, byte for byte.
TEST_F(HistoryModelTest, ANamedGroupComesBackByteForByteWhenItsMemberIsDeletedUndoneAndRedone)
{
    std::vector<OBJHANDLE> members;
    for (int32_t i = 0; i < 5; ++i)
        members.push_back(newShape(layer0, {{i, i}, {i + 10, i + 10}}, CLASS_POLYLINE));
    const OBJHANDLE g = makeGroup(aspect, members);
    ASSERT_EQ(GrupNameSet(kernel, g, "four"), 1);
    Undo_Reset(kernel);
    auto block = [&] {
        const OBJectHead *head = HeadLock(kernel, g);
        return std::string(reinterpret_cast<const char *>(head), head->size);
    };
    const std::string before = block();
    for (OBJHANDLE m : {members[4], members[3], members[2]})
        ASSERT_EQ(Undo_DeleteOBJect(kernel, m), 1);
    ASSERT_EQ(Undo_SetNewStep(window, kernel, 100), 1);
    const std::string after = block();
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(Undo_Undo(kernel), 1);
        EXPECT_EQ(hexOf(block(), 0, 4096), hexOf(before, 0, 4096)) << "undone, round " << round;
        ASSERT_EQ(Undo_Redo(kernel), 1);
        EXPECT_EQ(hexOf(block(), 0, 4096), hexOf(after, 0, 4096)) << "redone, round " << round;
    }
}

// A named group read from a file has a block just large enough; selecting
// it grows the slot array, and the growth rounds the block's size, so the
// slot area holds bytes short of a slot, which no deselection gives back.
// Neither they nor the spare slots are the document's: the group selected
// and let go, and grouped with a shape and the grouping undone, saves as it
// was read, byte for byte, its name where it was.
TEST_F(HistoryModelTest, ANamedGroupReadBackSavesTheSameAfterItsSelectionAndAnUndoneGrouping)
{
    std::vector<OBJHANDLE> kept{newShape(layer0, {{1, 1}, {10, 30}, {5, 1}}, CLASS_POLYGON),
                                newShape(layer0, {{50, 50}, {60, 80}, {55, 50}}, CLASS_POLYGON)};
    const OBJHANDLE made = makeGroup(aspect, kept);
    ASSERT_EQ(GrupNameSet(kernel, made, "four"), 1);
    kept = {made, newShape(layer0, {{-9, -9}, {-1, -1}, {-5, -9}}, CLASS_POLYGON)};
    ASSERT_NO_FATAL_FAILURE(saveAndReadBack(kept));
    const OBJHANDLE g = kept[0], other = kept[1];
    // The selection list names the object deselected last: the other shape
    // each time.
    auto deselectLastTheOther = [&] {
        SetSelection(window, &other, 1, 0, 0);
        SetSelection(window, nullptr, 0, 0, 0);
    };
    deselectLastTheOther();
    const std::vector<char> read = savedBytes();
    const uint32_t slotArea = HeadLock(kernel, g)->dataOffset - HeadLock(kernel, g)->refOffset;

    SetSelection(window, &g, 1, 0, 0);
    deselectLastTheOther();
    ASSERT_NE((HeadLock(kernel, g)->dataOffset - HeadLock(kernel, g)->refOffset - slotArea) % 8, 0u)
        << "the case shows no rounding";
    EXPECT_TRUE(savedBytes() == read) << "selected and let go";

    const OBJHANDLE shape = newShape(layer0, {{90, 90}, {99, 99}, {95, 90}}, CLASS_POLYGON);
    ASSERT_EQ(Undo_AddNew(kernel, shape), 1);
    ASSERT_EQ(Undo_SetNewStep(window, kernel, 2), 1);
    groupStep({g, shape});
    while (Undo_Undo(kernel)) {
    }
    deselectLastTheOther();
    EXPECT_TRUE(savedBytes() == read) << "grouped with a new shape, and everything undone";
}

// A group that was selected keeps the room of its selection link when it is
// let go. Grouping it with another shape records its block and then links it
// to the new group; undoing the grouping takes that link out of the group's
// block before the saved block comes back, so that redo gets a block whose
// slot array the removal shrank: it must still end as the grouping left it,
// byte for byte, and so must undo. Groups of several sizes meet the
// shrinking of the slot array at different counts.
TEST_F(HistoryModelTest, AGroupLetGoAndGroupedAgainComesBackByteForByteOnEachSide)
{
    // The block but for the count of links that point at it: the new group
    // that undo hides keeps its links, and they count until the history
    // drops it.
    auto block = [&](OBJHANDLE h) {
        const OBJectHead *head = HeadLock(kernel, h);
        std::string bytes(reinterpret_cast<const char *>(head), head->size);
        StoreField<uint32_t>(bytes.data(), offsetof(OBJectHead, refsIncoming), 0);
        return hexOf(bytes, 0, 4096);
    };
    for (int32_t members = 2; members <= 7; ++members) {
        SCOPED_TRACE(std::to_string(members) + " members");
        std::vector<OBJHANDLE> inner;
        for (int32_t i = 0; i < members; ++i)
            inner.push_back(newShape(layer0, {{i, i}, {i + 10, i + 10}}, CLASS_POLYLINE));
        SetSelection(window, inner.data(), uint32_t(inner.size()), 0, 0);
        const OBJHANDLE g = MakeGroup(kernel, groups, selList, 0);
        ASSERT_NE(g, 0u);
        SetSelection(window, &g, 1, 0, 0);
        SetSelection(window, nullptr, 0, 0, 0);
        const OBJHANDLE other = newShape(layer1, {{50, 50}, {60, 70}}, CLASS_POLYGON);
        Undo_Reset(kernel);

        // Grouping, as the grouping command records it.
        std::vector<OBJHANDLE> chosen{g, other};
        SetSelection(window, chosen.data(), uint32_t(chosen.size()), 0, 0);
        ASSERT_NO_FATAL_FAILURE(recordSelection());
        for (OBJHANDLE m : chosen)
            ASSERT_EQ(Undo_ChangeObject(kernel, m), 1);
        ASSERT_EQ(Undo_ChangeObject(kernel, aspect), 1);
        const std::string before = block(g);
        const OBJHANDLE outer = MakeGroup(kernel, groups, selList, 0);
        ASSERT_NE(outer, 0u);
        SetSelection(window, &outer, 1, 0, 0);
        ASSERT_EQ(Undo_AddNew(kernel, outer), 1);
        ASSERT_EQ(Undo_SetNewStep(window, kernel, 201), 1);
        const std::string after = block(g);
        for (int round = 0; round < 2; ++round) {
            ASSERT_EQ(Undo_Undo(kernel), 1);
            EXPECT_EQ(block(g), before) << "undone, round " << round;
            ASSERT_EQ(Undo_Redo(kernel), 1);
            EXPECT_EQ(block(g), after) << "redone, round " << round;
        }
        EXPECT_EQ(uncoveredMembers(), "");
        EXPECT_EQ(selectionProblems(), "");
    }
}

// A new layer is linked into the Layers root and the layer groups' root
// before the history hears of it: undoing its creation gives both roots back
// as they were before it, byte for byte, though taking its links out leaves
// their slot arrays larger than they were, and redoing it gives them back as
// it left them. Layers made one after another meet the growth of the slot
// arrays at different counts; the layer groups' root is named, so its slot
// area is not a whole number of slots.
TEST_F(HistoryModelTest, LayerCreationUndoneAndRedoneGivesBackTheRootsByteForByte)
{
    const OBJHANDLE groupRoot = LG_RootGet(kernel, layers);
    ASSERT_NE(groupRoot, 0u);
    auto blocks = [&] { return blocksOf({layers, groupRoot}); };
    for (int32_t n = 0; n < 8; ++n) {
        SCOPED_TRACE("layer " + std::to_string(n));
        const std::string before = blocks();
        ASSERT_NE(newLayerStep(200 + n), 0u);
        ASSERT_NO_FATAL_FAILURE(undoAndRedoGiveBack(blocks, before, blocks()));
    }
}

// The selection is no part of the history: a selected group whose members
// a step deleted keeps its slot array until it is deselected, and then the
// array shrinks between two steps. The group keeps the block it has then
// through the undo and redo of the next step. Groups of several sizes meet
// the shrinking at different counts.
TEST_F(HistoryModelTest, AGroupDeselectedBetweenStepsKeepsItsBlockThroughTheNextOne)
{
    for (int32_t members = 4; members <= 12; ++members) {
        SCOPED_TRACE(std::to_string(members) + " members");
        std::vector<OBJHANDLE> inner;
        for (int32_t i = 0; i < members; ++i)
            inner.push_back(newShape(layer0, {{i, i}, {i + 10, i + 10}}, CLASS_POLYLINE));
        const OBJHANDLE g = makeGroup(aspect, inner);
        SetSelection(window, &g, 1, 0, 0);
        Undo_Reset(kernel);
        ASSERT_NO_FATAL_FAILURE(recordSelection());
        for (int32_t i = members / 2; i < members; ++i)
            ASSERT_EQ(Undo_DeleteOBJect(kernel, inner[size_t(i)]), 1);
        ASSERT_EQ(Undo_SetNewStep(window, kernel, 100), 1);
        SetSelection(window, nullptr, 0, 0, 0);
        const std::string before = blocksOf({g});
        ASSERT_NE(newLayerStep(300 + members), 0u);
        ASSERT_NO_FATAL_FAILURE(undoAndRedoGiveBack([&] { return blocksOf({g}); }, before, before));
    }
}

// A layer moved in the drawing order, the move recording the Layers root:
// undoing it gives back the root and every layer byte for byte, and redoing
// it gives them back as the move left them. The layers also hang in the
// layer groups' root, so each holds more than its link to the Layers root.
TEST_F(HistoryModelTest, ALayerMovedInTheDrawingOrderComesBackByteForByteOnEachSide)
{
    const OBJHANDLE third = CreateLayerOBJect(kernel, layers, 2, "third");
    const OBJHANDLE fourth = CreateLayerOBJect(kernel, layers, 3, "fourth");
    ASSERT_NE(third, 0u);
    ASSERT_NE(fourth, 0u);
    for (OBJHANDLE l : {third, fourth})
        ASSERT_EQ(LG_SetInt(kernel, nullptr, LG_RootGet(kernel, layers), &l, 1, 0, 0), 1);
    ASSERT_EQ(LayersActiveLayerSet(kernel, layers, third), 1);
    auto blocks = [&] { return blocksOf({layers, layer0, layer1, third, fourth}); };
    struct Move {
        const char *name;
        OBJHANDLE layer;
        int32_t place; // -1: the place it has
    };
    const Move moves[] = {
        {"the first layer one place down", layer0, 1}, {"the active layer one place up", third, 1},
        {"a layer to the first place", fourth, 0},     {"a layer to its own place", layer1, -1},
        {"a layer past the last place", layer0, 9},
    };
    for (const Move &m : moves) {
        SCOPED_TRACE(m.name);
        Undo_Reset(kernel);
        const std::string before = blocks();
        const OBJHANDLE active = GetActiveLayer(kernel, layers);
        const int32_t place = m.place < 0 ? LayerPlaceGet(kernel, m.layer, layers) : m.place;
        ASSERT_EQ(LayerPlaceSet(kernel, m.layer, place, layers, 1), 1);
        ASSERT_EQ(Undo_SetNewStep(window, kernel, 261), 1);
        EXPECT_EQ(GetActiveLayer(kernel, layers), active);
        ASSERT_NO_FATAL_FAILURE(undoAndRedoGiveBack(blocks, before, blocks()));
    }
}

// A layer deleted with its objects takes with it the groups of map objects
// it leaves without members, and each enclosing group they leave empty in
// turn, in the same step: an empty group could not be selected or grouped
// again. A group that keeps a member elsewhere stays, and so does a layer
// group. Undo gives every group back with its members; redo takes them again.
TEST_F(HistoryModelTest, ALayerDeletedWithItsObjectsTakesTheGroupsItEmpties)
{
    struct Case {
        const char *name;
        bool memberElsewhere; // the inner group also holds a shape of another layer
        bool nested;          // the inner group sits in an outer group of its own
    };
    const Case cases[] = {
        {"a group of the layer's shapes", false, false},
        {"a group nested in a group that holds nothing else", false, true},
        {"a group with a member on another layer", true, false},
        {"a nested group with a member on another layer", true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const OBJHANDLE doomed = CreateLayerOBJect(kernel, layers, -1, "doomed");
        ASSERT_NE(doomed, 0u);
        std::vector<OBJHANDLE> members{newShape(doomed, {{0, 0}, {10, 10}}, CLASS_POLYLINE),
                                       newShape(doomed, {{5, 5}, {20, 30}}, CLASS_POLYGON)};
        if (c.memberElsewhere)
            members.push_back(newShape(layer1, {{40, 40}, {50, 50}}, CLASS_POLYLINE));
        const OBJHANDLE outer = c.nested ? makeGroup(aspect, {}) : 0;
        const OBJHANDLE inner = makeGroup(c.nested ? outer : aspect, members);
        const OBJHANDLE layerGroup = LG_RootGet(kernel, layers);
        ASSERT_NE(layerGroup, 0u);
        Undo_Reset(kernel);
        const StoredDocument before = stored();

        ASSERT_NO_FATAL_FAILURE(recordSelection(doomed));
        ASSERT_EQ(Undo_DeleteTree(kernel, doomed), 1);
        ASSERT_EQ(Undo_SetNewStep(window, kernel, 102), 1);
        const bool emptied = !c.memberElsewhere;
        EXPECT_EQ(live(inner), !emptied);
        if (outer) {
            EXPECT_EQ(live(outer), !emptied);
        }
        EXPECT_TRUE(live(layerGroup));
        const StoredDocument after = stored();

        for (int round = 0; round < 2; ++round) {
            ASSERT_EQ(Undo_Undo(kernel), 1);
            EXPECT_EQ(differenceFrom(before), "") << "undone, round " << round;
            EXPECT_EQ(targets(inner, REF_GROUP_MEMBER).size(), members.size());
            ASSERT_EQ(Undo_Redo(kernel), 1);
            EXPECT_EQ(differenceFrom(after), "") << "redone, round " << round;
        }
        EXPECT_EQ(uncoveredMembers(), "");
        EXPECT_EQ(selectionProblems(), "");
    }
}

// Seeded runs, each on a new document, so that a long run's documents stay
// as small as the first ones.
TEST_F(HistoryModelTest, RandomEditsUndoAllAndRedoAllGiveBackTheSavedDocuments)
{
    runModel({firstSeed(), runsWanted(), true, kAllKinds});
}

// Sequences of runs that once differed, each run on the document the runs
// before it left, with the kinds of operation of their time. In both, a
// layer deleted with its objects left a group without members, and a later
// grouping chose it (seeds 8013 and 8505).
TEST_F(HistoryModelTest, RecordedSequencesOnOneDocumentUndoAndRedoAll)
{
    const ModelSettings sequences[] = {
        {8001, 13, false, kKindsBeforeLayerMoves},
        {8500, 6, false, kKindsBeforeLayerMoves},
    };
    for (const ModelSettings &m : sequences) {
        ASSERT_NO_FATAL_FAILURE(newDocument());
        ASSERT_NO_FATAL_FAILURE(runModel(m));
    }
}
} // namespace
