// The survey data sets of a map set: a survey template's pick lists as
// lookup tables and its capture form as an empty capture layer.
#include "editor/exchange/skw_map.h"

#include "editor/exchange/skw_calls.h"

#include "editor/shell/support/global.h"

#include "platform/text_codec.h"

#include <set>

namespace {

using namespace skwcalls;

// These codes come from the template and are also passed unchanged to CreateFeatureClass as the
// kind of the survey class.
constexpr int kCaptureLine = 1, kCapturePoint = 2, kCaptureArea = 8;

} // namespace

// Types 1 and 7 (the pick list) share field type 1; what sets a pick list apart is the lookup
// table bound to it in WriteSurveyLayer. An unknown type gives 0.
int32_t TSKWMap::FieldType(int varType)
{
    switch (varType) {
    case 1:
    case 7:
        return 1;
    case 2:
        return 2;
    case 3:
        return 4;
    case 4:
        return 7;
    case 5:
        return 5;
    case 6:
        return 6;
    case 8:
        return 13;
    case 9:
        return 15;
    default:
        return 0;
    }
}

// Gives the first problem found. AddSurvey calls it before any datastore call, so the writing
// steps can rely on the capture kind, the point shape and the names being valid.
std::string TSKWMap::TemplateProblem(const TSurveyDefn &defn)
{
    const std::string survey = "The survey template \"" + defn.Title() + "\"";
    const int capture = defn.Capture();
    if (capture != kCaptureLine && capture != kCapturePoint && capture != kCaptureArea)
        return survey + " captures " + std::to_string(capture) +
               ", which is neither a point (2), a line (1) nor an area (8).";
    if (capture == kCapturePoint) {
        // The shape lies above the low eight bits: a symbol of 773 is 3 x 256 + 5, so its shape is
        // 3.
        const int shape = defn.Symbol() >> 8;
        if (shape < 1 || shape > 4)
            return survey + " draws its points with the shape " + std::to_string(shape) +
                   ", which is not one of the shapes 1 to 4.";
    }
    std::set<std::string> tables, topics;
    // Both sets of titles are complete before a topic is checked, so a topic may refer to a table
    // or topic that stands further down the template.
    for (const TSurveyTable *t : defn.ItemsOf<TSurveyTable>())
        tables.insert(t->Title);
    for (const TSurveyTopic *t : defn.ItemsOf<TSurveyTopic>())
        topics.insert(t->Title);
    for (const TSurveyTopic *t : defn.ItemsOf<TSurveyTopic>()) {
        const std::string topic = survey + ": the topic \"" + t->Title + "\"";
        if (!t->LookUp.empty() && !tables.count(t->LookUp))
            return topic + " looks up \"" + t->LookUp + "\", which is no table of the template.";
        if (t->VarType == 7 && t->LookUp.empty())
            return topic + " is a pick list that names no table to look up.";
        if (!t->DependsOn.empty() && (t->DependsOn == t->Title || !topics.count(t->DependsOn)))
            return topic + " depends on \"" + t->DependsOn + "\", which is no other topic of the template.";
    }
    return {};
}

// The suffix follows the position of the newest template: the first gets "A", the 26th "Z", the
// 27th "A1" and the 53rd "A2". It keeps tables of the same title from different templates apart
// within the set.
std::string TSKWMap::TemplateLetter() const
{
    const size_t i = templates_.empty() ? 0 : templates_.size() - 1;
    std::string letter(1, char('A' + i % 26));
    if (i >= 26)
        letter += std::to_string(i / 26);
    return letter;
}

bool TSKWMap::AddSurvey(const std::string &templateFile)
{
    // The template joins the list before it is loaded, because TemplateLetter takes its suffix
    // from the length of the list.
    templates_.push_back(std::make_unique<TSurveyDefn>());
    current_ = templates_.back().get();
    std::string problem;
    if (!current_->LoadFromFile(templateFile))
        problem = current_->LastError().empty()
                      ? "\"" + PathToWindows1252(templateFile) + "\" is not a survey template."
                      : current_->LastError();
    else
        problem = TemplateProblem(*current_);
    if (!problem.empty()) {
        LastError = problem;
        Global().TraceError("SKWMap : " + problem);
        // A refused template leaves the list again, so the next one gets the same letter, and
        // current_ goes back to the template before it or to null.
        templates_.pop_back();
        current_ = templates_.empty() ? nullptr : templates_.back().get();
        return false;
    }
    // The lookup tables come first because the pick list fields of the layer are bound to them by
    // name.
    return Guarded([&] {
        WriteLookupTables();
        WriteSurveyLayer();
    });
}

