// Long random runs of raw store calls (objects made, deleted and resized,
// links made and taken out by either side, data written, freed and never
// issued handles handed in) against a plain model of the kernel, with the
// whole store compared with the model after every call: each object's
// links in slot order, incoming counts, the deleted mark, the data space,
// the head's layout, the counters and the handle walk.
#include "kernel_fixture.h"

#include "engine/kernel/object_copy.h"
#include "engine/kernel/store_upkeep.h"
#include "platform/global_memory.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>

namespace kerneltest {
namespace {

// One slot of a holder. Equality compares the whole id with its flag bits, which is stricter than
// sameLink.
struct ModelRef {
    OBJHANDLE target;
    uint16_t id;
    bool operator==(const ModelRef &) const = default;
};

// What the model knows of one object. The links stand in slot order, and data is the whole data
// space, zero filling included. A deleted object stays in the model as long as other slots still
// name it.
struct ModelObject {
    uint16_t cls;
    uint16_t mode;
    std::vector<ModelRef> refs;
    std::string data;
    bool deleted = false;
};

// Two ids name the same link when they agree in the REF_IDMASK bits. Flags outside the mask, such
// as REF_PAIRED, are ignored, so a one-way id can match a paired one.
bool sameLink(uint16_t a, uint16_t b) { return ((a ^ b) & REF_IDMASK) == 0; }

// Holds the model and the random driver. Each step applies one operation to the model and to the
// kernel, compares their answers and then compares the whole store. The model methods change only
// live_ and gone_, so a wrong kernel call cannot hide behind them; where the kernel is free to
// choose, as with handles and data sizes, the model takes over its choice.
class StoreRandom : public KernelTest {
protected:
    using Rng = std::mt19937;
    // Gives 0 to n - 1. n must be at least 1, since the distribution has no valid range for 0.
    static int pick(Rng &rng, int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(rng)); }

    // ---- the model ---------------------------------------------------------

    uint32_t incoming(OBJHANDLE h) const
    {
        // Counts slots, not holders: an object that names h twice counts 2, and links from h to
        // itself count too. It is worked out afresh from the links, so the model has no counter of
        // its own that could drift.
        uint32_t n = 0;
        for (const auto &[_, o] : live_)
            n += uint32_t(std::count_if(o.refs.begin(), o.refs.end(),
                                        [h](const ModelRef &r) { return r.target == h; }));
        return n;
    }

    // Moves a handle from the live objects to the freed ones, where expectStoreAsModel demands
    // that the kernel no longer knows it.
    void forget(OBJHANDLE h)
    {
        live_.erase(h);
        gone_.insert(h);
    }

    // Puts one slot into the holder and leaves the target's own slots alone. Answers the slot's
    // position, or OBJ_INVALID when it is refused. The holder's mode can overrule the requested
    // position.
    uint32_t insertSide(OBJHANDLE holder, uint16_t id, OBJHANDLE target, int32_t requested)
    {
        auto t = live_.find(target);
        auto h = live_.find(holder);
        // An object marked deleted can neither gain links nor be named by new ones, so its
        // incoming count can only fall.
        if (t == live_.end() || t->second.deleted || h == live_.end() || h->second.deleted)
            return OBJ_INVALID;
        ModelObject &o = h->second;
        const uint32_t held = uint32_t(o.refs.size());
        int32_t pos = requested;
        if (o.mode == OBJ_INSERTFIRST) {
            pos = 0;
        } else if (o.mode == OBJ_SORTEDHANDLE) {
            // A holder in handle order takes the same link to the same target only once. This is
            // the one case where a target can refuse the back side of a pair, which link() then
            // has to undo.
            for (const ModelRef &r : o.refs)
                if (r.target == target && sameLink(r.id, id))
                    return OBJ_INVALID;
            pos = int32_t(held);
        }
        // A position outside the slots means the end: with 3 slots held, -1, 4 and INT32_MIN all
        // become 3.
        if (pos < 0 || uint32_t(pos) > held)
            pos = int32_t(held);
        o.refs.insert(o.refs.begin() + pos, ModelRef{target, id});
        // The new slot went to the end, so it can break the handle order. Targets 5 and 9 followed
        // by 7 are no longer sorted, and the holder falls back to OBJ_INSERTFIRST: its next link
        // goes to slot 0, and duplicates are no longer refused.
        if (o.mode == OBJ_SORTEDHANDLE && held > 0 &&
            ((pos > 0 && target < o.refs[size_t(pos) - 1].target) ||
             (uint32_t(pos) < held && target > o.refs[size_t(pos) + 1].target)))
            o.mode = OBJ_INSERTFIRST;
        return uint32_t(pos);
    }

