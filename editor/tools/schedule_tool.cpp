#include "editor/tools/schedule_tool.h"

#include "editor/shell/geo/geo_lib.h"
#include "editor/shell/map/krt_list.h"
#include "editor/shell/map/tpmap.h"
#include "editor/shell/support/csv_fields.h"
#include "editor/shell/support/global.h"
#include "editor/shell/support/messages.h"
#include "editor/shell/support/numbers.h"
#include "editor/shell/support/reg_link.h"
#include "editor/shell/support/shell_routines.h"
#include "editor/shell/tools/tool_manager.h"
#include "editor/shell/tools/ui_builder.h"
#include "editor/tools/spreadsheet_lists.h"
#include "editor/tools/tab_support.h"

#include "platform/collation.h"
#include "platform/file_dialog.h"
#include "platform/text_codec.h"
#include "platform/wait_cursor.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int32_t kDefaultColumns = 5; // layer and area
constexpr int32_t kLargestLayerNumber = 65535;
constexpr int kDataColumnWidth = 60;

std::string NoCommas(std::string text)
{
    std::replace(text.begin(), text.end(), ',', ' ');
    return text;
}

bool SameBox(const IKrtRect &a, const IKrtRect &b)
{
    return a.left() == b.left() && a.right() == b.right() && a.top() == b.top() && a.bottom() == b.bottom();
}

} // namespace

bool TScheduleTool::GetState(uint8_t id, bool &owned)
{
    owned = id == id_ || id == kScheduleOpenId || id == kScheduleFileId;
    if (id == id_)
        return owned;
    return owned && shown_ && !rows_.empty();
}

void TScheduleTool::ToolClick(QObject *sender, uint8_t id, bool &handled)
{
    if (id == kScheduleOpenId || id == kScheduleFileId) {
        handled = true;
        if (id == kScheduleOpenId)
            OpenInSpreadsheet();
        else
            ExportCSV();
        return;
    }
    TORVUITool::ToolClick(sender, id, handled);
}