// Makes one datastore table for each table item of the template, with the entries of its
// categories as records, and commits them together at the end.
void TSKWMap::WriteLookupTables()
{
    const std::string letter = TemplateLetter();
    const int count = current_->Count();
    for (int i = 0; i < count; ++i) {
        const auto *table = dynamic_cast<const TSurveyTable *>(current_->Item(i));
        if (!table)
            continue;
        // The same name is built from LookUp and the letter when a field is bound, so both places
        // must change together. A table "Species" in the first template becomes "SpeciesA".
        const std::string name = table->Title + letter;
        const bool categories = table->Categories.size() > 1;
        KrtDispatch made = Obj(mapSet_.Call("CreateLookupTable", {S(name), S(name)}));
        // When the call gives no object, the fields and records are left out but progress still
        // moves on.
        if (made) {
            const auto field = [&](const std::string &f, int32_t setting) {
                Made(made, "AddField", {S(f), S(f), L(1)}).PutLong("Setting", setting);
            };
            field(name + " Code", 7);
            field(name + " Value", 8);
            if (categories)
                field(name + "Caty", 9);
            const KrtDispatch found = Made(mapSet_, "FindLookupTable", {S(name)});
            // Automation writes true as -1, here sent as a long.
            found.PutLong("AllowAdd", table->AddNew ? -1 : 0);
            for (const TSurveyTableCategory &category : table->Categories)
                for (const std::string &entry : category.Items) {
                    const KrtDispatch record = Made(found, "NewRecord", {});
                    // An entry serves as both code and value, so what is stored is the text the
                    // user picks.
                    record.Call("SetValue", {S(name + " Code"), S(entry)});
                    record.Call("SetValue", {S(name + " Value"), S(entry)});
                    // Only a table of several categories has the field.
                    if (categories && !category.Title.empty())
                        record.Call("SetValue", {S(name + "Caty"), S(category.Title)});
                }
        }
        // The share is taken over all items, not just tables: a table at index 1 of 5 items
        // reports 40.
        Progress(count > 0 ? (i + 1) * 100 / count : 100);
    }
    mapSet_.Call("CommitLookupTables");
}

