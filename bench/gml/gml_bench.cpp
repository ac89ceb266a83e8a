// The MasterMap reader over a synthetic file of about 200 MB in a
// temporary folder, against the outside reader: ogrinfo -ro -al -so, which
// reads every feature of the file to count them.
// - the result first: the reader must meet as many tags as the file was
//   written with and give its features (with their numbers) and vertices
//   (with the sums of their coordinates), and ogrinfo must count the
//   features the file was written with;
// - ratio: the reader's time over ogrinfo's, target at most 1;
// - peak resident memory of the reader's runs above their start, in MB: it
//   must stay under 64 MB (the reader keeps no features here: a counting
//   sink takes them).
#include "bench/gml/gml_checks.h"
#include "bench/support/bench_harness.h"

#include "editor/exchange/gml_reader.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int64_t kTargetBytes = 200LL * 1024 * 1024;

struct Written : gml_bench::Tally {
    std::string path;
};

// Areas of a square and a hole, lines and texts, written in chunks so that
// writing does not raise the process's peak memory. The folder goes with
// the file when the program exits.
const Written &File()
{
    static QTemporaryDir dir;
    static const Written written = [] {
        Written w;
        w.path = dir.filePath("synthetic.gml").toStdString();
        std::ofstream out(w.path, std::ios::binary);
        const auto tags = [&](const std::string &text) {
            for (char c : text)
                w.tags += c == '<';
            out << text;
        };
        tags("<?xml version='1.0' encoding='UTF-8'?>\n"
             "<osgb:FeatureCollection xmlns:osgb='http://www.ordnancesurvey.co.uk/xml/namespaces/osgb' "
             "xmlns:gml='http://www.opengis.net/gml' fid='GDS-1'>\n<osgb:queryTime>2009-07-30T10:06:51"
             "</osgb:queryTime>\n");
        --w.tags; // the declaration is no tag
        int64_t written = 0;
        char number[64];
        for (int64_t i = 0; written < kTargetBytes; ++i) {
            std::string f;
            const int64_t x = 500000 + (i % 9000) * 10, y = 150000 + (i / 9000 % 9000) * 10;
            const auto pair = [&](int64_t px, int64_t py, int cents) {
                std::snprintf(number, sizeof number, "%lld.%02d,%lld.%02d ", (long long)px, cents,
                              (long long)py, 99 - cents);
                f += number;
                ++w.vertices;
                w.xs += px * 100 + cents;
                w.ys += py * 100 + (99 - cents);
            };
            if (i % 3 != 2) {
                std::snprintf(number, sizeof number, "%lld", (long long)(1000000000000000LL + i));
                w.ids += uint64_t(1000000000000000LL + i);
                f += "<osgb:topographicMember><osgb:TopographicArea fid='osgb" + std::string(number) +
                     "'>\n<osgb:featureCode>10021</osgb:featureCode>\n<osgb:version>3</osgb:version>\n"
                     "<osgb:descriptiveGroup>Building</osgb:descriptiveGroup>\n<osgb:polygon><gml:Polygon>"
                     "<gml:outerBoundaryIs><gml:LinearRing><gml:coordinates>";
                for (int k = 0; k < 24; ++k)
                    pair(x + k % 6, y + k / 6, k);
                f += "</gml:coordinates></gml:LinearRing></gml:outerBoundaryIs><gml:innerBoundaryIs>"
                     "<gml:LinearRing><gml:coordinates>";
                for (int k = 0; k < 5; ++k)
                    pair(x + 2, y + 1, k);
                f +=
                    "</gml:coordinates></gml:LinearRing></gml:innerBoundaryIs></gml:Polygon></osgb:polygon>\n"
                    "</osgb:TopographicArea></osgb:topographicMember>\n";
            } else {
                std::snprintf(number, sizeof number, "%lld", (long long)(1000000000000000LL + i));
                w.ids += uint64_t(1000000000000000LL + i);
                f += "<osgb:topographicMember><osgb:TopographicLine fid='osgb" + std::string(number) +
                     "'>\n<osgb:featureCode>10019</osgb:featureCode>\n<osgb:descriptiveGroup>Building"
                     "</osgb:descriptiveGroup>\n<osgb:descriptiveTerm>Outline</osgb:descriptiveTerm>\n"
                     "<osgb:polyline><gml:LineString><gml:coordinates>";
                for (int k = 0; k < 12; ++k)
                    pair(x + k, y, k);
                f += "</gml:coordinates></gml:LineString></osgb:polyline>\n</osgb:TopographicLine>"
                     "</osgb:topographicMember>\n";
            }
            ++w.features;
            written += int64_t(f.size());
            tags(f);
        }
        tags("</osgb:FeatureCollection>\n");
        return w;
    }();
    return written;
}

// The process's peak resident memory in kB.
int64_t PeakKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stoll(line.substr(6));
    return 0;
}

// One reading of the file into a counting sink.
bool Scan(const std::string &path, gml_bench::Tally &t)
{
    t = {};
    TOSGMLFile file(path);
    file.OnFeature = [&t](TOSFeature &f) {
        ++t.features;
        t.ids += f.Id;
        for (const TOSCoords &list : f.Coords.Lists) {
            t.vertices += int64_t(list.Points.size());
            for (const TOSCoord &p : list.Points) {
                t.xs += p.x;
                t.ys += p.y;
            }
        }
    };
    const bool ok = file.Read();
    t.tags = file.TagCount;
    return ok;
}

// The features ogrinfo counts in the file; -1 when it did not run.
int64_t OutsideCount(const std::string &path)
{
    QProcess ogrinfo;
    // The synthetic holes are left open: the warnings about them go.
    ogrinfo.setStandardErrorFile(QProcess::nullDevice());
    ogrinfo.start("ogrinfo", {"-ro", "-oo", "WRITE_GFS=NO", "-al", "-so", QString::fromStdString(path)});
    if (!ogrinfo.waitForFinished(-1) || ogrinfo.exitStatus() != QProcess::NormalExit)
        return -1;
    int64_t count = 0;
    static const QRegularExpression re("Feature Count: (\\d+)");
    auto it = re.globalMatch(QString::fromUtf8(ogrinfo.readAllStandardOutput()));
    while (it.hasNext())
        count += it.next().captured(1).toLongLong();
    return count;
}

} // namespace

int main(int argc, char **argv)
{
    bench::Harness harness("gml: the reader's time / ogrinfo's", argc, argv);
    if (harness.BadArguments())
        return 1;
    const Written &w = File(); // written before either clock starts
    const int64_t start = PeakKb();
    gml_bench::Tally ours;
    bool read = false;
    int64_t outside = -1;
    bench::Case scan(
        "reader / ogrinfo -so", [&] { read = Scan(w.path, ours); }, [&] { outside = OutsideCount(w.path); },
        [&] { return gml_bench::CheckScan(read, ours, outside, w, double(PeakKb() - start) / 1024.0, 64); },
        1.0, bench::Clock::Wall);
    scan.rounds = 5; // each run reads 200 MB
    harness.Run(scan);
    return harness.Finish();
}