    // Takes one slot out without looking for a partner, and answers how many slots the holder has
    // left.
    uint32_t removeSide(OBJHANDLE holder, int32_t n)
    {
        auto h = live_.find(holder);
        if (h == live_.end() || n < 0 || size_t(n) >= h->second.refs.size())
            return OBJ_INVALID;
        // Copied, not referenced, because the erase below destroys the slot.
        const ModelRef ref = h->second.refs[size_t(n)];
        h->second.refs.erase(h->second.refs.begin() + n);
        const uint32_t left = uint32_t(h->second.refs.size());
        // A target marked deleted lives only as long as something names it, so taking out its last
        // incoming link frees it.
        if (auto t = live_.find(ref.target);
            t != live_.end() && t->second.deleted && incoming(ref.target) == 0)
            forget(ref.target);
        return left;
    }

    // Takes out a slot and, for a paired link, its partner on the target's side. Answers the
    // holder's remaining slots, or OBJ_INVALID if the slot does not exist or the partner is not
    // found; in the latter case the holder's own slot is gone all the same.
    uint32_t removeNth(OBJHANDLE holder, int32_t n)
    {
        auto h = live_.find(holder);
        if (h == live_.end() || n < 0 || size_t(n) >= h->second.refs.size())
            return OBJ_INVALID;
        const ModelRef ref = h->second.refs[size_t(n)];
        const uint32_t left = removeSide(holder, n);
        if (!(ref.id & REF_PAIRED))
            return left;
        auto t = live_.find(ref.target);
        if (t == live_.end())
            return OBJ_INVALID;
        // The two ids of a pair differ in bit 0, so the partner is the first slot that names the
        // holder with id ^ 1. Flags do not count in the match, so an earlier one-way slot with the
        // same link bits is taken instead.
        const auto &trefs = t->second.refs;
        const auto partner = std::find_if(trefs.begin(), trefs.end(), [&](const ModelRef &r) {
            return r.target == holder && sameLink(r.id, uint16_t(ref.id ^ 1));
        });
        if (partner == trefs.end())
            return OBJ_INVALID;
        removeSide(ref.target, int32_t(partner - trefs.begin()));
        // Looked up again, since removing the partner can change the holder too: a link from an
        // object to itself costs it two slots.
        h = live_.find(holder);
        return h == live_.end() ? 0 : uint32_t(h->second.refs.size());
    }

    // Answers -1 for a handle that is not live, 0 when the object is freed, and otherwise the
    // number of slots that still name it. In that last case it is only marked, and removeSide
    // frees it later.
    int32_t deleteObject(OBJHANDLE h)
    {
        if (!live_.count(h))
            return -1;
        // Goes from the last slot down, and each round removes at least one slot, so the loop
        // ends. The live_ check comes first because live_[h] would create an empty object for a
        // missing handle.
        while (live_.count(h) && !live_[h].refs.empty())
            removeNth(h, int32_t(live_[h].refs.size()) - 1);
        if (!live_.count(h))
            return 0;
        // Paired links have taken their other sides along. What can remain are one-way links from
        // other objects and sides whose pairing a retag has broken.
        const uint32_t in = incoming(h);
        if (in == 0)
            forget(h);
        else
            live_[h].deleted = true;
        return int32_t(in);
    }

    // Changes the id of one slot and answers the previous id, or 0 when there is no such slot. The
    // slot keeps its place, even in a holder sorted by handle.
    uint16_t retag(OBJHANDLE holder, int32_t n, uint16_t id)
    {
        ModelObject &o = live_[holder];
        if (n < 0 || size_t(n) >= o.refs.size())
            return 0;
        ModelRef &r = o.refs[size_t(n)];
        const uint16_t previous = std::exchange(r.id, id);
        // The partner is renamed only if the link was paired and stays paired. Otherwise the other
        // side keeps its old id, and a later removeNth may find no partner and answer OBJ_INVALID.
        if ((previous & REF_PAIRED) && (id & REF_PAIRED)) {
            auto &trefs = live_[r.target].refs;
            // The search must use the previous id, because the partner still carries that one with
            // bit 0 turned.
            const auto partner = std::find_if(trefs.begin(), trefs.end(), [&](const ModelRef &x) {
                return x.target == holder && sameLink(x.id, uint16_t(previous ^ 1));
            });
            if (partner != trefs.end())
                partner->id = uint16_t(id ^ 1);
        }
        return previous;
    }

    // Filter 0 lets every link through; any other filter compares the link bits only.
    static bool matches(uint16_t id, uint16_t filter) { return filter == 0 || sameLink(id, filter); }

    // Both sides of a paired link, or neither: a side the target refuses
    // takes the holder's side back out.
    uint32_t link(OBJHANDLE holder, uint16_t id, OBJHANDLE target, int32_t holderPos, int32_t targetPos)
    {
        const uint32_t slot = insertSide(holder, id, target, holderPos);
        if (slot == OBJ_INVALID || !(id & REF_PAIRED))
            return slot;
        if (insertSide(target, uint16_t(id ^ 1), holder, targetPos) != OBJ_INVALID)
            return slot;
        // The refused insert changed nothing, so slot still points at the holder's new link. The
        // target is known not to be marked deleted, so a plain erase is enough and nothing needs
        // freeing. A sorted mode that the holder lost on the first insert stays lost.
        auto &refs = live_[holder].refs;
        refs.erase(refs.begin() + slot);
        return OBJ_INVALID;
    }

