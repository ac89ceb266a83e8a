#include "editor/tools/trees_tool.h"

#include "editor/shell/geo/coordinator.h"
#include "editor/shell/map/krt_list.h"
#include "editor/shell/map/map_scopes.h"
#include "editor/shell/map/tpmap.h"
#include "editor/shell/support/data_folders.h"
#include "editor/shell/support/global.h"
#include "editor/shell/support/messages.h"
#include "editor/shell/support/parser.h"
#include "editor/shell/support/paths.h"
#include "editor/shell/support/reg_link.h"
#include "editor/shell/support/text_routines.h"
#include "editor/shell/tools/krt_tool.h"
#include "editor/tools/tab_support.h"
#include "editor/tools/tree_import_form.h"

#include "platform/file_dialog.h"
#include "platform/text_codec.h"

#include <QGroupBox>
#include <QLabel>

#include <algorithm>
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
constexpr uint8_t kUndoCommandId = 210;
constexpr uint8_t kRedoCommandId = 212;
constexpr const char *kFewStemsHint = "For 2 - 5 stems : use semicolons between individual values.";
constexpr const char *kManyStemsHint =
    "For more than 5 stems : enter average stem diameter and number of stems.";
constexpr int32_t kFillHatch = 6;

// The top of both tree tabs: the identifier, the label size and, in a group
// of the title, the four radius edits (N, E, S, W, tags 90 to 93).
// The narrowest tab the entries fit: a tab preset at start is built before
// the window has its size and would otherwise lay them out squeezed.
constexpr int kMinTabWidth = 220;

void FitTabWidth(QWidget *tab)
{
    if (tab && tab->width() < kMinTabWidth)
        tab->resize(kMinTabWidth, tab->height());
}

// A label that shows its text as it stands (a caption of the tool's
// builder gains " :").
QLabel *Note(const char *text) { return new QLabel(text); }

struct TSpecification {
    QGroupBox *Group = nullptr;
    QGroupBox *RadiusGroup = nullptr;
    QLineEdit *Ident = nullptr;
    QSpinBox *LabelSize = nullptr;
    std::array<QLineEdit *, 4> Radii{};
};

TSpecification BuildSpecification(TUIBuilder &ui, int w, int g, const char *radiusTitle)
{
    TSpecification c;
    c.Group = new QGroupBox(" Tree Specification ");
    QGroupBox *spec = c.Group;
    ui.Place(spec, nullptr, 0, g, 0, 0);
    QLineEdit *ident = c.Ident = new QLineEdit;
    ui.Place(ident, spec, 72, 20, 80, 22);
    ui.AddCaption("Identifier", ident, false);
    QSpinBox *labelSize = c.LabelSize = new QSpinBox;
    labelSize->setRange(1, 144);
    labelSize->setValue(8);
    labelSize->setToolTip("Change size for all Tree Labels");
    // The typed size has a hint of its own; the arrows keep the box's.
    if (auto *typed = labelSize->findChild<QLineEdit *>())
        typed->setToolTip("Set label text size");
    ui.Place(labelSize, spec, 160, 20, 48, 22);
    QGroupBox *radiusGroup = c.RadiusGroup = new QGroupBox(radiusTitle);
    ui.Place(radiusGroup, spec, 8, 50, w - 16, 100);
    ui.Place(Note("Enter at least one radius (m)"), radiusGroup, 8, 18, w - 32, 16);
    const char *const directions[] = {"N", "E", "S", "W"};
    std::array<QLineEdit *, 4> &radii = c.Radii;
    for (size_t i = 0; i < 4; ++i) {
        radii[i] =
            ui.New<QLineEdit>(radiusGroup, 28 + int(i % 2) * (w / 2 - 8), 40 + int(i / 2) * 28, 48, 22);
        radii[i]->setProperty("tag", 90 + int(i));
        ui.AddCaption(directions[i], radii[i], false);
    }
    return c;
}

} // namespace

TTreesTool::TTreesTool(TToolMgr &mgr, uint8_t id) : TLayerTool(mgr, id) { GroupCode = kTreesGroupCode; }

TTreesTool::~TTreesTool() = default;