void TScheduleTool::BuildUI()
{
    TUIBuilder ui(tab_);
    const int width = tab_ ? tab_->width() : 240;
    auto *ruleBox = ui.New<QGroupBox>(nullptr, 0, 4, 0, 48, " Listing Rule ");
    parcelRule_ = new QRadioButton("Parcel Layer");
    labelRule_ = new QRadioButton("Label Layer");
    ui.Place(parcelRule_, ruleBox, 8, 20, width / 2 - 12, 20);
    ui.Place(labelRule_, ruleBox, width / 2, 20, width / 2 - 12, 20);
    // A new rule lists its layers afresh; a click on the rule already
    // chosen changes nothing, the layers chosen stay chosen.
    QObject::connect(parcelRule_.data(), &QRadioButton::toggled, [this](bool on) {
        if (on)
            ApplyRule(0);
    });
    QObject::connect(labelRule_.data(), &QRadioButton::toggled, [this](bool on) {
        if (on)
            ApplyRule(1);
    });

    auto *layerBox = ui.New<QGroupBox>(nullptr, 0, TUIBuilder::Below(ruleBox) + 4, 0, 160, " Select Layers ");
    layerCaption_ = ui.NewLabel("");
    // A note on the tooltip colour, read from its left.
    layerCaption_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    layerCaption_->setAutoFillBackground(true);
    layerCaption_->setBackgroundRole(QPalette::ToolTipBase);
    layerCaption_->setForegroundRole(QPalette::ToolTipText);
    ui.Place(layerCaption_, layerBox, 8, 18, width - 16, 18);
    layers_ = ui.Add<QListWidget>("lstScheduleLayers", layerBox, 8, 40, width - 16, 160 - 48);
    layers_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    QObject::connect(layers_.data(), &QListWidget::itemSelectionChanged, [this] {
        chosen_.clear();
        for (const QListWidgetItem *item : layers_->selectedItems())
            chosen_.push_back(item->data(Qt::UserRole).toInt());
        chosen_ = InListOrder(chosen_);
        Build();
    });
    // A click on the layers already chosen lists their parcels again, as
    // they stand now.
    new TClickChoice(layers_, [this] { Build(); });

    auto *columnBox =
        ui.New<QGroupBox>(nullptr, 0, TUIBuilder::Below(layerBox) + 4, 0, 64, " Select Data Columns ");
    const int32_t stored = Global().SettingsKey().GetInteger("ScheduleCols", kDefaultColumns);
    for (int i = 0; i < 4; ++i) {
        auto *box = ui.New<QCheckBox>(columnBox, 6 + (i % 2) * (width / 2), 16 + (i / 2) * 25, width / 2 - 6,
                                      20, kColumnNames[i]);
        box->setChecked((stored >> i) & 1);
        QObject::connect(box, &QCheckBox::clicked, [this] { TellIfSettingsNotStored(SetColumns()); });
        columnBoxes_[size_t(i)] = box;
    }
    unit_ = new QLineEdit;
    unit_->setReadOnly(true);
    unit_->setFrame(false);
    TUIBuilder::ButtonFace(unit_);
    // Beside "Area", clear of its caption and of the check box right of it.
    ui.Place(unit_, columnBox, columnBoxes_[2]->x() + 50, columnBoxes_[2]->y(), 40, 20);

    // The list with the total and the buttons under it, anchored on every
    // side: the list takes what the tab's height leaves them.
    const int top = TUIBuilder::Below(columnBox) + 4;
    auto *panel =
        ui.New<QWidget>(nullptr, 0, top, width, std::max(120 + 49, (tab_ ? tab_->height() : 500) - top - 11));
    if (tab_)
        tab_->Stretch(panel, 11);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    schedule_ = ui.Add<QTreeWidget>("lvSchedule", panel, 0, 0, width, 120);
    schedule_->setRootIsDecorated(false);
    layout->addWidget(schedule_, 1);
    // The total wraps onto a second line where the tool page is narrower
    // than "Total area of n parcels is ... <unit>"; it can still be copied.
    totalBox_ = ui.Add<QLabel>("edtScheduleTotal", panel, 0, 0, width, 20);
    totalBox_->setWordWrap(true);
    totalBox_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    TUIBuilder::ButtonFace(totalBox_);
    layout->addWidget(totalBox_);
    // The buttons side by side on a bar of their own: on the tab itself a
    // control keeps to the tab's left edge.
    auto *bar = ui.New<QWidget>(panel, 0, 0, width, 25);
    bar->setFixedHeight(25);
    layout->addWidget(bar);
    AddButton(ui, kScheduleOpenId, bar, 6, 0, (width - 18) / 2);
    AddButton(ui, kScheduleFileId, bar, 12 + (width - 18) / 2, 0, (width - 18) / 2);
    parcelRule_->setChecked(true);
    rule_ = 0;
    TORVUITool::BuildUI();
    SetColumns();
}

void TScheduleTool::Refresh()
{
    TORVUITool::Refresh();
    if (!map_)
        return;
    ApplyRule(rule_);
}

std::vector<std::pair<std::string, int32_t>> TScheduleTool::OfferedLayers() const
{
    std::vector<std::pair<std::string, int32_t>> offered;
    if (!map_)
        return offered;
    const int32_t type = rule_ == 0 ? 2 : 3;
    ForEachObject(map_->Control().MapLayers(), [&](const IKrtObject &layer) {
        if (layer.Layer().Number() > kLargestLayerNumber)
            return true;
        bool holds = false;
        ForEachObject(map_->GetLayerObjects(layer), [&](const IKrtObject &o) {
            holds = o.ObjectType() == type;
            return !holds;
        });
        if (holds)
            offered.emplace_back(layer.Layer().Name(), layer.hObject());
        return true;
    });
    // As a sorted list box orders its items: by the language's word rules,
    // without case.
    std::stable_sort(offered.begin(), offered.end(), [](const auto &a, const auto &b) {
        return lstrcmpiA(a.first.c_str(), b.first.c_str()) < 0;
    });
    return offered;
}

void TScheduleTool::ApplyRule(int rule)
{
    rule_ = rule == 1 ? 1 : 0;
    chosen_.clear();
    if (layerCaption_)
        layerCaption_->setText(rule_ == 0 ? "List parcels on these layers : "
                                          : "List parcels with labels on these layers : ");
    if (layers_) {
        const QSignalBlocker block(layers_.data());
        layers_->clear();
        for (const auto &[name, handle] : OfferedLayers())
            (new QListWidgetItem(FromWindows1252(name), layers_))->setData(Qt::UserRole, handle);
    }
    Build();
}

