#include "engine/presentation/pres_kind_rows.h"

#include "engine/presentation/data_links.h"

bool PresReadKeyRows(HWND window, OBJHANDLE column, std::vector<PresKeyRow> *rows)
{
    rows->clear();
    char *keys = nullptr, *values = nullptr;
    const int32_t count = ReadColKeysValues(window, column, &keys, &values);
    const bool ok = keys && values;
    if (ok) {
        const std::vector<std::string_view> k = PresRowsSplit(keys, count);
        const std::vector<std::string_view> v = PresRowsSplit(values, count);
        for (size_t i = 0; i < k.size() && i < v.size(); ++i)
            rows->push_back({std::string(k[i]), std::string(v[i])});
    }
    PresRowsFree(keys);
    PresRowsFree(values);
    return ok;
}

bool PresReadXYRows(HWND window, OBJHANDLE column, std::vector<PresXYRow> *rows)
{
    rows->clear();
    char *x = nullptr, *y = nullptr, *values = nullptr;
    const int32_t count = ReadColXYValues(window, column, &x, &values, &y);
    const bool ok = x && y && values;
    if (ok) {
        const std::vector<std::string_view> vx = PresRowsSplit(x, count);
        const std::vector<std::string_view> vy = PresRowsSplit(y, count);
        const std::vector<std::string_view> vv = PresRowsSplit(values, count);
        for (size_t i = 0; i < vx.size() && i < vy.size() && i < vv.size(); ++i)
            rows->push_back({std::string(vx[i]), std::string(vy[i]), std::string(vv[i])});
    }
    PresRowsFree(x);
    PresRowsFree(y);
    PresRowsFree(values);
    return ok;
}
