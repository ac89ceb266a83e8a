/*
 * Places symbol-font markers on a map, by clicking or at a typed position, and resizes existing
 * ones a kind at a time. Clicks and typed positions both end in PlaceMarker, which turns metres
 * into a font size and writes one undo step. The list of kinds mirrors kinds_ row for row, so a
 * change to kinds_ needs FillList before a row is used as an index. Drawing borrows the map's
 * polyline command for its pointer; switching_ is raised around the tool's own commands so that
 * OnCommandChanged does not take them for the user leaving the mode.
 */
#include "editor/tools/markers_tool.h"
#include "editor/tools/tab_support.h"

#include "editor/shell/geo/geo_lib.h"
#include "editor/shell/geo/geodesy.h"
#include "editor/shell/map/krt_list.h"
#include "editor/shell/map/tpmap.h"
#include "editor/shell/support/global.h"
#include "editor/shell/support/messages.h"
#include "editor/shell/support/numbers.h"
#include "editor/shell/tools/krt_tool.h"
#include "editor/shell/tools/tool_manager.h"
#include "editor/shell/tools/ui_builder.h"

#include "platform/symbol_font.h"
#include "platform/text_codec.h"

#include <QGroupBox>
#include <QPainter>
#include <QStyledItemDelegate>
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Closes the undo steps of both placing and resizing.
constexpr int32_t kMarkerStep = 24;
constexpr uint8_t kDeselectId = 166;
constexpr uint8_t kPolylineId = 169;

// Entry 3, "5", is preselected in BuildUI and matches the size PlaceMarker assumes when there is
// no size box.
const char *const kSizes[] = {"2", "3", "4", "5", "6", "8", "10", "12", "14", "16", "18", "20"};

// A kind's row: its symbol in the symbol font, then its layer's name.
class TKindDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Reads the two roles FillList stores: the decoded symbol under UserRole and the layer name as
    // the display text. Pen and font are changed on the way, so save and restore must enclose the
    // whole drawing.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QRect r = option.rect;
        painter->save();
        if (option.state & QStyle::State_Selected) {
            painter->fillRect(r, option.palette.highlight());
            painter->setPen(option.palette.highlightedText().color());
        }
        QFont symbol(DrawingFamily(kWingdingsFace));
        symbol.setPointSize(8);
        painter->setFont(symbol);
        painter->drawText(r.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                          index.data(Qt::UserRole).toString());
        painter->setFont(QFont("Arial"));
        // The name starts at 24 whatever the symbol's width, which keeps the names of all rows in
        // one column.
        painter->drawText(r.adjusted(24, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, index.data().toString());
        painter->restore();
    }
};

} // namespace

// --- Model -------------------------------------------------------------------------

std::optional<double> TMarkerModel::ReadSize(const std::string &text, std::string &error)
{
    // Only spaces are trimmed, and from a copy, so the error quotes the text exactly as typed.
    double metres = 0;
    std::string trimmed = text;
    while (!trimmed.empty() && trimmed.back() == ' ')
        trimmed.pop_back();
    while (!trimmed.empty() && trimmed.front() == ' ')
        trimmed.erase(trimmed.begin());
    // Written as !(metres > 0) so that a NaN is refused along with zero and negative sizes; 1e6
    // itself still passes. Whether the size fits the page's scale is decided later, in
    // PlaceMarker.
    if (!ParseDecimal(trimmed, metres) || !(metres > 0) || metres > 1e6) {
        error = "\"" + text + "\" is not a valid marker size.";
        return std::nullopt;
    }
    return metres;
}

std::optional<int32_t> TMarkerModel::GridUnits(const std::string &text)
{
    // The result is in hundredths of a metre, the unit SpotMarker hands to CentiToMap; an empty
    // result makes it refuse the field.
    return TORVUITool::TextToCenti(text);
}

std::optional<double> TMarkerModel::ReadDegrees(const std::string &text, double limit)
{
    const double degrees = ParseDegrees(text);
    // The finite test is needed beside the limit: a NaN compares false with any limit and would
    // slip through. The limit itself is accepted, so 180 is a valid longitude and 90 a valid
    // latitude.
    if (degrees == kNoDegrees || !std::isfinite(degrees) || std::fabs(degrees) > limit)
        return std::nullopt;
    return degrees;
}

