/*
 * Loads survey templates from text files into typed items and keeps lists of the loaded templates.
 * A load reads the whole file into trimmed lines, then passes one shared TSurveyLineReader around:
 * the loop in TSurveyDefn finds a section header and makes the item, the item's Read consumes
 * lines through "[End]", and the loop goes on from there. Keys match by exact prefix, capitals
 * included; an unknown key is passed over, except in a format, which stores it. Inside a section a
 * bad whole number is what makes Read return false, with the message left in the reader.
 */
#include "editor/exchange/survey_defn.h"

#include "editor/exchange/text_lines.h"
#include "editor/shell/support/global.h"
#include "editor/shell/support/text_routines.h"

#include "platform/text_codec.h"
#include "platform/ascii_case.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>

namespace {

// Counted in bytes of the stored string; the rest of a longer value is dropped without an error.
constexpr size_t kMaxValue = 99;

bool Begins(const std::string &line, const char *key) { return line.rfind(key, 0) == 0; }

// Looks at the first character alone and wants a capital: "T" and "True" give true, while "true",
// "1" and an empty value give false.
bool Flag(const std::string &line) { return SurveyValue(line).starts_with('T'); }

// Trimming happens here, before any comparison, because the callers compare whole lines such as
// "[End]" and "[Topic]" by equality.
bool ReadTrimmedLines(const std::string &fileName, std::vector<std::string> &lines)
{
    if (!ReadTextLines(fileName, lines))
        return false;
    for (std::string &l : lines)
        l = std::string(TrimControls(l));
    return true;
}

// Reads lines into an item until "[End]", handing each other line to the
// item's own reading; false when that fails.
template <class F>
bool ReadSection(TSurveyLineReader &reader, F &&line)
{
    std::string l;
    while (reader.Next(l)) {
        // Tested before the callback, so a format does not store the end line. Section headers
        // have no such test: one met before "[End]" goes to the item like any other line.
        if (l == "[End]")
            return true;
        if (!line(l))
            return false;
    }
    // Running out of lines counts as a finished section, so a last section without "[End]" loads
    // with what it has.
    return true;
}

} // namespace

std::string SurveyValue(const std::string &line)
{
    const size_t eq = line.find('=');
    if (eq == std::string::npos)
        return {};
    // For "Title=a=b" this gives "a=b". With nothing after the "=", eq + 1 equals the line's size,
    // which substr accepts, and the value is empty.
    return line.substr(eq + 1, kMaxValue);
}

TSurveyLineReader::TSurveyLineReader(std::vector<std::string> lines, std::string fileName)
    : lines_(std::move(lines)), fileName_(std::move(fileName))
{
}

bool TSurveyLineReader::Next(std::string &line)
{
    if (next_ >= lines_.size())
        return false;
    // After the step next_ equals the 1-based number of the line just handed out, which Integer
    // puts in its message.
    line = lines_[next_++];
    return true;
}

// Writes result only on success, so a field passed in keeps its default when the value is refused.
bool TSurveyLineReader::Integer(const std::string &value, int &result)
{
    const std::string v(TrimControls(value));
    const char *b = v.data();
    const char *e = b + v.size();
    // std::from_chars accepts a leading "-" but not a "+", so the plus is stepped over by hand.
    if (b != e && *b == '+')
        ++b;
    int n = 0;
    const auto [end, ec] = std::from_chars(b, e, n);
    // Three refusals: nothing to read (an empty value or a lone "+"), a number that does not fit
    // or has no digits (ec), and trailing text, as in "12a", where end stops at the "a".
    if (b == e || ec != std::errc() || end != e) {
        error_ = "'" + v + "' is not a valid integer value in " + PathToWindows1252(fileName_) + ", line " +
                 std::to_string(next_);
        return false;
    }
    result = n;
    return true;
}

bool TSurveyProperties::Read(TSurveyLineReader &reader)
{
    // A key that does not occur leaves the member's default, and a key given twice takes the later
    // value. A failed Integer returns false straight from the callback, which ends the section.
    return ReadSection(reader, [&](const std::string &l) {
        if (Begins(l, "Title="))
            Title = SurveyValue(l);
        else if (Begins(l, "Capture="))
            return reader.Integer(SurveyValue(l), Capture);
        else if (Begins(l, "Symbol="))
            return reader.Integer(SurveyValue(l), Symbol);
        else if (Begins(l, "LineStyle="))
            return reader.Integer(SurveyValue(l), LineStyle);
        return true;
    });
}

