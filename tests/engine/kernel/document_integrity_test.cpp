// Long random sequences of document operations (create, change, move between
// layers, group, delete, select, undo and redo, history resets, save and
// read) with the store checked after every step against a simple model:
// contents, layer membership, every reference paired, counts; and the byte
// rules: save, read, save gives the same file; undoing every step gives the
// document of the start and redoing them the document before the undos.
#include "docmodel_fixture.h"

#include "engine/kernel/bank.h"
#include "engine/kernel/map_file.h"
#include "engine/kernel/undo.h"
#include "platform/address_sanitizer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <unistd.h>

namespace {

using docmodeltest::DocModelTest;
namespace fs = std::filesystem;

std::vector<char> readAll(const fs::path &p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool shown(const OBJectHead *head) { return head && !(head->flags & (UNDO_HIDDEN_FLAGS | OBJF_DELETED)); }

// One object of the model: what the user made of it.
struct ModelObject {
    uint16_t cls;
    std::string content; // the points or the text
    int layer;           // index into the fixture's layers
    int group;           // model id of its group, -1 none

    bool operator==(const ModelObject &) const = default;
};

// The document as the user sees it, by model id.
struct Model {
    std::map<int, ModelObject> objects;
    std::map<int, std::vector<int>> groups; // group id -> member ids

    bool operator==(const Model &) const = default;
};

// Everything of the store that a save could tell apart, with the members of
// lists as sets: an added object that redo shows again is appended at the
// end of its holders (its layer, its group, the selection list), so every
// member comes back but not always to its place.
struct StoreImage {
    std::map<OBJHANDLE, std::string> objects;
    bool operator==(const StoreImage &) const = default;
};

class DocumentIntegrityTest : public DocModelTest {
protected:
    void SetUp() override
    {
        DocModelTest::SetUp();
        if (HasFatalFailure())
            return;
        record.undoEnabled = 1;
        dir_ = fs::temp_directory_path() / ("integrity_test_" + std::to_string(getpid()));
        fs::create_directories(dir_);
        layerOf_ = {layer0, CreateLayerOBJect(kernel, layers, 1, "second"),
                    CreateLayerOBJect(kernel, layers, 2, "third")};
        ASSERT_NE(layerOf_[1], 0u);
        ASSERT_NE(layerOf_[2], 0u);
        Undo_Reset(kernel);
    }

    void TearDown() override
    {
        kernel = record.kernel;
        DocModelTest::TearDown();
        fs::remove_all(dir_);
    }

    fs::path path(const std::string &name) const { return dir_ / name; }

    // ---- operations ------------------------------------------------------

    std::string pointsContent(int seed, int n)
    {
        std::string s;
        for (int i = 0; i < n; ++i) {
            const int32_t xy[2] = {seed * 7 + i, seed * 3 - i};
            s.append(reinterpret_cast<const char *>(xy), sizeof xy);
        }
        return s;
    }

    // A text's characters are its data space, written through the store as
    // the text code does; a line's points, its point list.
    void writeContent(OBJHANDLE h, uint16_t cls, const std::string &content)
    {
        if (cls == CLASS_TEXT) {
            // Texts only grow here (the caller pads them), so that the store
            // tells the holders of every new size.
            ASSERT_GE(content.size(), DataSpaceSize(kernel, h));
            if (!content.empty()) {
                ASSERT_EQ(TransferOBJectData(kernel, h, const_cast<char *>(content.data()),
                                             uint32_t(content.size()), 1),
                          content.size());
            }
            return;
        }
        std::vector<_COORDPT> pts(content.size() / sizeof(_COORDPT));
        if (!content.empty())
            std::memcpy(pts.data(), content.data(), content.size());
        setPoints(h, pts);
    }

    std::string readContent(OBJHANDLE h, uint16_t cls)
    {
        const uint32_t n = cls == CLASS_TEXT ? DataSpaceSize(kernel, h)
                                             : LoadField<uint32_t>(OBJectLock(kernel, h), PS_COUNT) * 8;
        std::string s(n, '\0');
        if (n)
            TransferOBJectData(kernel, h, s.data(), n, 0);
        return s;
    }

    int create(uint16_t cls, int layer, const std::string &content)
    {
        const OBJHANDLE h = CreateOBJect(kernel, cls);
        EXPECT_NE(h, 0u);
        writeContent(h, cls, content);
        EXPECT_NE(InsertLayerRef(kernel, h, layerOf_[size_t(layer)]), OBJ_INVALID);
        EXPECT_EQ(Undo_AddNew(kernel, h), 1);
        const int id = nextId_++;
        handleOf_[id] = h;
        // The store may round a data space up: the model has what it holds.
        model_.objects[id] = {cls, readContent(h, cls), layer, -1};
        return id;
    }

    std::vector<int> liveIds(bool drawablesOnly) const
    {
        std::vector<int> out;
        for (const auto &[id, o] : model_.objects)
            if (!drawablesOnly || o.cls != CLASS_GROUP)
                out.push_back(id);
        return out;
    }

    // ---- random operations ----------------------------------------------
    // Each records its step's objects and gives the step's code, 0 when it
    // found nothing to work on.

    using Rng = std::mt19937;
    static int pick(Rng &rng, int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(rng)); }

    void opCreate(Rng &rng, int round, uint16_t *code)
    {
        const bool text = pick(rng, 3) == 0;
        const int layer = pick(rng, 3);
        trail_.push_back(std::string("create ") + (text ? "text" : "line") + " on " + std::to_string(layer));
        create(text ? CLASS_TEXT : CLASS_POLYLINE, layer,
               text ? "text of round " + std::to_string(round) : pointsContent(round, 1 + pick(rng, 6)));
        *code = text ? UNDO_OP_CREATE_TEXT : UNDO_OP_CREATE_POLYLINE;
    }

    void opChange(Rng &rng, int round, const std::vector<int> &drawables, uint16_t *code)
    {
        const int id = drawables[size_t(pick(rng, int(drawables.size())))];
        trail_.push_back("change " + std::to_string(id) + "=" + std::to_string(handleOf_[id]));
        ASSERT_EQ(Undo_ChangeObject(kernel, handleOf_[id]), 1);
        newContent(rng, id, round);
        *code = 220;
    }

    // New content for a recorded object: a text grows, a line gets other
    // points. As an editing operation does, the holders learn the old
    // rectangle of the changed object.
    void newContent(Rng &rng, int id, int seed)
    {
        ModelObject &o = model_.objects[id];
        o.content = o.cls == CLASS_TEXT
                        ? std::string(std::max<size_t>(o.content.size(), size_t(pick(rng, 40))),
                                      char('a' + pick(rng, 26)))
                        : pointsContent(seed, pick(rng, 9));
        const _COORDRECT old = bound(handleOf_[id]);
        writeContent(handleOf_[id], o.cls, o.content);
        o.content = readContent(handleOf_[id], o.cls);
        SendOBJectMessage(kernel, 0, handleOf_[id], 0, GRM_INVALIDATE, 0, LPARAM(&old));
    }

    // One step that gives an object new content and moves it to another
    // layer, or from its group to another group.
    void opChangeAndMove(Rng &rng, int seed, const std::vector<int> &drawables, uint16_t *code)
    {
        const int id = drawables[size_t(pick(rng, int(drawables.size())))];
        ModelObject &o = model_.objects[id];
        const OBJHANDLE h = handleOf_[id];
        ASSERT_EQ(Undo_ChangeObject(kernel, h), 1);
        newContent(rng, id, seed);
        std::vector<int> others;
        for (const auto &[gid, members] : model_.groups)
            if (gid != o.group)
                others.push_back(gid);
        if (o.group >= 0 && !others.empty() && pick(rng, 2)) {
            const int to = others[size_t(pick(rng, int(others.size())))];
            trail_.push_back("change " + std::to_string(id) + " and move to group " + std::to_string(to));
            const int32_t back = FindReference(kernel, h, REF_GROUP_PARENT, handleOf_[o.group]);
            ASSERT_GE(back, 0);
            ASSERT_NE(RemoveNthReference(kernel, h, back), OBJ_INVALID);
            ASSERT_EQ(PutInGroup(kernel, h, handleOf_[to]), 1);
            auto &from = model_.groups[o.group];
            from.erase(std::remove(from.begin(), from.end(), id), from.end());
            model_.groups[to].push_back(id);
            o.group = to;
            *code = UNDO_OP_GROUPING;
            return;
        }
        const int to = (o.layer + 1 + pick(rng, 2)) % 3;
        trail_.push_back("change " + std::to_string(id) + " and move to " + std::to_string(to));
        moveToLayer(id, to);
        *code = UNDO_OP_CHANGE_LAYER;
    }

    // Takes a recorded object from its layer to another.
    void moveToLayer(int id, int to)
    {
        ModelObject &o = model_.objects[id];
        const OBJHANDLE h = handleOf_[id];
        const int32_t back = FindReference(kernel, h, REF_LAYER_BACK, layerOf_[size_t(o.layer)]);
        ASSERT_GE(back, 0);
        ASSERT_NE(RemoveNthReference(kernel, h, back), OBJ_INVALID);
        ASSERT_NE(InsertLayerRef(kernel, h, layerOf_[size_t(to)]), OBJ_INVALID);
        o.layer = to;
    }

    // Moving to another layer: the object's change is recorded, the
    // layers' are not.
    void opMove(Rng &rng, const std::vector<int> &drawables, uint16_t *code)
    {
        const int id = drawables[size_t(pick(rng, int(drawables.size())))];
        ModelObject &o = model_.objects[id];
        const int to = (o.layer + 1 + pick(rng, 2)) % 3;
        trail_.push_back("move " + std::to_string(id) + " to " + std::to_string(to));
        ASSERT_EQ(Undo_ChangeObject(kernel, handleOf_[id]), 1);
        moveToLayer(id, to);
        *code = UNDO_OP_CHANGE_LAYER;
    }

    void opGroup(Rng &rng, const std::vector<int> &drawables, uint16_t *code)
    {
        *code = 0;
        std::vector<int> free;
        for (int id : drawables)
            if (model_.objects[id].group < 0)
                free.push_back(id);
        if (free.size() < 2)
            return;
        std::shuffle(free.begin(), free.end(), rng);
        free.resize(size_t(2 + pick(rng, int(std::min<size_t>(free.size() - 1, 3)))));
        trail_.push_back("group " + std::to_string(free.size()));
        std::vector<OBJHANDLE> hs;
        for (int id : free)
            hs.push_back(handleOf_[id]);
        const OBJHANDLE g = makeGroup(aspect, hs);
        ASSERT_EQ(Undo_AddNew(kernel, g), 1);
        const int gid = nextId_++;
        handleOf_[gid] = g;
        model_.objects[gid] = {CLASS_GROUP, "", 0, -1};
        model_.groups[gid] = free;
        for (int id : free)
            model_.objects[id].group = gid;
        *code = UNDO_OP_GROUPING;
    }

    // Deleting an object deletes the tree under it; an object of a group
    // leaves its group.
    void opDelete(Rng &rng, uint16_t *code)
    {
        const std::vector<int> ids = liveIds(false);
        const int id = ids[size_t(pick(rng, int(ids.size())))];
        trail_.push_back("delete " + std::to_string(id) + "=" + std::to_string(handleOf_[id]));
        ASSERT_EQ(Undo_DeleteTree(kernel, handleOf_[id]), 1);
        std::vector<int> gone{id};
        for (size_t i = 0; i < gone.size(); ++i)
            if (const auto it = model_.groups.find(gone[i]); it != model_.groups.end())
                gone.insert(gone.end(), it->second.begin(), it->second.end());
        // A group that goes is not looked up again (an entry made for it
        // would offer the deleted group as a target).
        for (int g : gone) {
            const int parent = model_.objects[g].group;
            if (const auto it = model_.groups.find(parent); it != model_.groups.end())
                std::erase(it->second, g);
            model_.objects.erase(g);
            model_.groups.erase(g);
        }
        *code = UNDO_OP_DELETE;
    }

    // Selecting does not enter the history.
    void opSelect(Rng &rng)
    {
        std::vector<OBJHANDLE> pickFrom;
        for (int id : liveIds(false))
            if (model_.objects[id].group < 0)
                pickFrom.push_back(handleOf_[id]);
        std::shuffle(pickFrom.begin(), pickFrom.end(), rng);
        pickFrom.resize(std::min<size_t>(pickFrom.size(), size_t(pick(rng, 3))));
        trail_.push_back("select " + std::to_string(pickFrom.size()));
        SetSelection(window, pickFrom.data(), uint32_t(pickFrom.size()), pick(rng, 2), 0);
    }

    // ---- checks ----------------------------------------------------------

    // Every shown object's references name shown objects, every paired one
    // has its partner as often, every incoming count is the number of
    // references from shown objects, and the selection list's handle fields
    // name shown objects.
    void checkStore(const std::string &when)
    {
        SCOPED_TRACE(when);
        const uint32_t n = GetFirstFree(kernel);
        std::map<OBJHANDLE, uint32_t> pointing;
        std::map<std::tuple<OBJHANDLE, uint16_t, OBJHANDLE>, int> links;
        uint32_t blocks = 0, copies = 0;
        std::set<OBJHANDLE> savedCopies;
        for (uint32_t i = 0; i < kernel->bank->undoEnd; ++i)
            if (const void *r = kernel->bank->undoRecords[i]; UndoRecordKind(r) == UNDO_CHANGED)
                savedCopies.insert(static_cast<const UndoChangeRecord *>(r)->copy);
        for (OBJHANDLE h = 1; h < n; ++h) {
            const OBJectHead *head = HeadLock(kernel, h);
            if (!head)
                continue;
            ++blocks;
            copies += (head->flags & OBJF_UNDOCOPY) ? 1 : 0;
            // A hidden object keeps its references, which still count in
            // their targets; a saved copy's do not.
            if (savedCopies.count(h))
                continue;
            uint16_t id;
            OBJHANDLE t;
            for (int32_t i = 0; GetRef(kernel, h, &id, &t, i); ++i) {
                ++pointing[t];
                if (!shown(head))
                    continue;
                ASSERT_TRUE(shown(HeadLock(kernel, t))) << "object " << h << " names " << t;
                if (id & REF_PAIRED)
                    ++links[{h, id, t}];
            }
        }
        for (const auto &[link, count] : links) {
            const auto &[h, id, t] = link;
            const auto partner = links.find({t, uint16_t(id ^ 1), h});
            ASSERT_TRUE(partner != links.end() && partner->second == count)
                << "one-sided link " << std::hex << id << std::dec << " from " << h << " to " << t;
        }
        for (OBJHANDLE h = 1; h < n; ++h) {
            const OBJectHead *head = HeadLock(kernel, h);
            if (shown(head)) {
                ASSERT_EQ(head->refsIncoming, pointing[h]) << "incoming count of " << h;
            }
        }
        EXPECT_EQ(kernel->objects, blocks);
        EXPECT_EQ(kernel->undoCopies, copies);
        const char *list = OBJectLock(kernel, selList);
        const uint32_t current = LoadField<uint32_t>(list, GOH_SELSLOT);
        const uint32_t last = LoadField<uint32_t>(list, offsetof(SelList, lastDeselected));
        if (current != 0xFFFFFFFFu) {
            EXPECT_TRUE(shown(HeadLock(kernel, current))) << "current " << current;
        }
        if (last != 0) {
            EXPECT_TRUE(shown(HeadLock(kernel, last))) << "last deselected " << last;
        }
        if (HasFailure())
            dumpTrail();
    }

    // The store agrees with the model: contents, layers and groups of every
    // object, and nothing else is drawn.
    void checkModel(const std::string &when)
    {
        SCOPED_TRACE(when);
        std::map<OBJHANDLE, std::vector<OBJHANDLE>> members;
        for (const auto &[id, o] : model_.objects) {
            const OBJHANDLE h = handleOf_.at(id);
            ASSERT_TRUE(shown(HeadLock(kernel, h))) << "model object " << id;
            if (o.cls != CLASS_GROUP) {
                EXPECT_EQ(readContent(h, o.cls), o.content) << "model object " << id;
                EXPECT_EQ(GetOBJectLayer(kernel, h), layerOf_[size_t(o.layer)]) << "model object " << id;
                members[layerOf_[size_t(o.layer)]].push_back(h);
            }
            const OBJHANDLE parent = FirstReference(kernel, h, REF_GROUP_PARENT, nullptr);
            if (o.group >= 0) {
                EXPECT_EQ(parent, handleOf_.at(o.group)) << "model object " << id;
            } else {
                EXPECT_NE(GetOBJectClassID(kernel, parent), CLASS_GROUP) << "model object " << id;
            }
        }
        for (OBJHANDLE l : layerOf_) {
            std::vector<OBJHANDLE> now = targets(l, REF_LAYER_MEMBER), want = members[l];
            std::sort(now.begin(), now.end());
            std::sort(want.begin(), want.end());
            EXPECT_EQ(now, want) << "members of layer " << l;
        }
        if (HasFailure())
            dumpTrail();
    }

    // The shown objects field for field, with the members of lists as sets
    // and the selected member of a list by its handle. With the selection
    // aside, what follows from which objects are selected is left out: the
    // selection list's members, the links back to it and the selection bits
    // of the graph flags; the selection list's rectangle and largest data
    // space follow its members (staleCachedFields checks them).
    StoreImage storeImage(bool selectionAside = false)
    {
        StoreImage image;
        const uint32_t n = GetFirstFree(kernel);
        // Incoming counts as a save writes them: references of shown objects.
        std::map<OBJHANDLE, uint32_t> incoming;
        const auto leftOut = [&](OBJHANDLE h, uint16_t id) {
            return selectionAside && (id == REF_SELECTED_BACK || (h == selList && id == REF_SELECTED));
        };
        for (OBJHANDLE h = 1; h < n; ++h) {
            if (!shown(HeadLock(kernel, h)))
                continue;
            uint16_t id;
            OBJHANDLE t;
            for (int32_t i = 0; GetRef(kernel, h, &id, &t, i); ++i)
                if (!leftOut(h, id))
                    ++incoming[t];
        }
        for (OBJHANDLE h = 1; h < n; ++h) {
            const OBJectHead *head = HeadLock(kernel, h);
            if (!shown(head))
                continue;
            const char *base = reinterpret_cast<const char *>(head);
            std::string fixed(base + OBJ_HEAD_SIZE, head->refOffset - OBJ_HEAD_SIZE);
            std::vector<std::pair<uint16_t, OBJHANDLE>> refs;
            uint16_t id;
            OBJHANDLE t;
            for (int32_t i = 0; GetRef(kernel, h, &id, &t, i); ++i)
                if (!leftOut(h, id))
                    refs.emplace_back(id, t);
            const uint16_t cls = GetOBJectClassID(kernel, h);
            const bool graphical = cls < CLASS_DRAWABLE_LIMIT || (cls & CLASSBIT_LIST);
            if (selectionAside && graphical && fixed.size() >= GOH_SIZE)
                StoreField<uint16_t>(fixed.data(), GOH_FLAGS,
                                     uint16_t(LoadField<uint16_t>(fixed.data(), GOH_FLAGS) &
                                              ~(GF_SELECTED | GF_DRAWNSELECTED)));
            if (selectionAside && h == selList && fixed.size() >= GOH_LIST_SIZE) {
                StoreField(fixed.data(), GOH_BOUND, _COORDRECT{0, 0, 0, 0});
                StoreField<uint32_t>(fixed.data(), GOH_MAXDATA, 0);
            }
            if ((cls == CLASS_GROUP || cls == CLASS_GROUPS) && fixed.size() >= GOH_SELSLOT + 4) {
                // A group's selected member is a number, read as its class
                // answers it: none (-1) reads as 0, as after a selection.
                StoreField<int32_t>(fixed.data(), GOH_SELSLOT,
                                    int32_t(SendOBJectMessage(kernel, 0, h, 0, GRM_GETSELECTED, 0, 0)));
            } else if ((cls & CLASSBIT_LIST) && cls != CLASS_SELLIST && cls != CLASS_UNDO &&
                       fixed.size() >= 32) {
                // A slot index: told by the member it names.
                const int32_t slot = LoadField<int32_t>(fixed.data(), GOH_SELSLOT);
                const uint32_t member =
                    slot >= 0 && size_t(slot) < refs.size() ? refs[size_t(slot)].second : 0;
                StoreField<uint32_t>(fixed.data(), GOH_SELSLOT, member);
            }
            std::sort(refs.begin(), refs.end());
            std::ostringstream out;
            out << "class " << cls << " flags " << head->flags << " incoming " << incoming[h];
            out << " fixed ";
            for (unsigned char c : fixed)
                out << std::hex << int(c) << ".";
            out << std::dec << " data "
                << std::string(base + head->dataOffset, head->size - head->dataOffset).size() << ":"
                << std::hash<std::string>()(
                       std::string(base + head->dataOffset, head->size - head->dataOffset))
                << " refs";
            for (const auto &[rid, rt] : refs)
                out << " " << std::hex << rid << std::dec << ">" << rt;
            image.objects[h] = out.str();
        }
        return image;
    }

    std::string difference(const StoreImage &now, const StoreImage &want)
    {
        for (const auto &[h, s] : want.objects) {
            const auto it = now.objects.find(h);
            if (it == now.objects.end())
                return "object " + std::to_string(h) + " is missing";
            if (it->second != s)
                return "object " + std::to_string(h) + ":\n  now  " + it->second + "\n  want " + s;
        }
        for (const auto &[h, s] : now.objects)
            if (!want.objects.count(h))
                return "object " + std::to_string(h) + " is extra";
        return "";
    }

    // The lists' cached fields that differ from what their members give: the
    // store's own computation of every layer's, group's and aspect's and the
    // selection list's rectangle and largest data space (groups below their
    // parents) is compared with the fields as they were. "" when none does.
    std::string staleCachedFields()
    {
        const StoreImage before = storeImage();
        const uint32_t n = GetFirstFree(kernel);
        std::vector<std::pair<int, OBJHANDLE>> lists; // depth below the roots, list
        for (OBJHANDLE h = 1; h < n; ++h) {
            const uint16_t cls = GetOBJectClassID(kernel, h);
            if (!shown(HeadLock(kernel, h)) ||
                (cls != CLASS_LAYERS && cls != CLASS_LAYER && cls != CLASS_GROUPS && cls != CLASS_GROUP &&
                 cls != CLASS_ASPECT && cls != CLASS_SELLIST))
                continue;
            // The roots lie above everything else.
            int depth = cls == CLASS_LAYERS || cls == CLASS_GROUPS ? -2 : cls == CLASS_ASPECT ? -1 : 0;
            for (OBJHANDLE p = h; (p = FirstReference(kernel, p, REF_GROUP_PARENT, nullptr)) && depth < 64;)
                ++depth;
            lists.emplace_back(depth, h);
        }
        std::sort(lists.begin(), lists.end(), std::greater<>());
        for (const auto &[depth, h] : lists) {
            const uint16_t cls = GetOBJectClassID(kernel, h);
            const uint16_t members = cls == CLASS_LAYER || cls == CLASS_LAYERS ? REF_LAYER_MEMBER
                                     : cls == CLASS_SELLIST                    ? REF_SELECTED
                                                                               : REF_GROUP_MEMBER;
            SendOBJectMessage(kernel, 0, h, members, GRM_CALCBOUNDRECT, 0, 0);
            SendOBJectMessage(kernel, 0, h, members, GRM_CALCMAXDATASPACE, 0, 0);
        }
        return difference(before, storeImage());
    }

    // A new document with three layers and an empty history, for a run of
    // its own.
    void newDocument()
    {
        KernelDelete(record.kernel);
        kernel = record.kernel = KernelNew(*record.services);
        ASSERT_NE(kernel, nullptr);
        all = CreateRootOBJects(kernel, window, &layers, &groups, &undo, &selList, &idsList);
        ASSERT_NE(all, 0u);
        ASSERT_EQ(SetRootOBJect(window, all), all);
        layer0 = FirstReference(kernel, layers, REF_LAYER_MEMBER, nullptr);
        aspect = GetActiveAspect(kernel, groups);
        layerOf_ = {layer0, CreateLayerOBJect(kernel, layers, 1, "second"),
                    CreateLayerOBJect(kernel, layers, 2, "third")};
        Undo_Reset(kernel);
        model_ = {};
        handleOf_.clear();
        nextId_ = 1;
        trail_.clear();
    }

    void dumpTrail()
    {
        std::string t;
        for (const std::string &s : trail_)
            t += s + "; ";
        ADD_FAILURE() << "operations: " << t;
        trail_.clear();
    }

    // ---- saving and reading ----------------------------------------------

    // Saves, reads back and saves again: the two files are the same, and the
    // model's handles follow the renumbering of the file.
    void saveAndRead()
    {
        const uint32_t n = GetFirstFree(kernel);
        std::map<OBJHANDLE, OBJHANDLE> renumbered;
        OBJHANDLE next = 1;
        for (OBJHANDLE h = 1; h < n; ++h)
            if (shown(HeadLock(kernel, h)))
                renumbered[h] = next++;
        ASSERT_EQ(MapSave(window, path("a.mpd").c_str()), 1);
        const auto first = readAll(path("a.mpd"));
        KernelDelete(record.kernel);
        record.kernel = nullptr;
        OBJHANDLE root = 0;
        OBJectKernel *k = nullptr;
        std::string refused;
        ASSERT_EQ(ReadMapFileReporting(window, path("a.mpd").c_str(), &root, &k, 0, &refused), 1) << refused;
        kernel = k;
        ASSERT_EQ(SetRootOBJect(window, root), root);
        // Objects that only the history held are gone with it.
        std::map<int, OBJHANDLE> now;
        for (const auto &[id, o] : model_.objects)
            now[id] = renumbered.at(handleOf_.at(id));
        handleOf_ = std::move(now);
        for (OBJHANDLE &l : layerOf_)
            l = renumbered.at(l);
        for (OBJHANDLE *h : {&all, &layers, &groups, &undo, &selList, &idsList, &aspect, &layer0})
            *h = renumbered.at(*h);
        EXPECT_EQ(all, root);
        ASSERT_EQ(MapSave(window, path("b.mpd").c_str()), 1);
        EXPECT_EQ(readAll(path("b.mpd")), first) << "save, read, save";
        // The bank is that of a fresh store of the document's size.
        EXPECT_EQ(kernel->bank->firstFree, next);
        EXPECT_EQ(kernel->bank->freedCount, 0u);
        EXPECT_EQ(kernel->bank->lowestFreed, 0u);
    }

    fs::path dir_;
    std::vector<OBJHANDLE> layerOf_;
    std::map<int, OBJHANDLE> handleOf_;
    Model model_;
    int nextId_ = 1;
    std::vector<std::string> trail_;
};

// The model test: one seed per run of a few hundred operations; a history
// of models follows undo and redo.
TEST_F(DocumentIntegrityTest, RandomOperationsKeepTheStoreWhole)
{
    int wholeHistories = 0; // undo-all and redo-all comparisons made
    for (const uint32_t seed : {1u, 2u, 3u, 20261211u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Rng rng(seed);
        auto pick = [&rng](int n) { return DocumentIntegrityTest::pick(rng, n); };
        std::vector<Model> history{model_};
        size_t at = 0;
        // The store at the start of the history and after the last step
        // recorded; selections in between take the start out of reach.
        std::optional<StoreImage> start = storeImage();
        for (int round = 0; round < 300 && !HasFatalFailure(); ++round) {
            const int op = pick(20);
            auto step = [&](uint16_t code) {
                ASSERT_EQ(Undo_SetNewStep(window, kernel, code), 1);
                history.resize(at + 1);
                history.push_back(model_);
                ++at;
            };
            const std::vector<int> drawables = liveIds(true);
            uint16_t code = 0;
            if (op < 4) {
                opCreate(rng, round, &code);
                step(code);
            } else if (op < 7 && !drawables.empty()) {
                opChange(rng, round, drawables, &code);
                step(code);
            } else if (op == 7 && !drawables.empty()) {
                opMove(rng, drawables, &code);
                step(code);
            } else if (op == 8) {
                opGroup(rng, drawables, &code);
                if (!code)
                    continue;
                step(code);
            } else if (op < 11 && !model_.objects.empty()) {
                opDelete(rng, &code);
                step(code);
            } else if (op < 13) {
                opSelect(rng);
                start.reset();
            } else if (op < 16) {
                const int n = 1 + pick(3);
                int done = 0;
                while (done < n && Undo_Undo(kernel))
                    ++done;
                trail_.push_back("undo " + std::to_string(done));
                at -= size_t(done);
                model_ = history[at];
            } else if (op < 18) {
                const int n = 1 + pick(3);
                int done = 0;
                while (done < n && Undo_Redo(kernel))
                    ++done;
                trail_.push_back("redo " + std::to_string(done));
                at += size_t(done);
                ASSERT_LT(at, history.size());
                model_ = history[at];
            } else if (op == 18) {
                trail_.push_back("reset");
                Undo_Reset(kernel);
                history = {model_};
                at = 0;
                start = storeImage();
            } else {
                trail_.push_back("save and read");
                saveAndRead();
                history = {model_};
                at = 0;
                start = storeImage();
            }
            checkStore("round " + std::to_string(round));
            checkModel("round " + std::to_string(round));
            if (HasFailure())
                return;
            if (pick(8) == 0 && start && at + 1 == history.size()) {
                // Undo everything, then redo everything.
                ++wholeHistories;
                const StoreImage end = storeImage();
                while (Undo_Undo(kernel)) {
                }
                EXPECT_EQ(difference(storeImage(), *start), "") << "undo all, round " << round;
                model_ = history[0];
                checkStore("after undo all");
                while (Undo_Redo(kernel)) {
                }
                EXPECT_EQ(difference(storeImage(), end), "") << "redo all, round " << round;
                model_ = history[at];
                checkStore("after redo all");
                if (HasFailure())
                    dumpTrail();
            }
        }
        // The next seed starts from a read document.
        saveAndRead();
        trail_.clear();
    }
    // The comparisons of whole histories were not all passed over.
    EXPECT_GT(wholeHistories, 20);
}

} // namespace

// Runs of a few dozen random operations, each on a new document: undoing
// every step gives the start's store field for field, cached fields included
// (the lists' rectangles, their largest data spaces, the selected members and
// the selection list's fields), and redoing them all the store after the last
// step; the selection, which the history does not record, aside. At both
// ends every list's cached fields are what its members give.
// The runs go in twenty pieces, tests of their own, so that the test
// command spreads them over the processors.
class UndoAllAndRedoAll : public DocumentIntegrityTest, public ::testing::WithParamInterface<uint32_t> {
public:
    static constexpr uint32_t kPieces = 20;
};

TEST_P(UndoAllAndRedoAll, GiveBackEveryCachedField)
{
    // Fewer runs under AddressSanitizer.
    constexpr uint32_t kRuns = MAP_ADDRESS_SANITIZER ? 5000 : 12000;
    constexpr uint32_t kRunsOfAPiece = kRuns / kPieces;
    // A failing run is tried alone with MAP_INTEGRITY_FIRST_RUN set to it
    // (and --gtest_filter='*UndoAllAndRedoAll*/0').
    const char *from = std::getenv("MAP_INTEGRITY_FIRST_RUN");
    const uint32_t first =
        std::max(from ? uint32_t(std::strtoul(from, nullptr, 10)) : 1u, 1u) + GetParam() * kRunsOfAPiece;

    for (uint32_t run = first; run < first + kRunsOfAPiece && !HasFailure(); ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        ASSERT_NO_FATAL_FAILURE(newDocument());
        Rng rng(run);
        const StoreImage start = storeImage(true);
        std::vector<Model> history{model_};
        size_t at = 0;
        const int rounds = 8 + pick(rng, 40);
        for (int round = 0; round < rounds && !HasFatalFailure(); ++round) {
            const int op = pick(rng, 18);
            const std::vector<int> drawables = liveIds(true);
            uint16_t code = 0;
            // Contents far apart, with coordinates in the millions.
            const int content = pick(rng, 1000000);
            if (op < 4)
                opCreate(rng, content, &code);
            else if (op < 6 && !drawables.empty())
                opChange(rng, content, drawables, &code);
            else if (op == 6 && !drawables.empty())
                opMove(rng, drawables, &code);
            else if (op == 7)
                opGroup(rng, drawables, &code);
            else if (op < 10 && !model_.objects.empty())
                opDelete(rng, &code);
            else if (op < 12)
                opSelect(rng);
            else if (op >= 16 && !drawables.empty())
                opChangeAndMove(rng, content, drawables, &code);
            else if (op < 14) {
                const int n = 1 + pick(rng, 3);
                for (int k = 0; k < n && Undo_Undo(kernel); ++k, --at)
                    trail_.push_back("undo");
                model_ = history[at];
                EXPECT_EQ(staleCachedFields(), "") << "after undo";
            } else if (op < 16) {
                const int n = 1 + pick(rng, 3);
                for (int k = 0; k < n && Undo_Redo(kernel); ++k, ++at)
                    trail_.push_back("redo");
                model_ = history[at];
                EXPECT_EQ(staleCachedFields(), "") << "after redo";
            }
            if (code) {
                ASSERT_EQ(Undo_SetNewStep(window, kernel, code), 1);
                EXPECT_EQ(staleCachedFields(), "") << "after the step";
                history.resize(++at);
                history.push_back(model_);
            }
        }
        // The end of the history, as the run left it.
        while (Undo_Redo(kernel)) {
        }
        const StoreImage end = storeImage(true);
        EXPECT_EQ(staleCachedFields(), "") << "at the end of the run";
        while (Undo_Undo(kernel)) {
        }
        EXPECT_EQ(difference(storeImage(true), start), "") << "undo all";
        EXPECT_EQ(staleCachedFields(), "") << "after undo all";
        while (Undo_Redo(kernel)) {
        }
        EXPECT_EQ(difference(storeImage(true), end), "") << "redo all";
        EXPECT_EQ(staleCachedFields(), "") << "after redo all";
        if (HasFailure())
            dumpTrail();
    }
}

INSTANTIATE_TEST_SUITE_P(Pieces, UndoAllAndRedoAll, ::testing::Range(0u, UndoAllAndRedoAll::kPieces));
