// Title box templates: the library file "Titles.txt" of templates (each an
// ordered list of lines, the first its TITLE line), the template lines read
// into typed elements, and the scale bar drawn under a footer.
//
// A template line is a keyword, "=", then fields separated by "|"; sizes
// and positions are lengths on the printed page in tenths of a millimetre,
// relative to the box's lower-left corner, read with a point as the decimal
// separator whatever the locale.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class TTitleKind { Title, Size, Line, Font, Text, Logo };

// One template line read. Which fields mean something depends on the kind.
struct TTitleElement {
    TTitleKind Kind = TTitleKind::Title;
    int Line = 0;     // 0-based index of the line in its template
    std::string Name; // TITLE name, FONT face, TEXT text (line feeds decoded), LOGO file
    // SIZE: width, height; LINE and LOGO: the two points; TEXT: the point.
    double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
    bool Footer = false;
    double FooterHeight = 0;
    int32_t FontSize = 0;
    int32_t FontStyle = 0; // 1 bold, 2 underline, 4 italic
    // TEXT: the control's alignments, -1 where the alignment character
    // leaves them as they are.
    int32_t Horizontal = -1;
    int32_t Vertical = -1;
    std::optional<int32_t> Colour; // 0x00BBGGRR
};

// The lines of a template read up to the first that cannot be drawn. Error
// is empty when every line was read, else it names the template, the line
// (1-based within the template) and what is wrong.
struct TTitleParse {
    std::vector<TTitleElement> Elements;
    std::string Error;
    int ErrorLine = -1;
};

// Lines longer than this are refused.
inline constexpr size_t kMaxTemplateLine = 4096;

// The keyword of a line (before "=", trimmed, upper case); empty without "=".
std::string TemplateKeyword(std::string_view line);
// The name of a TITLE line (trimmed); nothing for any other line.
std::optional<std::string> TemplateTitleName(std::string_view line);
// Every line feed turned into the character of code 7, and back.
std::string EncodeBreaks(std::string text);
std::string DecodeBreaks(std::string text);
// Reads the template's lines; lines without "=" are skipped.
TTitleParse ParseTemplate(const std::string &name, const std::vector<std::string> &lines);

// The library: templates in list order.
class TTitleLibrary {
public:
    struct TTemplate {
        std::string Name;
        std::vector<std::string> Lines;
    };

    // Loads the file: a line opening with a TITLE line starts a template,
    // later non-empty lines join it, lines before the first TITLE are
    // dropped; the list is sorted by name in byte order (names that are equal
    // keep their order). A file that cannot be read gives an empty list.
    // onTitle hears each template's name as it is read, in the file's order.
    void Read(const std::string &path, const std::function<void(const std::string &)> &onTitle = {});
    // The same from the file's bytes.
    void ReadBytes(std::string_view bytes, const std::function<void(const std::string &)> &onTitle = {});
    // Writes every template's lines, each template followed by a line of one
    // blank, lines ending in CR LF. The new file is written whole under a
    // temporary name first; then any "Titles.old" beside it goes, the old
    // file becomes "Titles.old" and the new one takes its name. False with
    // the reason when it cannot: the old file is then left as it was.
    bool Write(const std::string &path, std::string &error) const;
    // The file's content as Write writes it.
    std::string Bytes() const;

    // The index of the name, compared without regard to case; -1 when none.
    int Find(const std::string &name) const;
    // Appends a template under the name; false for an empty name or one in
    // use.
    bool Add(const std::string &name, std::vector<std::string> lines);
    void Remove(int index);

    std::vector<TTemplate> Items;
};

// The scale bar of a box W map units wide with a footer band H high, box
// origin (x0, y0): the bar L metres long from x1 to x2, ticks from ya to yc,
// the solid divisions from ya to yb, Divisions of Step map units each.
struct TScaleBar {
    int32_t X1 = 0, X2 = 0, Ya = 0, Yb = 0, Yc = 0, YText = 0;
    int32_t Step = 0;
    int Divisions = 0;
    double Metres = 0;
};
// Nothing for a box without width (or a width that is no number). Lengths
// are map units, unitsPerCentimetre of them in a centimetre on the ground.
std::optional<TScaleBar> ComputeScaleBar(double width, double footerHeight, int32_t x0, int32_t y0,
                                         double unitsPerCentimetre = 1);

// A page length in tenths of a millimetre at page scale S as map units, and
// a map length as page units; each rounded, halves to even.
double TemplateToMap(double v, double scale);
int64_t MapToTemplate(double d, double scale);
