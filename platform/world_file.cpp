/*
 * Finds the world file that belongs to an image, reads its numbers and turns them into a
 * placement. FindWorldFileOf tries the names from WorldFileExtensions in order;
 * ReadWorldFileValues splits the text into trimmed lines and fills the fields in file order;
 * WorldFilePlacement checks the values and moves the origin from pixel centre to pixel corner. The
 * steps share no state, and failure is reported by a false or empty result.
 */
#include "platform/world_file.h"

#include "platform/ascii_case.h"
#include "platform/decimal_number.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

namespace {

constexpr std::streamoff kWorldFileMaxBytes = 1 << 20;

// A decimal number, as ParseDecimal reads it, and at most one comma after
// it, as some writers leave them.
bool ParseWorldFileNumber(std::string_view s, double &value)
{
    if (!s.empty() && s.back() == ',')
        s.remove_suffix(1);
    return ParseDecimal(s, value);
}

// The file's lines, trimmed of blanks and control characters at both ends.
std::vector<std::string_view> WorldFileLines(std::string_view text)
{
    // The views point into the caller's text, which must outlive them.
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t stop = text.find_first_of("\r\n", start);
        if (stop == std::string_view::npos)
            stop = text.size();
        std::string_view line = text.substr(start, stop - start);
        while (!line.empty() && static_cast<unsigned char>(line.front()) <= ' ')
            line.remove_prefix(1);
        while (!line.empty() && static_cast<unsigned char>(line.back()) <= ' ')
            line.remove_suffix(1);
        lines.push_back(line);
        if (stop == text.size())
            break;
        // CR LF counts as one break: in "1\r\n2" the search resumes at the 2. Taken as two breaks,
        // it would put an empty line between the numbers and spoil the group.
        start = stop + (text.compare(stop, 2, "\r\n") == 0 ? 2 : 1);
    }
    // Blank lines that end the file close it.
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    return lines;
}

} // namespace

bool ReadWorldFileValues(const std::string &fileName, WorldFileValues &values)
{
    std::error_code ec;
    if (fileName.empty() || !std::filesystem::is_regular_file(fileName, ec))
        return false;
    std::ifstream file(fileName, std::ios::binary);
    if (!file)
        return false;
    // The size is taken before anything is read, so an oversized file is never loaded into memory.
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    if (size < 0 || size > kWorldFileMaxBytes)
        return false;
    file.seekg(0);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (!file.good() && !file.eof())
        return false;
    // This is the order of the lines in the file, with D and B between A and E.
    double *const fields[] = {&values.A, &values.D, &values.B, &values.E, &values.C, &values.F};
    const std::vector<std::string_view> lines = WorldFileLines(text);
    bool ok = true;
    // Stays false until some group reaches its sixth number, so a file without lines fails
    // although no line was bad.
    bool complete = false;
    size_t next = 0;
    while (next < lines.size()) {
        for (double *field : fields) {
            double value = 0;
            // Past the last line an incomplete group reads an empty line.
            const std::string_view line = next < lines.size() ? lines[next] : std::string_view();
            // Advancing before the parse consumes a bad line too, so the loop moves on and the
            // next group starts after it. With seven good lines, the seventh overwrites A, then
            // the empty line read after it makes the result false. Fields already stored keep
            // their new values even then.
            ++next;
            if (!ParseWorldFileNumber(line, value)) {
                ok = false;
                break;
            }
            *field = value;
            complete = complete || field == fields[5];
        }
    }
    return ok && complete;
}

bool WorldFilePlacement(const WorldFileValues &values, double &left, double &top, double &pixelWidth,
                        double &pixelHeight)
{
    const WorldFileValues &v = values;
    for (double x : {v.A, v.D, v.B, v.E, v.C, v.F})
        if (!std::isfinite(x))
            return false;
    if (v.D != 0 || v.B != 0 || !(v.A > 0) || !(v.E < 0))
        return false;
    // C and F name a pixel's centre, half a pixel in from the corner. With A = 2 and C = 101 the
    // left edge is 100; with E = -2 and F = 199 the top is 199 + 1 = 200.
    const double l = v.C - v.A / 2, t = v.F - v.E / 2;
    // Finite inputs near the limit of double can still overflow in the subtraction. The outputs
    // are written after this last check, so a false result leaves them untouched.
    if (!std::isfinite(l) || !std::isfinite(t))
        return false;
    left = l;
    top = t;
    pixelWidth = v.A;
    pixelHeight = v.E;
    return true;
}

namespace {

std::string LowerAscii(const std::string &s) { return AsciiFolded(s); }

} // namespace

std::vector<std::string> WorldFileExtensions(const std::string &imageExtension)
{
    std::vector<std::string> extensions;
    const auto add = [&](const std::string &e) {
        // Dropping repeats keeps the first place in the order: "tif" gives tfw, tifw, wld, jgw,
        // with the later general tfw left out.
        if (!e.empty() && std::find(extensions.begin(), extensions.end(), e) == extensions.end())
            extensions.push_back(e);
    };
    const std::string ext = LowerAscii(imageExtension);
    // An extension of fewer than two letters has no forms of its own and gets just the general
    // names.
    if (ext.size() >= 2) {
        add(std::string{ext.front(), ext.back(), 'w'});
        add(ext + "w");
    }
    for (const char *e : {"wld", "tfw", "jgw"})
        add(e);
    return extensions;
}

std::string FindWorldFileOf(const std::string &imagePath)
{
    namespace fs = std::filesystem;
    const fs::path image(imagePath);
    // Only the last extension is removed: "map.v2.tif" has the stem "map.v2".
    const std::string stem = image.stem().string();
    std::string ext = image.extension().string();
    if (!ext.empty())
        ext.erase(0, 1);
    // A bare file name is looked up in the current directory, and the result is then bare too:
    // "scan.tif" gives "scan.tfw", without a leading "./".
    const fs::path folder = image.has_parent_path() ? image.parent_path() : fs::path(".");
    std::error_code ec;
    const auto isFile = [&](const fs::path &p) { return fs::is_regular_file(p, ec); };
    // Names written beside the image by other programs in the case of
    // their own: the folder's entries whose stem is the image's and whose
    // extension matches in any case, read once.
    std::vector<fs::path> entries;
    // Tells a folder not yet read from one read without a match. The folder is read only if the
    // first candidate fails in both lower and upper case.
    bool listed = false;
    // Each candidate is tried in every case before the next one, so for "scan.png" a "scan.Pgw"
    // wins over a "scan.wld".
    for (const std::string &candidate : WorldFileExtensions(ext)) {
        std::string upper = candidate;
        std::ranges::transform(upper, upper.begin(), AsciiUpper);
        for (const std::string &e : {candidate, upper})
            if (const fs::path p = folder / (stem + "." + e); isFile(p))
                return image.has_parent_path() ? p.string() : p.filename().string();
        if (!listed) {
            listed = true;
            for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
                if (it->path().stem() == stem)
                    entries.push_back(it->path());
        }
        for (const fs::path &p : entries)
            if (LowerAscii(p.extension().string()) == "." + candidate && isFile(p))
                return image.has_parent_path() ? p.string() : p.filename().string();
    }
    return {};
}
