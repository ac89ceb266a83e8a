/*
 * Reads and writes the .prj text beside a shapefile and uses it to settle what the shapefile's
 * numbers mean. A recursive parser turns the text into a tree of nodes; ParsePrj takes the name,
 * unit, datum and grid from it, and FollowPrj makes a hint of these, converting the records to
 * metres on the way. DecideShpNumbers runs that before the coordinator observes the records, since
 * the conversion changes what it sees. In the other direction PrjText builds a grid's text from
 * the same parameters PrjGridOf recognises, so a change to one set of numbers needs the same
 * change in the other.
 */
#include "editor/exchange/shp_prj.h"

#include "editor/exchange/import_report.h"
#include "editor/exchange/shp_file.h"
#include "editor/exchange/text_lines.h"
#include "editor/shell/support/text_routines.h"
#include "editor/shell/support/global.h"
#include "editor/shell/support/messages.h"
#include "platform/file.h"
#include "platform/ascii_case.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// One node of a well-known text: KEYWORD[value, value, NODE[...], ...].
struct TWktNode {
    std::string Keyword;
    std::vector<std::string> Values; // texts without their quotes, numbers as written
    // Kept apart from Values, so an index into Values counts plain values alone: in
    // UNIT["Meter",1.0] the name is Values[0] and the length Values[1].
    std::vector<std::unique_ptr<TWktNode>> Children;

    // Looks at direct children and takes the first match, so the UNIT of a nested GEOGCS is not
    // found from PROJCS. The keyword has to be given in capitals, as the parser stores it; null
    // when there is none.
    const TWktNode *Child(const std::string &keyword) const
    {
        for (const auto &c : Children)
            if (c->Keyword == keyword)
                return c.get();
        return nullptr;
    }
};

// Recursive descent over one reading point that all levels share: a Parse call starts at a keyword
// and leaves the point behind its closing bracket. A null result is passed up through the levels,
// so a text that breaks off gives no tree rather than half of one. The text is held by reference
// and must outlive the parser.
class TWktParser {
public:
    explicit TWktParser(const std::string &text) : text_(text) {}

    std::unique_ptr<TWktNode> Parse()
    {
        auto node = std::make_unique<TWktNode>();
        SkipBlanks();
        while (at_ < text_.size() && (IsAsciiLetterOrDigit(text_[at_]) || text_[at_] == '_'))
            node->Keyword += AsciiUpper(text_[at_++]);
        SkipBlanks();
        // The depth is raised last, once an opening bracket is found, and lowered at the closing
        // one. The limit of 16 nested nodes bounds the recursion whatever the file contains.
        if (node->Keyword.empty() || at_ >= text_.size() || (text_[at_] != '[' && text_[at_] != '(') ||
            ++depth_ > 16)
            return nullptr;
        ++at_;
        for (;;) {
            SkipBlanks();
            if (at_ >= text_.size())
                return nullptr;
            const char c = text_[at_];
            if (c == ']' || c == ')') {
                ++at_;
                --depth_;
                return node;
            }
            // Commas merely separate: an empty place between two of them adds no value, so A[1,,2]
            // has two values.
            if (c == ',') {
                ++at_;
                continue;
            }
            // Quoted texts are handled before the other values, so a comma or bracket inside a
            // name does not end it. A text without its closing quote fails the parse.
            if (c == '"') {
                const size_t end = text_.find('"', at_ + 1);
                if (end == std::string::npos)
                    return nullptr;
                node->Values.push_back(text_.substr(at_ + 1, end - at_ - 1));
                at_ = end + 1;
            } else if (IsAsciiLetter(c) && OpensNode()) {
                auto child = Parse();
                if (!child)
                    return nullptr;
                node->Children.push_back(std::move(child));
            } else {
                // The first character here is neither a comma nor a closing bracket, so the loop
                // takes at least one and the parse moves on. Blanks at the end stay in the value;
                // PrjNumber trims them.
                const size_t start = at_;
                while (at_ < text_.size() && text_[at_] != ',' && text_[at_] != ']' && text_[at_] != ')')
                    ++at_;
                node->Values.push_back(text_.substr(start, at_ - start));
            }
        }
    }

private:
    // Whether the word at the reading point opens a node (a bare word, such
    // as an axis direction, is a value).
    bool OpensNode() const
    {
        // Looks ahead on an index of its own: the reading point stays at the word, because Parse
        // reads the keyword again from its start.
        size_t i = at_;
        while (i < text_.size() && (IsAsciiLetterOrDigit(text_[i]) || text_[i] == '_'))
            ++i;
        while (i < text_.size() && std::isspace(uint8_t(text_[i])))
            ++i;
        return i < text_.size() && (text_[i] == '[' || text_[i] == '(');
    }

