// A converter module that tells its calls: each entry appends one line to
// the file named by STUB_CONVERTER_LOG (the module is unloaded after every
// call, so it keeps nothing itself). Its imports draw into the map through
// the engine, as a real converter does.
#include "engine/editing/window_level/page.h"
#include "engine/editing/window_level/window_points.h"
#include "platform/types.h"
#include "platform/wait_cursor.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#define STUB_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

void note(const std::string &line)
{
    const char *path = std::getenv("STUB_CONVERTER_LOG");
    if (!path)
        return;
    if (FILE *f = std::fopen(path, "a")) {
        std::fputs((line + "\n").c_str(), f);
        std::fclose(f);
    }
}

} // namespace

#if defined(STUB_FULL) || defined(STUB_PLAIN)
// Files named "busy..." also tell whether the busy cursor is up during
// the call.
static std::string busy(const char *file)
{
    if (std::string_view(file).rfind("busy", 0) != 0)
        return "";
    return WaitCursor::Showing() ? " busy=yes" : " busy=no";
}

STUB_EXPORT int GormImport(HWND map, const char *file, int *shared, HWND sheet)
{
    note("import " + std::string(file) + " map=" + std::to_string(map) + " sheet=" + std::to_string(sheet) +
         " shared=" + (shared ? std::to_string((*shared)++) : std::string("none")) + busy(file));
    // Files named "refused..." are not taken, as a converter refuses a file
    // of another format; files named "empty..." are taken and hold no
    // objects; any other brings the map one triangle. Files named
    // "halfrefused..." bring it and are refused after it, as by a converter
    // that fails half way through a file.
    const std::string_view name(file);
    const bool refused = name.find("refused") != std::string_view::npos;
    const bool half = name.find("halfrefused") != std::string_view::npos;
    if (refused && !half)
        return 0;
    if (name.find("empty") == std::string_view::npos) {
        const MAP_COORDPT triangle[] = {{1000, 1000}, {5000, 1000}, {3000, 4000}};
        OBJHANDLE made = 0;
        map_polygon_Create(map, &made, triangle, 3, 0);
    }
    return refused ? 0 : 1;
}

STUB_EXPORT int GormExport(HWND map, const char *file, uint32_t *root, HWND sheet)
{
    note("export " + std::string(file) + " map=" + std::to_string(map) + " sheet=" + std::to_string(sheet) +
         " root=" + (root ? std::to_string(*root) : std::string("none")) + busy(file));
    return 7;
}
#endif

#if defined(STUB_FULL) || defined(STUB_NOENTRY)
// Picks the file "picked.dat" whatever the buffer held.
STUB_EXPORT int GormImportOptions(HWND dialog, HWND map, char *buffer, uint32_t size)
{
    note("import options dialog=" + std::string(dialog ? "yes" : "no") + " map=" + std::to_string(map) +
         " buffer=" + std::string(buffer ? buffer : "") + " size=" + std::to_string(size));
    if (buffer && size > 10)
        std::strcpy(buffer, "picked.dat");
    return 1;
}

STUB_EXPORT int GormExportOptions(HWND dialog, HWND map, char *buffer, uint32_t size)
{
    note("export options dialog=" + std::string(dialog ? "yes" : "no") + " map=" + std::to_string(map) +
         " buffer=" + std::string(buffer ? buffer : "") + " size=" + std::to_string(size));
    if (buffer && size > 10)
        std::strcpy(buffer, "ignored.dat");
    return 1;
}
#endif

#if defined(STUB_MPD4)
// The reader of older map documents. Files named "refused..." are not read
// (after the page set-up was written, as a reader that fails half way has);
// any other gives the map one triangle, a landscape Letter sheet with
// margins of 100 and a page placed at (1000, 2000), 27940 x 21590.
STUB_EXPORT int MPD4FileOpen(HWND map, const char *file, OBJHANDLE *root, int)
{
    note("mpd4 " + std::string(file) + " root=" + (root ? std::to_string(*root) : std::string("none")));
    if (std::string_view(file).find("refused") != std::string_view::npos) {
        VP_InitFromVer4(map, "Half read", 1000, 1000, 1, 1, 1, 1, 256, 1);
        return 0;
    }
    if (!VP_InitFromVer4(map, "Letter", 2159, 2794, 100, 100, 100, 100, 1, 2))
        return 0;
    if (!Page_InitFromVer4(map, 1000, 2000, 28940, 23590, 1000, 2000, 28940, 23590, 2000, 3000, 27940, 22590,
                           1000, 2000, 27940, 21590))
        return 0;
    const MAP_COORDPT triangle[] = {{5000, 5000}, {9000, 5000}, {7000, 8000}};
    OBJHANDLE made = 0;
    return map_polygon_Create(map, &made, triangle, 3, 0) ? 1 : 0;
}
#endif
