// The polygon engine's one collection: a doubly linked ring list with a
// sentinel, walked by any number of attached iterators. Items are pointers
// the list never frees. Structural changes are refused while they could
// leave another iterator on a freed node; every refusal is an engine error
// ("list error") and ends the operation.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/polygon/object_pool.h"
#include "platform/address_sanitizer.h"
#include "platform/large_block.h"

enum ListErrorCode {
    NO_MES = 0,
    NO_LIST = 1,
    NO_LIST_OTHER = 2,
    AC_ITER_LIST_OTHER = 3,
    SAME_LIST = 4,
    NOT_SAME_LIST = 5,
    ITER_GT_1 = 6,
    ITER_GT_0 = 7,
    ITER_HITROOT = 8,
    NO_ITEM = 9,
    NO_NEXT = 10,
    NO_PREV = 11,
    EMPTY = 12,
    NOT_ALLOW = 13,
    ITER_NEG = 14,
};

// Compose "DL_Iter<Dtype>::" / "DL_List<Dtype>::" + operation + reason and
// report it with the header "list error".
[[noreturn]] void ReportIterError(const char *operation, int code);
[[noreturn]] void ReportListError(const char *operation, int code);
// The fixed report of a list destroyed with iterators still attached.
void ReportListDestroyedWithIterators();

template <class Dtype>
class DL_Iter;

// Lists gain and lose a node for nearly every step of the engine, so freed
// nodes of one size are kept per thread for the next insertion (also of the
// next operation), up to a bound; FlushListNodes hands them back to the heap. Under the address
// sanitizer every node goes to the heap, so that a stale node is reported.
#define DL_LIST_KEEP_NODES (!MAP_ADDRESS_SANITIZER)

namespace dl_list_detail {

struct HeldNode {
    HeldNode *next;
};

struct HeldNodes {
    HeldNode *top;
    std::size_t count;
};

inline constexpr std::size_t kMaxHeldNodes = std::size_t(1) << 16;

// One stack per node size; trivially destructible, emptied by FlushListNodes.
template <std::size_t Size>
HeldNodes &Held()
{
    thread_local HeldNodes held{nullptr, 0};
    return held;
}

template <std::size_t Size>
void *TakeNode()
{
#if DL_LIST_KEEP_NODES
    HeldNodes &held = Held<Size>();
    if (HeldNode *node = held.top) {
        held.top = node->next;
        held.count--;
        return node;
    }
#endif
    return ::operator new(Size);
}

template <std::size_t Size>
void GiveNode(void *block)
{
#if DL_LIST_KEEP_NODES
    HeldNodes &held = Held<Size>();
    if (held.count < kMaxHeldNodes) {
        HeldNode *node = static_cast<HeldNode *>(block);
        node->next = held.top;
        held.top = node;
        held.count++;
        return;
    }
#endif
    ::operator delete(block);
}

template <std::size_t Size>
void FlushNodes()
{
    HeldNodes &held = Held<Size>();
    while (HeldNode *node = held.top) {
        held.top = node->next;
        ::operator delete(node);
    }
    held.count = 0;
}

} // namespace dl_list_detail

class Link;

// Lists of these items live only while an operation runs (the graph's and
// its nodes' link lists); their nodes come from a pool of their own, which
// goes back to the heap with the last of them.
template <class Dtype>
inline constexpr bool kPooledListItem = false;
template <>
inline constexpr bool kPooledListItem<Link *> = true;

template <class Dtype>
struct DL_Node {
    Dtype _item{};
    DL_Node *_next = nullptr;
    DL_Node *_prev = nullptr;

    static void *operator new(std::size_t size)
    {
        static_assert(sizeof(DL_Node) >= sizeof(dl_list_detail::HeldNode));
        if (size != sizeof(DL_Node))
            return ::operator new(size);
        if constexpr (kPooledListItem<Dtype>)
            return ObjectPool<DL_Node>::Allocate();
        else
            return dl_list_detail::TakeNode<sizeof(DL_Node)>();
    }
    static void operator delete(void *block, std::size_t size)
    {
        if (!block)
            return;
        if (size != sizeof(DL_Node))
            ::operator delete(block);
        else if constexpr (kPooledListItem<Dtype>)
            ObjectPool<DL_Node>::Free(block);
        else
            dl_list_detail::GiveNode<sizeof(DL_Node)>(block);
    }
};

// Returns the nodes this thread keeps for reuse to the heap.
void FlushListNodes();
// Keeps them for the next operation (a fresh node would cost a first touch
// of fresh heap memory, a page fault per page); the thread returns them when
// it ends.
void KeepListNodes();

template <class Dtype>
class DL_List {
public:
    DL_List();
    // Frees every node whatever happens; reports attached iterators after
    // that (unless an exception is already on its way out).
    ~DL_List() noexcept(false);
    DL_List(const DL_List &) = delete;
    DL_List &operator=(const DL_List &) = delete;

    void remove_all();
    void insbegin(Dtype item);
    void insend(Dtype item);
    Dtype removehead();
    Dtype removetail();
    int count() const { return _count; }
    bool empty() const { return _count == 0; }
    // The sentinel, for walks over node handles (DL_Iter::node).
    const DL_Node<Dtype> *rootnode() const { return &_rootnode; }

private:
    friend class DL_Iter<Dtype>;
    using ListNode = DL_Node<Dtype>;

    void LinkBefore(ListNode *position, Dtype item);
    Dtype Unlink(ListNode *node);
    void FreeNodes();

