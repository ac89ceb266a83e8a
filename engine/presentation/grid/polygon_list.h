// The area polygons of a grid: an owning list of polygon object handles in
// the order they were added, and its copy as the stored handle array.
#pragma once

#include "engine/kernel/kernel_types.h"

#include <cstdint>
#include <memory>
#include <vector>

class CPolygonObj {
public:
    explicit CPolygonObj(OBJHANDLE handle) : m_hPolygon(handle) {}
    virtual ~CPolygonObj() = default;
    OBJHANDLE m_hPolygon;
};

class CPolygonList {
public:
    CPolygonList() = default;
    ~CPolygonList() { DeleteAll(); }
    CPolygonList(const CPolygonList &) = delete;
    CPolygonList &operator=(const CPolygonList &) = delete;

    // Appends the handle at the tail; the same handle twice is held twice.
    void Add(OBJHANDLE handle);
    // Removes and deletes every element, from the tail.
    void DeleteAll();
    size_t GetCount() const { return items_.size(); }
    // The handles from head to tail.
    std::vector<OBJHANDLE> Handles() const;
    // The stored form: the count, then the handles (a lone 0 when empty).
    std::vector<uint32_t> HandleArray() const;

private:
    std::vector<std::unique_ptr<CPolygonObj>> items_;
};
