/*
 * Two modal-style dialogs carry DXF drawings into and out of a map. For an import, FormActivate
 * has the model check the file and fills the widgets from its findings, a change of unit
 * recomputes the real size shown, and the Import button hands the chosen unit, marker and layer
 * rules to the model, which draws into Map. For an export, FormActivate lists the map's layers
 * with tick boxes, and the ticked ones go as handles to a TDXFWriter. Both jobs let pending events
 * run while they work, so importing_ and exporting_ make reject() do nothing until the job has
 * ended. FileName and Map have to be set before FormActivate, which reads them.
 */
#include "editor/exchange/dxf_forms.h"

#include "editor/exchange/dxf_writer.h"
#include "editor/exchange/exchange_widgets.h"
#include "editor/shell/map/krt_list.h"
#include "editor/shell/map/tpmap.h"
#include "editor/shell/support/data_folders.h"
#include "editor/shell/support/file_routines.h"
#include "editor/shell/support/global.h"
#include "editor/shell/support/messages.h"
#include "editor/shell/support/paths.h"
#include "editor/shell/dialogs/marker_picker.h"

#include "platform/collation.h"
#include "platform/file_dialog.h"
#include "platform/text_codec.h"

#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QProgressBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Layer numbers above this one stand for a whole series in TickedLayers; a number up to and
// including it stands for a single layer.
constexpr int32_t kInternalLayers = 65535;

// A layer item of the export list: the list is in caption order by the
// word sort of the names' Windows-1252 letters, whatever their case
// ("buildings" before "Roads") and an accented letter beside its base
// letter ("\xC9tangs" before "Roads", not after "Water"); names that differ
// only in case in their own order.
class LayerItem : public QListWidgetItem {
public:
    using QListWidgetItem::QListWidgetItem;
    // The list widget calls this to place each item, since sorting is switched on for the export
    // list.
    bool operator<(const QListWidgetItem &other) const override
    {
        // A result of 0 means the names differ at most in case, and the plain text comparison then
        // decides: "Roads" comes before "roads" because 'R' (0x52) is below 'r' (0x72). Without
        // that second step the two would count as equal and their order would be left open.
        const int caseless = lstrcmpiA(ToWindows1252(text()).c_str(), ToWindows1252(other.text()).c_str());
        return caseless != 0 ? caseless < 0 : text() < other.text();
    }
};

// The form's height while its warnings show.
constexpr int kWarningsHeight = 520;

// A row of the warnings list: the warning's name at the left and its
// message a fixed 100 pixels further right, whatever the name's width.
class WarningRow : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    static constexpr int kMessageOffset = 100;

    // The style draws the row without its text, which keeps the background, tint and selection of
    // an ordinary row, and the two parts of the text are then painted over it by hand. The row's
    // text holds both parts, separated by a tab.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem row(option);
        initStyleOption(&row, index);
        const QString text = row.text;
        // Cleared so that the style does not draw the whole text, tab included, beneath the two
        // parts drawn below.
        row.text.clear();
        const QWidget *list = option.widget;
        QStyle *style = list ? list->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &row, painter, list);
        const QRect area = style->subElementRect(QStyle::SE_ItemViewItemText, &row, list);
        // indexOf gives -1 when there is no tab; the whole text is then drawn at the left as the
        // name and no message follows.
        const qsizetype tab = text.indexOf(u'\t');
        // The painter is shared by the rows of the list, so the pen set here has to be put back
        // before returning.
        painter->save();
        painter->setPen(row.palette.color(option.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                                : QPalette::Text));
        const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
        painter->drawText(area, flags, text.left(tab < 0 ? text.size() : tab));
        if (tab >= 0)
            painter->drawText(area.adjusted(kMessageOffset, 0, 0, 0), flags, text.mid(tab + 1));
        painter->restore();
    }
};