int32_t TMarkerModel::Resized(int32_t size, bool bigger)
{
    // Steps by one and stops at the ends: 2 becomes 1, 1 stays 1, and kLargestTextSize does not
    // grow. Resize relies on the unchanged value to find that there is nothing to write.
    if (bigger)
        return size < TPMap::kLargestTextSize ? size + 1 : size;
    return size >= 2 ? size - 1 : size;
}

std::string TMarkerModel::PositionMessage(bool latLon)
{
    std::string text = "The defined position is not within the bounds of the map.\r\r";
    if (latLon)
        return text + "Enter Lat/Lon values as three numbers (degs, mins, secs).\rThe following are "
                      "acceptable inputs :\r"
                      "   52 13 9.345  or  52 : 13 : 9.345\r   W3 23 18.456  or  -3 23 18.456";
    return text + "Enter grid references in metres. Eg. -\r   398745  or  398745.50";
}

// --- Tool --------------------------------------------------------------------------

TMarkersTool::TMarkersTool(TToolMgr &mgr, uint8_t id) : TLayerTool(mgr, id) {}

void TMarkersTool::SetMap(TPMap *map)
{
    // The draw mode was taken up for the document it was asked in: the
    // clicks of another made current are that document's own, and the
    // first one gets its Deselect command back in place of the drawing
    // command taken for the cursor.
    if (map != map_ && active_) {
        // This runs before the base takes the new map, while map_ still names the document whose
        // command has to be put back.
        StopDrawing();
        if (map_) {
            switching_ = true;
            map_->SetCommand(ToolIdToCommand(kDeselectId));
            switching_ = false;
        }
    }
    TLayerTool::SetMap(map);
    // The kinds hold layer handles and sample objects of the previous document, which mean nothing
    // in the new one. Refresh fills them again.
    kinds_.clear();
    if (map)
        map->Subscribe<&TMarkersTool::OnCommandChanged>(meCommandChanged, this);
}