bool TSurveyFormat::Read(TSurveyLineReader &reader)
{
    return ReadSection(reader, [&](const std::string &l) {
        // Title lines are taken out of the body wherever they stand; blank lines stay in Lines.
        if (Begins(l, "Title="))
            Title = SurveyValue(l);
        else
            Lines.push_back(l);
        return true;
    });
}

// A new table has one category with an empty title, given explicitly because the struct's own
// default is "Untitled".
TSurveyTable::TSurveyTable() { Categories.push_back(TSurveyTableCategory{std::string(), {}}); }

bool TSurveyTable::Read(TSurveyLineReader &reader)
{
    bool categoryRead = false;
    return ReadSection(reader, [&](const std::string &l) {
        if (Begins(l, "Title=")) {
            Title = SurveyValue(l);
        } else if (Begins(l, "Category=")) {
            // The first "Category=" line replaces the constructor's placeholder; categoryRead
            // keeps the later ones from clearing their predecessors. A table without such a line
            // keeps the placeholder.
            if (!categoryRead)
                Categories.clear();
            categoryRead = true;
            Categories.push_back(TSurveyTableCategory{SurveyValue(l), {}});
        } else if (Begins(l, "Item=")) {
            // Items join the category read last; those before the first "Category=" line are
            // passed over.
            if (categoryRead)
                Categories.back().Items.push_back(SurveyValue(l));
        } else if (Begins(l, "AddNew=")) {
            AddNew = Flag(l);
        }
        return true;
    });
}

bool TSurveyTopic::Read(TSurveyLineReader &reader)
{
    // The three tables pair a key with a pointer to the member it sets, so a new key of an
    // existing kind needs one row and no new branch.
    struct TextKey {
        const char *key;
        std::string TSurveyTopic::*field;
    };
    struct FlagKey {
        const char *key;
        bool TSurveyTopic::*field;
    };
    struct IntKey {
        const char *key;
        int TSurveyTopic::*field;
    };
    // Each key ends in its only "=", so no key can be the beginning of another and the order of
    // rows and tables does not matter.
    static const TextKey texts[] = {
        {"Title=", &TSurveyTopic::Title},        {"Default=", &TSurveyTopic::Default},
        {"MinValue=", &TSurveyTopic::MinValue},  {"MaxValue=", &TSurveyTopic::MaxValue},
        {"Prefix=", &TSurveyTopic::Prefix},      {"LookUp=", &TSurveyTopic::LookUp},
        {"DependsOn=", &TSurveyTopic::DependsOn}};
    static const FlagKey flags[] = {
        {"Visible=", &TSurveyTopic::Visible},       {"ReadOnly=", &TSurveyTopic::ReadOnly},
        {"Mandatory=", &TSurveyTopic::Mandatory},   {"Remember=", &TSurveyTopic::Remember},
        {"Annotation=", &TSurveyTopic::Annotation}, {"MarkIfTrue=", &TSurveyTopic::MarkIfTrue},
        {"Autoset=", &TSurveyTopic::Autoset},       {"Checklist=", &TSurveyTopic::Checklist}};
    static const IntKey ints[] = {{"VarType=", &TSurveyTopic::VarType},
                                  {"Start=", &TSurveyTopic::Start},
                                  {"Width=", &TSurveyTopic::Width},
                                  {"Lines=", &TSurveyTopic::Lines}};
    return ReadSection(reader, [&](const std::string &l) {
        for (const TextKey &k : texts)
            if (Begins(l, k.key)) {
                this->*k.field = SurveyValue(l);
                return true;
            }
        for (const FlagKey &k : flags)
            if (Begins(l, k.key)) {
                this->*k.field = Flag(l);
                return true;
            }
        for (const IntKey &k : ints)
            if (Begins(l, k.key))
                return reader.Integer(SurveyValue(l), this->*k.field);
        return true;
    });
}

TSurveyDefn::TSurveyDefn() { Clear(); }

// Destroys the items, so pointers got from Item, ItemsOf or the Add methods are dead afterwards.
void TSurveyDefn::Clear()
{
    items_.clear();
    items_.push_back(std::make_unique<TSurveyProperties>());
}

const TSurveyProperties &TSurveyDefn::Properties() const
{
    // The cast holds because Clear puts a TSurveyProperties first and the Add methods only append.
    return static_cast<const TSurveyProperties &>(*items_.front());
}