    void SkipBlanks()
    {
        while (at_ < text_.size() && std::isspace(uint8_t(text_[at_])))
            ++at_;
    }

    const std::string &text_;
    size_t at_ = 0;
    int depth_ = 0;
};

// A number as the text writes it ("." whatever the locale).
bool PrjNumber(const std::string &text, double &value)
{
    bool ok = false;
    value = QString::fromStdString(text).trimmed().toDouble(&ok);
    return ok && std::isfinite(value);
}

// The tolerance grows with the expected value b: 0.0005 for a false easting of 500000, 1e-9 for a
// scale factor. A NaN on either side compares false.
bool PrjNear(double a, double b) { return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(b)); }

// The grid of a transverse Mercator projection by its parameters (in
// metres); -1 for none of the editor's.
int PrjGridOf(const TWktNode &projcs, double unitMetres)
{
    const TWktNode *projection = projcs.Child("PROJECTION");
    if (!projection || projection->Values.empty() ||
        UpperAscii(projection->Values[0]).find("TRANSVERSE_MERCATOR") == std::string::npos)
        return -1;
    // NaN marks a parameter the text does not give, and PrjNear then refuses the grid. The
    // latitude starts at 0 instead, so a UTM text may leave it out, while grids 61 and 62 need
    // theirs written.
    double cm = NAN, k = NAN, fe = NAN, fn = NAN, lat = 0;
    for (const auto &c : projcs.Children) {
        if (c->Keyword != "PARAMETER" || c->Values.size() < 2)
            continue;
        const std::string name = UpperAscii(c->Values[0]);
        double v = 0;
        if (!PrjNumber(c->Values[1], v))
            continue;
        // The false offsets are in the projection's own unit and are brought to metres before the
        // comparison: 500 in a unit of 1000 m counts as 500000.
        if (name == "CENTRAL_MERIDIAN" || name == "LONGITUDE_OF_CENTER")
            cm = v;
        else if (name == "SCALE_FACTOR")
            k = v;
        else if (name == "FALSE_EASTING")
            fe = v * unitMetres;
        else if (name == "FALSE_NORTHING")
            fn = v * unitMetres;
        else if (name == "LATITUDE_OF_ORIGIN" || name == "LATITUDE_OF_CENTER")
            lat = v;
    }
    if (PrjNear(cm, -2) && PrjNear(k, 0.9996012717) && PrjNear(fe, 400000) && PrjNear(fn, -100000) &&
        PrjNear(lat, 49))
        return 61;
    if (PrjNear(cm, -8) && PrjNear(k, 0.99982) && PrjNear(fe, 600000) && PrjNear(fn, 750000) &&
        PrjNear(lat, 53.5))
        return 62;
    if (PrjNear(k, 0.9996) && PrjNear(fe, 500000) && PrjNear(fn, 0) && PrjNear(lat, 0)) {
        // The inverse of the meridian formula in PrjText: a central meridian of 9 gives (9 + 183)
        // / 6 = 32, while 10 gives 32.17 and no grid. A missing meridian makes the zone NaN, which
        // fails as well.
        const double zone = (cm + 183) / 6;
        if (PrjNear(zone, std::round(zone)) && zone >= 1 && zone <= 60)
            return int(std::round(zone));
    }
    return -1;
}

// The datum of a geographic system and whether its ellipsoid is WGS 84's
// or GRS 1980's (the same semi-major axis, flattenings a hair apart).
void PrjReadDatum(const TWktNode &geogcs, TPrjInfo &info)
{
    const TWktNode *datum = geogcs.Child("DATUM");
    if (!datum)
        return;
    info.Datum = datum->Values.empty() ? std::string() : datum->Values[0];
    const TWktNode *ellipsoid = datum->Child("SPHEROID");
    if (!ellipsoid)
        ellipsoid = datum->Child("ELLIPSOID");
    double a = 0, inverseFlattening = 0;
    // An ellipsoid is its name, semi-major axis and inverse flattening. When one is missing or
    // unreadable, Wgs84Ellipsoid keeps its default of true and FollowPrj gives no datum warning.
    if (!ellipsoid || ellipsoid->Values.size() < 3 || !PrjNumber(ellipsoid->Values[1], a) ||
        !PrjNumber(ellipsoid->Values[2], inverseFlattening))
        return;
    // Both 298.257223563 (WGS 84) and 298.257222101 (GRS 1980) lie within 0.0001 of 298.2572. Airy
    // 1830, with an axis some 574 m shorter, fails the first test.
    info.Wgs84Ellipsoid = std::fabs(a - 6378137.0) < 0.01 && std::fabs(inverseFlattening - 298.2572) < 0.0001;
}

