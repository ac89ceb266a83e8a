// The MasterMap reader over a synthetic file of about 200 MB in a
// temporary folder, against the outside reader: ogrinfo -ro -al -so, which
// reads every feature of the file to count them.
// - the result first: the reader must meet as many tags as the file was
//   written with and give its features and vertices, and ogrinfo must count
//   the features the file was written with;
// - ratio: ogrinfo's time over the reader's, target at least 1;
// - peak resident memory of the reader's run above its start, in MB, as a
//   counter; it must stay under 64 MB (the reader keeps no features here:
//   a counting sink takes them).
#include "bench/support/bench_check.h"

#include <benchmark/benchmark.h>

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

struct Written {
    std::string path;
    int64_t features = 0;
    int64_t vertices = 0;
    int64_t tags = 0;
};

// Areas of a square and a hole, lines and texts, written in chunks so that
// writing does not raise the process's peak memory.
const Written &File()
{
    static QTemporaryDir *dir = new QTemporaryDir;
    static const Written written = [] {
        Written w;
        w.path = dir->filePath("synthetic.gml").toStdString();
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
            };
            if (i % 3 != 2) {
                std::snprintf(number, sizeof number, "%lld", (long long)(1000000000000000LL + i));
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

void Scanner(benchmark::State &state)
{
    const Written &w = File();
    const int64_t start = PeakKb();
    int64_t features = 0, vertices = 0, tags = 0;
    bool ok = true;
    for (auto _ : state) {
        features = vertices = 0;
        TOSGMLFile file(w.path);
        file.OnFeature = [&](TOSFeature &f) {
            ++features;
            for (const TOSCoords &list : f.Coords.Lists)
                vertices += int64_t(list.Points.size());
        };
        ok = file.Read();
        tags = file.TagCount;
        benchmark::DoNotOptimize(vertices);
    }
    const double peakAbove = double(PeakKb() - start) / 1024.0;
    state.counters["peak_rss_above_start_MB"] = peakAbove;
    state.SetBytesProcessed(int64_t(state.iterations()) * (kTargetBytes));
    CheckResult(&state, "gml scan", "file read", ok ? 1 : 0, 1);
    // Start and end tags: every "<" but the declaration's.
    CheckResult(&state, "gml scan", "tags", double(tags), double(w.tags));
    CheckResult(&state, "gml scan", "features", double(features), double(w.features));
    CheckResult(&state, "gml scan", "vertices", double(vertices), double(w.vertices));
    CheckResult(&state, "gml memory", "peak MB above the start beyond 64", peakAbove > 64 ? peakAbove : 0, 0);
}

void Outside(benchmark::State &state)
{
    const Written &w = File();
    int64_t count = -1;
    for (auto _ : state) {
        QProcess ogrinfo;
        // The synthetic holes are left open: the warnings about them go.
        ogrinfo.setStandardErrorFile(QProcess::nullDevice());
        ogrinfo.start("ogrinfo",
                      {"-ro", "-oo", "WRITE_GFS=NO", "-al", "-so", QString::fromStdString(w.path)});
        ogrinfo.waitForFinished(-1);
        count = 0;
        static const QRegularExpression re("Feature Count: (\\d+)");
        auto it = re.globalMatch(QString::fromUtf8(ogrinfo.readAllStandardOutput()));
        while (it.hasNext())
            count += it.next().captured(1).toLongLong();
        benchmark::DoNotOptimize(count);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * (kTargetBytes));
    CheckResult(&state, "gml reference", "features", double(count), double(w.features));
}

BENCHMARK(Scanner)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Outside)->Unit(benchmark::kMillisecond)->Iterations(3);

// Prints the ratio once both sides ran and matched.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs)
            if (r.run_type == Run::RT_Iteration)
                times_[r.benchmark_name()] = r.GetAdjustedRealTime();
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const auto ours = times_.find("Scanner/iterations:3");
        const auto reference = times_.find("Outside/iterations:3");
        if (ours == times_.end() || reference == times_.end() ||
            !ResultsMatched({"gml scan", "gml reference"}))
            return;
        std::printf("\n%-32s %10s %8s\n", "case", "ratio", "target");
        std::printf("%-32s %10.3f %8s\n", "ogrinfo time / reader time", reference->second / ours->second,
                    ">= 1");
    }

private:
    std::map<std::string, double> times_;
};

} // namespace

int main(int argc, char **argv)
{
    RatioReporter reporter;
    return RunCheckedBenchmarks(argc, argv, &reporter);
}