// The template keeps ownership. The returned pointer survives later additions, since the vector
// moves the unique_ptrs and not the items, and it ends with Clear.
TSurveyFormat *TSurveyDefn::AddFormat()
{
    items_.push_back(std::make_unique<TSurveyFormat>());
    return static_cast<TSurveyFormat *>(items_.back().get());
}

TSurveyTable *TSurveyDefn::AddTable()
{
    items_.push_back(std::make_unique<TSurveyTable>());
    return static_cast<TSurveyTable *>(items_.back().get());
}

TSurveyTopic *TSurveyDefn::AddTopic()
{
    items_.push_back(std::make_unique<TSurveyTopic>());
    return static_cast<TSurveyTopic *>(items_.back().get());
}

bool TSurveyDefn::LoadFromFile(const std::string &fileName)
{
    // Done before the file is touched, so a failed read also drops the former content.
    Clear();
    lastError_.clear();
    std::vector<std::string> lines;
    if (!ReadTrimmedLines(fileName, lines)) {
        lastError_ = "Cannot read " + PathToWindows1252(fileName);
        return false;
    }
    // All lines are checked first, so a text file of another kind is refused before any section is
    // read.
    if (std::none_of(lines.begin(), lines.end(),
                     [](const std::string &l) { return Begins(l, "[Survey]"); })) {
        lastError_ = "No [Survey] section in " + PathToWindows1252(fileName);
        return false;
    }
    TSurveyLineReader reader(std::move(lines), fileName);
    std::string line;
    while (reader.Next(line)) {
        TSurveyItem *item = nullptr;
        // A repeated "[Survey]" section reads into the same properties, which keeps item 0 the
        // only one. Lines between sections match no header, leave item null and are skipped.
        if (line == "[Survey]")
            item = items_.front().get();
        else if (line == "[Format]")
            item = AddFormat();
        else if (line == "[Table]")
            item = AddTable();
        else if (line == "[Topic]")
            item = AddTopic();
        if (item && !item->Read(reader)) {
            lastError_ = reader.Error();
            // Drops the half-read items; lastError_ is not touched by Clear, so the message stays
            // for the caller.
            Clear();
            return false;
        }
    }
    return true;
}

bool TSurveyDefn::HasLine(const std::string &fileName, const std::string &prefix)
{
    std::vector<std::string> lines;
    if (!ReadTrimmedLines(fileName, lines))
        return false;
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string &l) { return l.rfind(prefix, 0) == 0; });
}

// Works on the lines without building items, so a bad whole number elsewhere in the file does not
// hide the title.
void TSurveyDefn::ReadTitle(const std::string &fileName, std::string &title)
{
    title.clear();
    std::vector<std::string> lines;
    if (!ReadTrimmedLines(fileName, lines) ||
        std::none_of(lines.begin(), lines.end(), [](const std::string &l) { return Begins(l, "[Survey]"); }))
        return;
    const auto t =
        std::find_if(lines.begin(), lines.end(), [](const std::string &l) { return Begins(l, "Title="); });
    if (t != lines.end())
        title = SurveyValue(*t);
}

TSurveyDefn *TSurveyDefns::Add()
{
    defns_.push_back(std::make_unique<TSurveyDefn>());
    // Holds an empty name so that index i means the same template in files_ and defns_.
    files_.emplace_back();
    return defns_.back().get();
}

void TSurveyDefns::Clear()
{
    defns_.clear();
    files_.clear();
}

int TSurveyDefns::LoadFolder(const std::string &folder)
{
    namespace fs = std::filesystem;
    // With the error_code overloads a missing folder sets ec, the loop makes no turn and the
    // result is 0.
    std::error_code ec;
    std::vector<std::string> names;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string ext = AsciiFolded(it->path().extension().string());
        if (ext == ".txt" && it->is_regular_file(ec))
            names.push_back(it->path().string());
    }
    // Directory iteration has no defined order. The sort compares path strings by character code,
    // so "B.txt" comes before "a.txt".
    std::sort(names.begin(), names.end());
    int added = 0;
    for (const std::string &name : names) {
        // Loaded on its own and moved in only after success, so a skipped file leaves both lists
        // as they were.
        auto defn = std::make_unique<TSurveyDefn>();
        if (!defn->LoadFromFile(name)) {
            Global().TraceText("Survey template skipped: " + defn->LastError());
            continue;
        }
        defns_.push_back(std::move(defn));
        files_.push_back(name);
        ++added;
    }
    return added;
}