void TMarkersTool::BuildUI()
{
    // Each group is placed from the bottom of the one above, so the order of construction matters:
    // a control must have its place before another is measured from it.
    TUIBuilder ui(tab_);
    const int width = tab_ ? tab_->width() : 240;

    auto *symbolBox = ui.New<QGroupBox>(nullptr, 0, 4, 0, 0, " Symbol ");
    preview_ = ui.Add<QLineEdit>("edtSymbol", symbolBox, 13, 20, 39, 39);
    preview_->setFrame(false);
    preview_->setReadOnly(true);
    TUIBuilder::ButtonFace(preview_);
    preview_->setAlignment(Qt::AlignCenter);
    // Made without a parent, so that placing it in the box also shows it:
    // the tab is built while it is on the screen.
    picker_ = ui.Add<TMarkerPicker>("pickMarker", symbolBox, 64, 32, TMarkerPicker::kWidth,
                                    TMarkerPicker::kHeight, nullptr);
    picker_->Attach(preview_);
    size_ = ui.Add<QComboBox>("cbxMarkerSize", symbolBox, -50, 72, 42, 24);
    size_->setEditable(true);
    // A typed size is read as typed; the list keeps its standard sizes.
    size_->setInsertPolicy(QComboBox::NoInsert);
    for (const char *s : kSizes)
        size_->addItem(s);
    size_->setCurrentIndex(3);
    QLabel *sizeLabel = ui.NewLabel("Size (approx metres)");
    ui.Place(sizeLabel, symbolBox, 4, 76, size_->x() - 8, 20);
    // Starting 120 left of the size box's right edge with a width of 120 lines up the two right
    // edges.
    TToolBtn *draw = AddButton(ui, kDrawMarkersId, symbolBox, TUIBuilder::RightOf(size_) - 120,
                               TUIBuilder::Below(size_) + 8, 120);
    symbolBox->resize(width, TUIBuilder::Below(draw) + 8);

    auto *spot = ui.New<QGroupBox>(nullptr, 0, TUIBuilder::Below(symbolBox) + 12, 0, 140, " Spot Marker ");
    easting_ = ui.Add<QLineEdit>("edtEasting", spot, 104, 32, width - 120, 22);
    northing_ =
        ui.Add<QLineEdit>("edtNorthing", spot, 104, TUIBuilder::Below(easting_) + 12, width - 120, 22);
    eastingLabel_ = ui.NewLabel("Easting (m)");
    northingLabel_ = ui.NewLabel("Northing (m)");
    ui.Place(eastingLabel_, spot, 4, 34, 88, 20);
    ui.Place(northingLabel_, spot, 4, northing_->y() + 2, 88, 20);
    latLon_ = ui.Add<QCheckBox>("cbLatLon", spot, 8, TUIBuilder::Below(northing_) + 16, 140, 20,
                                "Use Lat/Lon values");
    AddButton(ui, kSpotMarkerId, spot, 150, latLon_->y() - 4, width - 160);
    // Only the labels change. The easting field doubles as longitude and the northing field as
    // latitude, and SpotMarker reads them in that same pairing.
    QObject::connect(latLon_, &QCheckBox::toggled, latLon_, [this](bool on) {
        eastingLabel_->setText(on ? "Longitude :" : "Easting (m) :");
        northingLabel_->setText(on ? "Latitude :" : "Northing (m) :");
    });

    auto *types = ui.New<QGroupBox>(nullptr, 0, TUIBuilder::Below(spot) + 12, 0, 240, " Marker Types ");
    list_ = ui.Add<QListWidget>("lstMarkerKinds", types, 0, 24, 0, 240 - 64);
    // A Qt view does not own its delegate; making the list its parent is what gets it deleted.
    list_->setItemDelegate(new TKindDelegate(list_));
    // The two resize buttons are enabled by SelectedKind, so their state must be asked for again
    // whenever the selection changes.
    QObject::connect(list_, &QListWidget::itemSelectionChanged, list_, [this] { UpdateButtons(); });
    const int buttonsTop = TUIBuilder::Below(list_) + 12;
    for (auto [id, left] : {std::pair<uint8_t, int>{kMarkerSmallerId, 64}, {kMarkerBiggerId, 80}}) {
        TToolBtn *b = AddButton(ui, id, types, left, buttonsTop, 16);
        b->resize(16, 16);
    }
    QLabel *resize = ui.NewLabel("Resize");
    resize->setToolTip("Resize symbols for selected Marker Type");
    ui.Place(resize, types, 4, buttonsTop, 56, 16);

    TORVUITool::BuildUI();
}

void TMarkersTool::Refresh()
{
    TORVUITool::Refresh();
    if (!map_)
        return;
    // The kinds are rebuilt from a scan of the whole map. AddKind drops repeats, and a null object
    // ends the enumeration.
    kinds_.clear();
    TMapEnumerator e(map_->Control().MapObjects());
    for (IKrtObject o = e.Next(); o; o = e.Next())
        if (map_->IsSymbolText(o))
            AddKind(o);
    FillList();
}

void TMarkersTool::FillList()
{
    if (!list_)
        return;
    // Clearing also drops the selection, so after a refill a kind must be chosen again before it
    // can be resized.
    list_->clear();
    for (const TMarkerTypeRec &k : kinds_) {
        auto *item = new QListWidgetItem(FromWindows1252(map_ ? map_->LayerName(k.LayerHandle) : ""));
        item->setData(Qt::UserRole, DecodeFontText(kWingdingsFace, std::string(1, k.Symbol)));
        list_->addItem(item);
    }
}

bool TMarkersTool::AddKind(const IKrtObject &object)
{
    // A kind is the first character of the text plus the layer: the same symbol on two layers
    // makes two kinds. True means a new kind was added, which tells PlaceMarker to refill the
    // list.
    const std::string text = object.Text().Text();
    if (text.empty())
        return false;
    const char symbol = text[0];
    const int32_t layer = object.hLayer();
    for (const TMarkerTypeRec &k : kinds_)
        if (k.Symbol == symbol && k.LayerHandle == layer)
            return false;
    // Inserting at the front puts the newest kind in the first row and shifts the index of the
    // others. The object is kept as the sample whose size Resize reads.
    kinds_.insert(kinds_.begin(), TMarkerTypeRec{symbol, layer, object});
    return true;
}