    // The sentinel lives in the list itself: one allocation and one pointer
    // hop less per list (every node of the graph has one).
    ListNode *root() { return &_rootnode; }
    const ListNode *root() const { return &_rootnode; }

    ListNode _rootnode;
    int32_t _count = 0;
    // The number of attached iterators. Each is an object of its own, so a
    // count as wide as an address cannot wrap round; a narrower one came back
    // to 0 or 1 past its largest value and let a change through that left the
    // other iterators on freed nodes.
    std::ptrdiff_t _iterlevel = 0;
};

template <class Dtype>
class DL_Iter {
public:
    DL_Iter() = default;
    explicit DL_Iter(DL_List<Dtype> *list);
    ~DL_Iter() noexcept(false);
    DL_Iter(const DL_Iter &) = delete;
    DL_Iter &operator=(const DL_Iter &) = delete;

    void Attach(DL_List<Dtype> *list);
    void Attach();
    bool attached() const { return _current != nullptr; }
    DL_List<Dtype> *list() const { return _list; }

    void tohead();
    void totail();
    void toroot();
    bool hitroot() const;
    bool athead() const;
    bool attail() const;
    Dtype item() const;
    void operator++(int);
    void operator--(int);
    bool iterate();
    int count() const;
    bool empty() const;
    bool has(Dtype item) const;
    bool toitem(Dtype item);
    void toiter(DL_Iter *other);
    // The list node at the iterator, as a handle that stays valid until its
    // item is removed; tonode goes back to such a handle of this list.
    DL_Node<Dtype> *node() const { return _current; }
    void tonode(DL_Node<Dtype> *node) { _current = node; }

    void insbegin(Dtype item);
    void insend(Dtype item);
    void insbefore(Dtype item);
    void remove();
    void takeover(DL_List<Dtype> *other);
    void takeover(DL_Iter *otheriter);

    // fcmp(a, b): 1 when a belongs before b, -1 after, 0 equal. Stable.
    template <class Cmp>
    void mergesort(Cmp fcmp);
    // The same order as mergesort (a stable order is unique), in time linear
    // in the list plus the number of items out of place: for lists that are
    // nearly in order already.
    template <class Cmp>
    void insertionsort(Cmp fcmp);
    // Stable sort by key(item) ascending under <; each key is taken once, so
    // long lists are not sorted by chasing pointers in every comparison.
    template <class Key>
    void sortbykey(Key key);
    // The order of sortbykey, but the items move among the nodes instead of
    // the nodes being relinked, so that a walk keeps reading the nodes in the
    // order they lie in memory; a list in order already is left untouched.
    // The key is taken once of every item, even of a single one. Node
    // handles do not follow their items: only for lists no other iterator
    // points into.
    template <class Key>
    void sortitemsbykey(Key key)
    {
        sortitemsbykey(key, [](const Dtype &) {});
    }
    // As above; touch(item) is called some items before key(item), to ask for
    // the memory that the key reads beyond the item itself.
    template <class Key, class Touch>
    void sortitemsbykey(Key key, Touch touch);
    // Exchanges items of neighbouring nodes; fswap(a, b) hears of each
    // exchange of a pair before it happens.
    template <class Cmp, class Swap>
    void cocktailsort(Cmp fcmp, Swap fswap);
    template <class Cmp>
    void cocktailsort(Cmp fcmp)
    {
        cocktailsort(fcmp, [](Dtype, Dtype) {});
    }

private:
    using ListNode = DL_Node<Dtype>;
    void RequireAttached(const char *operation) const
    {
        if (!_current)
            ReportIterError(operation, NO_LIST);
    }
    void RequireOnlyIterator(const char *operation) const
    {
        if (_list->_iterlevel > 1)
            ReportIterError(operation, ITER_GT_1);
    }
    void Splice(DL_List<Dtype> *other);

    DL_List<Dtype> *_list = nullptr;
    ListNode *_current = nullptr;
};

// ---------------------------------------------------------------- DL_List

template <class Dtype>
DL_List<Dtype>::DL_List()
{
    root()->_next = root();
    root()->_prev = root();
}

template <class Dtype>
DL_List<Dtype>::~DL_List() noexcept(false)
{
    const bool iteratorsLeft = _iterlevel != 0;
    FreeNodes();
    if (iteratorsLeft && std::uncaught_exceptions() == 0)
        ReportListDestroyedWithIterators();
}

template <class Dtype>
void DL_List<Dtype>::FreeNodes()
{
    ListNode *node = root()->_next;
    while (node != root()) {
        ListNode *next = node->_next;
        delete node;
        node = next;
    }
    root()->_next = root();
    root()->_prev = root();
    _count = 0;
}

template <class Dtype>
void DL_List<Dtype>::LinkBefore(ListNode *position, Dtype item)
{
    ListNode *node = new ListNode;
    node->_item = item;
    node->_next = position;
    node->_prev = position->_prev;
    position->_prev->_next = node;
    position->_prev = node;
    _count++;
}

template <class Dtype>
Dtype DL_List<Dtype>::Unlink(ListNode *node)
{
    Dtype item = node->_item;
    node->_prev->_next = node->_next;
    node->_next->_prev = node->_prev;
    delete node;
    _count--;
    return item;
}

template <class Dtype>
void DL_List<Dtype>::remove_all()
{
    if (_iterlevel > 0)
        ReportListError("remove_all()", ITER_GT_0);
    FreeNodes();
    _iterlevel = 0;
}

template <class Dtype>
void DL_List<Dtype>::insbegin(Dtype item)
{
    if (_iterlevel > 0)
        ReportListError("insbegin()", ITER_GT_0);
    LinkBefore(root()->_next, item);
}