void TTreesTool::SetMap(TPMap *map)
{
    // The tree waiting for its click was prepared for the document it was
    // asked in (its identifier checked there): another ends the wait, and
    // the first document gets its Deselect command back in place of the
    // drawing command taken for the cursor.
    if (map != map_ && active_ && map_) {
        SetActive(false);
        map_->SetCommand(ToolIdToCommand(kDeselectId));
    }
    if (map != map_)
        SetActive(false);
    TLayerTool::SetMap(map);
    legend_.Map = map;
    legend_.Extract();
    if (HeadingEdit && !legend_.Heading.empty())
        HeadingEdit->setText(FromWindows1252(legend_.Heading));
    if (!map)
        return;
    map->Subscribe<&TTreesTool::OnLayerDeleting>(meLayerDeleting, this);
    map->Subscribe<&TTreesTool::OnObjectsRemoved>(meObjectsRemoved, this);
    map->Subscribe<&TTreesTool::OnLayerListChanged>(meLayerListChanged, this);
    map->Subscribe<&TTreesTool::OnCommandChanged>(meCommandChanged, this);
}

void TTreesTool::OnLayerDeleting(TPMap &map)
{
    if (&map == map_)
        legend_.OnLayerDeleting();
}

void TTreesTool::OnObjectsRemoved(TPMap &map)
{
    if (&map == map_)
        legend_.OnObjectsRemoved();
}

void TTreesTool::OnLayerListChanged(TPMap &map)
{
    if (&map == map_)
        legend_.LayerListChanged();
}

void TTreesTool::SelectionChanged(TPMap &map)
{
    TLayerTool::SelectionChanged(map);
    if (&map == map_)
        legend_.SelectionChanged();
}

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

std::string TTreesTool::PrepareTree(const TTreeEntry &entry, std::string &note, TEntryField *refused)
{
    note.clear();
    const auto refuse = [refused](TEntryField field, std::string message) {
        if (refused)
            *refused = field;
        return message;
    };
    if (refused)
        *refused = TEntryField::None;
    std::string ident = entry.Ident;
    ident.erase(0, ident.find_first_not_of('_') == std::string::npos ? ident.size()
                                                                     : ident.find_first_not_of('_'));
    if (ident.size() > kMaxIdent) {
        ident.resize(kMaxIdent);
        note = "Tree identifier has been reduced to twelve characters - \"" + ident + "\"";
    }
    if (!ident.empty()) {
        if (map_ && map_->FindObject(ident))
            return refuse(TEntryField::Ident, "Identifier \"" + ident + "\" already exists.");
    }
    static constexpr TEntryField kRadii[4] = {TEntryField::North, TEntryField::East, TEntryField::South,
                                              TEntryField::West};
    double radii[4];
    for (int i = 0; i < 4; ++i)
        if (!ReadNumber(entry.Radii[i], radii[i]))
            return refuse(kRadii[i], "The value \"" + entry.Radii[i] + "\" is not a valid number.");
    if (radii[0] + radii[1] + radii[2] + radii[3] <= 0)
        return refuse(TEntryField::North, "No tree spread radius has been entered.");
    double diameter = 0;
    std::string negative;
    if (!ReadDiameter(entry.Diameter, entry.MoreThanFiveStems, diameter, &negative))
        return refuse(TEntryField::Diameter,
                      negative.empty() ? "\"" + entry.Diameter + "\" is not a valid diameter string."
                                       : "The value \"" + negative + "\" is not a valid number.");
    double height = 0;
    if (!ReadNumber(entry.Height, height))
        return refuse(TEntryField::Height, "The value \"" + entry.Height + "\" is not a valid number.");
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
    // The tree layers go with the tree into its step: Undo takes back the
    // layers the first tree made, and a tree that does not fit the map's
    // units leaves no layers, no step and no modified mark.
    return InUndoStepIf(*map_, kPlaceTreeUndo, [&] {
        EnsureLayers();
        return tree_.DrawAt(*map_, x, y);
    });
}