void TMarkersTool::SelectKind(int index)
{
    if (list_)
        list_->setCurrentRow(index);
    UpdateButtons();
}

int TMarkersTool::SelectedKind() const
{
    if (!list_)
        return -1;
    // The selected line, not the current one: the list given the focus
    // makes its first line current without choosing a kind to resize.
    const QList<QListWidgetItem *> chosen = list_->selectedItems();
    const int row = chosen.isEmpty() ? -1 : list_->row(chosen.constFirst());
    // SetMap empties kinds_ without touching the list, so a row may outlive its kind; the size
    // check turns such a row into "none chosen".
    return row >= 0 && size_t(row) < kinds_.size() ? row : -1;
}

void TMarkersTool::SetSymbol(char symbol)
{
    if (!picker_)
        return;
    // Symbols run five to a page: index 7 is page 1, cell 2, reached by a click at twice the cell
    // width. A symbol the picker does not have leaves the choice as it was.
    for (int i = 0; i < TMarkerPicker::kPages * 5; ++i)
        if (TMarkerPicker::CodeAt(i) == uint8_t(symbol)) {
            picker_->SetPage(i / 5);
            picker_->ClickAt(i % 5 * TMarkerPicker::kCellWidth);
            return;
        }
}

char TMarkersTool::Symbol() const { return char(picker_ ? picker_->Code() : 0x6C); }

bool TMarkersTool::GetState(uint8_t id, bool &owned)
{
    // The range test needs the tool's ids to stay consecutive, from kDrawMarkersId to
    // kMarkerBiggerId; ToolClick tests the same range.
    if (id < kDrawMarkersId || id > kMarkerBiggerId)
        return TLayerTool::GetState(id, owned);
    // The ids are owned even while disabled; the return value alone says whether the button can be
    // used.
    owned = true;
    if (!shown_ || !uiBuilt_)
        return false;
    if (id == kDrawMarkersId || id == kSpotMarkerId)
        return true;
    return SelectedKind() >= 0;
}

void TMarkersTool::StopDrawing()
{
    // Sends no command to the map. Callers that must take the polyline pointer away follow this
    // with the Deselect command themselves.
    SetActive(false);
    Unlatch();
}

void TMarkersTool::ToolClick(QObject *sender, uint8_t id, bool &handled)
{
    if (id < kDrawMarkersId || id > kMarkerBiggerId) {
        // Other tools' ids leave the draw mode on; while it is on the base
        // is not asked, as it would forget the latched button without
        // letting it up, and the button would stay down after the mode ends.
        if (active_)
            handled = id == id_;
        else
            TLayerTool::ToolClick(sender, id, handled);
        return;
    }
    handled = true;
    if (id == kDrawMarkersId) {
        if (!map_)
            return;
        // Both commands go out before the mode is set and the button latched, because a deselect
        // releases the tools and would undo them.
        switching_ = true;
        map_->SetCommand(ToolIdToCommand(kDeselectId));
        // The drawing command only gives the map its pointer; the click is
        // taken before the control handles it.
        map_->SetCommand(ToolIdToCommand(kPolylineId));
        switching_ = false;
        SetActive(true);
        Latch(sender, true);
        return;
    }
    // Must be read before StopDrawing, which ends the mode it asks about.
    const bool drawing = active_;
    StopDrawing();
    if (drawing && map_) {
        // The line command was taken only for the pointer: the mode ended,
        // the map's next click is no start of a line.
        switching_ = true;
        map_->SetCommand(ToolIdToCommand(kDeselectId));
        switching_ = false;
    }
    if (id == kSpotMarkerId)
        SpotMarker();
    else
        Resize(id == kMarkerBiggerId);
    UpdateButtons();
}

