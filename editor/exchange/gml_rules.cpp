/*
 * Reads a layer rules text into three tables and then finds the map layer handle for a feature
 * from them. A read clears the tables first and stops at the first bad line, so a failed read
 * leaves no rules behind. Rule A and rule B lines are each packed into one 64-bit integer, and the
 * lookups take them apart with the same factors, so both sides must change together. Reading
 * leaves the layer handles at 0: they have to be filled in before a lookup can return a real
 * layer.
 */
#include "editor/exchange/gml_rules.h"

#include "editor/exchange/text_lines.h"
#include "editor/shell/support/text_routines.h"

#include "platform/text_codec.h"

#include <QFile>

#include <algorithm>
#include <charconv>
#include <sstream>

namespace {

// A decimal integer, all of the text; false for anything else.
bool ToNumber(const std::string &text, int64_t &value)
{
    const std::string t = TrimWhite(text);
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    // The end check refuses "12x", of which from_chars would take the 12. A number too large for
    // 64 bits fails through ec. A leading minus is accepted, a leading plus is not.
    return !t.empty() && ec == std::errc() && end == t.data() + t.size();
}

std::vector<std::string> Split(const std::string &text, char separator)
{
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(text);
    while (std::getline(in, field, separator))
        fields.push_back(TrimWhite(field));
    // getline yields no field after a final separator, so "a;b;" would lose its empty third field
    // without this. An empty text gives no fields at all.
    if (!text.empty() && text.back() == separator)
        fields.emplace_back();
    return fields;
}

} // namespace

bool TOSGMLLayers::ReadRules()
{
    QFile file(QString::fromStdString(FileName));
    if (!file.open(QIODevice::ReadOnly)) {
        Error = "The rules file " + PathToWindows1252(FileName) + " could not be opened";
        // ReadRulesText is not reached on this road, so the rules of an earlier read have to be
        // dropped here.
        Layers.clear();
        RulesA.clear();
        RulesB.clear();
        return false;
    }
    return ReadRulesText(file.readAll().toStdString());
}