template <class Dtype>
void DL_List<Dtype>::insend(Dtype item)
{
    if (_iterlevel > 0)
        ReportListError("insend()", ITER_GT_0);
    LinkBefore(root(), item);
}

template <class Dtype>
Dtype DL_List<Dtype>::removehead()
{
    if (_iterlevel > 0)
        ReportListError("removehead()", ITER_GT_0);
    if (_count == 0)
        ReportListError("removehead()", EMPTY);
    return Unlink(root()->_next);
}

template <class Dtype>
Dtype DL_List<Dtype>::removetail()
{
    if (_iterlevel > 0)
        ReportListError("removetail()", ITER_GT_0);
    if (_count == 0)
        ReportListError("removetail()", EMPTY);
    return Unlink(root()->_prev);
}

// ---------------------------------------------------------------- DL_Iter

template <class Dtype>
DL_Iter<Dtype>::DL_Iter(DL_List<Dtype> *list) : _list(list), _current(list->root())
{
    _list->_iterlevel++;
}

template <class Dtype>
DL_Iter<Dtype>::~DL_Iter() noexcept(false)
{
    if (!_current)
        return;
    _list->_iterlevel--;
    if (_list->_iterlevel < 0 && std::uncaught_exceptions() == 0)
        ReportIterError("~DL_Iter()", ITER_NEG);
}

template <class Dtype>
void DL_Iter<Dtype>::Attach(DL_List<Dtype> *list)
{
    if (_current)
        ReportIterError("Attach(list)", NOT_ALLOW);
    _list = list;
    _current = list->root()->_next;
    _list->_iterlevel++;
}

template <class Dtype>
void DL_Iter<Dtype>::Attach()
{
    RequireAttached("Attach()");
    _list->_iterlevel--;
    _list = nullptr;
    _current = nullptr;
}

template <class Dtype>
void DL_Iter<Dtype>::tohead()
{
    RequireAttached("tohead()");
    _current = _list->root()->_next;
}

template <class Dtype>
void DL_Iter<Dtype>::totail()
{
    RequireAttached("totail()");
    _current = _list->root()->_prev;
}

template <class Dtype>
void DL_Iter<Dtype>::toroot()
{
    RequireAttached("toroot()");
    _current = _list->root();
}

template <class Dtype>
bool DL_Iter<Dtype>::hitroot() const
{
    RequireAttached("hitroot()");
    return _current == _list->root();
}

template <class Dtype>
bool DL_Iter<Dtype>::athead() const
{
    RequireAttached("athead()");
    return _current == _list->root()->_next;
}

template <class Dtype>
bool DL_Iter<Dtype>::attail() const
{
    RequireAttached("attail()");
    return _current == _list->root()->_prev;
}

template <class Dtype>
Dtype DL_Iter<Dtype>::item() const
{
    RequireAttached("item()");
    if (_current == _list->root())
        ReportIterError("item()", NO_ITEM);
    return _current->_item;
}

template <class Dtype>
void DL_Iter<Dtype>::operator++(int)
{
    RequireAttached("operator++(int)");
    _current = _current->_next;
}

template <class Dtype>
void DL_Iter<Dtype>::operator--(int)
{
    RequireAttached("operator--(int)");
    _current = _current->_prev;
}

template <class Dtype>
bool DL_Iter<Dtype>::iterate()
{
    RequireAttached("iterate()");
    _current = _current->_next;
    return _current != _list->root();
}

template <class Dtype>
int DL_Iter<Dtype>::count() const
{
    RequireAttached("count()");
    return _list->_count;
}

template <class Dtype>
bool DL_Iter<Dtype>::empty() const
{
    RequireAttached("empty()");
    return _list->_count == 0;
}

template <class Dtype>
bool DL_Iter<Dtype>::has(Dtype item) const
{
    RequireAttached("has()");
    for (ListNode *n = _list->root()->_next; n != _list->root(); n = n->_next)
        if (n->_item == item)
            return true;
    return false;
}

template <class Dtype>
bool DL_Iter<Dtype>::toitem(Dtype item)
{
    RequireAttached("toitem(item)");
    for (ListNode *n = _list->root()->_next; n != _list->root(); n = n->_next)
        if (n->_item == item) {
            _current = n;
            return true;
        }
    return false;
}

template <class Dtype>
void DL_Iter<Dtype>::toiter(DL_Iter *other)
{
    if (!other->_current)
        ReportIterError("toiter(otheriter)", NO_LIST);
    if (other->_list != _list)
        ReportIterError("toiter(otheriter)", NOT_SAME_LIST);
    _current = other->_current;
}

template <class Dtype>
void DL_Iter<Dtype>::insbegin(Dtype item)
{
    RequireAttached("insbegin()");
    RequireOnlyIterator("insbegin()");
    _list->LinkBefore(_list->root()->_next, item);
}

template <class Dtype>
void DL_Iter<Dtype>::insend(Dtype item)
{
    RequireAttached("insend()");
    RequireOnlyIterator("insend()");
    _list->LinkBefore(_list->root(), item);
}

template <class Dtype>
void DL_Iter<Dtype>::insbefore(Dtype item)
{
    RequireAttached("insbefore()");
    RequireOnlyIterator("insbefore()");
    _list->LinkBefore(_current, item);
}