void TMarkersTool::OnCommandChanged(TPMap &)
{
    // A command from elsewhere, such as another tool being chosen, ends the drawing mode.
    if (!switching_ && active_)
        StopDrawing();
}

void TMarkersTool::MapMouse(TPMap &map)
{
    TLayerTool::MapMouse(map);
    if (&map != map_)
        return;
    // A copy, so the position of the click survives the commands sent before the marker is placed.
    const TMouseEventArgs args = map.MouseArgs;
    if (args.EventId == kMouseRightDown) {
        SetActive(false);
        return;
    }
    if (active_ && args.EventId == kMouseLeftDown) {
        // The deselect command releases every tool: the mode and the
        // latched button are taken up again for the next click.
        TToolBtn *button = Button();
        // PlaceMarker's result is not looked at: after a refused size the mode is taken up again,
        // and the user can correct the size and click once more.
        switching_ = true;
        map.SetCommand(ToolIdToCommand(kDeselectId));
        PlaceMarker(args.X, args.Y);
        map.SetCommand(ToolIdToCommand(kPolylineId));
        switching_ = false;
        SetActive(true);
        if (button)
            Latch(button, true);
    }
}

bool TMarkersTool::PlaceMarker(int32_t x, int32_t y)
{
    if (!map_)
        return false;
    std::string error;
    const std::optional<double> metres =
        TMarkerModel::ReadSize(size_ ? ToWindows1252(size_->currentText()) : std::string("5"), error);
    if (!metres) {
        ErrorMessage(error);
        // The refused size is where the user corrects it.
        if (size_)
            size_->setFocus();
        return false;
    }
    // The same metres give different font sizes at different page scales, so the upper limit can
    // only be tested after this conversion.
    const int32_t size = map_->PageRelativeSize(*metres);
    if (size > TPMap::kLargestTextSize) {
        ErrorMessage("\"" + ToWindows1252(size_ ? size_->currentText() : QString("5")) +
                     "\" is too large a marker size for the page's scale.");
        if (size_)
            size_->setFocus();
        return false;
    }
    map_->BeginUndoStep();
    const IKrtObject marker = map_->NewSymbol(Symbol(), x, y, size, IKrtObject());
    // The step is closed before the marker is tested, so a failed placing does not leave it open.
    map_->EndUndoStep(kMarkerStep);
    if (!marker)
        return false;
    // The list is refilled for a new kind only; refilling it for a known one would lose the user's
    // selection for nothing.
    if (AddKind(marker))
        FillList();
    return true;
}

std::optional<std::pair<int32_t, int32_t>> TMarkersTool::LatLonPosition(double latitude, double longitude,
                                                                        std::string &error)
{
    // Needs a map; SpotMarker has checked for one before calling.
    const int32_t grid = map_->GridSystem();
    double e = 0, n = 0;
    bool ok = false;
    // The two libraries take their arguments in opposite orders: TGeodesy latitude first, TGeoLib
    // longitude first. On this grid a point outside region 1 is refused before it is converted.
    if (grid == kGridOSGB) {
        TGeodesy geodesy;
        geodesy.OutputSystem = 1;
        geodesy.RegionId = uint8_t(geodesy.Region(latitude, longitude));
        ok = geodesy.RegionId == 1 && geodesy.LatLonToGrid(latitude, longitude, e, n);
    } else if (grid == kGridITM || (grid >= 1 && grid <= 60)) {
        TGeoLib lib;
        ok = lib.LatLonToGrid(grid, longitude, latitude, e, n);
    } else {
        error = "Latitude and longitude cannot be placed: the map has no grid system.";
        return std::nullopt;
    }
    // Metres become hundredths for CentiToMap: 398745.5 goes in as 39874550. A failed grid
    // conversion and a value CentiToMap refuses both end in the position message.
    const std::optional<int32_t> x = ok ? CentiToMap(e * 100) : std::nullopt;
    const std::optional<int32_t> y = ok ? CentiToMap(n * 100) : std::nullopt;
    if (!x || !y) {
        error = TMarkerModel::PositionMessage(true);
        return std::nullopt;
    }
    return std::pair{*x, *y};
}