// Keeps a child at a fixed distance from its parent's right edge as the
// parent is laid out.
class RightAnchor : public QObject {
public:
    // The anchor is owned by the child and goes when it goes. The child must already have its
    // parent widget, because the filter is installed on that parent here and would not follow the
    // child to another one.
    RightAnchor(QWidget *child, int fromRight, int top)
        : QObject(child), child_(child), fromRight_(fromRight), top_(top)
    {
        child->parentWidget()->installEventFilter(this);
        // Places the child at once, so that its position is right even before the parent's first
        // resize.
        place();
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            place();
        // False passes the event on, so the parent still handles its own resize.
        return false;
    }

private:
    // The distance runs from the parent's right edge to the child's left edge: with fromRight 120
    // in a parent 420 wide, the child stands at x = 300.
    void place() { child_->move(child_->parentWidget()->width() - fromRight_, top_); }
    QWidget *child_;
    int fromRight_, top_;
};

} // namespace

// --- Import ---

TfrmImportDXF::TfrmImportDXF(QWidget *parent) : TImporterForm(parent, 7203)
{
    auto *layout = new QVBoxLayout(this);
    auto *statusLayout = AddGroup(layout, " Status ");
    Status = AddToLayout<QLabel>(statusLayout);
    Progress = AddToLayout<QProgressBar>(statusLayout);
    Progress->setRange(0, 100);
    Model.OnStatus = [this](const std::string &text) { SetStatus(text); };

    auto *info = AddGroup<QFormLayout>(layout, " File Information ");
    FileType = new QLabel;
    info->addRow("File Type : ", FileType);
    Units = new QComboBox;
    // The place of a text in this list is the unit's index, which UnitFactor and Import take as it
    // stands, so the entries must keep the order UnitTexts gives.
    for (const std::string &text : TDXFImportModel::UnitTexts())
        Units->addItem(QString::fromStdString(text));
    info->addRow("Drawing units  : ", Units);
    SizeText = new QLabel;
    info->addRow("Real world size : ", SizeText);
    ReplaceCodes = new QCheckBox("Replace OS Layer Codes with meaningful names :");
    ReplaceCodes->setLayoutDirection(Qt::RightToLeft);
    ReplaceCodes->setChecked(true);
    info->addRow(ReplaceCodes);
    // Connected after the units are filled in, because adding the first entry already changes the
    // current index and would call the handler before a file has been read.
    connect(Units, &QComboBox::currentIndexChanged, this, [this](int) { cboUnitsChange(); });

    MarkerGroup = new QGroupBox(" Marker Symbol ");
    MarkerGroup->setMinimumSize(420, 110);
    auto *markerText =
        new QLabel("This DXF contains POINT objects. Please choose a Marker symbol ...", MarkerGroup);
    markerText->setGeometry(8, 20, 260, 40);
    markerText->setWordWrap(true);
    SymbolBox = new QLineEdit(MarkerGroup);
    SymbolBox->setReadOnly(true);
    SymbolBox->setGeometry(8, 62, 50, 40);
    Picker = new TMarkerPicker(MarkerGroup);
    new RightAnchor(Picker, 120, 24);
    Picker->Attach(SymbolBox);
    layout->addWidget(MarkerGroup);

    WarningsGroup = new QGroupBox(" Warnings ");
    auto *warningsLayout = new QVBoxLayout(WarningsGroup);
    Warnings = AddToLayout<QListWidget>(warningsLayout);
    Warnings->setItemDelegate(new WarningRow(Warnings));
    layout->addWidget(WarningsGroup);

    WarningsButton = ClickButton("Warnings ...", this, &TfrmImportDXF::cmdWarningsClick);
    CancelButton = ClickButton("Cancel", this, [this] {
        RunCleaner = false;
        reject();
    });
    ImportButton = ClickButton("Import", this, &TfrmImportDXF::cmdImportClick, true);
    AddButtonRow(layout, {CancelButton, ImportButton}, {WarningsButton});
}

// Takes Windows-1252 text and lets pending events run so that the new status is painted. Clicks
// and keys are delivered too, so callers disable the buttons or set importing_ before they call
// it; the model's status reports also arrive here.
void TfrmImportDXF::SetStatus(const std::string &text)
{
    Global().TraceText("Status = " + text);
    Status->setText(FromWindows1252(text));
    QCoreApplication::processEvents();
}