    uint32_t linkBoth(OBJHANDLE holder, uint16_t id, OBJHANDLE target)
    {
        return link(holder, id, target, -1, -1);
    }

    // Links the destination to the source's matching targets and answers how many links were made;
    // refused ones are not counted.
    uint32_t copy(OBJHANDLE destination, OBJHANDLE source, uint16_t filter)
    {
        // The links are collected first, because linking can add slots to the source itself: as
        // the destination, or as a target that receives a back link.
        std::vector<ModelRef> from;
        for (const ModelRef &r : live_[source].refs)
            if (matches(r.id, filter))
                from.push_back(r);
        uint32_t n = 0;
        // With a filter the new link takes the filter's id, flags included, so a one-way link that
        // matches a paired filter is copied as a pair.
        for (const ModelRef &r : from)
            n += linkBoth(destination, filter ? filter : r.id, r.target) != OBJ_INVALID;
        return n;
    }

    // Like copy, but each link made is then taken out of the source. A link that the destination
    // refuses stays where it was.
    uint32_t move(OBJHANDLE destination, OBJHANDLE source, uint16_t filter)
    {
        if (destination == source)
            return 0;
        std::vector<ModelRef> from;
        for (const ModelRef &r : live_[source].refs)
            if (matches(r.id, filter))
                from.push_back(r);
        uint32_t n = 0;
        for (const ModelRef &r : from) {
            if (linkBoth(destination, filter ? filter : r.id, r.target) == OBJ_INVALID)
                continue;
            if (!live_.count(source))
                break;
            // The slot is searched for by link, since earlier rounds have shifted the slots. It
            // may be gone already, taken out as the partner of another link; the move counts even
            // so.
            const auto &refs = live_[source].refs;
            const auto at = std::find_if(refs.begin(), refs.end(), [&](const ModelRef &x) {
                return x.target == r.target && sameLink(x.id, r.id);
            });
            if (at != refs.end())
                removeNth(source, int32_t(at - refs.begin()));
            ++n;
        }
        return n;
    }

    // Every object reached from the start by forward links, depth first in
    // slot order, copied: the copies keep the links among themselves and
    // drop those to anything else.
    void copyStructure(OBJHANDLE start, const std::string &what)
    {
        // order collects the objects reached, seen keeps a cycle from being walked twice, and
        // stack holds each open object with the next slot to look at.
        std::vector<OBJHANDLE> order{start};
        std::set<OBJHANDLE> seen{start};
        std::vector<std::pair<OBJHANDLE, size_t>> stack{{start, 0}};
        while (!stack.empty()) {
            auto &[node, slot] = stack.back();
            const auto &refs = live_[node].refs;
            if (slot >= refs.size()) {
                stack.pop_back();
                continue;
            }
            // The slot number is advanced before the push below, which may move the stack's
            // storage and leave node and slot dangling.
            const ModelRef r = refs[slot++];
            if (!RefMatchesFilter(r.id, REF_FILTER_FORWARD) || !seen.insert(r.target).second)
                continue;
            order.push_back(r.target);
            stack.emplace_back(r.target, 0);
        }
        HGLOBAL mem = 0;
        int32_t count = 0;
        const OBJHANDLE copy = CopyAllLinkedOBJects(kernel, start, REF_FILTER_FORWARD, &mem, &count);
        ASSERT_NE(copy, 0u) << what;
        ASSERT_EQ(count, int32_t(order.size())) << what;
        auto *table = static_cast<OldNew *>(GlobalLock(mem));
        ASSERT_NE(table, nullptr);
        // The table must be read before its memory is freed. From here on only the old and new
        // pairs count, not the order in which the kernel listed them.
        std::map<OBJHANDLE, OBJHANDLE> newOf;
        for (int32_t i = 0; i < count; ++i)
            newOf[table[i].oldHandle] = table[i].newHandle;
        GlobalUnlock(mem);
        GlobalFree(mem);
        EXPECT_EQ(std::set<OBJHANDLE>(order.begin(), order.end()).size(), newOf.size()) << what;
        EXPECT_EQ(copy, newOf[start]) << what;
        for (const auto &[old, made] : newOf) {
            ASSERT_TRUE(seen.count(old)) << what;
            // Copies enter live_ as the loop goes, so this catches a new handle that belongs to an
            // older object as well as one given to two copies.
            ASSERT_FALSE(live_.count(made)) << what;
            const ModelObject &o = live_[old];
            // Class, mode and data carry over, while the deleted mark does not: the copy starts
            // unmarked even if its original has it.
            ModelObject c{o.cls, o.mode, {}, o.data};
            // Links of any kind are kept here, not just forward ones, as long as their target was
            // copied too.
            for (const ModelRef &r : o.refs)
                if (newOf.count(r.target))
                    c.refs.push_back({newOf[r.target], r.id});
            // New handles need not rise in the same order as the old ones, so a copy kept in
            // handle order has to be sorted again by its new targets.
            if (c.mode == OBJ_SORTEDHANDLE)
                std::sort(c.refs.begin(), c.refs.end(), [](const ModelRef &x, const ModelRef &y) {
                    if (x.target != y.target)
                        return x.target < y.target;
                    return (x.id & REF_IDMASK) < (y.id & REF_IDMASK);
                });
            // The kernel may give a copy the handle of a freed object, which then no longer counts
            // as gone.
            gone_.erase(made);
            live_[made] = c;
        }
    }

