/*
 * Keeps a binary tree whose in-order walk is the order of a scan beam, balanced by pseudo-random
 * priorities in heap order. An insertion hangs the new slot as a leaf beside its neighbour and
 * rotates it up while its parent has a lower priority; an erasure rotates the slot down to a leaf
 * and cuts it off. Slots and records point at each other through item and _slot, so both links
 * have to change together. Slot memory goes back only in the destructor, and a slot's address
 * stays valid until then.
 */
#include "engine/polygon/beam_index.h"

#include <memory>
#include <utility>

#include "engine/polygon/scan_beam.h"

namespace {
constexpr size_t kChunk = 1024;
}

BeamIndex::~BeamIndex()
{
    // Slots need no destructor calls. Size and alignment must repeat what NewSlot asked the
    // resource for.
    for (Slot *chunk : _chunks)
        _chunks.get_allocator().resource()->deallocate(chunk, kChunk * sizeof(Slot), alignof(Slot));
}

BeamIndex::Slot *BeamIndex::NewSlot()
{
    Slot *slot;
    if (!_free.empty()) {
        slot = _free.back();
        _free.pop_back();
    } else {
        // _chunkUsed counts in the newest chunk only: with no freed slots to reuse, the 1025th
        // slot starts a second chunk, and the earlier ones do not move.
        if (_chunks.empty() || _chunkUsed == kChunk) {
            void *chunk = _chunks.get_allocator().resource()->allocate(kChunk * sizeof(Slot), alignof(Slot));
            _chunks.push_back(std::uninitialized_value_construct_n(static_cast<Slot *>(chunk), kChunk) -
                              kChunk);
            _chunkUsed = 0;
        }
        slot = &_chunks.back()[_chunkUsed++];
    }
    // xorshift: the treap only needs priorities without pattern.
    _seed ^= _seed << 13;
    _seed ^= _seed >> 17;
    _seed ^= _seed << 5;
    *slot = Slot{};
    slot->priority = _seed;
    return slot;
}

// Makes with take old's place under old's parent.
void BeamIndex::Replace(Slot *old, Slot *with)
{
    Slot *parent = old->parent;
    if (!parent)
        _root = with;
    else if (parent->left == old)
        parent->left = with;
    else
        parent->right = with;
    if (with)
        with->parent = parent;
}

void BeamIndex::RotateUp(Slot *slot)
{
    Slot *parent = slot->parent;
    Replace(parent, slot);
    // Replace changed only the link from above, so parent still names slot as its child and the
    // side can be read here. The inner subtree then changes hands, which keeps the in-order
    // sequence.
    if (parent->left == slot) {
        parent->left = slot->right;
        if (slot->right)
            slot->right->parent = parent;
        slot->right = parent;
    } else {
        parent->right = slot->left;
        if (slot->left)
            slot->left->parent = parent;
        slot->left = parent;
    }
    parent->parent = slot;
}

BeamIndex::Slot *BeamIndex::InsertBefore(Slot *position, IScanBeam *item)
{
    Slot *slot = NewSlot();
    slot->item = item;
    item->_slot = slot;
    if (!_root) {
        _root = slot;
        return slot;
    }
    if (!position) {
        Slot *last = _root;
        while (last->right)
            last = last->right;
        last->right = slot;
        slot->parent = last;
    } else if (!position->left) {
        position->left = slot;
        slot->parent = position;
    } else {
        // The last slot of the left subtree is the direct predecessor of position, and its right
        // link is free.
        Slot *before = position->left;
        while (before->right)
            before = before->right;
        before->right = slot;
        slot->parent = before;
    }
    while (slot->parent && slot->parent->priority < slot->priority)
        RotateUp(slot);
    return slot;
}

BeamIndex::Slot *BeamIndex::InsertBetween(Slot *previous, Slot *position, IScanBeam *item)
{
    Slot *slot = NewSlot();
    slot->item = item;
    item->_slot = slot;
    // Neighbours in order: either position has no left subtree, or previous
    // is the last of it and has no right one.
    if (position && !position->left) {
        position->left = slot;
        slot->parent = position;
    } else if (previous) {
        previous->right = slot;
        slot->parent = previous;
    } else {
        // Without a neighbour on either side the tree must be empty.
        _root = slot;
        return slot;
    }
    while (slot->parent && slot->parent->priority < slot->priority)
        RotateUp(slot);
    return slot;
}

void BeamIndex::Vacate(Slot *slot)
{
    // The record may already belong to another slot, so only a link back to this one is cleared.
    if (slot->item && slot->item->_slot == slot)
        slot->item->_slot = nullptr;
    slot->item = nullptr;
}

void BeamIndex::Fill(Slot *slot, IScanBeam *item)
{
    slot->item = item;
    item->_slot = slot;
}

void BeamIndex::Erase(Slot *slot)
{
    // Down to a leaf under its higher-priority child, then off.
    while (slot->left || slot->right) {
        // The child of higher priority rises, since it becomes the parent of its sibling: of 7 and
        // 4, the 7 goes up.
        Slot *child = !slot->left                                    ? slot->right
                      : !slot->right                                 ? slot->left
                      : slot->left->priority > slot->right->priority ? slot->left
                                                                     : slot->right;
        RotateUp(child);
    }
    Replace(slot, nullptr);
    if (slot->item && slot->item->_slot == slot)
        slot->item->_slot = nullptr;
    _free.push_back(slot);
}

void BeamIndex::SwapItems(Slot *a, Slot *b)
{
    // Tree shape and priorities stay as they are. Both slots must hold an item.
    std::swap(a->item, b->item);
    a->item->_slot = a;
    b->item->_slot = b;
}
