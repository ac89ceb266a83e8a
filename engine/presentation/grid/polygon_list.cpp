/*
 * Wraps each added handle in an owned object and copies the handles out in insertion order.
 */
#include "engine/presentation/grid/polygon_list.h"

void CPolygonList::Add(OBJHANDLE handle) { items_.push_back(std::make_unique<CPolygonObj>(handle)); }

void CPolygonList::DeleteAll()
{
    // A plain clear() would not promise this last-to-first destruction.
    while (!items_.empty())
        items_.pop_back();
}

std::vector<OBJHANDLE> CPolygonList::Handles() const
{
    std::vector<OBJHANDLE> handles;
    handles.reserve(items_.size());
    for (const auto &item : items_)
        handles.push_back(item->m_hPolygon);
    return handles;
}

std::vector<uint32_t> CPolygonList::HandleArray() const
{
    // Braces make one element, the count, so handles 7 and 9 give 2, 7, 9; parentheses would make
    // that many zeros.
    std::vector<uint32_t> array{uint32_t(items_.size())};
    for (const auto &item : items_)
        array.push_back(uint32_t(item->m_hPolygon));
    return array;
}