    // ---- checks ------------------------------------------------------------

    void expectStoreAsModel(const std::string &where)
    {
        // Both counts leave out objects marked deleted, as the kernel's counters by class and its
        // handle walk are expected to.
        std::map<uint16_t, uint32_t> perClass;
        uint32_t shown = 0;
        for (const auto &[h, o] : live_) {
            const std::string at = where + ", object " + std::to_string(h);
            const OBJectHead *head = HeadLock(kernel, h);
            ASSERT_NE(head, nullptr) << at;
            EXPECT_EQ(GetOBJectClassID(kernel, h), o.cls) << at;
            EXPECT_EQ(IsOBJectDeleted(kernel, h), o.deleted ? 1 : 0) << at;
            EXPECT_EQ(GetNumberOfReferencesTo(kernel, h), incoming(h)) << at;
            // Stops on a mismatch, because the loop below reads as many slots as the model has.
            ASSERT_EQ(GetNumberOfReferencesFrom(kernel, h, 0), o.refs.size()) << at;
            for (size_t i = 0; i < o.refs.size(); ++i) {
                uint16_t id = 0;
                OBJHANDLE target = 0;
                ASSERT_EQ(GetRef(kernel, h, &id, &target, int32_t(i)), 1) << at << ", slot " << i;
                EXPECT_EQ((ModelRef{target, id}), o.refs[i]) << at << ", slot " << i;
            }
            // One past the last slot must answer 0, which also shows that the kernel holds no
            // extra slot.
            EXPECT_EQ(GetRef(kernel, h, nullptr, nullptr, int32_t(o.refs.size())), 0) << at;
            EXPECT_EQ(modeOf(h), o.mode) << at;
            // The data space as written, whatever the slot array did.
            std::string data(DataSpaceSize(kernel, h), '\0');
            if (!data.empty())
                TransferOBJectData(kernel, h, data.data(), uint32_t(data.size()), 0);
            EXPECT_EQ(data, o.data) << at;
            EXPECT_LT(h, KernGiveAllObjectsAmount(kernel)) << at;
            if (!o.deleted) {
                ++shown;
                ++perClass[o.cls];
            }
        }
        for (OBJHANDLE g : gone_) {
            EXPECT_EQ(HeadLock(kernel, g), nullptr) << where << ", freed " << g;
            EXPECT_EQ(GetNumberOfReferencesTo(kernel, g), OBJ_INVALID) << where << ", freed " << g;
        }
        // This count does include objects marked deleted, unlike the ones after it: with 10 live
        // objects of which 2 are marked, it is 10 and the next is 8.
        EXPECT_EQ(KernelGetHandlesCount(kernel), live_.size()) << where;
        EXPECT_EQ(GetNumberOfOBJectsKernel(kernel, 0), shown) << where;
        for (uint16_t cls : kClasses)
            EXPECT_EQ(GetNumberOfOBJectsKernel(kernel, cls), perClass[cls]) << where << ", class " << cls;
        std::vector<OBJHANDLE> walked, wanted;
        // Handle 0 both starts the walk and ends it. The map yields its handles in rising order,
        // so the kernel must walk them in rising order too.
        for (OBJHANDLE h = KernelGetNextHandle(kernel, 0); h; h = KernelGetNextHandle(kernel, h))
            walked.push_back(h);
        for (const auto &[h, o] : live_)
            if (!o.deleted)
                wanted.push_back(h);
        EXPECT_EQ(walked, wanted) << where;
    }

    // The head's layout once the holder is settled: the slots lie before the
    // data space and the block is as large as the head says.
    void expectLayout(const std::string &where)
    {
        for (const auto &[h, o] : live_) {
            // The kernel must settle the holder before its head is read, for the layout rules
            // below are stated for a settled holder only.
            SettleSlots(kernel, h);
            const OBJectHead *head = HeadLock(kernel, h);
            ASSERT_NE(head, nullptr);
            EXPECT_EQ(head->refsHeld, o.refs.size()) << where << ", object " << h;
            // A slot takes 8 bytes, so 5 slots need 40 bytes between refOffset and dataOffset.
            EXPECT_LE(uint32_t(head->refOffset) + 8 * head->refsHeld, head->dataOffset)
                << where << ", object " << h;
            EXPECT_LE(head->dataOffset, head->size) << where << ", object " << h;
            EXPECT_LE(head->size, OBJectSizeBank(kernel, h)) << where << ", object " << h;
        }
    }

    uint16_t modeOf(OBJHANDLE h) { return GetOBJectFlag(kernel, h, OBJF_MODEMASK); }

