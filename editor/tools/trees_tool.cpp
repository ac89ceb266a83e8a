#include "editor/tools/trees_tool.h"

#include "editor/shell/map/tpmap.h"
#include "editor/shell/support/global.h"
#include "editor/shell/support/parser.h"
#include "editor/shell/support/text_routines.h"

#include <cmath>

const TTreeLayerSpec kTreeLayers[9] = {
    {tsCanopyNone, "Uncategorised Trees", 0, -1},
    {tsCanopyA, "Category A Trees", 65280, -1},
    {tsCanopyB, "Category B Trees", 16711680, -1},
    {tsCanopyC, "Category C Trees", 5987163, -1},
    {tsCanopyU, "Category U Trees", 127, -1},
    {tsShadows, "Outline Tree Shadows", 8421504, 8421504},
    {tsRPA, "Root Protection Areas", 10526880, 12632256},
    {tsStems, "Tree Stems", 0, -1},
    {tsIdents, "Tree Identifiers", 4210752, -1},
};

namespace {

constexpr size_t kMaxIdent = 12;
constexpr int32_t kFillHatch = 6;

} // namespace

TTreesTool::TTreesTool(TToolMgr &mgr, uint8_t id) : TLayerTool(mgr, id) { GroupCode = kTreesGroupCode; }

bool TTreesTool::EnsureLayers()
{
    if (!map_)
        return false;
    map_->HoldEvent(meContentChanged);
    bool created = false;
    for (const TTreeLayerSpec &spec : kTreeLayers) {
        if (GetLayer(spec.Slot))
            continue;
        const IKrtObject layer = MakeLayer(spec.Slot, spec.Name);
        if (!layer)
            continue;
        created = true;
        map_->SetLayerLineStyle(layer, 0, 1, spec.Colour, 1);
        if (spec.Fill >= 0)
            map_->SetLayerFill(layer, uint32_t(spec.Fill), kFillHatch, 1);
    }
    map_->HoldEvent(meNone);
    if (created)
        map_->FireEvent(meContentChanged);
    return created;
}

bool TTreesTool::ReadNumber(const std::string &text, double &value)
{
    value = 0;
    if (text.empty())
        return true;
    return ValidFloat(text, value) && value >= 0;
}

bool TTreesTool::ReadDiameter(const std::string &text, bool moreThanFive, double &diameter,
                              std::string *negative)
{
    diameter = 0;
    const auto refuseNegative = [&](double v, const std::string &token) {
        if (v >= 0)
            return true;
        if (negative)
            *negative = token;
        return false;
    };
    if (moreThanFive) {
        if (text.empty())
            return true;
        return ValidFloat(text, diameter) && refuseNegative(diameter, text);
    }
    if (text.empty())
        return true;
    TParser parser;
    parser.SetSeparator(';');
    parser.SetText(text);
    std::vector<double> values;
    while (parser.Next()) {
        int32_t v = 0;
        if (!ValidInteger(parser.Token(), v) || !refuseNegative(v, parser.Token()))
            return false;
        values.push_back(v);
    }
    if (values.empty())
        return false;
    double sum = 0, squares = 0;
    for (double v : values) {
        sum += v;
        squares += v * v;
    }
    if (values.size() < 6) {
        diameter = std::sqrt(squares);
    } else {
        const double mean = std::nearbyint(sum / double(values.size()));
        diameter = std::sqrt(mean * mean * double(values.size()));
    }
    return true;
}

std::string TTreesTool::PrepareTree(const TTreeEntry &entry, std::string &note)
{
    note.clear();
    std::string ident = entry.Ident;
    ident.erase(0, ident.find_first_not_of('_') == std::string::npos ? ident.size()
                                                                     : ident.find_first_not_of('_'));
    if (ident.size() > kMaxIdent) {
        ident.resize(kMaxIdent);
        note = "Tree identifier has been reduced to twelve characters - \"" + ident + "\"";
    }
    if (!ident.empty()) {
        if (map_ && map_->FindObject(ident))
            return "Identifier \"" + ident + "\" already exists.";
    }
    double radii[4];
    for (int i = 0; i < 4; ++i)
        if (!ReadNumber(entry.Radii[i], radii[i]))
            return "The value \"" + entry.Radii[i] + "\" is not a valid number.";
    if (radii[0] + radii[1] + radii[2] + radii[3] <= 0)
        return "No tree spread radius has been entered.";
    double diameter = 0;
    std::string negative;
    if (!ReadDiameter(entry.Diameter, entry.MoreThanFiveStems, diameter, &negative))
        return negative.empty() ? "\"" + entry.Diameter + "\" is not a valid diameter string."
                                : "The value \"" + negative + "\" is not a valid number.";
    double height = 0;
    if (!ReadNumber(entry.Height, height))
        return "The value \"" + entry.Height + "\" is not a valid number.";
    if (!ident.empty())
        StoreTextFont("Arial", entry.LabelSize);
    tree_.Ident = ident;
    tree_.HasIdent = !ident.empty();
    tree_.Category = (entry.CategoryIndex + 1) % 5;
    // N, E, S, W as typed; the record takes south, west, north, east.
    tree_.SetRadii(radii[2], radii[3], radii[0], radii[1]);
    tree_.Height = height;
    tree_.StemDiameter = int32_t(std::min(std::nearbyint(diameter), 2147483647.0));
    tree_.Stems = entry.MoreThanFiveStems ? entry.StemCount : 0;
    tree_.BS2005 = false;
    return {};
}

bool TTreesTool::PlaceTree(int32_t x, int32_t y)
{
    if (!map_)
        return false;
    EnsureLayers();
    map_->BeginUndoStep();
    const bool drawn = tree_.DrawAt(*map_, x, y);
    map_->EndUndoStep(kPlaceTreeUndo);
    return drawn;
}

int TTreesTool::ProcessTreeSurvey(TTreeSurvey &survey, int unitsKind)
{
    if (!map_)
        return survey.Count();
    Global().TraceEntry("TTreesTool.ProcessTreeSurvey()");
    const IKrtObject active = map_->GetActiveLayer();
    map_->BeginUndoStep();
    // The undo step is closed, the held event let go and the active layer
    // given back on every path.
    const auto finish = [&] {
        map_->Idents.Logger.Stop();
        map_->HoldEvent(meNone);
        if (active)
            map_->SetActiveLayer(active);
        map_->EndUndoStep(kTreeSurveyUndo);
        Global().TraceExit("TTreesTool.ProcessTreeSurvey()");
    };
    int notDrawn = 0;
    try {
        EnsureLayers();
        map_->HoldEvent(meActiveLayerChanged);
        map_->StoreIdentifierFont();
        map_->Idents.Build();
        map_->Idents.Logger.Start("Tree Survey Data");
        for (int i = 0; i < survey.Count(); ++i)
            if (!survey.Tree(i)->Draw(*map_, unitsKind))
                ++notDrawn;
    } catch (...) {
        finish();
        throw;
    }
    finish();
    return notDrawn;
}
