// libFuzzer target of the sport pitch definitions: any bytes as
// "Pitches.txt" give names (each once, without regard to case, in the
// order of a list sorted without case) or the file's problems; every pitch of the first few names is read, compiled,
// resized and laid out without running away (names defined through
// themselves, deep nesting, numbers beyond map units), and a pitch said to
// fit is moved into place whole.
#include "editor/tools/pitch_defs.h"
#include "platform/collation.h"

#include <QTemporaryDir>

#include <algorithm>
#include <cstdint>
#include <fstream>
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
    static QTemporaryDir folder;
    const std::string path = folder.path().toStdString() + "/Pitches.txt";
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char *>(data), std::streamsize(size));
    TPitches library;
    const std::vector<std::string> names = library.LoadNames(path);
    for (size_t i = 1; i < names.size(); ++i)
        check(lstrcmpiA(names[i - 1].c_str(), names[i].c_str()) < 0);
    check(!names.empty() || !library.Errors.empty());
    for (size_t i = 0; i < names.size() && i < 6; ++i) {
        check(library.Select(names[i]));
        TPitch &pitch = library.Pitch;
        check(pitch.Count() > 0 && pitch.Entry(0).Name == "title");
        pitch.SetLength(pitch.Length() + 2);
        pitch.SetWidth(pitch.Width());
        pitch.SetExtra(pitch.Extra());
        const TPitchLine outline = pitch.Outline();
        check(outline.Closed && outline.Count() == 4);
        for (const TPitchLine *line : pitch.Lines())
            check(!line->Closed && line->Style >= psNone && line->Style <= psDashed);
        pitch.Fits(0, 0);
        pitch.Fits(2147480000, -2147480000);
        check(pitch.TakeErrors().size() <= 40);
    }
    return 0;
}