    // Can return an object marked deleted, so such objects take part in the steps as well. live_
    // must not be empty. The map's fixed order makes the pick depend only on the random numbers.
    OBJHANDLE anyLive(Rng &rng) const
    {
        auto it = live_.begin();
        std::advance(it, pick(rng, int(live_.size())));
        return it->first;
    }

    // A handle no object has: freed, 0, past every slot, or the largest.
    OBJHANDLE stale(Rng &rng) const
    {
        // Freed handles that have since been issued again are left out, as they name a real
        // object.
        std::vector<OBJHANDLE> freed;
        for (OBJHANDLE g : gone_)
            if (!live_.count(g))
                freed.push_back(g);
        switch (pick(rng, 4)) {
        case 0:
            return 0;
        // Live handles lie below this amount, as expectStoreAsModel checks, so the sum is past
        // them even when 0 is added.
        case 1:
            return KernGiveAllObjectsAmount(kernel) + uint32_t(pick(rng, 20000));
        case 2:
            return UINT32_MAX;
        default:
            return freed.empty() ? 0 : freed[size_t(pick(rng, int(freed.size())))];
        }
    }

    // ---- the run -----------------------------------------------------------

    void create(Rng &rng)
    {
        // Makes an object of a random class in the kernel and enters it in the model. Mode and
        // data size are taken from the kernel; that the data starts as zeros is the model's own
        // claim, tested by the next comparison.
        const uint16_t cls = kClasses[size_t(pick(rng, int(std::size(kClasses))))];
        const OBJHANDLE h = CreateOBJect(kernel, cls);
        ASSERT_NE(h, 0u);
        // The handle may be one that was freed before and is now in use again.
        gone_.erase(h);
        ModelObject o{cls, uint16_t(GetOBJectFlag(kernel, h, OBJF_MODEMASK)), {}, {}};
        o.data.assign(DataSpaceSize(kernel, h), '\0');
        live_[h] = o;
    }

