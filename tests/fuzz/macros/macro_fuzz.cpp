// libFuzzer target of macro files: any bytes are split into lines and
// listed as the Macros tab lists them. Bytes holding a NUL are refused; a
// stored line is its own normal form, its word is a known one and its
// argument reads back; the rejected lines are exactly the marked ones.
#include "editor/tools/macro.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

void writeSeed(const std::string &folder, const char *name, const std::string &bytes)
{
    const std::string path = folder + "/" + name;
    FILE *f = std::fopen(path.c_str(), "wb");
    check(f != nullptr);
    check(bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size());
    std::fclose(f);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Seeds: with MACRO_FUZZ_SEEDS set, they are written there and the run
    // ends.
    if (const char *folder = std::getenv("MACRO_FUZZ_SEEDS")) {
        writeSeed(folder, "styles",
                  "! a layer styled\nsetlayer(7)\nsetlayername(Rivers)\n"
                  "setlayerfill(400000FF)\nsetlayerline(00FF00)\nsetactivelayer(Rivers)\n");
        writeSeed(folder, "selections",
                  "  SelectAreasInside ( S (1) ) x\r\nfilterareasbelow(99.5)\r\n"
                  "selectlayerareasinside(S)\r\nmoveselectionto(101)\r\nwait(10)\r\n");
        writeSeed(folder, "rejected", "setlayer\r(oops)\rfly(away)\rocx(2.5)\r");
        writeSeed(folder, "gml", "gmlfolder(/tmp)\nimportgml(tile)\ncutstencil()\nclean()\n");
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    const std::optional<std::vector<std::string>> lines = TMacro::SplitText(bytes);
    check(lines.has_value() == (bytes.find('\0') == std::string::npos));
    if (!lines)
        return 0;
    for (const std::string &line : *lines)
        check(line.find('\n') == std::string::npos &&
              (line.empty() || (line.front() != ' ' && line.back() != ' ')));
    TMacro macro;
    const std::vector<std::pair<std::string, bool>> listed = macro.AddLines(*lines);
    check(listed.size() == lines->size());
    int stored = 0;
    for (size_t i = 0; i < listed.size(); ++i) {
        check(listed[i].first == (*lines)[i]);
        std::string normalised;
        const bool command =
            !TMacro::IsComment(listed[i].first) && TMacro::ParseLine(listed[i].first, normalised);
        const bool known = command && std::binary_search(TMacro::Commands().begin(), TMacro::Commands().end(),
                                                         TMacro::CommandOf(normalised));
        check(listed[i].second == (!TMacro::IsComment(listed[i].first) && !known));
        if (!known)
            continue;
        // The stored line, in order, is its own normal form.
        const std::string &line = macro.Line(stored++);
        check(line == normalised);
        std::string again;
        check(TMacro::ParseLine(line, again) && again == line);
        const std::string argument = TMacro::ArgumentOf(line);
        check(line == line.substr(0, line.find('(')) + "(" + argument + ")");
        const bool hex = !argument.empty() && argument.size() <= 8 &&
                         argument.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
        check(TMacro::HexValue(argument) ==
              (hex ? int32_t(uint32_t(std::strtoul(argument.c_str(), nullptr, 16))) : -1));
    }
    check(stored == macro.Count());
    return 0;
}