bool TMarkersTool::SpotMarker()
{
    if (!map_ || !easting_)
        return false;
    const bool latLon = latLon_ && latLon_->isChecked();
    std::optional<std::pair<int32_t, int32_t>> at;
    // Preset for the failures below; LatLonPosition replaces it when it fails, for instance on a
    // map without a grid system.
    std::string error = TMarkerModel::PositionMessage(latLon);
    // The first field that could not be read takes the focus after the box.
    QLineEdit *refused = nullptr;
    if (latLon) {
        const std::optional<double> longitude =
            TMarkerModel::ReadDegrees(easting_->text().toStdString(), 180);
        const std::optional<double> latitude = TMarkerModel::ReadDegrees(northing_->text().toStdString(), 90);
        refused = !longitude ? easting_.data() : !latitude ? northing_.data() : nullptr;
        if (longitude && latitude)
            at = LatLonPosition(*latitude, *longitude, error);
    } else {
        // Typed metres of the grid, in the document's units.
        const std::optional<int32_t> e = TMarkerModel::GridUnits(easting_->text().toStdString());
        const std::optional<int32_t> n = TMarkerModel::GridUnits(northing_->text().toStdString());
        const std::optional<int32_t> x = e ? CentiToMap(*e) : std::nullopt;
        const std::optional<int32_t> y = n ? CentiToMap(*n) : std::nullopt;
        // Testing x and y rather than e and n also catches a number that was read but could not be
        // converted to map units.
        refused = !x ? easting_.data() : !y ? northing_.data() : nullptr;
        if (x && y)
            at = std::pair{*x, *y};
    }
    // When both fields were read but the point lies off the map, refused is null and the focus is
    // not moved.
    if (!at || !map_->InMapBounds(at->first, at->second)) {
        ErrorMessage(error);
        if (refused)
            refused->setFocus();
        return false;
    }
    return PlaceMarker(at->first, at->second);
}

bool TMarkersTool::Resize(bool bigger)
{
    const int index = SelectedKind();
    if (!map_ || index < 0)
        return false;
    const TMarkerTypeRec kind = kinds_[size_t(index)];
    const std::string symbol(1, kind.Symbol);
    std::vector<IKrtObject> markers;
    TMapEnumerator e(map_->Control().MapObjects());
    // The matches are collected first and written later, so the map is not changed while it is
    // being enumerated. The whole text must equal the symbol.
    for (IKrtObject o = e.Next(); o; o = e.Next())
        if (o.hLayer() == kind.LayerHandle && map_->IsSymbolText(o) && o.Text().Text() == symbol)
            markers.push_back(o);
    if (markers.empty())
        return true;
    // The size of the marker the kind was found by; when that one is gone
    // since (deleted, its placing undone), of another marker of the kind.
    const auto sample = std::find_if(markers.begin(), markers.end(), [&](const IKrtObject &o) {
        return o.hObject() == kind.Sample.hObject();
    });
    int32_t size = 8;
    try {
        size = (sample != markers.end() ? *sample : markers.front()).Text().Size();
    } catch (const ControlException &) {
        // no font size to read: the default font's size
    }
    // One size, taken from the sample, is given to the whole kind: with a sample of 10 and others
    // of 8 and 12, "bigger" makes them all 11.
    const int32_t resized = TMarkerModel::Resized(size, bigger);
    // Only markers whose size changes are written: a kind already at the
    // smallest size records no step and leaves the document unmodified.
    std::vector<IKrtObject> changing;
    for (const IKrtObject &o : markers)
        if (o.Text().Size() != resized)
            changing.push_back(o);
    if (changing.empty())
        return true;
    // One step encloses the loop, so a single undo brings back the sizes of the whole kind.
    map_->BeginUndoStep();
    for (const IKrtObject &o : changing) {
        const IKrtText t = o.Text();
        // The size is set on the text object, which is then put back into its marker.
        t.PutSize(resized);
        o.PutText(t);
    }
    map_->EndUndoStep(kMarkerStep);
    return true;
}
