// libFuzzer target of the zip server's unpacking: any bytes as an archive
// are either refused, writing nothing, or unpacked wholly inside the
// target folder; nothing ever appears beside it.
#include "modules/zip/zip_extract.h"
#include "tests/fuzz/fuzz_support.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

const fs::path &Base()
{
    static const fs::path base = FuzzFolder("zip_fuzz");
    return base;
}

size_t Count(const fs::path &folder)
{
    size_t n = 0;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it)
        ++n;
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const fs::path archive = Base() / "in.zip";
    const fs::path target = Base() / "Unzip";
    fs::remove_all(target);
    fs::create_directory(target);
    PutBytes(archive, data, size);
    const zipx::TUnzipResult r = zipx::Unzip(archive.string(), target.string());
    if (r.code != zipx::kOk) {
        check(!r.reason.empty());
        check(Count(target) == 0);
    }
    // Only the archive and the target folder stand in the base.
    check(Count(Base()) == 2 + Count(target));
    return 0;
}