const char *const kPrjWGS84 =
    "GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137.0,"
    "298.257223563]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]]";

std::string PrjTransverseMercator(const std::string &name, const std::string &geogcs, double falseEasting,
                                  double falseNorthing, double centralMeridian, double scale, double latitude)
{
    auto number = [](double v) {
        // Twelve significant digits hold the scale 0.9996012717 in full, and QString::number
        // writes a point in any locale. Whole numbers get a decimal: 500000 becomes 500000.0.
        QString text = QString::number(v, 'g', 12);
        if (!text.contains(u'.') && !text.contains(u'e'))
            text += QStringLiteral(".0");
        return text.toStdString();
    };
    return "PROJCS[\"" + name + "\"," + geogcs +
           ",PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"False_Easting\"," + number(falseEasting) +
           "],PARAMETER[\"False_Northing\"," + number(falseNorthing) + "],PARAMETER[\"Central_Meridian\"," +
           number(centralMeridian) + "],PARAMETER[\"Scale_Factor\"," + number(scale) +
           "],PARAMETER[\"Latitude_Of_Origin\"," + number(latitude) + "],UNIT[\"Meter\",1.0]]";
}

} // namespace

TPrjInfo ParsePrj(const std::string &wkt)
{
    TPrjInfo info;
    TWktParser parser(wkt);
    const std::unique_ptr<TWktNode> root = parser.Parse();
    // A text that cannot be parsed, or whose head is neither kind of system, comes back with
    // Geographic and Projected both false; FollowPrj reports that as unreadable.
    if (!root)
        return info;
    if (root->Keyword == "GEOGCS" || root->Keyword == "GEOGCRS") {
        info.Geographic = true;
        info.Name = root->Values.empty() ? std::string() : root->Values[0];
        PrjReadDatum(*root, info);
        return info;
    }
    if (root->Keyword != "PROJCS" && root->Keyword != "PROJCRS")
        return info;
    info.Projected = true;
    info.Name = root->Values.empty() ? std::string() : root->Values[0];
    // The projection's own unit is the UNIT that is a child of PROJCS (the
    // one inside GEOGCS is its degrees).
    if (const TWktNode *unit = root->Child("UNIT"); unit && unit->Values.size() >= 2) {
        // A length that is unreadable, zero or negative is ignored, and the default of one metre
        // stays.
        double metres = 0;
        if (PrjNumber(unit->Values[1], metres) && metres > 0) {
            info.UnitName = unit->Values[0];
            info.UnitMetres = metres;
        }
    }
    // Has to follow the unit, whose length PrjGridOf uses for the false offsets.
    info.Grid = PrjGridOf(*root, info.UnitMetres);
    return info;
}

std::string PrjName(const std::string &shpName)
{
    // A dot before the last slash belongs to a folder: "data.v2/roads" becomes
    // "data.v2/roads.prj", not "data.prj".
    const size_t dot = shpName.rfind('.');
    const size_t slash = shpName.find_last_of("/\\");
    const std::string stem = dot == std::string::npos || (slash != std::string::npos && dot < slash)
                                 ? shpName
                                 : shpName.substr(0, dot);
    return stem + ".prj";
}

