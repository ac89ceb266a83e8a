// libFuzzer target of the interchange-file reader: the bytes up to the
// first zero byte are the ".mif" text, the rest (when there is a zero) the
// ".mid" text. A file read whole is written again and reads back as the
// same objects at the same coordinates; font values stay in their ranges.
#include "modules/miff/mif_format.h"
#include "tests/fuzz/fuzz_support.h"

#include <string>
#include <vector>

namespace {

bool samePoint(const MifPoint &a, const MifPoint &b) { return a.x == b.x && a.y == b.y; }

bool sameParts(const std::vector<std::vector<MifPoint>> &a, const std::vector<std::vector<MifPoint>> &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].size() != b[i].size())
            return false;
        for (size_t k = 0; k < a[i].size(); ++k)
            if (!samePoint(a[i][k], b[i][k]))
                return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    const size_t zero = bytes.find('\0');
    const std::string mif = bytes.substr(0, zero);
    const std::string mid = zero == std::string::npos ? std::string() : bytes.substr(zero + 1);
    MifDocument doc;
    std::string error;
    if (!ParseMif(mif, zero == std::string::npos ? nullptr : &mid, &doc, &error)) {
        check(!error.empty());
        check(doc.features.empty() || !error.empty());
        return 0;
    }
    check(doc.unitMetres > 0);
    for (const MifFeature &f : doc.features) {
        check(f.fontSize >= 0 && f.fontSize <= kMifMaxFontSize);
        check(f.fontStyle >= 0 && f.fontStyle <= 3);
        check(f.fontColour <= 0xFFFFFF);
        if (f.kind != MifKind::None)
            check(!f.parts.empty() && !f.parts[0].empty());
        if (f.kind == MifKind::Region)
            for (const auto &ring : f.parts)
                check(ring.size() >= 3);
    }
    // Written again (with plain column names and a delimiter the rows can
    // hold) and read back: the same objects where they were.
    if (doc.delimiter == '"' || doc.delimiter == '\n' || doc.delimiter == '\r')
        doc.delimiter = ',';
    std::vector<MifColumnSpec> columns;
    for (size_t i = 0; i < doc.columns.size(); ++i)
        columns.push_back({"c" + std::to_string(i), "Char(10)"});
    for (MifFeature &f : doc.features)
        f.values.resize(doc.columns.size());
    const std::string again = WriteMif(doc, columns, -1, -1, 1, 1);
    const std::string againMid = WriteMid(doc);
    MifDocument back;
    check(ParseMif(again, doc.columns.empty() ? nullptr : &againMid, &back, &error));
    check(back.features.size() == doc.features.size());
    for (size_t i = 0; i < doc.features.size(); ++i) {
        const MifFeature &a = doc.features[i], &b = back.features[i];
        check(a.kind == b.kind);
        if (a.kind == MifKind::Point || a.kind == MifKind::Text)
            check(samePoint(a.parts[0][0], b.parts[0][0]));
        else if (a.kind != MifKind::None)
            check(sameParts(a.parts, b.parts));
        if (a.kind == MifKind::Text)
            check(a.fontSize == b.fontSize && a.fontColour == b.fontColour && a.fontStyle == b.fontStyle &&
                  a.angle == b.angle && samePoint(a.textCorner, b.textCorner));
    }
    return 0;
}