template <class Dtype>
void DL_Iter<Dtype>::remove()
{
    RequireAttached("remove()");
    RequireOnlyIterator("remove()");
    if (_current == _list->root())
        ReportIterError("remove()", ITER_HITROOT);
    ListNode *next = _current->_next;
    _list->Unlink(_current);
    _current = next;
}

template <class Dtype>
void DL_Iter<Dtype>::Splice(DL_List<Dtype> *other)
{
    if (other->_count == 0)
        return;
    ListNode *root = _list->root();
    ListNode *otherRoot = other->root();
    ListNode *head = otherRoot->_next;
    ListNode *tail = otherRoot->_prev;
    root->_prev->_next = head;
    head->_prev = root->_prev;
    tail->_next = root;
    root->_prev = tail;
    _list->_count += other->_count;
    otherRoot->_next = otherRoot;
    otherRoot->_prev = otherRoot;
    other->_count = 0;
}

template <class Dtype>
void DL_Iter<Dtype>::takeover(DL_List<Dtype> *other)
{
    RequireAttached("takeover(DL_List*)");
    // Its own list always has this iterator attached: name that misuse.
    if (other == _list)
        ReportIterError("takeover(DL_List*)", SAME_LIST);
    if (other->_iterlevel > 0)
        ReportIterError("takeover(DL_List*)", AC_ITER_LIST_OTHER);
    Splice(other);
}

template <class Dtype>
void DL_Iter<Dtype>::takeover(DL_Iter *otheriter)
{
    if (!otheriter->_current)
        ReportIterError("takeover(DL_Iter*)", NO_LIST_OTHER);
    RequireAttached("takeover(DL_Iter*)");
    if (otheriter->_list->_iterlevel > 1)
        ReportIterError("takeover(DL_Iter*)", AC_ITER_LIST_OTHER);
    if (otheriter->_list == _list)
        ReportIterError("takeover(DL_Iter*)", SAME_LIST);
    Splice(otheriter->_list);
    otheriter->_current = otheriter->_list->root();
}

// Puts the nodes back into the list in the vector's order; each node keeps
// its item, so iterators and handles stay on their items.
template <class Dtype>
void RelinkInOrder(DL_Node<Dtype> *root, const std::vector<DL_Node<Dtype> *> &nodes)
{
    DL_Node<Dtype> *tail = root;
    for (DL_Node<Dtype> *node : nodes) {
        tail->_next = node;
        node->_prev = tail;
        tail = node;
    }
    tail->_next = root;
    root->_prev = tail;
}

// Ties keep their order, as in a merge taking the earlier half's node first:
// b goes before a only when fcmp(a, b) < 0.
template <class Dtype>
template <class Cmp>
void DL_Iter<Dtype>::mergesort(Cmp fcmp)
{
    RequireAttached("mergesort()");
    if (_list->_count < 2)
        return;
    // The order of a stable sort is unique: a list in that order already is
    // left as it is, and one in the reverse order without equal neighbours
    // is turned round, without the sort and its memory. (A sweep finds the
    // crossings along a link mostly in one of the two.)
    ListNode *root = _list->root();
    bool inOrder = true, reversed = true;
    for (ListNode *n = root->_next; n->_next != root && (inOrder || reversed); n = n->_next) {
        const int order = fcmp(n->_item, n->_next->_item);
        inOrder = inOrder && order >= 0;
        reversed = reversed && order < 0;
    }
    if (inOrder)
        return;
    if (reversed) {
        ListNode *n = root;
        do {
            std::swap(n->_next, n->_prev);
            n = n->_prev;
        } while (n != root);
        return;
    }
    std::vector<ListNode *> nodes;
    nodes.reserve(static_cast<size_t>(_list->_count));
    for (ListNode *n = _list->root()->_next; n != _list->root(); n = n->_next)
        nodes.push_back(n);
    std::stable_sort(nodes.begin(), nodes.end(),
                     [&fcmp](ListNode *x, ListNode *y) { return fcmp(y->_item, x->_item) < 0; });
    RelinkInOrder(_list->root(), nodes);
}

template <class Dtype>
template <class Key>
void DL_Iter<Dtype>::sortbykey(Key key)
{
    RequireAttached("sortbykey()");
    if (_list->_count < 2)
        return;
    using K = decltype(key(Dtype{}));
    std::vector<std::pair<K, ListNode *>> keyed;
    keyed.reserve(static_cast<size_t>(_list->_count));
    for (ListNode *n = _list->root()->_next; n != _list->root(); n = n->_next)
        keyed.emplace_back(key(n->_item), n);
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<ListNode *> nodes;
    nodes.reserve(keyed.size());
    for (const auto &entry : keyed)
        nodes.push_back(entry.second);
    RelinkInOrder(_list->root(), nodes);
}