int TTreesTool::ProcessTreeSurvey(TTreeSurvey &survey, int unitsKind)
{
    if (!map_)
        return survey.Count();
    Global().TraceEntry("TTreesTool.ProcessTreeSurvey()");
    const IKrtObject active = map_->GetActiveLayer();
    const bool wasModified = map_->IsModified();
    map_->BeginUndoStep();
    // Whether the step holds anything: new tree layers or a tree drawn.
    // A survey of which no tree could be drawn, onto layers that exist,
    // leaves no step and the modified mark as it was.
    bool made = true;
    // The undo step is closed, the held event let go and the active layer
    // given back on every path.
    const auto finish = [&] {
        map_->Idents.Logger.Stop();
        map_->HoldEvent(meNone);
        if (active)
            map_->SetActiveLayer(active);
        if (made) {
            map_->EndUndoStep(kTreeSurveyUndo);
        } else {
            map_->DropUndoStep();
            map_->SetModified(wasModified);
        }
        Global().TraceExit("TTreesTool.ProcessTreeSurvey()");
    };
    int notDrawn = 0;
    try {
        const bool created = EnsureLayers();
        map_->HoldEvent(meActiveLayerChanged);
        map_->StoreIdentifierFont();
        map_->Idents.Build();
        map_->Idents.Logger.Start("Tree Survey Data");
        // The grid system and the tree layers are looked up once for all.
        TTreeDrawing drawing(*map_);
        drawing.DeferLabels();
        try {
            for (int i = 0; i < survey.Count(); ++i)
                if (!survey.Tree(i)->Draw(drawing, unitsKind))
                    ++notDrawn;
        } catch (...) {
            // The trees drawn before a failure keep their labels.
            drawing.LabelDeferred();
            throw;
        }
        drawing.LabelDeferred();
        made = created || notDrawn < survey.Count();
    } catch (...) {
        finish();
        throw;
    }
    finish();
    if (map_->Idents.Logger.AskForReport())
        map_->Idents.Logger.WriteReport(TIDLogger::ReportFileName());
    return notDrawn;
}