// Puts the dialog back to its starting state, since widgets may still show an earlier file, and
// then reads FileName. It returns true for an unreadable file as well: the dialog stays usable for
// Cancel and its status line gives the model's reason.
bool TfrmImportDXF::FormActivate()
{
    const TTraceSteps trace("ImportDXF.FormActivate()");
    MarkerGroup->hide();
    WarningsGroup->hide();
    WarningsButton->hide();
    WarningsButton->setText("Warnings ...");
    Warnings->clear();
    FileType->clear();
    SizeText->clear();
    // Both buttons go off before the first SetStatus, which runs pending events and could
    // otherwise deliver a click while the model is still reading.
    ImportButton->setEnabled(false);
    CancelButton->setEnabled(false);
    SetStatus("Checking file ...");
    Global().TraceText(FileName);
    setWindowTitle(FromWindows1252("Import " + ShortenPath(PathToWindows1252(FileName), 40)));
    Progress->setValue(0);

    const bool readable = Model.Activate(FileName, Progress);
    const std::string origin = TDXFImportModel::OriginText(Model.Origin());
    FileType->setText(FromWindows1252(origin));
    Global().TraceText(origin);
    // The box starts ticked, so cmdImportClick also tests whether it is visible; hiding it here
    // turns the replacement off for files of other origins.
    ReplaceCodes->setVisible(origin.find("Modified") != std::string::npos);
    if (Model.HasPoints()) {
        MarkerGroup->show();
        if (Map)
            Model.RememberSymbols(*Map);
    }
    // Setting the index signals only when it really changes. With signals blocked and the handler
    // called directly below, the size is worked out exactly once, even if the guessed unit was
    // already selected.
    Units->blockSignals(true);
    Units->setCurrentIndex(Model.GuessedUnitIndex());
    Units->blockSignals(false);
    cboUnitsChange();
    if (Global().DebugMode()) {
        for (const TDXFWarning &w : Model.Reader.Warnings) {
            auto *row = new QListWidgetItem(FromWindows1252(w.Name + "\t" + w.Message));
            // The count is taken before the row is added, so the second, fourth and later even
            // rows get the tint.
            if (Warnings->count() % 2 == 1)
                row->setBackground(QColor(224, 255, 224));
            Warnings->addItem(row);
            Global().TraceText("Warning = " + w.Name + " - " + w.Message);
        }
        WarningsButton->setVisible(!Model.Reader.Warnings.empty());
    }
    Global().TraceText(std::to_string(Model.Reader.Warnings.size()) + " warnings");
    CancelButton->setEnabled(true);
    // A file that holds no drawing offers nothing to import: the user's
    // empty layers are not cleaned away for nothing.
    ImportButton->setEnabled(readable && Map);
    // Entities of types the import does not take are named, so that none
    // is left out unsaid.
    SetStatus(readable ? (Model.Skipped().empty() ? "Ready ..." : "Ready ... " + Model.Skipped())
                       : Model.Reason());
    return true;
}

// QDialog sends both the Escape key and the close box through reject(), so this one test keeps the
// dialog open while an import is changing the map.
void TfrmImportDXF::reject()
{
    if (importing_)
        return;
    TImporterForm::reject();
}

double TfrmImportDXF::ScaleFactor() const { return TDXFImportModel::UnitFactor(Units->currentIndex()); }

void TfrmImportDXF::cboUnitsChange()
{
    Global().TraceText("Scale setting = " + Units->currentText().toStdString());
    // The extents come from the drawing in its own units and the factor from the selected unit, so
    // choosing another unit changes only the text, not the model.
    const std::string text =
        Model.Readable() ? TDXFImportModel::SizeText(Model.ExtentWidth(), Model.ExtentHeight(), ScaleFactor())
                         : "(Not known)";
    SizeText->setText(QString::fromStdString(text));
    Global().TraceText("World size = " + text);
}

