// libFuzzer target of the KML load: any bytes behind a declaration are
// either refused with a reason or read into the tree after the document's
// own element, and its sample coordinate comes from a "coordinates" element.
#include "editor/exchange/kml_file.h"

#include <cstdint>
#include <string>

namespace {

void check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text =
        "<?xml version=\"1.0\"?>\n" + std::string(reinterpret_cast<const char *>(data), size);
    TKMLFile kml;
    const bool header = TKMLFile::IsKMLText(text);
    check(header == (text.substr(0, 255).find("<kml") != std::string::npos));
    if (!kml.LoadFromText(text)) {
        check(!kml.Root.Error.empty());
        check(kml.Root.Count() == 1 && kml.Root.Child(0) == kml.Document);
        return 0;
    }
    check(kml.Root.Child(0) == kml.Document);
    const std::string sample = kml.SampleCoordinate();
    if (!sample.empty()) {
        bool found = false;
        for (TXMLElement *e : kml.Root.Tags())
            for (const std::string &v : e->Values)
                found = found || v == sample;
        check(found);
    }
    return 0;
}