bool TOSGMLLayers::ReadRulesText(const std::string &text)
{
    Layers.clear();
    RulesA.clear();
    RulesB.clear();
    Error.clear();
    enum { kNone, kLayers, kRuleA, kRuleB } section = kNone;
    std::istringstream in(text);
    std::string line;
    int lineNumber = 0;
    bool anyLine = false;
    // Returns false so that a check can report and leave in one statement. Clearing the tables
    // keeps the lines read before the bad one from being used as a partial set of rules.
    const auto fail = [&](const std::string &why) {
        Error = "Line " + std::to_string(lineNumber) + " of the rules file " + PathToWindows1252(FileName) +
                ": " + why;
        Layers.clear();
        RulesA.clear();
        RulesB.clear();
        return false;
    };
    while (std::getline(in, line)) {
        ++lineNumber;
        // The file is opened without text translation, so a CR LF line end leaves its CR here.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        // Any line with text counts, even a header: a file of headers alone is accepted and holds
        // no rules.
        anyLine = true;
        if (line[0] == '[') {
            // The header may stand anywhere in the line and in any letter case. One that matches
            // none of the three leaves the current section in force.
            const std::string u = UpperAscii(line);
            if (u.find("[LAYERS]") != std::string::npos)
                section = kLayers;
            else if (u.find("[RULEA]") != std::string::npos)
                section = kRuleA;
            else if (u.find("[RULEB]") != std::string::npos)
                section = kRuleB;
            continue;
        }
        // Since the line starts with a digit, the number on the left cannot be negative further
        // down.
        if (line[0] < '0' || line[0] > '9')
            continue;
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
            return fail("\"" + line + "\" has no \"=\"");
        int64_t left = 0;
        if (!ToNumber(line.substr(0, eq), left))
            return fail("\"" + line.substr(0, eq) + "\" is not a number");
        const std::string right = line.substr(eq + 1);
        if (section == kLayers) {
            // The limit of 99 keeps layer keys apart from rule B groups, as RuleA takes a value
            // from 100 up for a group.
            if (left < 1 || left > 99)
                return fail("the layer key " + std::to_string(left) + " is not between 1 and 99");
            const std::vector<std::string> f = Split(right, ';');
            TOSGMLLayerParms p;
            p.Key = int32_t(left);
            p.Name = f.size() > 0 ? f[0] : "";
            // A layer without a name is one the layer list never shows: what
            // the rule draws would sit on the map out of the user's reach.
            if (p.Name.empty())
                return fail("the layer " + std::to_string(left) + " has no name");
            p.Theme = f.size() > 1 ? f[1] : "";
            int64_t numbers[4] = {0, 0, 0, 0};
            // Fields 2 to 5 are scale, line colour, line style and line width. A missing or empty
            // one stays 0 and so passes the range check, which means f[i + 2] in its message is
            // there whenever it is used.
            for (size_t i = 0; i < 4; ++i) {
                if (f.size() > i + 2 && !f[i + 2].empty() && !ToNumber(f[i + 2], numbers[i]))
                    return fail("\"" + f[i + 2] + "\" is not a number");
                if (numbers[i] < INT32_MIN || numbers[i] > INT32_MAX)
                    return fail("\"" + f[i + 2] + "\" is out of range");
            }
            // The line width is taken by its size, its sign saying the unit:
            // the most negative 32-bit number has no size of 32 bits.
            if (numbers[3] == INT32_MIN)
                return fail("\"" + f[5] + "\" is out of range");
            int64_t fill = 0, hatch = 0;
            // The fill colour is unsigned and may use all 32 bits, up to 4294967295, so it cannot
            // share the signed range check above.
            if (f.size() > 6 && !f[6].empty() && (!ToNumber(f[6], fill) || fill < 0 || fill > 0xFFFFFFFFLL))
                return fail("\"" + f[6] + "\" is not a fill colour");
            if (f.size() > 8 && !f[8].empty() &&
                (!ToNumber(f[8], hatch) || hatch < INT32_MIN || hatch > INT32_MAX))
                return fail("\"" + f[8] + "\" is not a number");
            p.Scale = int32_t(numbers[0]);
            p.LineColour = int32_t(numbers[1]);
            p.LineStyle = int32_t(numbers[2]);
            p.LineWidth = int32_t(numbers[3]);
            p.FillColour = uint32_t(fill);
            // A missing or empty field or an F in either case leaves the fill on; other text turns
            // it off.
            p.NoFill = f.size() > 7 && !f[7].empty() && UpperAscii(f[7]) != "F";
            p.Hatch = int32_t(hatch);
            Layers.push_back(std::move(p));
        } else if (section == kRuleA) {
            int64_t value = 0;
            if (!ToNumber(right, value))
                return fail("\"" + TrimWhite(right) + "\" is not a number");
            if (left > INT32_MAX)
                return fail("the feature code " + std::to_string(left) + " is out of range");
            if (value < 0 || value > 1023)
                return fail("the value " + std::to_string(value) + " is not between 0 and 1023");
            // The value takes the low 10 bits, the feature code those above. "10021=5" is stored
            // as 10021 x 1024 + 5 = 10261509; shifted right by 10 it gives 10021 again, and masked
            // with 1023 it gives 5.
            const int64_t stored = value + left * 1024;
            // RuleA searches this list by halves, which works only on ascending codes. An equal
            // code is refused too, so a code has one value.
            if (!RulesA.empty() && (RulesA.back() >> 10) >= left)
                return fail("the feature code " + std::to_string(left) +
                            " does not follow the one before it in ascending order");
            RulesA.push_back(stored);
        } else if (section == kRuleB) {
            int64_t key = 0;
            if (!ToNumber(right, key))
                return fail("\"" + TrimWhite(right) + "\" is not a number");
            // "12005=7" splits into group 12 and term 5, and is stored below as 7 + 5 x 1024 + 12
            // x 262144 = 3150855. A term above 255 would spill into the group's bits.
            const int64_t group = left / 1000, term = left % 1000;
            if (group > 255 || term > 255)
                return fail("the group or term of " + std::to_string(left) + " is above 255");
            if (key < 0 || key > 1023)
                return fail("the key " + std::to_string(key) + " is not between 0 and 1023");
            const int64_t stored = key + term * 1024 + group * 262144;
            // Only an exact repeat is dropped. The same group and term with another key is kept,
            // but RuleB stops at the earlier line.
            if (std::find(RulesB.begin(), RulesB.end(), stored) == RulesB.end())
                RulesB.push_back(stored);
        }
    }
    if (!anyLine) {
        Error = "The rules file " + PathToWindows1252(FileName) + " is empty";
        return false;
    }
    return true;
}

int32_t TOSGMLLayers::LayerOfKey(int32_t key) const
{
    if (key == 0)
        return -1;
    // A rule whose map layer could not be made (handle 0) places nothing:
    // its features count as unassigned, not as ruled out by a 0.
    for (const TOSGMLLayerParms &p : Layers)
        if (p.Key == key)
            return p.Layer > 0 ? p.Layer : -1;
    return -1;
}

int32_t TOSGMLLayers::RuleA(const TOSFeature &feature) const
{
    // Compares the code part alone, so the value in the low bits plays no part in the search.
    const auto it = std::lower_bound(RulesA.begin(), RulesA.end(), int64_t(feature.FeatureCode),
                                     [](int64_t stored, int64_t code) { return (stored >> 10) < code; });
    // lower_bound may stop at the next higher code, so the code found has to be compared as well.
    if (it == RulesA.end() || (*it >> 10) != feature.FeatureCode)
        return -1;
    const int32_t v = int32_t(*it & 1023);
    if (v == 0)
        return 0;
    if (v < 100)
        return LayerOfKey(v);
    return -v;
}

int32_t TOSGMLLayers::RuleB(const TOSFeature &feature, int32_t group) const
{
    const int64_t firstTerm = feature.Terms & 0xFF;
    // The first match in file order wins: a line with term 0 placed before one with the exact term
    // hides it.
    for (int64_t stored : RulesB) {
        const int64_t g = stored / 262144, term = (stored / 1024) % 256;
        if (g == group && (term == firstTerm || term == 0))
            return LayerOfKey(int32_t(stored % 1024));
    }
    return -1;
}

int32_t TOSGMLLayers::LayerFor(const TOSFeature &feature) const
{
    const int32_t a = RuleA(feature);
    // A rule A value of 150 arrives as -150 and is looked up as group 150; a result of 0 or a
    // handle is final.
    return a < 0 ? RuleB(feature, -a) : a;
}
