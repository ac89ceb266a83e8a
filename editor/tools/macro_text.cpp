// The text side of macros: the known command words, how a file's bytes
// become lines, how a line is read and normalised, and which are stored. It
// needs no map, so that it can be checked on its own.
#include "editor/tools/macro.h"

#include "editor/shell/support/text_routines.h"
#include "platform/hex_digit.h"

#include <algorithm>

// The sort is what lets Add look words up by binary search, and the entries must stay in lower
// case because CommandOf folds a line's word before that lookup.
const std::vector<std::string> &TMacro::Commands()
{
    // Built and sorted once, on the first call; later calls return the same list.
    static const std::vector<std::string> words = [] {
        std::vector<std::string> w = {"wait",
                                      "ocx",
                                      "setlayer",
                                      "setlayername",
                                      "setlayerline",
                                      "setlayerfill",
                                      "setactivelayer",
                                      "settheme",
                                      "setthemename",
                                      "clearselection",
                                      "selectall",
                                      "selectid",
                                      "selectlayerobjects",
                                      "filterareasbelow",
                                      "selectareasinside",
                                      "selectlayerareasinside",
                                      "moveselectionto",
                                      "copyselectionto",
                                      "gmlfolder",
                                      "importgml",
                                      "cutstencil",
                                      "clean",
                                      "delete",
                                      "cut",
                                      "paste",
                                      "viewall",
                                      "centrepage"};
        std::sort(w.begin(), w.end());
        return w;
    }();
    return words;
}

bool TMacro::IsComment(const std::string &line)
{
    const std::string t = StripBlanks(line);
    return t.empty() || t[0] == '!';
}

// The argument runs from the first "(" to the last ")", so it may hold brackets itself, and
// whatever follows the last ")" is dropped: " SetLayer ( 12 ) x" becomes "SetLayer(12)". The word
// keeps its case here. On false the output string is left as it was.
bool TMacro::ParseLine(const std::string &line, std::string &normalised)
{
    const std::string t = StripBlanks(line);
    const size_t open = t.find('(');
    const size_t close = t.rfind(')');
    // The first bracket stands at position 2 or later (1-based).
    if (open == std::string::npos || open < 1 || close == std::string::npos || close < open)
        return false;
    const std::string word = StripBlanks(t.substr(0, open));
    if (word.empty())
        return false;
    normalised = word + "(" + StripBlanks(t.substr(open + 1, close - open - 1)) + ")";
    return true;
}

std::string TMacro::CommandOf(const std::string &line) { return AsciiFolded(line.substr(0, line.find('('))); }

// Expects the normalised form from ParseLine: the last character is dropped without checking that
// it is ")". For "ocx(7f)", size 7 with the bracket at 3, it takes 7 - 3 - 2 = 2 characters, "7f".
std::string TMacro::ArgumentOf(const std::string &line)
{
    // Without the length test, size - open - 2 would wrap around for a line ending in its "(".
    const size_t open = line.find('(');
    if (open == std::string::npos || line.size() < open + 2)
        return {};
    return line.substr(open + 1, line.size() - open - 2);
}

int32_t TMacro::HexValue(const std::string &argument)
{
    // Eight digits fill 32 bits exactly, so the loop cannot overflow. "FFFFFFFF" also gives -1, so
    // a caller cannot tell it from a malformed argument.
    if (argument.empty() || argument.size() > 8)
        return -1;
    uint32_t v = 0;
    for (const char c : argument) {
        const int digit = HexDigit(c);
        if (digit < 0)
            return -1;
        v = v * 16 + uint32_t(digit);
    }
    return int32_t(v);
}

std::optional<std::vector<std::string>> TMacro::SplitText(const std::string &bytes)
{
    if (bytes.find('\0') != std::string::npos)
        return std::nullopt;
    std::vector<std::string> lines;
    // With CR LF endings the split is at LF, and the CR left at each line's end goes with the
    // control bytes trimmed below.
    const char end = bytes.find('\n') != std::string::npos ? '\n' : '\r';
    // The cast keeps bytes above 127, such as accented letters, from counting as negative and
    // being trimmed.
    const auto blank = [](char c) { return c == ' ' || (unsigned char)c < 32; };
    size_t from = 0;
    while (true) {
        const size_t to = bytes.find(end, from);
        std::string line = bytes.substr(from, to == std::string::npos ? std::string::npos : to - from);
        while (!line.empty() && blank(line.back()))
            line.pop_back();
        size_t first = 0;
        while (first < line.size() && blank(line[first]))
            ++first;
        lines.push_back(line.substr(first));
        if (to == std::string::npos)
            break;
        // After a final break this equals the size, where find and substr are still valid and give
        // one last empty line: "a\nb\n" splits into "a", "b" and "", and the "" is removed after
        // the loop.
        from = to + 1;
    }
    // The break that ends the last line starts no line of its own.
    if (!lines.empty() && lines.back().empty() &&
        (bytes.empty() || bytes.back() == '\n' || bytes.back() == '\r'))
        lines.pop_back();
    return lines;
}

std::vector<std::pair<std::string, bool>> TMacro::AddLines(const std::vector<std::string> &lines)
{
    std::vector<std::pair<std::string, bool>> listed;
    for (const std::string &line : lines) {
        bool marked = false;
        std::string normalised;
        // Add runs only when ParseLine has filled the normalised text. The list keeps the line as
        // read, so its indexes differ from those of the stored lines once a comment or rejected
        // line occurs.
        if (!IsComment(line))
            marked = !ParseLine(line, normalised) || Add(normalised) < 0;
        listed.emplace_back(line, marked);
    }
    return listed;
}

int TMacro::Add(const std::string &normalised)
{
    const std::string word = CommandOf(normalised);
    if (!std::binary_search(Commands().begin(), Commands().end(), word))
        return -1;
    // Only the word has been checked; the argument is first examined when the line runs. Repeated
    // lines are stored again, since order and repetition matter to a run.
    lines_.push_back(normalised);
    return int(lines_.size()) - 1;
}
