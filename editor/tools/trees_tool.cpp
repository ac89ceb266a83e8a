#include "editor/tools/trees_tool.h"

#include "editor/shell/map/tpmap.h"
#include "editor/shell/support/global.h"
#include "editor/shell/support/messages.h"
#include "editor/shell/tools/krt_tool.h"
#include "editor/tools/tab_support.h"

#include <QGroupBox>
#include <QLabel>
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
constexpr uint8_t kDeselectId = 166;
constexpr uint8_t kPolylineId = 169;
constexpr const char *kFewStemsHint = "For 2 - 5 stems : use semicolons between individual values.";
constexpr const char *kManyStemsHint =
    "For more than 5 stems : enter average stem diameter and number of stems.";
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

void TTreesTool::BuildUI()
{
    TUIBuilder ui(tab_);
    const int w = tab_ ? tab_->width() : 240;
    const int g = tab_ && tab_->height() > 800 ? 12 : 6;

    auto *spec = new QGroupBox(" Tree Specification ");
    ui.Place(spec, nullptr, 0, g, 0, 0);
    IdentEdit = new QLineEdit;
    IdentEdit->setObjectName("edtTreeIdent");
    ui.Place(IdentEdit, spec, 72, 20, 80, 22);
    ui.AddCaption("Identifier", IdentEdit, false);
    LabelSizeEdit = new QSpinBox;
    LabelSizeEdit->setObjectName("spnTreeLabelSize");
    LabelSizeEdit->setRange(1, 144);
    LabelSizeEdit->setValue(8);
    LabelSizeEdit->setToolTip("Change size for all Tree Labels");
    ui.Place(LabelSizeEdit, spec, 160, 20, 48, 22);
    auto *spread = new QGroupBox(" Tree Spread ");
    ui.Place(spread, spec, 8, 50, w - 16, 100);
    ui.Place(ui.NewLabel("Enter at least one radius (m)"), spread, 8, 18, w - 32, 16);
    const char *const directions[] = {"N", "E", "S", "W"};
    for (int i = 0; i < 4; ++i) {
        auto *edit = new QLineEdit;
        edit->setObjectName(QString("edtRadius") + directions[i]);
        edit->setProperty("tag", 90 + i);
        ui.Place(edit, spread, 28 + (i % 2) * (w / 2 - 8), 40 + (i / 2) * 28, 48, 22);
        ui.AddCaption(directions[i], edit, false);
        RadiusEdits[size_t(i)] = edit;
    }
    auto *category = new QGroupBox(" Retention Category ");
    ui.Place(category, spec, 8, TUIBuilder::Below(spread) + g, w - 16, 72);
    const char *const categories[] = {"A", "B", "C", "U", "None"};
    for (int i = 0; i < 5; ++i) {
        auto *b = new QRadioButton(categories[i]);
        b->setObjectName(QString("rbCategory") + categories[i]);
        ui.Place(b, category, 8 + (i % 3) * ((w - 32) / 3), 20 + (i / 3) * 24, (w - 32) / 3, 20);
        CategoryButtons[size_t(i)] = b;
    }
    CategoryButtons[0]->setChecked(true);
    spec->resize(w, TUIBuilder::Below(category) + g);

    auto *rpa = new QGroupBox(" Root Protection Area (optional) ");
    ui.Place(rpa, nullptr, 0, TUIBuilder::Below(spec) + g, 0, 0);
    DiameterEdit = new QLineEdit;
    DiameterEdit->setObjectName("edtStemDiameter");
    ui.Place(DiameterEdit, rpa, 80, 20, w - 96, 22);
    ui.AddCaption("Diam. (mm)", DiameterEdit, false);
    StemCountEdit = new QSpinBox;
    StemCountEdit->setObjectName("spnStemCount");
    StemCountEdit->setRange(6, 19);
    StemCountEdit->setValue(6);
    ui.Place(StemCountEdit, rpa, w - 72, 20, 56, 22);
    StemCountEdit->hide();
    stemsHint_ = ui.NewLabel(kFewStemsHint);
    stemsHint_->setWordWrap(true);
    ui.Place(stemsHint_, rpa, 8, 48, w - 24, 32);
    MoreStemsCheck = new QCheckBox("Tree has more than five stems");
    MoreStemsCheck->setObjectName("chkMoreStems");
    ui.Place(MoreStemsCheck, rpa, 8, 84, w - 24, 20);
    QObject::connect(MoreStemsCheck, &QCheckBox::clicked, MoreStemsCheck, [this] { StemsOptionClick(); });
    rpa->resize(w, 112);

    auto *shadow = new QGroupBox(" Shadow (optional) ");
    ui.Place(shadow, nullptr, 0, TUIBuilder::Below(rpa) + g, 0, 52);
    HeightEdit = new QLineEdit;
    HeightEdit->setObjectName("edtTreeHeight");
    ui.Place(HeightEdit, shadow, 110, 20, 60, 22);
    ui.AddCaption("Tree Height. (m)", HeightEdit, false);

    AddTabButton(mgr_, ui, buttons_, kPlotTreeId, nullptr, 8, TUIBuilder::Below(shadow) + g, w - 16);
    const int below = TUIBuilder::Below(buttons_.back());
    AddTabButton(mgr_, ui, buttons_, kTreeLegendId, nullptr, 8, below + g, w - 16);
    AddTabButton(mgr_, ui, buttons_, kImportTreesId, nullptr, 8, TUIBuilder::Below(buttons_.back()) + g,
                 w - 16);
    auto *footer = ui.NewLabel("BS5837:2012  Tree Survey Data");
    ui.Place(footer, nullptr, 0, TUIBuilder::Below(buttons_.back()) + 2 * g, 0, 20);

    TORVUITool::BuildUI();
}