void TTreesTool::BuildUI()
{
    FitTabWidth(tab_);
    TUIBuilder ui(tab_);
    const int w = tab_ ? tab_->width() : 240;
    const int g = tab_ && tab_->height() > 800 ? 12 : 6;

    const TSpecification c = BuildSpecification(ui, w, g, " Tree Spread ");
    QGroupBox *spec = c.Group, *spread = c.RadiusGroup;
    IdentEdit = c.Ident;
    IdentEdit->setObjectName("edtTreeIdent");
    LabelSizeEdit = c.LabelSize;
    LabelSizeEdit->setObjectName("spnTreeLabelSize");
    // Every new size rewrites the labels as an undo step: a typed size is
    // taken when the typing ends (Enter, leaving the box), not digit by
    // digit; the arrows still take each step.
    LabelSizeEdit->setKeyboardTracking(false);
    const char *const directions[] = {"N", "E", "S", "W"};
    for (size_t i = 0; i < 4; ++i) {
        c.Radii[i]->setObjectName(QString("edtRadius") + directions[i]);
        RadiusEdits[i] = c.Radii[i];
    }
    auto *category =
        ui.New<QGroupBox>(spec, 8, TUIBuilder::Below(spread) + g, w - 16, 72, " Retention Category ");
    const char *const categories[] = {"A", "B", "C", "U", "None"};
    for (int i = 0; i < 5; ++i) {
        auto *b = new QRadioButton(categories[i]);
        b->setObjectName(QString("rbCategory") + categories[i]);
        ui.Place(b, category, 8 + (i % 3) * ((w - 32) / 3), 20 + (i / 3) * 24, (w - 32) / 3, 20);
        CategoryButtons[size_t(i)] = b;
    }
    CategoryButtons[0]->setChecked(true);
    spec->resize(w, TUIBuilder::Below(category) + g);

    auto *rpa =
        ui.New<QGroupBox>(nullptr, 0, TUIBuilder::Below(spec) + g, 0, 0, " Root Protection Area (optional) ");
    DiameterEdit = ui.Add<QLineEdit>("edtStemDiameter", rpa, 80, 20, w - 96, 22);
    ui.AddCaption("Diam. (mm)", DiameterEdit, false);
    StemCountEdit = ui.Add<QSpinBox>("spnStemCount", rpa, w - 72, 20, 56, 22);
    StemCountEdit->setRange(6, 19);
    StemCountEdit->setValue(6);
    // The count is set by its arrows only.
    if (auto *typed = StemCountEdit->findChild<QLineEdit *>())
        typed->setReadOnly(true);
    StemCountEdit->hide();
    // The hint has the room of the longer of its two texts as it wraps in
    // the tab's width (three lines in the editor's tool page).
    stemsHint_ = Note(kManyStemsHint);
    stemsHint_->setWordWrap(true);
    ui.Place(stemsHint_, rpa, 8, 48, w - 24, 32);
    stemsHint_->resize(w - 24, std::max(32, stemsHint_->heightForWidth(w - 24)));
    stemsHint_->setText(kFewStemsHint);
    stemsHint_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The check box's caption wraps onto a second line where the tab is
    // too narrow for it on one (a tab built before the window has its size).
    auto *moreStems = new TWrapCheckBox("Tree has more than five stems");
    moreStems->setObjectName("chkMoreStems");
    ui.Place(moreStems, rpa, 8, TUIBuilder::Below(stemsHint_) + 4, w - 24, 20);
    moreStems->resize(w - 24, std::max(20, moreStems->heightForWidth(w - 24)));
    MoreStemsCheck = moreStems;
    QObject::connect(MoreStemsCheck, &QCheckBox::clicked, MoreStemsCheck, [this] { StemsOptionClick(); });
    rpa->resize(w, TUIBuilder::Below(MoreStemsCheck) + 8);

    auto *shadow = ui.New<QGroupBox>(nullptr, 0, TUIBuilder::Below(rpa) + g, 0, 52, " Shadow (optional) ");
    HeightEdit = ui.Add<QLineEdit>("edtTreeHeight", shadow, 110, 20, 60, 22);
    ui.AddCaption("Tree Height. (m)", HeightEdit, false);

    const TToolBtn *plot = AddButton(ui, kPlotTreeId, nullptr, 8, TUIBuilder::Below(shadow) + g, w - 16);

    auto *legend = ui.New<QGroupBox>(nullptr, 0, TUIBuilder::Below(plot) + g, 0, 84, " Legend Options ");
    HeadingEdit = ui.Add<QLineEdit>("edtLegendHeading", legend, 64, 20, w - 80, 22);
    ui.AddCaption("Heading", HeadingEdit, false);
    if (!legend_.Heading.empty())
        HeadingEdit->setText(FromWindows1252(legend_.Heading));
    TemplateBox = ui.Add<QComboBox>("cbxTreeLegend", legend, 8, 50, w / 2 - 12, 24);
    AddButton(ui, kTreeLegendId, legend, w / 2, 50, w / 2 - 16);
    QObject::connect(TemplateBox, &QComboBox::currentIndexChanged, TemplateBox, [this] { UpdateButtons(); });

    const TToolBtn *import = AddButton(ui, kImportTreesId, nullptr, 8, TUIBuilder::Below(legend) + g, w - 16);
    auto *footer = Note("BS5837:2012  Tree Survey Data");
    ui.Place(footer, nullptr, 0, TUIBuilder::Below(import) + 2 * g, 0, 20);
    QObject::connect(LabelSizeEdit, &QSpinBox::valueChanged, LabelSizeEdit, [this] { LabelSizeChanged(); });

    LoadTemplates();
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
    e.Ident = ToWindows1252(IdentEdit->text());
    for (size_t i = 0; i < 4; ++i)
        e.Radii[i] = ToWindows1252(RadiusEdits[i]->text().trimmed());
    for (size_t i = 0; i < CategoryButtons.size(); ++i)
        if (CategoryButtons[i]->isChecked())
            e.CategoryIndex = int(i);
    e.Diameter = ToWindows1252(DiameterEdit->text().trimmed());
    e.MoreThanFiveStems = MoreStemsCheck->isChecked();
    e.StemCount = StemCountEdit->value();
    e.Height = ToWindows1252(HeightEdit->text().trimmed());
    e.LabelSize = LabelSizeEdit->value();
    return e;
}