namespace dl_list_detail {

// Scratch memory of the key sorts. A large operation sorts its long link
// lists again and again; kept by the thread from one sort to the next, the
// memory is touched fresh (a page fault per page) only when it grows.
// TrimSortScratch, at the end of every operation, keeps up to
// kKeptScratchBytes of it for the next operation (whose first touch of fresh
// heap memory would otherwise cost a page fault per page) and gives larger
// scratch back; ReleaseSortScratch gives it all back; the holder frees what
// is left when the thread ends.
inline constexpr std::size_t kKeptScratchBytes = std::size_t(4) << 20;

struct SortScratch {
    void *data = nullptr;
    std::size_t bytes = 0;
    bool huge = false;
    SortScratch() = default;
    SortScratch(const SortScratch &) = delete;
    SortScratch &operator=(const SortScratch &) = delete;
    ~SortScratch() { Release(); }
    void Release()
    {
        if (huge)
            UnmapHugePageBlock(data, bytes);
        else
            ::operator delete(data);
        data = nullptr;
        bytes = 0;
        huge = false;
    }
    void *Get(std::size_t wanted)
    {
        if (wanted <= bytes)
            return data;
        // Grown with room to spare, so that a list growing from one sort to
        // the next (the sweeps split its links) does not take fresh memory
        // each time.
        std::size_t grown = std::max(wanted + wanted / 4, 2 * bytes);
#if DL_LIST_KEEP_NODES
        // Large scratch in huge pages: a page fault per 2 MB, not per 4 KB.
        constexpr std::size_t kHuge = object_pool_detail::kHugeChunkBytes;
        if (grown >= kHuge) {
            grown = (grown + kHuge - 1) / kHuge * kHuge;
            // Huge scratch grows by taking its pages along: the part used
            // already is not touched fresh once more.
            if (huge) {
                if (void *moved = GrowHugePageBlock(data, bytes, grown)) {
                    data = moved;
                    bytes = grown;
                    return data;
                }
            }
            Release();
            if ((data = MapHugePageBlock(grown))) {
                bytes = grown;
                huge = true;
                return data;
            }
        }
#endif
        Release();
        data = ::operator new(grown);
        bytes = grown;
        return data;
    }
};

inline SortScratch &ThreadSortScratch()
{
    thread_local SortScratch scratch;
    return scratch;
}

// Stable merge sort of [first, last) by less, with buffer of as many
// entries: the order of std::stable_sort, without its own allocation.
template <class T, class Less>
void StableSortWithBuffer(T *first, T *last, T *buffer, Less less)
{
    const std::size_t n = static_cast<std::size_t>(last - first);
    constexpr std::size_t kRun = 16;
    for (std::size_t start = 0; start < n; start += kRun) {
        T *runEnd = first + std::min(n, start + kRun);
        for (T *i = first + start + 1; i < runEnd; i++) {
            if (!less(*i, i[-1]))
                continue;
            T moving = *i;
            T *j = i;
            do {
                *j = j[-1];
                j--;
            } while (j > first + start && less(moving, j[-1]));
            *j = moving;
        }
    }
    T *from = first;
    T *to = buffer;
    for (std::size_t width = kRun; width < n; width *= 2) {
        for (std::size_t lo = 0; lo < n; lo += 2 * width) {
            const std::size_t mid = std::min(n, lo + width);
            const std::size_t hi = std::min(n, lo + 2 * width);
            std::size_t i = lo, j = mid, out = lo;
            // The left run's entry goes first unless the right one is less.
            while (i < mid && j < hi) {
                if (less(from[j], from[i]))
                    to[out++] = from[j++];
                else
                    to[out++] = from[i++];
            }
            while (i < mid)
                to[out++] = from[i++];
            while (j < hi)
                to[out++] = from[j++];
        }
        std::swap(from, to);
    }
    if (from != first)
        std::copy(from, from + n, first);
}

// Keys as unsigned words whose order is the keys' order under <, for a
// radix sort: doubles (-0.0 as 0.0; no word for NaN, which < does not
// order), integers, and pairs of either, first word most significant.
template <class K, class = void>
struct RadixKey {
    static constexpr int kWords = 0;
};

template <>
struct RadixKey<double> {
    static constexpr int kWords = 1;
    static bool Encode(double key, std::uint64_t *word)
    {
        if (key != key)
            return false;
        key += 0.0; // -0.0 becomes 0.0
        const auto bits = __builtin_bit_cast(std::uint64_t, key);
        *word = bits >> 63 ? ~bits : bits | (std::uint64_t(1) << 63);
        return true;
    }
    static double Decode(const std::uint64_t *word)
    {
        const std::uint64_t w = *word;
        return __builtin_bit_cast(double, w >> 63 ? w & ~(std::uint64_t(1) << 63) : ~w);
    }
    // A double that never falls as the key rises (see BucketSortEntries).
    static double Leading(const std::uint64_t *word) { return Decode(word); }
};

template <class K>
struct RadixKey<K, std::enable_if_t<std::is_integral_v<K>>> {
    static constexpr int kWords = 1;
    static bool Encode(K key, std::uint64_t *word)
    {
        if constexpr (std::is_signed_v<K>)
            *word = static_cast<std::uint64_t>(static_cast<std::int64_t>(key)) ^ (std::uint64_t(1) << 63);
        else
            *word = static_cast<std::uint64_t>(key);
        return true;
    }
    static K Decode(const std::uint64_t *word)
    {
        if constexpr (std::is_signed_v<K>)
            return static_cast<K>(static_cast<std::int64_t>(*word ^ (std::uint64_t(1) << 63)));
        else
            return static_cast<K>(*word);
    }
    static double Leading(const std::uint64_t *word) { return static_cast<double>(Decode(word)); }
};

template <class A, class B>
struct RadixKey<std::pair<A, B>> {
    static constexpr int kWords =
        RadixKey<A>::kWords && RadixKey<B>::kWords ? RadixKey<A>::kWords + RadixKey<B>::kWords : 0;
    static bool Encode(const std::pair<A, B> &key, std::uint64_t *word)
    {
        return RadixKey<A>::Encode(key.first, word) &&
               RadixKey<B>::Encode(key.second, word + RadixKey<A>::kWords);
    }
    static std::pair<A, B> Decode(const std::uint64_t *word)
    {
        return {RadixKey<A>::Decode(word), RadixKey<B>::Decode(word + RadixKey<A>::kWords)};
    }
    static double Leading(const std::uint64_t *word) { return RadixKey<A>::Leading(word); }
};

template <int kWords, class Item>
struct RadixEntry {
    std::uint64_t word[kWords];
    Item item;
};

// Encodes the keys of keyed[0, n) in place: the entries take the keyed
// items' places (of the same size). False, with every key as it was or an
// equal one, when a key has no words (NaN).
template <class Keyed, class K, class Item>
bool EncodeKeyedInPlace(Keyed *keyed, std::size_t n)
{
    using Radix = RadixKey<K>;
    using Entry = RadixEntry<Radix::kWords, Item>;
    static_assert(sizeof(Entry) == sizeof(Keyed) && alignof(Entry) <= alignof(Keyed));
    for (std::size_t i = 0; i < n; i++) {
        const K key = keyed[i].first;
        const Item item = keyed[i].second;
        std::uint64_t word[Radix::kWords];
        if (!Radix::Encode(key, word)) {
            // Back as they were, -0.0 as 0.0, which < takes as equal.
            for (std::size_t k = 0; k < i; k++) {
                Entry *entry = reinterpret_cast<Entry *>(&keyed[k]);
                const Item back = entry->item;
                const K decoded = Radix::Decode(entry->word);
                new (&keyed[k]) Keyed{decoded, back};
            }
            return false;
        }
        Entry *entry = new (&keyed[i]) Entry;
        for (int w = 0; w < Radix::kWords; w++)
            entry->word[w] = word[w];
        entry->item = item;
    }
    return true;
}

// Whether entry x's key comes before y's: the words compared as integers
// order as the keys do.
template <class Entry, int kWords>
bool WordsLess(const Entry &x, const Entry &y, int firstWord = 0)
{
    for (int w = firstWord; w < kWords; w++)
        if (x.word[w] != y.word[w])
            return x.word[w] < y.word[w];
    return false;
}

// The LSD passes of RadixSortEntries on the first word, a byte at a time: a
// byte that is the same in every key takes no pass. The counts of every
// byte are taken in one pass, not in a pass of their own before each
// byte's. (Wider digits take fewer passes, but their scattered writes cost
// more time than the passes they save.) Returns where the entries lie in
// order, from or to.
template <class Entry>
Entry *RadixPasses(Entry *from, std::size_t n, Entry *to)
{
    Entry *source = from;
    Entry *target = to;
    std::uint64_t all = ~std::uint64_t(0), any = 0;
    constexpr int kBytes = 8;
    std::uint32_t counts[kBytes][256] = {};
    for (std::size_t i = 0; i < n; i++) {
        const std::uint64_t word = source[i].word[0];
        all &= word;
        any |= word;
        for (int b = 0; b < kBytes; b++)
            counts[b][(word >> (8 * b)) & 0xff]++;
    }
    const std::uint64_t varying = all ^ any;
    for (unsigned shift = 0; shift < 64; shift += 8) {
        if (((varying >> shift) & 0xff) == 0)
            continue;
        std::uint32_t *count = counts[shift / 8];
        std::uint32_t start = 0;
        for (int digit = 0; digit < 256; digit++) {
            const std::uint32_t here = count[digit];
            count[digit] = start;
            start += here;
        }
        for (std::size_t i = 0; i < n; i++)
            new (&target[count[(source[i].word[0] >> shift) & 0xff]++]) Entry(source[i]);
        std::swap(source, target);
    }
    return source;
}

// Stable sort of the encoded entries at from[0, n), as std::stable_sort would
// order them by their keys: an LSD radix sort on the first word of the keys
// (RadixPasses), through the entries at to (n of them), then a merge sort of
// each run of entries equal in that word by the other words (runs of nodes
// on one upright line). Returns where the sorted entries lie, from or to.
template <int kWords, class Item>
RadixEntry<kWords, Item> *RadixSortEntries(RadixEntry<kWords, Item> *from, std::size_t n,
                                           RadixEntry<kWords, Item> *to)
{
    using Entry = RadixEntry<kWords, Item>;
    Entry *source = RadixPasses(from, n, to);
    Entry *target = source == from ? to : from;
    if constexpr (kWords > 1) {
        auto byOtherWords = [](const Entry &x, const Entry &y) { return WordsLess<Entry, kWords>(x, y, 1); };
        for (std::size_t runStart = 0; runStart < n;) {
            std::size_t runEnd = runStart + 1;
            while (runEnd < n && source[runEnd].word[0] == source[runStart].word[0])
                runEnd++;
            if (runEnd - runStart > 1)
                StableSortWithBuffer(source + runStart, source + runEnd, target, byOtherWords);
            runStart = runEnd;
        }
    }
    return source;
}

// The number of buckets BucketSortEntries spreads n entries over: about two
// entries a bucket, the counts within the processor's nearer caches.
inline std::size_t SortBuckets(std::size_t n)
{
    return std::clamp<std::size_t>(n / 2, 16, std::size_t(1) << 16);
}

// Stable sort of the encoded entries at from[0, n), as std::stable_sort would
// order them by their keys, in one spread and a sort of each bucket: the
// bucket of an entry is its key's leading value (RadixKey::Leading) placed
// linearly between the smallest and the largest, so it never falls as the
// key rises, and a bucket's entries, spread in their order, only need
// ordering among themselves. Keys spread evenly (the coordinates of a graph)
// leave a few entries a bucket, where the radix sort would pass over all
// entries once for every byte that varies (all eight of a double's that is
// no whole number). The sorted entries end up at to (n of them); counts has
// room for buckets numbers. Null, with the entries as they were, when the
// leading values span no finite range.
template <class K, int kWords, class Item>
RadixEntry<kWords, Item> *BucketSortEntries(RadixEntry<kWords, Item> *from, std::size_t n,
                                            RadixEntry<kWords, Item> *to, std::uint32_t *counts,
                                            std::size_t buckets)
{
    using Entry = RadixEntry<kWords, Item>;
    using Radix = RadixKey<K>;
    double low = Radix::Leading(from[0].word), high = low;
    for (std::size_t i = 1; i < n; i++) {
        const double v = Radix::Leading(from[i].word);
        low = v < low ? v : low;
        high = v > high ? v : high;
    }
    const double range = high - low;
    const double scale = double(buckets) / range;
    constexpr double kHuge = 1e300;
    if (!(range > 0 && range < kHuge && scale < kHuge))
        return nullptr;
    // Subtraction of one value and multiplication by a positive one round
    // monotonically: a larger key never lands in a lower bucket.
    const double last = double(buckets - 1);
    auto bucketOf = [&](const Entry &e) {
        const double place = (Radix::Leading(e.word) - low) * scale;
        return place < last ? std::size_t(place) : buckets - 1;
    };
    std::fill(counts, counts + buckets, 0u);
    for (std::size_t i = 0; i < n; i++)
        counts[bucketOf(from[i])]++;
    std::uint32_t start = 0;
    for (std::size_t b = 0; b < buckets; b++) {
        const std::uint32_t here = counts[b];
        counts[b] = start;
        start += here;
    }
    for (std::size_t i = 0; i < n; i++)
        new (&to[counts[bucketOf(from[i])]++]) Entry(from[i]);
    // counts[b] is now where bucket b ends and b + 1 starts.
    auto less = [](const Entry &x, const Entry &y) { return WordsLess<Entry, kWords>(x, y); };
    constexpr std::uint32_t kInsertionMost = 16;
    for (std::size_t b = 0, begin = 0; b < buckets; begin = counts[b++]) {
        const std::uint32_t end = counts[b];
        if (end - begin < 2)
            continue;
        if (end - begin > kInsertionMost) {
            StableSortWithBuffer(to + begin, to + end, from + begin, less);
            continue;
        }
        for (std::size_t i = begin + 1; i < end; i++) {
            if (!less(to[i], to[i - 1]))
                continue;
            const Entry moving = to[i];
            std::size_t j = i;
            do {
                to[j] = to[j - 1];
                j--;
            } while (j > begin && less(moving, to[j - 1]));
            to[j] = moving;
        }
    }
    return to;
}

// Writes the items of the sorted head[0, headCount) merged with the sorted
// tail[0, tailCount) into the list's nodes from first on, the head's first
// of equal keys; the list holds the tail's items in its last tailCount
// nodes already, so the walk ends with the head.
template <class ListNode, class Head, class Tail, class Less, class ItemOf>
void MergeIntoNodes(ListNode *first, const Head *head, std::size_t headCount, const Tail *tail,
                    std::size_t tailCount, Less less, ItemOf itemOf)
{
    std::size_t i = 0, j = 0;
    ListNode *node = first;
    while (i < headCount && j < tailCount) {
        if (less(tail[j], head[i]))
            node->_item = itemOf(tail[j++]);
        else
            node->_item = itemOf(head[i++]);
        node = node->_next;
    }
    for (; i < headCount; i++, node = node->_next)
        node->_item = itemOf(head[i]);
}

} // namespace dl_list_detail