std::vector<int32_t> TScheduleTool::InListOrder(const std::vector<int32_t> &handles) const
{
    // The list gives its chosen items in the order they were clicked; the
    // layers are searched from the top of the list, so that the first
    // polygon found for an identifier does not depend on the clicks. A
    // layer the list does not show keeps its place after them.
    const auto chosen = [&handles](int32_t h) { return std::count(handles.begin(), handles.end(), h) > 0; };
    std::vector<int32_t> ordered;
    for (int i = 0; layers_ && i < layers_->count(); ++i)
        if (const int32_t h = layers_->item(i)->data(Qt::UserRole).toInt(); chosen(h))
            ordered.push_back(h);
    for (const int32_t h : handles)
        if (std::count(ordered.begin(), ordered.end(), h) == 0)
            ordered.push_back(h);
    return ordered;
}

void TScheduleTool::SelectLayers(const std::vector<int32_t> &handles)
{
    chosen_ = InListOrder(handles);
    if (layers_) {
        const QSignalBlocker block(layers_.data());
        for (int i = 0; i < layers_->count(); ++i)
            layers_->item(i)->setSelected(
                std::count(handles.begin(), handles.end(), layers_->item(i)->data(Qt::UserRole).toInt()) > 0);
    }
    Build();
}

bool TScheduleTool::SetColumns()
{
    columns_.assign(1, "Parcel");
    int32_t stored = 0;
    for (int i = 0; i < 4; ++i)
        if (columnBoxes_[size_t(i)] && columnBoxes_[size_t(i)]->isChecked()) {
            columns_.push_back(kColumnNames[i]);
            stored += 1 << i;
        }
    const bool kept = Global().SettingsKey().WriteInteger("ScheduleCols", stored);
    Build();
    // The data columns start 60 pixels wide; the list keeps a width the
    // user gave a column until the columns are set again.
    if (schedule_)
        for (int c = 1; c < int(columns_.size()); ++c)
            schedule_->setColumnWidth(c, kDataColumnWidth);
    return kept;
}

IKrtObject TScheduleTool::FindIdentifiedTwin(const IKrtObject &polygon) const
{
    const IKrtRect box = polygon.BoundingRectangle();
    for (const IKrtObject &o : identified_)
        if (SameBox(o.BoundingRectangle(), box))
            return o;
    return polygon;
}

void TScheduleTool::AddParcel(const IKrtObject &polygon)
{
    const IKrtObject layer = map_->GetObject(polygon.hLayer());
    const IKrtObject parcel = polygon.PrimaryID().empty() ? FindIdentifiedTwin(polygon) : polygon;
    const std::string id = parcel.PrimaryID();
    if (id.empty() ||
        std::any_of(rows_.begin(), rows_.end(), [&](const TScheduleRow &r) { return r.parcel == id; }))
        return;
    TScheduleRow row{id, {}};
    const double area = parcel.Area();
    // The area to two decimals, halves to the even neighbour: the cell
    // shows it and the total adds it, so that the total is the sum of the
    // areas listed (1.125 shows as 1.12 and adds 1.12, not 1.13).
    const std::string areaText = FormatFixed(area, 2);
    for (size_t c = 1; c < columns_.size(); ++c) {
        const std::string &column = columns_[c];
        if (column == "Layer")
            row.cells.push_back(layer ? layer.Layer().Name() : std::string());
        else if (column == "Description")
            row.cells.push_back(parcel.SecondaryID());
        else if (column == "Area")
            row.cells.push_back(areaText);
        else {
            const IKrtRect b = parcel.BoundingRectangle();
            row.cells.push_back(TGeoLib::TileName(b.left() + (int64_t(b.right()) - b.left()) / 2,
                                                  b.top() + (int64_t(b.bottom()) - b.top()) / 2));
        }
    }
    rows_.push_back(std::move(row));
    double rounded = 0;
    if (ParseDecimal(areaText, rounded))
        total_ += rounded;
}