bool TTreesTool::GetState(uint8_t id, bool &owned)
{
    if (id == kPlotTreeId || id == kImportTreesId) {
        owned = true;
        return map_ != nullptr;
    }
    if (id == kTreeLegendId) {
        const bool chosen = TemplateBox && TemplateBox->currentIndex() >= 0;
        owned = chosen;
        return chosen && map_ != nullptr;
    }
    return TLayerTool::GetState(id, owned);
}

void TTreesTool::ToolClick(QObject *sender, uint8_t id, bool &handled)
{
    if (id != kPlotTreeId && id != kImportTreesId && id != kTreeLegendId) {
        TLayerTool::ToolClick(sender, id, handled);
        return;
    }
    handled = true;
    if (!map_)
        return;
    if (id == kImportTreesId) {
        ImportTreeData();
        return;
    }
    if (id == kTreeLegendId) {
        BuildLegend();
        return;
    }
    // The variant tab's Plot Tree arrives here too and reads this tab's
    // entries, which are built for it when this tab was never shown.
    if (!uiBuilt_ && tab_)
        BuildUI();
    if (!uiBuilt_)
        return;
    std::string note;
    TEntryField refused = TEntryField::None;
    const std::string error = PrepareTree(EntryFromTab(), note, &refused);
    if (!note.empty())
        InfoMessage(note);
    if (!error.empty()) {
        // A refused entry ends a wait begun by an earlier Plot Tree: the
        // tree prepared then is no longer what the tab shows, and the line
        // command was taken only for the cursor.
        if (active_) {
            SetActive(false);
            map_->SetCommand(ToolIdToCommand(kDeselectId));
        }
        ErrorMessage(error);
        // The refused entry takes the focus, where the user corrects it.
        QLineEdit *const fields[] = {nullptr,        IdentEdit,      RadiusEdits[0], RadiusEdits[1],
                                     RadiusEdits[2], RadiusEdits[3], DiameterEdit,   HeightEdit};
        if (QLineEdit *field = fields[size_t(refused)])
            field->setFocus();
        return;
    }
    // The drawing cursor's command first: the tool waits from then on, so
    // that only a later change of command ends the wait.
    map_->SetCommand(ToolIdToCommand(kPolylineId));
    SetActive(true);
}

void TTreesTool::OnCommandChanged(TPMap &map)
{
    if (&map != map_)
        return;
    if (active_)
        SetActive(false);
    // Undo and Redo can give back another legend block than the one drawn
    // last (a block drawn again, undone): the legend finds the block the
    // map now holds, so that its box selects and its layer shows the block.
    if (map.Command == ToolIdToCommand(kUndoCommandId) || map.Command == ToolIdToCommand(kRedoCommandId))
        legend_.Extract();
}

void TTreesTool::MapMouse(TPMap &map)
{
    TLayerTool::MapMouse(map);
    // Placing belongs to the Trees tab, or to the variant tab whose button
    // set it going.
    const auto *variant = dynamic_cast<const TORVUITool *>(mgr_.FindTool(kAusTreesToolId));
    if (&map != map_ || !active_ || !(shown_ || (variant && variant->Shown())))
        return;
    const TMouseEventArgs args = map.MouseArgs;
    if (args.EventId == kMouseRightDown) {
        SetActive(false);
        return;
    }
    if (args.EventId != kMouseLeftDown)
        return;
    SetActive(false);
    map.SetCommand(ToolIdToCommand(kDeselectId));
    if (!PlaceTree(args.X, args.Y))
        ErrorMessage("The tree does not fit the map at this position.");
}

TfrmImportTrees &TTreesTool::ImportForm()
{
    if (TfrmImportTrees *form = TfrmImportTrees::Instance())
        return *form;
    if (!ownForm_)
        ownForm_ = std::make_unique<TfrmImportTrees>();
    return *ownForm_;
}