template <class Dtype>
template <class Key, class Touch>
void DL_Iter<Dtype>::sortitemsbykey(Key key, Touch touch)
{
    RequireAttached("sortitemsbykey()");
    RequireOnlyIterator("sortitemsbykey()");
    using K = decltype(key(Dtype{}));
    struct Keyed {
        K first;
        Dtype second;
    };
    // Lives in raw scratch memory: nothing to destroy, copies are plain.
    static_assert(std::is_trivially_copy_constructible_v<Keyed> && std::is_trivially_destructible_v<Keyed>);
    const size_t count = static_cast<size_t>(_list->_count);
    // The entries and, behind them, the merge buffer or the radix sort's
    // second array of entries (the first is the entries themselves, encoded
    // in place).
    constexpr int kRadixWords = dl_list_detail::RadixKey<K>::kWords;
    using RadixEntry = dl_list_detail::RadixEntry<kRadixWords ? kRadixWords : 1, Dtype>;
    constexpr bool kRadix =
        kRadixWords > 0 && sizeof(RadixEntry) == sizeof(Keyed) && alignof(RadixEntry) <= alignof(Keyed);
    static_assert(alignof(RadixEntry) <= alignof(std::max_align_t) &&
                  alignof(Keyed) <= alignof(std::max_align_t));
    const size_t keyedBytes = (count * sizeof(Keyed) + alignof(std::max_align_t) - 1) /
                              alignof(std::max_align_t) * alignof(std::max_align_t);
    // Behind those, the bucket sort's counts.
    const size_t buckets = dl_list_detail::SortBuckets(count);
    char *scratch = static_cast<char *>(dl_list_detail::ThreadSortScratch().Get(
        2 * keyedBytes + (kRadix ? buckets * sizeof(std::uint32_t) : 0) + 1));
    Keyed *keyed = reinterpret_cast<Keyed *>(scratch);
    Keyed *buffer = reinterpret_cast<Keyed *>(scratch + keyedBytes);
    auto *counts = reinterpret_cast<std::uint32_t *>(scratch + 2 * keyedBytes);
    {
        size_t i = 0;
        for (ListNode *n = _list->root()->_next; n != _list->root(); n = n->_next)
            new (&keyed[i++]) Keyed{K{}, n->_item};
    }
    // The keys are read through the items: ask for the items some way ahead,
    // and for what the key reads through them half as far ahead, once the
    // items asked for earlier have come.
    constexpr size_t kAhead = 16;
    constexpr size_t kTouchAhead = kAhead / 2;
    for (size_t i = 0; i < count; i++) {
        if constexpr (std::is_pointer_v<Dtype>)
            if (i + kAhead < count)
                __builtin_prefetch(keyed[i + kAhead].second);
        if (i + kTouchAhead < count)
            touch(keyed[i + kTouchAhead].second);
        keyed[i].first = key(keyed[i].second);
    }
    if (count < 2)
        return;
    auto byKey = [](const Keyed &a, const Keyed &b) { return a.first < b.first; };
    // A list in order but for items added at its head (as the sweeps add
    // pieces) is sorted by sorting the head and merging it into the rest;
    // stable, as both keep the earlier of equal keys first. The merge writes
    // the items straight into the list's nodes.
    size_t sortedFrom = count - 1;
    while (sortedFrom > 0 && !byKey(keyed[sortedFrom], keyed[sortedFrom - 1]))
        sortedFrom--;
    if (sortedFrom == 0)
        return;
    ListNode *first = _list->root()->_next;
    // Long runs out of order take a radix sort (a few passes over the keys'
    // varying bytes) rather than a merge sort's many comparisons; the rest
    // of the list is merged in on the encoded keys as well.
    constexpr size_t kRadixFrom = 512;
    if constexpr (kRadix) {
        if (sortedFrom >= kRadixFrom && dl_list_detail::EncodeKeyedInPlace<Keyed, K, Dtype>(keyed, count)) {
            auto *entries = reinterpret_cast<RadixEntry *>(keyed);
            const RadixEntry *head = dl_list_detail::BucketSortEntries<K, kRadixWords, Dtype>(
                entries, sortedFrom, reinterpret_cast<RadixEntry *>(buffer), counts,
                dl_list_detail::SortBuckets(sortedFrom));
            if (!head)
                head = dl_list_detail::RadixSortEntries<kRadixWords, Dtype>(
                    entries, sortedFrom, reinterpret_cast<RadixEntry *>(buffer));
            dl_list_detail::MergeIntoNodes(
                first, head, sortedFrom, entries + sortedFrom, count - sortedFrom,
                [](const RadixEntry &a, const RadixEntry &b) {
                    return dl_list_detail::WordsLess<RadixEntry, kRadixWords>(a, b);
                },
                [](const RadixEntry &e) { return e.item; });
            return;
        }
    }
    dl_list_detail::StableSortWithBuffer(keyed, keyed + sortedFrom, buffer, byKey);
    dl_list_detail::MergeIntoNodes(first, keyed, sortedFrom, keyed + sortedFrom, count - sortedFrom, byKey,
                                   [](const Keyed &e) { return e.second; });
}