void TfrmImportDXF::cmdWarningsClick()
{
    // isHidden() reports the group's own hidden state, whatever the visibility of the dialog
    // around it.
    const bool show = WarningsGroup->isHidden();
    WarningsGroup->setVisible(show);
    WarningsButton->setText(show ? "Hide ..." : "Warnings ...");
    // The form grows to show the list and is cut back to the parts above
    // it; a layout would only ever grow it.
    layout()->activate();
    // When the list is shown, the height is the larger of 520 and the layout's minimum: a minimum
    // of 480 gives 520, one of 560 gives 560. The hints are current only because the layout was
    // activated just before.
    resize(width(), show ? std::max(kWarningsHeight, minimumSizeHint().height()) : sizeHint().height());
}

// Ends in one of three ways: declined closes the dialog as cancelled, refused leaves it open for
// another try, and success accepts it with RunCleaner set.
void TfrmImportDXF::cmdImportClick()
{
    if (!Map || !Model.Readable())
        return;
    ImportButton->setEnabled(false);
    CancelButton->setEnabled(false);
    // The status lines let pending events run, a key or the close box
    // among them.
    importing_ = true;
    SetStatus("Converting ...");
    const bool imported = Guarded("ImportDXF", [&] {
        return Model.Import(*Map, Units->currentIndex(),
                            ReplaceCodes->isVisible() && ReplaceCodes->isChecked(), char(Picker->Code()),
                            FindProgramFile("OS DXF.ini"), Progress);
    });
    // Has to be cleared before the declined branch, where reject() would otherwise return without
    // closing the dialog.
    importing_ = false;
    if (!imported && Model.Declined()) {
        // A question answered No ends the dialog; the clean-up flag keeps
        // its value.
        reject();
        return;
    }
    if (!imported) {
        // Refused: the map is as it was and the user may choose other units
        // or cancel.
        SetStatus("Ready ...");
        ImportButton->setEnabled(true);
        CancelButton->setEnabled(true);
        return;
    }
    SetStatus("Finished");
    RunCleaner = true;
    accept();
}

// --- Export ---

TfrmExportDXF::TfrmExportDXF(QWidget *parent) : TExporterForm(parent, 7204, "Export DXF ...")
{
    auto *layout = new QVBoxLayout(this);
    auto *layerLayout = AddGroup(layout, " Select Layers ");
    Layers = AddToLayout<QListWidget>(layerLayout);
    // With sorting on, each added item goes straight to its place by LayerItem's comparison, so
    // rows do not follow the map's layer order.
    Layers->setSortingEnabled(true);
    auto *selectButtons = new QHBoxLayout;
    selectButtons->addWidget(ClickButton("Select all layers", this, [this] { AllLayersClick(true); }));
    selectButtons->addWidget(ClickButton("Deselect all layers", this, [this] { AllLayersClick(false); }));
    layerLayout->addLayout(selectButtons);
    auto *progressLayout = AddGroup(layout, " Progress ");
    Progress = AddToLayout<QProgressBar>(progressLayout);
    Progress->setRange(0, 100);
    ExportButton = ClickButton("Export ...", this, &TfrmExportDXF::cmdSaveClick, true);
    CancelButton = ClickButton("Cancel", this, &TfrmExportDXF::reject);
    AddButtonRow(layout, {CancelButton, ExportButton});
}

// Without a map the list stays empty and the dialog still opens. Layers whose name begins with "_"
// and the page outline layer are not offered.
bool TfrmExportDXF::FormActivate()
{
    Layers->clear();
    Progress->setValue(0);
    if (!Map)
        return true;
    TMapEnumerator layers(Map->Control().MapLayers());
    while (const IKrtObject o = layers.Next()) {
        const IKrtLayer l = o.Layer();
        const std::string name = l.Name();
        if ((!name.empty() && name[0] == '_') || l.Number() == kPageOutlineLayer)
            continue;
        auto *item = new LayerItem(FromWindows1252(name));
        // The row keeps the layer's number, which TickedLayers uses to find the layer again;
        // neither the row's position nor its caption is used for that.
        item->setData(Qt::UserRole, l.Number());
        // The flags leave out selection, so a row can only be ticked; its first tick follows
        // whether the layer is visible in the map.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(l.Visible() ? Qt::Checked : Qt::Unchecked);
        Layers->addItem(item);
    }
    return true;
}

