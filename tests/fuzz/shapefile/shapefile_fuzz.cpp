// libFuzzer targets of the shapefile readers, one per file kind chosen when
// built (SHAPE_FUZZ_KIND): 0 the geometry file (.shp), 1 its index (.shx)
// beside a sound geometry file, 2 the dBase table (.dbf). Any bytes are
// either refused with an error or give records and rows that the bytes can
// hold; nothing is read past them.
#include "editor/exchange/dbase_table.h"
#include "editor/exchange/shp_file.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

void check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

std::string folder()
{
    static const std::string dir = [] {
        char name[] = "/tmp/shapefile_fuzz_XXXXXX";
        check(mkdtemp(name) != nullptr);
        return std::string(name);
    }();
    return dir;
}

void put(const std::string &path, const uint8_t *data, size_t size)
{
    FILE *f = std::fopen(path.c_str(), "wb");
    check(f != nullptr);
    check(size == 0 || std::fwrite(data, 1, size, f) == size);
    std::fclose(f);
}

// A sound file of two point records (the points fixture), for the index
// target.
const uint8_t kPoints[] = {
    0x00, 0x00, 0x27, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x4E, 0xE8, 0x03, 0x00, 0x00,
    0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x54, 0x77, 0x1B, 0x41, 0x00, 0x00, 0x00, 0x00,
    0x30, 0x6A, 0x08, 0x41, 0x00, 0x00, 0x00, 0x00, 0x7C, 0x77, 0x1B, 0x41, 0x00, 0x00, 0x00, 0x00,
    0x80, 0x6A, 0x08, 0x41, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x0A, 0x01, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x54, 0x77, 0x1B, 0x41, 0x00, 0x00, 0x00, 0x00, 0x30, 0x6A, 0x08, 0x41,
    0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x0A, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x7C, 0x77, 0x1B, 0x41, 0x00, 0x00, 0x00, 0x00, 0x80, 0x6A, 0x08, 0x41,
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
#if SHAPE_FUZZ_KIND == 2
    const std::string name = folder() + "/t.dbf";
    put(name, data, size);
    TdBaseTable table;
    table.FileName = name;
    const int64_t count = table.Load(false);
    check(count >= 0);
    check(table.RowCount() <= table.RecordCount);
    check(table.RowCount() * (table.RecordLength > 0 ? table.RecordLength : 1) <= int64_t(size));
    for (int i = 0; i < table.FieldCount(); ++i)
        check(int64_t(table.Field(i)->Values.size()) == table.RowCount());
#else
    const std::string name = folder() + "/t.shp";
    const std::string index = folder() + "/t.shx";
#if SHAPE_FUZZ_KIND == 1
    put(name, kPoints, sizeof kPoints);
    put(index, data, size);
    size = sizeof kPoints;
#else
    std::remove(index.c_str());
    put(name, data, size);
#endif
    TShpFile shp;
    shp.LoadFromFile(name);
    check(shp.Error >= 0 && shp.Error <= shpNotFinite);
    int64_t points = 0;
    for (int i = 0; i < shp.Count(); ++i)
        points += shp.GetRecord(i)->PointCount();
    // Every point read took 16 bytes of the file.
    check(points * 16 <= int64_t(size));
#endif
    return 0;
}
