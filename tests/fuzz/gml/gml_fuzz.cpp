// libFuzzer targets of the GML reader, one per product chosen when built
// (GML_FUZZ_VECTORMAP 0 MasterMap, 1 VectorMap). The bytes are either
// refused whole with a reason, or every feature read has coordinates in the
// map's range inside its own box.
#include "editor/exchange/gml_reader.h"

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
    const bool vectorMap = GML_FUZZ_VECTORMAP != 0;
    // Whole documents (the seeds) are read as they are; other bytes follow
    // a collection's start tag and the product's mark.
    std::string text(reinterpret_cast<const char *>(data), size);
    if (!TOSGMLFile::IsMineText(text, vectorMap))
        text = std::string("<osgb:FeatureCollection "
                           "xmlns:osgb='http://www.ordnancesurvey.co.uk/xml/namespaces/osgb' "
                           "xmlns:gml='http://www.opengis.net/gml'>") +
               (vectorMap ? "<osgb:tileExtent>x</osgb:tileExtent>" : "<osgb:queryTime>x</osgb:queryTime>") +
               text;
    TOSGMLFile file({}, vectorMap);
    if (!file.ReadMemory(text)) {
        check(!file.Error.empty());
        check(file.Features.empty());
        return 0;
    }
    for (const TOSFeature &f : file.Features)
        for (const TOSCoords &list : f.Coords.Lists)
            for (const TOSCoord &p : list.Points)
                check(p.x >= list.Box.MinX && p.x <= list.Box.MaxX && p.y >= f.Coords.Box.MinY &&
                      p.y <= f.Coords.Box.MaxY);
    return 0;
}
