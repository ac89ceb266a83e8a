// libFuzzer target of the survey data sets: any bytes as a survey template
// go through TSKWMap.AddSurvey into the mobile GIS datastore (the server
// registered and created by ProgID as the editor does). A template is
// either refused with a reason, writing nothing, or written whole; the map
// set then saves. SKW_FUZZ_SEEDS names a folder to fill with seeds first.
#include "editor/exchange/skw_map.h"
#include "tests/fuzz/fuzz_servers.h"

#include <QApplication>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

const fs::path &Base()
{
    static const fs::path base = FuzzFolder("skw_fuzz");
    return base;
}

const char *const kSeeds[] = {
    "[Survey]\nTitle=Trees\nCapture=2\nSymbol=514\n[End]\n[Table]\nTitle=Species\nCategory=Broad\nItem=Oak\n"
    "Category=\nItem=Yew\nAddNew=T\n[End]\n[Topic]\nTitle=Kind\nVarType=7\nLookUp=Species\nAnnotation=T\n"
    "DependsOn=Age\n[End]\n[Topic]\nTitle=Age\nVarType=2\nAutoset=T\nStart=100\n[End]\n",
    "[Survey]\nTitle=Hedges\nCapture=1\nLineStyle=67\n[End]\n[Topic]\nTitle=Notes\nLines=3\nWidth=40\n"
    "Annotation=T\n[End]\n[Format]\nTitle=Cols\nA,B\n[End]\n",
    "[Survey]\nTitle=Plots\nCapture=8\n[End]\n[Topic]\nTitle=Id\nAutoset=T\nStart=5\nPrefix=P\n[End]\n"
    "[Topic]\nTitle=Id\nVarType=9\n[End]\n",
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QApplication app(*argc, *argv);
    RegisterServerModule(Base(), SKW_DATASTORE_MODULE);
    if (const char *seeds = std::getenv("SKW_FUZZ_SEEDS")) {
        int n = 0;
        for (const char *seed : kSeeds)
            std::ofstream(fs::path(seeds) / ("seed" + std::to_string(n++)), std::ios::binary) << seed;
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static TSKWLink link(Base().string());
    check(link.HasDataStore());
    const fs::path file = Base() / "template.txt";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char *>(data), std::streamsize(size));
    }
    const std::string set = "Fuzz";
    const fs::path gdb = Base() / "Skerrow Database" / (set + ".gdb");
    {
        std::unique_ptr<TSKWMap> writer = link.NewSet(set);
        check(writer != nullptr);
        const bool added = writer->AddSurvey(file.string());
        // Refused with a reason, or written with nothing to refuse.
        check(added || !writer->LastError.empty());
        check(writer->Save());
    }
    check(fs::exists(gdb));
    fs::remove(gdb);
    return 0;
}