    // Runs random steps on the kernel and the model together. The seed fixes the sequence, so a
    // failing run can be repeated.
    void run(uint32_t seed, int steps)
    {
        Rng rng(seed);
        static constexpr uint16_t kPaired[] = {REF_LAYER_MEMBER, REF_LAYER_BACK, REF_GROUP_MEMBER,
                                               REF_GROUP_PARENT, REF_SELECTED,   REF_EXTRA};
        static constexpr uint16_t kOneWay[] = {0x0013, 0x0014};
        for (int i = 0; i < 12; ++i)
            create(rng);
        // Ends at the first failure: once store and model differ, later steps would only report
        // the same difference again.
        for (int step = 0; step < steps && !HasFailure(); ++step) {
            // Keeps at least one object for anyLive to pick.
            if (live_.size() < 4)
                create(rng);
            messages().clear();
            // Both picks may be the same object, so links from an object to itself occur as well.
            const OBJHANDLE a = anyLive(rng), b = anyLive(rng);
            const int32_t held = int32_t(live_[a].refs.size());
            // Mixes valid slots with the edges: held is the end for an insert but already one too
            // far for a removal, and the extreme values must not overflow.
            const int32_t positions[] = {-1, 0, held, held + 1, INT32_MAX, INT32_MIN, pick(rng, held + 1)};
            const int32_t at = positions[size_t(pick(rng, int(std::size(positions))))];
            std::string what;
            // Number 13 has no case of its own and goes to the default, the flag step.
            switch (pick(rng, 19)) {
            case 0:
            case 1:
                what = "create";
                create(rng);
                break;
            case 2:
            case 3:
            case 4: {
                const uint16_t id = kPaired[size_t(pick(rng, int(std::size(kPaired))))];
                // Half of the time the target's side uses the same position, which was chosen for
                // a's slots and may lie outside b's.
                const int32_t other = pick(rng, 2) ? -1 : at;
                what = "link " + std::to_string(a) + " " + std::to_string(id) + " " + std::to_string(b) +
                       " at " + std::to_string(at) + "/" + std::to_string(other);
                const uint32_t want = link(a, id, b, at, other);
                EXPECT_EQ(InsertRefInPos(kernel, a, id, b, at, other), want) << what;
                break;
            }
            case 5: {
                const uint16_t id = kOneWay[size_t(pick(rng, 2))];
                what = "one-way link " + std::to_string(a) + " " + std::to_string(b) + " at " +
                       std::to_string(at);
                // Only the holder gets a slot. Such links keep a deleted target alive as a marked
                // object.
                const uint32_t want = insertSide(a, id, b, at);
                EXPECT_EQ(InsRef(kernel, a, id, b, at), want) << what;
                break;
            }
            case 6:
            case 7: {
                what = "remove slot " + std::to_string(at) + " of " + std::to_string(a);
                const uint32_t want = removeNth(a, at);
                EXPECT_EQ(RemoveNthReference(kernel, a, at), want) << what;
                break;
            }
            case 8: {
                if (live_[a].refs.empty())
                    break;
                const ModelRef r = live_[a].refs[size_t(pick(rng, held))];
                what = "remove link " + std::to_string(a) + " " + std::to_string(r.id) + " " +
                       std::to_string(r.target);
                // Removal by link is refused when the target is marked deleted, and nothing
                // changes. Removal by slot number, in the case above, does work on such a target
                // and can free it.
                const bool targetDeleted = live_.count(r.target) && live_[r.target].deleted;
                const auto &refs = live_[a].refs;
                // The slot was picked at random, but the kernel is given only the link and the
                // target. If several slots match, the first one goes, so the model looks for that
                // one.
                const auto first = std::find_if(refs.begin(), refs.end(), [&](const ModelRef &x) {
                    return x.target == r.target && sameLink(x.id, r.id);
                });
                const uint32_t want =
                    targetDeleted ? OBJ_INVALID : removeNth(a, int32_t(first - refs.begin()));
                EXPECT_EQ(RemoveReference(kernel, a, r.id, r.target), want) << what;
                break;
            }
            case 9: {
                what = "delete " + std::to_string(a);
                // a may already be marked deleted; deleting it again answers the number of slots
                // that still name it.
                const int32_t want = deleteObject(a);
                EXPECT_EQ(OBJectDelete(kernel, a), want) << what;
                break;
            }
            case 10: {
                static constexpr int32_t kDeltas[] = {1,  7,  8,    9,         100,       -1,
                                                      -8, -9, -100, INT32_MAX, INT32_MIN, 0};
                const int32_t delta = kDeltas[size_t(pick(rng, int(std::size(kDeltas))))];
                what = "resize " + std::to_string(a) + " by " + std::to_string(delta);
                const OBJHANDLE done = ReSizeOBJect(kernel, a, delta);
                std::string &data = live_[a].data;
                // The kernel may round sizes, so only a bound is checked: 16 bytes grown by 9 must
                // give at least 25, and a shrink must not give more than before.
                const size_t now = DataSpaceSize(kernel, a);
                if (delta == INT32_MAX) {
                    EXPECT_EQ(done, 0u) << what;
                } else {
                    EXPECT_EQ(done, a) << what;
                    if (delta > 0)
                        EXPECT_GE(now, data.size() + size_t(delta)) << what;
                    else
                        EXPECT_LE(now, data.size()) << what;
                }
                // The model takes over the kernel's size. The comparison after the step then shows
                // whether the old bytes survived and the added ones are zero.
                data.resize(now, '\0');
                break;
            }
            case 11: {
                std::string bytes(size_t(pick(rng, 64)), '\0');
                for (char &c : bytes)
                    c = char(pick(rng, 256));
                what = "write " + std::to_string(bytes.size()) + " bytes into " + std::to_string(a);
                EXPECT_EQ(TransferOBJectData(kernel, a, bytes.data(), uint32_t(bytes.size()), 1),
                          bytes.size())
                    << what;
                std::string &data = live_[a].data;
                // A write longer than the data space makes it grow, with zeros after the written
                // bytes if the kernel adds more than needed. A write that fits must leave the size
                // as it was.
                if (data.size() < bytes.size())
                    data.resize(DataSpaceSize(kernel, a), '\0');
                data.replace(0, bytes.size(), bytes);
                EXPECT_EQ(DataSpaceSize(kernel, a), data.size()) << what;
                break;
            }
            case 12: {
                // A handle of no object, in every role: refused, nothing changes.
                const OBJHANDLE s = stale(rng);
                what = "stale " + std::to_string(s);
                EXPECT_EQ(InsertRefInPos(kernel, s, REF_LAYER_MEMBER, a, -1, -1), OBJ_INVALID) << what;
                EXPECT_EQ(InsertRefInPos(kernel, a, REF_LAYER_MEMBER, s, -1, -1), OBJ_INVALID) << what;
                EXPECT_EQ(InsRef(kernel, a, 0x0013, s, 0), OBJ_INVALID) << what;
                EXPECT_EQ(RemoveNthReference(kernel, s, 0), OBJ_INVALID) << what;
                EXPECT_EQ(RemoveReference(kernel, a, REF_LAYER_MEMBER, s), OBJ_INVALID) << what;
                EXPECT_EQ(RRRemRef(kernel, s, a, REF_LAYER_MEMBER), OBJ_INVALID) << what;
                EXPECT_EQ(OBJectDelete(kernel, s), -1) << what;
                EXPECT_EQ(ReSizeOBJect(kernel, s, 16), 0u) << what;
                EXPECT_EQ(ReSizeOBJectData(kernel, s, 16), 0u) << what;
                EXPECT_EQ(TransferOBJectData(kernel, s, what.data(), 4, 1), 0u) << what;
                EXPECT_EQ(SetOBJectFlag(kernel, s, 0xFFFF, 1), 0) << what;
                EXPECT_EQ(GetOBJectSize(kernel, s), OBJ_INVALID) << what;
                EXPECT_EQ(DataSpaceSize(kernel, s), 0u) << what;
                EXPECT_EQ(IsOBJectDeleted(kernel, s), 1) << what;
                EXPECT_EQ(IsUndoneObj(kernel, s), 0) << what;
                EXPECT_EQ(GetNthReferenced(kernel, s, 0), 0u) << what;
                EXPECT_EQ(GetNumberOfReferencesFrom(kernel, s, 0), OBJ_INVALID) << what;
                EXPECT_EQ(FindReference(kernel, s, REF_LAYER_MEMBER, a), int32_t(OBJ_INVALID)) << what;
                EXPECT_EQ(SortReferences(kernel, s, OBJ_SORTEDHANDLE), 0u) << what;
                // It gives no answer to check; the comparison after the step shows that nothing
                // was touched.
                KillOBJect(kernel, s);
                break;
            }
            case 14: {
                // Now and then to a one-way id or back: the other side stays
                // as it is, and removals must still find the right slots.
                const uint16_t id = pick(rng, 5) ? kPaired[size_t(pick(rng, int(std::size(kPaired))))]
                                                 : kOneWay[size_t(pick(rng, 2))];
                what = "retag slot " + std::to_string(at) + " of " + std::to_string(a) + " to " +
                       std::to_string(id);
                EXPECT_EQ(SetNthReferenceID(kernel, a, at, id), retag(a, at, id)) << what;
                break;
            }
            case 15: {
                static constexpr uint16_t kModes[] = {OBJ_INSERTFIRST, OBJ_APPEND, OBJ_SORTEDHANDLE, 3, 7};
                const uint16_t mode = kModes[size_t(pick(rng, int(std::size(kModes))))];
                what = "sort " + std::to_string(a) + " in mode " + std::to_string(mode);
                ModelObject &o = live_[a];
                // The mode is stored whatever its value, 3 and 7 included, but only
                // OBJ_SORTEDHANDLE reorders the slots. The others, and an object without links,
                // answer 0.
                o.mode = mode;
                uint32_t want = 0;
                if (mode == OBJ_SORTEDHANDLE && !o.refs.empty()) {
                    // By target first, then by link bits: targets 9, 5, 9 become 5, 9, 9, with the
                    // two 9s ordered by their ids.
                    std::sort(o.refs.begin(), o.refs.end(), [](const ModelRef &x, const ModelRef &y) {
                        if (x.target != y.target)
                            return x.target < y.target;
                        return (x.id & REF_IDMASK) < (y.id & REF_IDMASK);
                    });
                    want = uint32_t(o.refs.size());
                }
                EXPECT_EQ(SortReferences(kernel, a, mode), want) << what;
                break;
            }
            case 16:
            case 17: {
                // Copying an object's links onto itself can double them, so a destination with
                // more than 40 links only gets moves, which limits how fast the lists grow.
                const bool moving = held <= 40 ? pick(rng, 2) == 0 : true;
                const uint16_t filter =
                    pick(rng, 2) ? 0 : kPaired[size_t(pick(rng, int(std::size(kPaired))))];
                what = std::string(moving ? "move" : "copy") + " links " + std::to_string(filter) + " of " +
                       std::to_string(b) + " to " + std::to_string(a);
                if (moving)
                    EXPECT_EQ(MoveReferences(kernel, a, b, filter), move(a, b, filter)) << what;
                else
                    EXPECT_EQ(CopyReferences(kernel, a, b, filter), copy(a, b, filter)) << what;
                break;
            }
            case 18: {
                // One copy can double the number of objects, so above 60 the step does nothing.
                if (live_.size() > 60)
                    break;
                what = "copy the structure under " + std::to_string(a);
                copyStructure(a, what);
                break;
            }
            default: {
                // The user mark alone changes, whatever the mask.
                what = "flag " + std::to_string(a);
                // The whole flag word is compared before and after, so a change to the mode bits
                // or the deleted mark would show.
                const uint16_t before = GetOBJectFlag(kernel, a, 0xFFFF);
                const int set = pick(rng, 2);
                const uint16_t after = SetOBJectFlag(kernel, a, 0xFFFF, set);
                EXPECT_EQ(after, set ? uint16_t(before | OBJF_USERMARK) : uint16_t(before & ~OBJF_USERMARK))
                    << what;
                break;
            }
            }
            // Setting this variable prints each step before its comparison, so the last line
            // printed names the step that failed.
            if (std::getenv("STORE_RANDOM_TRACE"))
                std::fprintf(stderr, "step %d: %s\n", step, what.c_str());
            expectStoreAsModel("step " + std::to_string(step) + ": " + what);
            // Steps 49, 99, 149 and so on, which makes 30 layout checks in a run of 1500 steps.
            if (step % 50 == 49)
                expectLayout("step " + std::to_string(step) + ": " + what);
        }
    }