// Gives the key sorts' scratch memory back (see SortScratch).
inline void ReleaseSortScratch() { dl_list_detail::ThreadSortScratch().Release(); }
// Gives it back unless it is small enough to keep for the next operation.
inline void TrimSortScratch()
{
    dl_list_detail::SortScratch &scratch = dl_list_detail::ThreadSortScratch();
    if (scratch.bytes > dl_list_detail::kKeptScratchBytes)
        scratch.Release();
}

template <class Dtype>
template <class Cmp>
void DL_Iter<Dtype>::insertionsort(Cmp fcmp)
{
    RequireAttached("insertionsort()");
    ListNode *root = _list->root();
    for (ListNode *n = root->_next->_next; n != root;) {
        ListNode *next = n->_next;
        ListNode *before = n->_prev;
        if (fcmp(before->_item, n->_item) < 0) {
            // Out of place: it goes after the last node it does not belong before.
            while (before->_prev != root && fcmp(before->_prev->_item, n->_item) < 0)
                before = before->_prev;
            n->_prev->_next = n->_next;
            n->_next->_prev = n->_prev;
            n->_next = before;
            n->_prev = before->_prev;
            before->_prev->_next = n;
            before->_prev = n;
        }
        n = next;
    }
}

template <class Dtype>
template <class Cmp, class Swap>
void DL_Iter<Dtype>::cocktailsort(Cmp fcmp, Swap fswap)
{
    RequireAttached("cocktailsort()");
    if (_list->_count < 2)
        return;
    auto exchange = [&](ListNode *first, ListNode *second) {
        fswap(first->_item, second->_item);
        Dtype item = first->_item;
        first->_item = second->_item;
        second->_item = item;
    };
    ListNode *low = _list->root()->_next;
    ListNode *high = _list->root()->_prev;
    while (low != high) {
        ListNode *lastForward = nullptr;
        for (ListNode *n = low; n != high; n = n->_next)
            if (fcmp(n->_next->_item, n->_item) == 1) {
                exchange(n, n->_next);
                lastForward = n;
            }
        if (lastForward)
            high = lastForward;
        ListNode *lastBackward = nullptr;
        for (ListNode *n = high; n != low; n = n->_prev)
            if (fcmp(n->_item, n->_prev->_item) == 1) {
                exchange(n, n->_prev);
                lastBackward = n;
            }
        if (lastBackward)
            low = lastBackward;
        if (!lastForward && !lastBackward)
            break;
    }
}