TPrjInfo ReadPrj(const std::string &shpName)
{
    std::string name = FindCompanion(shpName, "prj");
    if (name.empty())
        return {};
    QFile file(QString::fromStdString(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.read(64 * 1024);
    TPrjInfo info = ParsePrj(std::string(bytes.constData(), size_t(bytes.size())));
    // Set even when the parse failed, so that FollowPrj can tell an unreadable file from a missing
    // one.
    info.Present = true;
    return info;
}

std::string PrjText(int grid, bool latLon)
{
    if (latLon)
        return grid >= 1 && grid <= 62 ? kPrjWGS84 : std::string();
    // The central meridian follows from the zone: 6 * 32 - 183 = 9 degrees for zone 32.
    if (grid >= 1 && grid <= 60)
        return PrjTransverseMercator("WGS_1984_UTM_Zone_" + std::to_string(grid) + "N", kPrjWGS84, 500000, 0,
                                     6.0 * grid - 183, 0.9996, 0);
    if (grid == 61)
        return PrjTransverseMercator(
            "British_National_Grid",
            "GEOGCS[\"GCS_OSGB_1936\",DATUM[\"D_OSGB_1936\",SPHEROID[\"Airy_1830\",6377563.396,299.3249646]],"
            "PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]]",
            400000, -100000, -2, 0.9996012717, 49);
    if (grid == 62)
        return PrjTransverseMercator(
            "IRENET95_Irish_Transverse_Mercator",
            "GEOGCS[\"GCS_IRENET95\",DATUM[\"D_IRENET95\",SPHEROID[\"GRS_1980\",6378137.0,298.257222101]],"
            "PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]]",
            600000, 750000, -8, 0.99982, 53.5);
    return {};
}

bool WritePrj(const std::string &shpName, int grid, bool latLon)
{
    const std::string text = PrjText(grid, latLon);
    if (text.empty())
        return false;
    return bool(SaveFileAtomically(PrjName(shpName), text));
}

// What the file's .prj says of its numbers, with a unit of feet (or any
// other length) converted to metres; the hint for the coordinator.
TCoordinator::THint FollowPrj(const std::string &fileName, TShpFile &shp, int grid, TImportReport &report)
{
    const TPrjInfo prj = ReadPrj(fileName);
    if (!prj.Present)
        return TCoordinator::kNoHint;
    if (prj.Geographic) {
        if (!prj.Wgs84Ellipsoid)
            report.Warn("The file's .prj gives degrees of the datum \"" + prj.Datum +
                        "\": they were taken as WGS 84 degrees, without a shift between the datums.");
        return TCoordinator::kHintDegrees;
    }
    if (!prj.Projected) {
        report.Warn("The file's .prj could not be read: its positions were placed as the numbers say.");
        return TCoordinator::kNoHint;
    }
    // Scale changes the loaded records themselves, so this must run once per loaded file and
    // before the coordinator observes them.
    if (!prj.MetricUnit()) {
        shp.Scale(prj.UnitMetres);
        report.Warn("The file's .prj gives its numbers in " + prj.UnitName + " (" +
                    QString::number(prj.UnitMetres, 'g', 15).toStdString() +
                    " m): they were converted to metres.");
    }
    // An unrecognised system has Grid -1 and so is warned of like a different grid. The hint stays
    // projected in both cases.
    if (grid != kGridNone && prj.Grid != grid)
        report.Warn("The file's .prj names the system \"" + prj.Name + "\", not the map's grid (" +
                    TGeoLib::GridShortName(grid) + "): its positions were placed without reprojection.");
    return TCoordinator::kHintProjected;
}

std::optional<bool> DecideShpNumbers(const std::string &fileName, TShpFile &shp, int grid,
                                     TCoordinator &coordinator, TImportReport &report)
{
    // The repair needs a record to remain: with a single one the error stands and the result is
    // nullopt. Clearing Error afterwards lets the check below pass.
    if (shp.Error == shpSequence && shp.Count() > 1) {
        shp.DeleteRecord(shp.Count() - 1);
        const std::string text = "A record sequence error has been found.\r\rA repair has been attempted.";
        Global().TraceText(text);
        InfoMessage(text);
        shp.Error = shpNoError;
    }
    if (shp.Error != shpNoError || shp.Count() == 0)
        return std::nullopt;
    // One reading of the numbers for the whole file.
    const TCoordinator::THint hint = FollowPrj(fileName, shp, grid, report);
    shp.ObserveAll(coordinator);
    const bool valid = coordinator.Decide(hint);
    if (coordinator.Kind == TCoordinator::kLatLon && coordinator.Fitting < coordinator.Observed)
        report.Warn(coordinator.Decision);
    else
        report.Note(coordinator.Decision);
    if (coordinator.Mismatch) {
        Global().TraceText("### Inconsistent data warning ###");
        Global().TraceText(valid ? "Data accepted" : "Data declined");
    }
    // False here means the numbers were declined, which is not the same as nullopt; callers have
    // to test the optional before its value.
    return valid;
}