// Builds the data set, its schemes and the feature class, then the fields from the topics, and
// last the symbol. The symbol has to wait because its kind depends on whether some topic is an
// annotation.
void TSKWMap::WriteSurveyLayer()
{
    const std::string letter = TemplateLetter();
    const TSurveyDefn &defn = *current_;
    layer_ = Made(mapSet_, "CreateDataSet", {S("Layer"), S("Layer")});
    layer_.PutLong("Flag", 0);
    layerSchemes_ = Made(layer_, "CreateSchemeSet", {S("Layer"), S("Layer")});
    surveyClass_ = Made(layer_, "CreateFeatureClass", {S(defn.Title()), S(defn.Title()), L(defn.Capture())});

    bool annotated = false;
    std::vector<std::pair<KrtDispatch, std::string>> dependencies;
    for (const TSurveyTopic *topic : defn.ItemsOf<TSurveyTopic>()) {
        const KrtDispatch field = Obj(
            surveyClass_.Call("AddField", {S(topic->Title), S(topic->Title), L(FieldType(topic->VarType))}));
        if (!field)
            continue; // a second topic of the same title
        field.PutBool("Visible", topic->Visible);
        field.PutBool("ReadOnly", topic->ReadOnly);
        field.PutBool("Mandatory", topic->Mandatory);
        field.PutBool("Remember", topic->Remember);
        if (topic->Annotation) {
            field.PutLong("Setting", 6);
            annotated = true;
            surveyClass_.PutBool("Annotated", true);
        }
        if (topic->Autoset) {
            field.PutBool("AutoValues", true);
            switch (topic->VarType) {
            case 1:
            case 2:
                // Numbered from a start, or the mobile GIS's own numbering.
                if (topic->Start < 0) {
                    // A negative start selects the built-in numbering, whose mode differs between
                    // types 1 and 2.
                    field.PutLong("AutoMode", topic->VarType == 1 ? 4 : 1);
                } else {
                    field.PutLong("AutoMode", 256);
                    // The datastore is given the number before the first one: a start of 100 is
                    // stored as 99.
                    field.PutLong("AutoStart", topic->Start - 1);
                    if (topic->VarType == 1 && !topic->Prefix.empty())
                        field.PutString("AutoPrefix", topic->Prefix);
                }
                break;
            case 3:
                field.PutLong("AutoMode", 4);
                break;
            case 5:
            case 6:
                field.PutLong("AutoMode", 2);
                break;
            default:
                break;
            }
        }
        // A field of several lines gets width 0 and is sized by its line count instead.
        field.PutLong("Width", topic->Lines > 1 ? 0 : topic->Width);
        field.PutLong("LineCount", topic->Lines);
        if (topic->VarType == 7)
            field.Call("BindLookup", {S(topic->LookUp + letter), L(1)});
        field.PutBool("Checklist", topic->Checklist);
        if (!topic->DependsOn.empty()) {
            // A topic may depend on one further down the form: bound once
            // every field is there.
            if (Obj(surveyClass_.Call("FindField", {S(topic->DependsOn)})))
                field.PutString("DependsOn", topic->DependsOn);
            else
                dependencies.emplace_back(field, topic->DependsOn);
        }
    }
    // By now the fields have all been added, and TemplateProblem has made sure that each name
    // waiting here is a topic of the template.
    for (const auto &[field, on] : dependencies)
        field.PutString("DependsOn", on);

    const int capture = defn.Capture();
    // An annotation turns a line from 1 into 6 and a point from 2 into 5; an area is 7 either way.
    // AddSurvey has already refused other captures, so 0 is just a fallback.
    const int32_t code = capture == kCaptureLine    ? (annotated ? 6 : 1)
                         : capture == kCapturePoint ? (annotated ? 5 : 2)
                         : capture == kCaptureArea  ? 7
                                                    : 0;
    const KrtDispatch item =
        Made(layerSchemes_, "AddItem", {L(code), VariantFromDispatch(surveyClass_.get())});
    const KrtDispatch symbol(item.GetObject("Symbol"));
    if (capture == kCaptureLine || capture == kCaptureArea) {
        // The low four bits hold the width and the rest the colour index: a style of 83 is 5 x 16
        // + 3, so width 3 and colour 5.
        symbol.PutLong("Width", defn.LineStyle() & 15);
        symbol.PutLong("ColorIndex", defn.LineStyle() >> 4);
        if (capture == kCaptureLine && annotated)
            symbol.Call("SetLabelPlacement", {L(4), Coordinates({{-1, -10}, {1, 1}})});
    } else if (capture == kCapturePoint) {
        // The low four bits give the half size, so the shapes below are centred on the origin and
        // reach s units each way. A symbol of 773 has s = 5 and draws the triangle (5,5), (0,-5),
        // (-5,5).
        const int32_t s = defn.Symbol() & 15;
        switch (defn.Symbol() >> 8) {
        case 1:
            symbol.Call("SetShape", {L(3), Coordinates({{-s, s}, {s, -s}})});
            break;
        case 2:
            symbol.Call("SetShape", {L(2), Coordinates({{s, s}, {s, -s}, {-s, -s}, {-s, s}})});
            break;
        case 3:
            symbol.Call("SetShape", {L(2), Coordinates({{s, s}, {0, -s}, {-s, s}})});
            break;
        case 4:
            symbol.Call("SetShape", {L(2), Coordinates({{s, 0}, {0, -s}, {-s, 0}, {0, s}})});
            break;
        default:
            break;
        }
        if (annotated) {
            // The label box is 10 units high and starts 2 units beyond the shape's edge at -s:
            // with s = 5, f is -7 and the box runs from (-1,-17) to (1,-7).
            const int32_t f = -s - 2;
            symbol.Call("SetLabelPlacement", {L(4), Coordinates({{-1, f - 10}, {1, f}})});
        }
    }
}