void TTreesTool::ImportTreeData()
{
    const TTraceSteps trace("TTreesTool.ImportTreeData()");
    FileDialogRequest request;
    request.title = "Import Tree Survey file ...";
    request.initialPath = Global().AppKey().GetString("CSVLib", Global().DocumentsFolder());
    request.filters =
        ParseFileFilter("Comma Separated Data Files (*.csv, *.txt)|*.csv;*.txt|All files (*.*)|*.*");
    request.flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
    if (const std::optional<std::string> chosen = ShowOpenFileDialog(request)) {
        Global().AppKey().WriteString("CSVLib", ExtractFilePath(*chosen));
        TfrmImportTrees &form = ImportForm();
        form.FileName = *chosen;
        form.Execute();
        if (PreCheck(form.Survey)) {
            const int notDrawn = ProcessTreeSurvey(form.Survey, form.UnitsKind());
            if (notDrawn > 0)
                ErrorMessage(std::to_string(notDrawn) + " of " + std::to_string(form.Survey.Count()) +
                             " trees lie beyond the map's coordinates and were not drawn.");
        }
    }
}

bool TTreesTool::PreCheck(TTreeSurvey &survey)
{
    Global().TraceNote("TTreesTool.PreCheck()");
    bool passed = false;
    if (survey.Count() == 0)
        Global().TraceText("Empty file or Cancelled");
    else
        passed = CheckLocation(survey);
    Global().TraceText(passed ? "PreCheck okay" : "PreCheck FAILED");
    return passed;
}

bool TTreesTool::CheckLocation(TTreeSurvey &survey)
{
    if (!map_ || survey.Count() == 0)
        return false;
    const TTreeData &sample = *survey.Tree(survey.Count() / 2);
    TCoordinator coordinator(map_->GridSystem());
    if (!coordinator.CheckSample(sample.Easting, sample.Northing))
        return false;
    if (coordinator.Kind == TCoordinator::kUndecided)
        coordinator.Classify(sample.Easting, sample.Northing);
    if (!coordinator.Convert(sample.Easting, sample.Northing))
        return true;
    if (!map_->IsBlank() && !map_->InMapBounds(coordinator.X, coordinator.Y)) {
        Global().TraceText("*** Data lies outside map boundary");
        return AskYesNoOnMap(
            "Data from the file lies outside the current map boundary.\r\rDo you want to continue?");
    }
    return true;
}

void TTreesTool::LabelSizeChanged()
{
    if (!uiBuilt_ || !map_ || !LabelSizeEdit)
        return;
    const IKrtObject layer = GetLayer(tsIdents);
    if (!layer)
        return;
    const int32_t size = LabelSizeEdit->value();
    std::vector<IKrtObject> texts;
    ForEachObject(map_->GetLayerObjects(layer), [&](const IKrtObject &o) {
        if (o.ObjectType() == otText)
            texts.push_back(o);
        return true;
    });
    // One step of its own, which Undo takes back alone (outside a step the
    // change went with the next step, or with the tree placed before it);
    // labels already at that size leave none.
    InUndoStepIfChanged(*map_, kLabelSizeUndo, [&] {
        for (const IKrtObject &o : texts) {
            const IKrtText t = o.Text();
            const IStdFont f = t.Font();
            f.PutSize(size);
            t.PutFont(f);
            t.PutSize(size);
            o.PutText(t);
        }
    });
}

void TTreesTool::LoadTemplates()
{
    const std::string file = LegendFile.empty() ? FindProgramFile("Tree Legends.txt") : LegendFile;
    ReadTreeLegendTemplates(file, Templates);
    if (!TemplateBox)
        return;
    TemplateBox->clear();
    for (const TTreeLegendTemplate &t : Templates) {
        Global().TraceNote("Reading : " + t.Title);
        TemplateBox->addItem(FromWindows1252(t.Title));
    }
    if (!Templates.empty())
        TemplateBox->setCurrentIndex(0);
}

int TTreesTool::BuildLegend()
{
    const TTraceSteps trace("TTreesTool.BuildLegend()");
    int drawn = 0;
    const int chosen = TemplateBox ? TemplateBox->currentIndex() : -1;
    legend_.Map = map_;
    if (HeadingEdit)
        legend_.Heading = ToWindows1252(HeadingEdit->text());
    if (map_ && chosen >= 0 && size_t(chosen) < Templates.size())
        drawn = legend_.Draw(Templates[size_t(chosen)].Lines);
    if (!legend_.Error.empty())
        ErrorMessage(legend_.Error);
    return drawn;
}