void TScheduleTool::Build()
{
    rows_.clear();
    total_ = 0;
    if (!map_)
        return;
    if (unit_)
        unit_->setText(FromWindows1252("(" + map_->AreaUnitName() + ")"));
    const WaitCursor hourglass;
    // The polygons an unidentified twin stands for, as the document holds
    // them now: the tab hears of no deletion or new identifier between its
    // refreshes, and a deleted polygon must not lend a row its identifier.
    identified_.clear();
    ForEachObject(map_->Control().MapObjects(), [&](const IKrtObject &o) {
        if (o.ObjectType() == 2 && !o.PrimaryID().empty())
            identified_.push_back(o);
        return true;
    });
    for (const int32_t handle : chosen_) {
        const IKrtObject layer = map_->GetObject(handle);
        if (!layer)
            continue;
        std::vector<IKrtObject> found;
        ForEachObject(map_->GetLayerObjects(layer), [&](const IKrtObject &o) {
            if (rule_ == 0 && o.ObjectType() == 2)
                found.push_back(o);
            else if (rule_ == 1 && o.ObjectType() == 3) {
                const IKrtObject parcel = map_->FindObject(o.Text().Text());
                if (parcel && parcel.ObjectType() == 2)
                    found.push_back(parcel);
            }
            return true;
        });
        for (const IKrtObject &o : found)
            AddParcel(o);
    }
    // As a list view sorted by its captions orders its rows: by the
    // language's word rules, lower case before upper on a tie.
    std::stable_sort(rows_.begin(), rows_.end(), [](const TScheduleRow &a, const TScheduleRow &b) {
        return lstrcmpA(a.parcel.c_str(), b.parcel.c_str()) < 0;
    });
    if (schedule_) {
        schedule_->clear();
        QStringList headers;
        for (const std::string &c : columns_)
            headers << FromWindows1252(c);
        schedule_->setHeaderLabels(headers);
        for (const TScheduleRow &r : rows_) {
            QStringList texts{FromWindows1252(r.parcel)};
            for (const std::string &cell : r.cells)
                texts << FromWindows1252(cell);
            new QTreeWidgetItem(schedule_, texts);
        }
    }
    if (totalBox_)
        totalBox_->setText(FromWindows1252(TotalText()));
    UpdateButtons();
}

std::string TScheduleTool::TotalText() const
{
    return "Total area of " + std::to_string(rows_.size()) + " parcels is " + FormatFixed(total_, 2) + " " +
           (map_ ? map_->AreaUnitName() : std::string());
}

std::vector<std::string> TScheduleTool::CsvLines() const
{
    std::vector<std::string> fields;
    for (const std::string &c : columns_)
        fields.push_back(NoCommas(c));
    std::vector<std::string> lines{CsvLine(fields)};
    for (const TScheduleRow &r : rows_) {
        fields.assign(1, NoCommas(r.parcel));
        for (const std::string &cell : r.cells)
            fields.push_back(NoCommas(cell));
        lines.push_back(CsvLine(fields));
    }
    return lines;
}

bool TScheduleTool::OpenInSpreadsheet(const std::string &file)
{
    const std::string target = file.empty() ? ScratchFileName() : file;
    std::string error;
    if (!WriteCsvFile(target, CsvLines(), error)) {
        ErrorMessage(error);
        return false;
    }
    if (!ShellOpen(0, target)) {
        ErrorMessage(
            "Unable to open a spreadsheet. Ensure that the \".csv\" file extension is associated with a "
            "suitable application.");
        return false;
    }
    return true;
}

bool TScheduleTool::ExportCSV()
{
    std::string folder;
    Global().AppKey().ReadString("CSVLib", folder, Global().DocumentsFolder());
    FileDialogRequest request;
    request.title = "Export as CSV file";
    request.initialPath = folder;
    request.filters = {{"CSV files", "*.csv"}};
    const std::optional<std::string> chosen = ShowSaveFileDialog(request, "csv");
    if (!chosen)
        return false;
    std::string error;
    if (!WriteCsvFile(*chosen, CsvLines(), error)) {
        ErrorMessage(error);
        return false;
    }
    Global().AppKey().WriteString("CSVLib", QFileInfo(QString::fromStdString(*chosen)).path().toStdString());
    return true;
}