void TfrmExportDXF::AllLayersClick(bool tick)
{
    for (int i = 0; i < Layers->count(); ++i)
        Layers->item(i)->setCheckState(tick ? Qt::Checked : Qt::Unchecked);
}

// Collects handles in list order, looking each layer up afresh by number and passing over those
// the map no longer has. An empty result means nothing is ticked, no ticked layer was found or
// there is no map.
std::vector<int32_t> TfrmExportDXF::TickedLayers() const
{
    std::vector<int32_t> handles;
    if (!Map)
        return handles;
    for (int i = 0; i < Layers->count(); ++i) {
        if (Layers->item(i)->checkState() != Qt::Checked)
            continue;
        const int32_t number = Layers->item(i)->data(Qt::UserRole).toInt();
        const IKrtObject layer = Map->GetLayerByNumber(number);
        if (!layer)
            continue;
        handles.push_back(layer.hObject());
        // An internal layer series: the layers of the following numbers as
        // long as they are there.
        if (number > kInternalLayers)
            for (int64_t n = int64_t(number) + 1; n < kPageOutlineLayer; ++n) {
                // The series stops at the first gap: if 70000 is ticked and 70001 and 70002 exist
                // but 70003 does not, three handles are added, provided these numbers lie below
                // kPageOutlineLayer. Counting in 64 bits keeps number + 1 from overflowing at the
                // largest 32-bit number.
                const IKrtObject next = Map->GetLayerByNumber(int32_t(n));
                if (!next)
                    break;
                handles.push_back(next.hObject());
            }
    }
    return handles;
}

// Returns true only when the writer reports a count above zero. The layers are added before the
// buttons are disabled, and the file is written in the Write call.
bool TfrmExportDXF::ExportTo(const std::string &fileName)
{
    if (!Map)
        return false;
    TDXFWriter writer(*Map, Progress);
    for (int32_t handle : TickedLayers())
        writer.AddLayer(handle);
    // The progress lets pending events run, a key or the close box among
    // them.
    const auto busy = [this](bool on) {
        exporting_ = on;
        ExportButton->setEnabled(!on);
        CancelButton->setEnabled(!on);
    };
    busy(true);
    bool written = false;
    try {
        written = writer.Write(fileName) > 0;
    } catch (...) {
        // An exception must also clear exporting_ and enable the buttons again; otherwise reject()
        // would go on refusing and the dialog could not be closed.
        busy(false);
        throw;
    }
    busy(false);
    if (written)
        return true;
    if (!writer.Error.empty()) {
        Global().TraceError(writer.Error);
        ErrorMessage(writer.Error);
    }
    return false;
}

// Escape and the close box arrive here as well as the Cancel button, so disabling the button alone
// would not keep the dialog open during a write.
void TfrmExportDXF::reject()
{
    if (exporting_)
        return;
    TExporterForm::reject();
}

void TfrmExportDXF::cmdSaveClick()
{
    // Tested before the file dialog appears, so the user is not asked for a name when there is
    // nothing to write.
    if (TickedLayers().empty()) {
        InfoMessage(
            "No objects have been selected for export.\r\rSelect one or more map layers or click on Cancel.");
        return;
    }
    FileDialogRequest request;
    // The dialog starts in the folder stored under "DXFLib", or in the common data folder when no
    // such setting exists.
    request.initialPath = Global().AppKey().GetString("DXFLib", Global().CommonDataFolder());
    request.filters = ParseFileFilter("CAD Files (*.dxf)|*.dxf");
    request.flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY;
    const std::optional<std::string> chosen = ShowSaveFileDialog(request, "dxf");
    if (!chosen)
        return;
    // Lets waiting repaints, such as the area the file dialog covered, happen before the write
    // begins.
    QCoreApplication::processEvents();
    // A write that failed was reported; the dialog stays open for another
    // name.
    if (ExportTo(*chosen))
        accept();
}
