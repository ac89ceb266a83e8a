// Helpers of the exchange tests: the shapefile fixtures, raw bytes of
// written files, GDAL's command-line tools as the outside reader and the
// zip server's registration.
#pragma once

#include "editor/shell/support/global.h"
#include "editor/shell/support/tracer_form.h"
#include "editor/shell/support/tracer_model.h"
#include "platform/automation_server.h"
#include "tests/editor/shell/support/file_helpers.h"

#include "test_paths.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QStringList>

#include <dlfcn.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

inline std::string ShapeFixture(const std::string &name)
{
    return std::string(MAP_TEST_DATA_DIR) + "/shapefile/" + name;
}

// The zip server's registration entry points ("DllRegisterServer",
// "DllUnregisterServer"), called as the editor calls them at its start.
inline HRESULT ZipServer(const char *entry)
{
    void *library = dlopen(MAP_MODULES_DIR "/zip.so", RTLD_NOW | RTLD_NODELETE);
    if (!library)
        return E_FAIL;
    const auto call = reinterpret_cast<DllRegisterServerFunction>(dlsym(library, entry));
    return call ? call() : E_FAIL;
}

inline std::string ReadBytes(const std::string &path) { return ReadFile(path); }

// The trace lines written while f runs, into a log of its own.
inline std::vector<std::string> TraceLinesOf(const std::function<void()> &f)
{
    QTemporaryDir dir;
    Global().StartLog(dir.path().toStdString() + "/");
    Global().Tracer()->Model().SetMessagePump({});
    f();
    std::vector<std::string> lines = Global().Tracer()->Model().Lines();
    Global().StopLog();
    return lines;
}

// Whether one of the lines ends with the text.
inline bool HasLineEnding(const std::vector<std::string> &lines, const std::string &text)
{
    for (const std::string &line : lines)
        if (line.size() >= text.size() && line.compare(line.size() - text.size(), text.size(), text) == 0)
            return true;
    return false;
}

// A KML placemark of a polygon whose outer boundary holds the tuples, and
// one of a line through them.
inline std::string KmlPolygonPlacemark(const std::string &tuples)
{
    return "<Placemark><Polygon><outerBoundaryIs><LinearRing><coordinates>" + tuples +
           "</coordinates></LinearRing></outerBoundaryIs></Polygon></Placemark>";
}
inline std::string KmlLinePlacemark(const std::string &tuples)
{
    return "<Placemark><LineString><coordinates>" + tuples + "</coordinates></LineString></Placemark>";
}

inline int32_t BigEndianAt(const std::string &bytes, size_t offset)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data() + offset);
    return int32_t(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]));
}

// Runs an outside tool and gives what it printed; the tool must end within
// two minutes and succeed.
inline std::string RunTool(std::initializer_list<std::string> args)
{
    QStringList list;
    for (const std::string &a : args)
        list << QString::fromStdString(a);
    const QString program = list.takeFirst();
    QProcess process;
    process.start(program, list);
    if (!process.waitForFinished(120000) || process.exitCode() != 0)
        return "<" + program.toStdString() + " failed: " + process.readAllStandardError().toStdString() + ">";
    return process.readAllStandardOutput().toStdString();
}

// Writes the layers of source as the CSV file csv through ogr2ogr, each
// point as X and Y columns first, fields apart by separator (COMMA,
// SEMICOLON, TAB ...); empty when it worked, else why not.
inline std::string Ogr2ogrCsv(const std::string &source, const std::string &csv,
                              const std::string &separator = "COMMA")
{
    const std::string printed = RunTool(
        {"ogr2ogr", "-f", "CSV", "-lco", "GEOMETRY=AS_XY", "-lco", "SEPARATOR=" + separator, csv, source});
    return printed.rfind("<ogr2ogr failed", 0) == 0 ? printed : std::string();
}

// What cs2cs prints for the lines of input, converted from one set of
// PROJ arguments to another (the arguments as cs2cs takes them, "+to"
// between); empty when it fails.
inline std::string Cs2cs(const QStringList &arguments, const std::string &input)
{
    QProcess cs2cs;
    cs2cs.start("cs2cs", arguments);
    cs2cs.write(input.c_str());
    cs2cs.closeWriteChannel();
    if (!cs2cs.waitForFinished(60000) || cs2cs.exitCode() != 0)
        return {};
    return cs2cs.readAllStandardOutput().toStdString();
}

// cs2cs's map units (centimetres of WGS84 UTM zone 30) of longitude and
// latitude pairs, in order; fewer when cs2cs fails.
inline std::vector<std::pair<int32_t, int32_t>>
Cs2csUtm30(const std::vector<std::pair<double, double>> &lonLat)
{
    std::ostringstream in;
    in.precision(12);
    for (const auto &[lon, lat] : lonLat)
        in << lon << ' ' << lat << '\n';
    std::istringstream out(
        Cs2cs({"-f", "%.6f", "+proj=longlat", "+datum=WGS84", "+to", "+proj=utm", "+zone=30", "+datum=WGS84"},
              in.str()));
    std::vector<std::pair<int32_t, int32_t>> units;
    double e = 0, n = 0, h = 0;
    while (units.size() < lonLat.size() && out >> e >> n >> h)
        units.emplace_back(int32_t(std::lround(e * 100)), int32_t(std::lround(n * 100)));
    return units;
}

// The GML fixtures, written once per program by their script; the path of
// one of them.
inline std::string GmlFixture(const std::string &name)
{
    // Removed with the program's statics at its exit.
    static QTemporaryDir folder;
    static const bool written = [] {
        RunTool({"python3", std::string(MAP_TEST_DATA_DIR) + "/gml/make_fixtures.py",
                 folder.path().toStdString()});
        return true;
    }();
    (void)written;
    return folder.path().toStdString() + "/" + name;
}