    static constexpr uint16_t kClasses[] = {CLS_APPEND, CLS_FIRST, CLS_BYHANDLE, CLS_NOPROC};
    // Live objects by handle, including those marked deleted. A handle that is freed moves to
    // gone_, and comes back out of it when the kernel issues it again.
    std::map<OBJHANDLE, ModelObject> live_;
    std::set<OBJHANDLE> gone_;
};

// A paired link whose other side the target refuses (a holder kept in
// handle order that names the holder already) is not made at all: half a
// pair would leave a slot that removing either side cannot pair up.
TEST_F(StoreRandom, APairTheTargetRefusesIsNotMadeHalf)
{
    const OBJHANDLE holder = CreateOBJect(kernel, CLS_APPEND);
    const OBJHANDLE sorted = CreateOBJect(kernel, CLS_BYHANDLE);
    // Makes one full pair, so each object starts with one slot and one incoming link.
    ASSERT_NE(InsertRefInPos(kernel, sorted, REF_GROUP_PARENT, holder, -1, -1), OBJ_INVALID);
    // The holder names the sorted object a second time: its back link
    // would be the sorted object's second slot of the same link.
    EXPECT_EQ(InsertRefInPos(kernel, holder, REF_GROUP_MEMBER, sorted, -1, -1), OBJ_INVALID);
    EXPECT_EQ(GetNumberOfReferencesFrom(kernel, holder, 0), 1u);
    EXPECT_EQ(GetNumberOfReferencesFrom(kernel, sorted, 0), 1u);
    EXPECT_EQ(GetNumberOfReferencesTo(kernel, holder), 1u);
    EXPECT_EQ(GetNumberOfReferencesTo(kernel, sorted), 1u);
    // Both sides of the one pair still go together.
    EXPECT_EQ(RemoveNthReference(kernel, holder, 0), 0u);
    EXPECT_EQ(GetNumberOfReferencesFrom(kernel, sorted, 0), 0u);
    EXPECT_EQ(GetNumberOfReferencesTo(kernel, holder), 0u);
    EXPECT_EQ(GetNumberOfReferencesTo(kernel, sorted), 0u);
}

// A holder naming the target by a paired link and by a one-way link of the
// same link bits: removing the pair from the target's side takes the
// holder's first such slot, as a look-up by the link finds it, not the
// one-way link after it.
TEST_F(StoreRandom, RemovingAPairFromTheTargetLeavesALaterOneWayLink)
{
    const OBJHANDLE holder = CreateOBJect(kernel, CLS_APPEND);
    const OBJHANDLE target = CreateOBJect(kernel, CLS_APPEND);
    // The pair takes the holder's slot 0 and the one-way link slot 1. Both match the same link
    // bits, so only the slot order decides which one goes.
    ASSERT_EQ(InsertRefInPos(kernel, holder, REF_LAYER_MEMBER, target, -1, -1), 0u);
    ASSERT_EQ(InsRef(kernel, holder, uint16_t(REF_LAYER_MEMBER & ~REF_PAIRED), target, -1), 1u);
    EXPECT_EQ(RemoveNthReference(kernel, target, 0), 0u);
    ASSERT_EQ(GetNumberOfReferencesFrom(kernel, holder, 0), 1u);
    // The id without REF_PAIRED shows that the surviving slot is the one-way link, which still
    // counts as the target's one incoming link.
    EXPECT_EQ(GetNthReferenceID(kernel, holder, 0), uint16_t(REF_LAYER_MEMBER & ~REF_PAIRED));
    EXPECT_EQ(GetNumberOfReferencesTo(kernel, target), 1u);
}

// Runs the same test body once for each seed listed below.
class StoreRandomRuns : public StoreRandom, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(StoreRandomRuns, EveryCallKeepsTheStoreAsTheModel) { run(GetParam(), 1500); }

INSTANTIATE_TEST_SUITE_P(Seeds, StoreRandomRuns, ::testing::Values(1u, 2u, 3u, 20261217u));

// With the reuse flag on, handles of freed objects are issued again: a
// stale handle kept by a caller then names the new object. Freeing many
// objects and making them again fills the holes from the delete stack,
// last freed first, and never hands out a handle that still has a block.
TEST_F(StoreRandom, FreedHandlesComeBackLastFreedFirst)
{
    Rng rng(5);
    for (int i = 0; i < 40; ++i)
        create(rng);
    std::vector<OBJHANDLE> freed;
    for (int i = 0; i < 15; ++i) {
        const OBJHANDLE h = anyLive(rng);
        // These objects have no links, so each delete frees its object at once and both sides
        // answer 0.
        ASSERT_EQ(OBJectDelete(kernel, h), deleteObject(h));
        freed.push_back(h);
    }
    // Taken after the deletes: if the 15 new objects fill the 15 holes, this amount must not rise.
    const uint32_t firstFree = KernGiveAllObjectsAmount(kernel);
    for (auto it = freed.rbegin(); it != freed.rend(); ++it) {
        const OBJHANDLE h = CreateOBJect(kernel, CLS_APPEND);
        EXPECT_EQ(h, *it);
        gone_.erase(h);
        // Mode and empty link list are written down here rather than read from the kernel, so the
        // final comparison also shows that a reused handle inherits nothing from its former
        // object.
        live_[h] = ModelObject{CLS_APPEND, OBJ_APPEND, {}, std::string(DataSpaceSize(kernel, h), '\0')};
    }
    EXPECT_EQ(KernGiveAllObjectsAmount(kernel), firstFree);
    expectStoreAsModel("after making them again");
}

} // namespace
} // namespace kerneltest