void TTreesTool::StemsOptionClick()
{
    const bool many = MoreStemsCheck && MoreStemsCheck->isChecked();
    if (StemCountEdit)
        StemCountEdit->setVisible(many);
    if (DiameterEdit && DiameterEdit->parentWidget()) {
        const int w = DiameterEdit->parentWidget()->width();
        DiameterEdit->resize(many ? w - 168 : w - 96, DiameterEdit->height());
    }
    if (stemsHint_)
        stemsHint_->setText(many ? kManyStemsHint : kFewStemsHint);
}

TTreeEntry TTreesTool::EntryFromTab() const
{
    TTreeEntry e;
    if (!uiBuilt_)
        return e;
    e.Ident = IdentEdit->text().toStdString();
    for (size_t i = 0; i < 4; ++i)
        e.Radii[i] = RadiusEdits[i]->text().trimmed().toStdString();
    for (size_t i = 0; i < CategoryButtons.size(); ++i)
        if (CategoryButtons[i]->isChecked())
            e.CategoryIndex = int(i);
    e.Diameter = DiameterEdit->text().trimmed().toStdString();
    e.MoreThanFiveStems = MoreStemsCheck->isChecked();
    e.StemCount = StemCountEdit->value();
    e.Height = HeightEdit->text().trimmed().toStdString();
    e.LabelSize = LabelSizeEdit->value();
    return e;
}

bool TTreesTool::GetState(uint8_t id, bool &owned)
{
    if (id == kPlotTreeId) {
        owned = true;
        return map_ != nullptr;
    }
    if (id == kImportTreesId || id == kTreeLegendId) {
        owned = true;
        return false;
    }
    return TLayerTool::GetState(id, owned);
}

void TTreesTool::ToolClick(QObject *sender, uint8_t id, bool &handled)
{
    if (id != kPlotTreeId) {
        TLayerTool::ToolClick(sender, id, handled);
        return;
    }
    handled = true;
    if (!map_)
        return;
    std::string note;
    const std::string error = PrepareTree(EntryFromTab(), note);
    if (!note.empty())
        InfoMessage(note);
    if (!error.empty()) {
        ErrorMessage(error);
        return;
    }
    SetActive(true);
    map_->SetCommand(ToolIdToCommand(kPolylineId));
}

void TTreesTool::MapMouse(TPMap &map)
{
    TLayerTool::MapMouse(map);
    if (&map != map_ || !shown_)
        return;
    const TMouseEventArgs args = map.MouseArgs;
    if (args.EventId == kMouseRightDown) {
        SetActive(false);
        return;
    }
    if (!active_ || args.EventId != kMouseLeftDown)
        return;
    SetActive(false);
    map.SetCommand(ToolIdToCommand(kDeselectId));
    if (!PlaceTree(args.X, args.Y))
        ErrorMessage("The tree does not fit the map at this position.");
}