// --- The variant tab ----------------------------------------------------------------

TAusTreesTool::TAusTreesTool(TToolMgr &mgr, uint8_t id) : TLayerTool(mgr, id)
{
    GroupCode = kAusTreesGroupCode;
}

void TAusTreesTool::BuildUI()
{
    FitTabWidth(tab_);
    TUIBuilder ui(tab_);
    const int w = tab_ ? tab_->width() : 240;
    const int g = tab_ && tab_->height() > 800 ? 12 : 6;

    const TSpecification c = BuildSpecification(ui, w, g, " Crown Radius ");
    QGroupBox *spec = c.Group;
    spec->resize(w, TUIBuilder::Below(c.RadiusGroup) + g);

    // The long captions have two lines' room: they wrap where the tab is
    // too narrow for them on one.
    auto *tpz = ui.New<QGroupBox>(nullptr, 0, TUIBuilder::Below(spec) + g, 0, 138, " Tree Protection Zone ");
    DbhCircumference = ui.New<TWrapCheckBox>(tpz, 8, 18, w - 24, 36, "Use circumference measure for DBH ");
    DbhLabel = Note("Diameter at breast height (cms) :");
    DbhLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    DbhLabel->setWordWrap(true);
    ui.Place(DbhLabel, tpz, 8, 56, w - 88, 36);
    ui.Place(new QLineEdit, tpz, w - 72, 63, 56, 22);
    ui.Place(new TWrapCheckBox("Tree is palm/monocot/cycad/tree fern etc"), tpz, 8, 94, w - 24, 36);

    auto *srz = ui.New<QGroupBox>(nullptr, 0, TUIBuilder::Below(tpz) + g, 0, 100,
                                  " Structural Root Zone (optional) ");
    TrunkCircumference = ui.New<TWrapCheckBox>(srz, 8, 18, w - 24, 36, "Use circumference measure for trunk");
    TrunkLabel = Note("Trunk diameter (cms) :");
    TrunkLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    TrunkLabel->setWordWrap(true);
    ui.Place(TrunkLabel, srz, 8, 56, w - 88, 36);
    ui.Place(new QLineEdit, srz, w - 72, 63, 56, 22);
    for (QCheckBox *box : {DbhCircumference.data(), TrunkCircumference.data()})
        QObject::connect(box, &QCheckBox::clicked, box, [this] { MeasureOptionClick(); });

    const TToolBtn *plot = AddButton(ui, kPlotTreeId, nullptr, 8, TUIBuilder::Below(srz) + g, w - 16);
    const TToolBtn *import = AddButton(ui, kImportTreesId, nullptr, 8, TUIBuilder::Below(plot) + 32, w - 16);
    auto *footer = Note("BS5837:2012  Tree Survey Data");
    ui.Place(footer, nullptr, 0, TUIBuilder::Below(import) + 2 * g, 0, 20);
    TORVUITool::BuildUI();
}

bool TAusTreesTool::GetState(uint8_t id, bool &owned)
{
    // The tab's buttons issue the tree tool's ids: asked of this tool alone
    // they would stay greyed for good, and the tab could not even import
    // a survey. Plot Tree reads the Trees tab's entries: while that tab was
    // never opened there are none to read, and it stays greyed.
    if (id == kPlotTreeId || id == kImportTreesId)
        if (auto *trees = dynamic_cast<TORVUITool *>(mgr_.FindTool(kTreesToolId))) {
            const bool enabled = trees->GetState(id, owned);
            return enabled && (id != kPlotTreeId || trees->UIBuilt() || trees->Tab());
        }
    return TLayerTool::GetState(id, owned);
}

void TAusTreesTool::MeasureOptionClick()
{
    if (DbhLabel)
        DbhLabel->setText(DbhCircumference->isChecked() ? "Circumference at breast ht. (cms) :"
                                                        : "Diameter at breast height (cms) :");
    if (TrunkLabel)
        TrunkLabel->setText(TrunkCircumference->isChecked() ? "Trunk circumference (cms) :"
                                                            : "Trunk diameter (cms) :");
}
