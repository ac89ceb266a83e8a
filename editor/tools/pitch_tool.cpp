#include "editor/tools/pitch_tool.h"

#include "editor/exchange/dbase_table.h"
#include "editor/exchange/shp_file.h"
#include "editor/exchange/shp_pending.h"
#include "editor/shell/geo/geo_lib.h"
#include "editor/shell/map/geometry_exchange.h"
#include "editor/shell/map/krt_list.h"
#include "editor/shell/map/tpmap.h"
#include "editor/shell/support/data_folders.h"
#include "editor/shell/support/global.h"
#include "editor/shell/support/messages.h"
#include "editor/shell/support/paths.h"
#include "editor/shell/tools/krt_tool.h"
#include "editor/shell/tools/tool_manager.h"
#include "editor/shell/tools/ui_builder.h"
#include "editor/tools/tab_support.h"

#include "platform/file_dialog.h"
#include "platform/text_codec.h"
#include "platform/wait_cursor.h"

#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <algorithm>
#include <cmath>

namespace {

constexpr uint8_t kDeselectId = 166;
constexpr uint8_t kPolylineId = 169;
// Up-down limits are kept within this, whatever a definition says.
constexpr double kUpDownLimit = 1e9;

int UpDownNumber(double v)
{
    if (!std::isfinite(v))
        return 0;
    return int(std::clamp(std::nearbyint(v), -kUpDownLimit, kUpDownLimit));
}

std::string Joined(const std::vector<std::string> &lines)
{
    std::string text;
    for (const std::string &line : lines)
        text += (text.empty() ? "" : "\r") + line;
    return text;
}

} // namespace

TSportPitchTool::TSportPitchTool(TToolMgr &mgr, uint8_t id) : TLayerTool(mgr, id) { GroupCode = 20; }

std::string TSportPitchTool::LibraryFile() const
{
    if (!libraryFile_.empty())
        return libraryFile_;
    const std::string own = PathJoin(Global().AppDataFolder(), "Pitches.txt");
    if (QFileInfo(QString::fromStdString(own)).isFile())
        return own;
    const std::string shipped = FindProgramFile("Pitches.txt");
    return shipped.empty() ? own : shipped;
}

void TSportPitchTool::SetMap(TPMap *map)
{
    // Draw Pitch waits for a click on the document it was asked in: another
    // made current ends the wait, so that its clicks are its own, and the
    // first one gets its Deselect command back.
    if (map != map_)
        EndWait();
    TLayerTool::SetMap(map);
    if (!map)
        return;
    map->Subscribe<&TSportPitchTool::OnLayerDeleting>(meLayerDeleting, this);
    map->Subscribe<&TSportPitchTool::OnObjectsRemoved>(meObjectsRemoved, this);
    map->Subscribe<&TSportPitchTool::OnCommandChanged>(meCommandChanged, this);
}

void TSportPitchTool::BuildUI()
{
    TUIBuilder ui(tab_);
    auto *box = ui.New<QGroupBox>(nullptr, 0, 4, 0, 400, " Pitch Definition ");
    list_ = ui.Add<QListWidget>("lstPitches", box, 0, 20, 0, 64);
    QObject::connect(list_, &QListWidget::currentRowChanged, list_, [this](int) { SelectPitch(); });
    // A click on the pitch already chosen chooses it again: its sizes go
    // back to those of its definition.
    new TClickChoice(list_, [this] { SelectPitch(); });
    const int l = TUIBuilder::Below(list_);
    caption_ = ui.New<QLabel>(box, 0, l + 12, 0, 20, " Dimensions ");

    static constexpr const char *kCaptions[2] = {"Pitch Length", "Pitch Width"};
    static constexpr const char *kNames[3] = {"udLength", "udWidth", "udExtra"};
    for (int k = 1; k <= 3; ++k) {
        auto *upDown = new QSpinBox;
        upDown->setObjectName(kNames[k - 1]);
        upDown->setRange(0, 0);
        // The number is changed by the arrows only; the edit shows it on
        // the button face.
        if (auto *edit = upDown->findChild<QLineEdit *>()) {
            edit->setReadOnly(true);
            TUIBuilder::ButtonFace(edit);
        }
        ui.Place(upDown, box, -80, l + 44 + 32 * (k - 1), 36 + 15, 22);
        if (k < 3)
            ui.AddCaption(kCaptions[k - 1], upDown, false);
        QObject::connect(upDown, &QSpinBox::valueChanged, upDown, [this, k](int) { DimensionChanged(k); });
        upDowns_[size_t(k - 1)] = upDown;
    }
    extraLabel_ = ui.NewLabel("Pitch Extra");
    extraLabel_->setParent(box);
    extraLabel_->setGeometry(upDowns_[2]->x() - 12 - 140, upDowns_[2]->y() + 3, 140, 16);
    extraLabel_->hide();
    upDowns_[2]->hide();

    AddButton(ui, kDrawPitchId, box, 0, l + 140, 0);
    const TToolBtn *last = AddButton(ui, kExportPitchId, box, 0, l + 172, 0);
    box->setFixedHeight(TUIBuilder::Below(last) + 12);
    TLayerTool::BuildUI();
    LoadPitches();
}

void TSportPitchTool::LoadPitches()
{
    library_.LoadNames(LibraryFile());
    if (!library_.Errors.empty()) {
        Global().TraceError("Pitches : " + Joined(library_.Errors));
        ErrorMessage("Error in <TPitch> module.\r\r" + Joined(library_.Errors));
    }
    if (!list_)
        return;
    {
        const QSignalBlocker quiet(list_);
        list_->clear();
        for (const std::string &name : library_.Names)
            list_->addItem(FromWindows1252(name));
        if (list_->count() > 0)
            list_->setCurrentRow(0);
    }
    SelectPitch();
}

void TSportPitchTool::SelectPitch()
{
    // The file's own bytes (Windows-1252), not the shown text, name the pitch.
    const int row = list_ ? list_->currentRow() : -1;
    library_.Select(row >= 0 && size_t(row) < library_.Names.size() ? library_.Names[size_t(row)]
                                                                    : std::string());
    told_.clear();
    TPitch &pitch = Current();
    if (caption_) {
        static constexpr const char *kUnits[4] = {"(metres) ", "(yards) ", "(feet) ", "(cms) "};
        caption_->setText(QString(" Dimensions ") + kUnits[std::clamp(pitch.Units, 0, 3)]);
    }
    for (int k = 1; k <= 3; ++k)
        SetupUpDown(k);
    const bool extra = !pitch.ExtraCaption.empty();
    if (extraLabel_) {
        extraLabel_->setText(FromWindows1252(pitch.ExtraCaption + " :"));
        extraLabel_->setVisible(extra);
    }
    if (upDowns_[2])
        upDowns_[2]->setVisible(extra);
    ReportErrors();
    UpdateButtons();
}

void TSportPitchTool::SetupUpDown(int k)
{
    QSpinBox *upDown = upDowns_[size_t(k - 1)];
    if (!upDown)
        return;
    TPitch &pitch = Current();
    // No pitch chosen (no file, or none in it): nothing to size, and no
    // variable of a pitch to miss.
    if (pitch.Count() == 0) {
        upDown->setRange(0, 0);
        upDown->setValue(0);
        upDown->setEnabled(false);
        return;
    }
    const double maxima[3] = {pitch.Maximum.x, pitch.Maximum.y, pitch.Maximum.z};
    const double minima[3] = {pitch.Minimum.x, pitch.Minimum.y, pitch.Minimum.z};
    int maximum = UpDownNumber(maxima[k - 1]);
    int minimum = UpDownNumber(minima[k - 1]);
    if (k < 3) {
        maximum *= 2;
        minimum *= 2;
    }
    const int position = UpDownNumber(k == 1 ? pitch.Length() : k == 2 ? pitch.Width() : pitch.Extra());
    const bool enabled = minimum < maximum;
    {
        // Showing the size is no change of it: a size between whole numbers
        // stays as defined until the up-down is moved.
        const QSignalBlocker quiet(upDown);
        // A disabled up-down keeps the defined size in its edit.
        if (enabled)
            upDown->setRange(minimum, maximum);
        else
            upDown->setRange(position, position);
        upDown->setValue(position);
        upDown->setEnabled(enabled);
    }
    // A defined size beyond the limits is held to them, as the up-down
    // shows it.
    if (enabled && upDown->value() != position)
        DimensionChanged(k);
}

void TSportPitchTool::DimensionChanged(int k)
{
    TPitch &pitch = Current();
    if (pitch.Count() == 0 || !upDowns_[size_t(k - 1)] || !upDowns_[size_t(k - 1)]->isEnabled())
        return;
    const double v = upDowns_[size_t(k - 1)]->value();
    if (k == 1)
        pitch.SetLength(v);
    else if (k == 2)
        pitch.SetWidth(v);
    else
        pitch.SetExtra(v);
    ReportErrors();
}

void TSportPitchTool::ReportErrors()
{
    std::vector<std::string> fresh;
    for (std::string &e : Current().TakeErrors())
        if (told_.insert(e).second)
            fresh.push_back(std::move(e));
    if (fresh.empty())
        return;
    for (const std::string &e : fresh)
        Global().TraceError("TPitch : " + e);
    ErrorMessage("Error in <TPitch> module.\r\r" + Joined(fresh));
}

bool TSportPitchTool::GetState(uint8_t id, bool &owned)
{
    if (id == kDrawPitchId) {
        owned = true;
        return true;
    }
    if (id == kExportPitchId) {
        owned = true;
        return shown_ && PitchSelected();
    }
    return TLayerTool::GetState(id, owned);
}

void TSportPitchTool::ToolClick(QObject *sender, uint8_t id, bool &handled)
{
    if (id == kDrawPitchId) {
        handled = true;
        if (!map_)
            return;
        if (Current().Count() == 0) {
            ErrorMessage("There is no pitch to draw: \"Pitches.txt\" holds no pitch definition.");
            return;
        }
        // The drawing command only gives the map its pointer; the click is
        // taken before the control handles it.
        switching_ = true;
        map_->SetCommand(ToolIdToCommand(kPolylineId));
        switching_ = false;
        SetActive(true);
        return;
    }
    if (id == kExportPitchId) {
        // Not reported as handled: the other tools are asked too.
        ExportPitch();
        return;
    }
    TLayerTool::ToolClick(sender, id, handled);
}

void TSportPitchTool::EndWait()
{
    if (!active_)
        return;
    SetActive(false);
    if (map_) {
        switching_ = true;
        map_->SetCommand(ToolIdToCommand(kDeselectId));
        switching_ = false;
    }
}

void TSportPitchTool::MapMouse(TPMap &map)
{
    TLayerTool::MapMouse(map);
    if (&map != map_ || !active_)
        return;
    const TMouseEventArgs args = map.MouseArgs;
    if (!shown_) {
        // The tab was put away while the pitch waited: the click is no
        // placing click, nor the start of a line of the drawing command
        // taken for the cursor; it selects.
        if (args.EventId == kMouseLeftDown)
            EndWait();
        return;
    }
    if (args.EventId == kMouseRightDown) {
        SetActive(false);
        return;
    }
    if (args.EventId != kMouseLeftDown)
        return;
    SetActive(false);
    switching_ = true;
    map.SetCommand(ToolIdToCommand(kDeselectId));
    switching_ = false;
    PlacePitch(args.X, args.Y);
}

void TSportPitchTool::OnCommandChanged(TPMap &map)
{
    if (&map == map_ && !switching_ && active_)
        SetActive(false);
}

bool TSportPitchTool::Make()
{
    if (!map_)
        return false;
    const TTraceSteps trace("SportPitchTool.Make()");
    map_->HoldEvent(meContentChanged);
    for (int n = 0; n < 3; ++n) {
        if (GetLayer(n))
            continue;
        const IKrtObject layer = MakeLayer(n, kLayerNames[n]);
        if (n == 2 && layer) {
            const IKrtLayer l = layer.Layer();
            const IKrtLineStyle style = l.LineStyle();
            style.PutStyle(2);
            l.PutLineStyle(style);
            layer.PutLayer(l);
        }
    }
    map_->HoldEvent(meNone);
    map_->FireEvent(meContentChanged);
    return true;
}

bool TSportPitchTool::PlacePitch(int32_t x, int32_t y)
{
    TPitch &pitch = Current();
    if (!map_ || pitch.Count() == 0)
        return false;
    // The pitch's sizes in the document's own units: a document kept in
    // metres takes a hundredth of the centimetres.
    pitch.SetMapUnitsPerCentimetre(UnitsPerCentimetre());
    // A pitch that would leave the map's range is refused before anything
    // is made.
    if (!pitch.Fits(x, y)) {
        ReportErrors();
        return false;
    }
    map_->BeginUndoStep();
    Make();
    const IKrtObject group = pitch.Draw(*map_, x, y, GetLayer(0), GetLayer(1), GetLayer(2));
    map_->EndUndoStep(kSportPitchStep);
    ReportErrors();
    UpdateButtons();
    return bool(group);
}

bool TSportPitchTool::PitchSelected() const
{
    if (!shown_ || !map_ || map_->SelectedCount() < 1)
        return false;
    TMapEnumerator selection(map_->GetSelected());
    const IKrtObject first = selection.Next();
    if (!first || first.ObjectType() != otGroup)
        return false;
    const IKrtObject outlines = GetLayer(0);
    if (!outlines)
        return false;
    TMapEnumerator members(map_->GetGroupObjects(first));
    const IKrtObject member = members.Next();
    return member && member.hLayer() == outlines.hObject();
}

bool TSportPitchTool::ExportPitch()
{
    if (!map_)
        return false;
    FileDialogRequest request;
    request.title = "Export Pitch";
    request.filters = ParseFileFilter("Shapefiles (*.shp)|*.shp");
    request.flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY;
    const std::optional<std::string> chosen = ShowSaveFileDialog(request, "shp");
    if (!chosen)
        return false;
    return ExportTo(*chosen);
}

bool TSportPitchTool::ExportTo(const std::string &fileName)
{
    if (!map_)
        return false;
    const int grid = map_->GridSystem();
    if (grid < 1 || grid > 62) {
        ErrorMessage("Latitude and longitude need a map with a grid system.");
        return false;
    }
    const WaitCursor wait;
    TGeoLib geo(PathJoin(Global().CommonDataFolder(), "OSTN02.dat"));
    TShpFile shp;
    shp.GridId = uint8_t(grid);
    shp.GeoLib = &geo;
    shp.SetCoordMode(2);
    TMapEnumerator selection(map_->GetSelected());
    for (IKrtObject object = selection.Next(); object; object = selection.Next()) {
        if (object.ObjectType() != otGroup)
            continue;
        TMapEnumerator members(map_->GetGroupObjects(object));
        for (IKrtObject member = members.Next(); member; member = members.Next()) {
            if (member.ObjectType() != otPolyline)
                continue;
            TPoly poly;
            FromKrtPoly(poly, member.Poly());
            poly.Closed = false;
            shp.AddPoly(poly);
        }
    }
    if (shp.Count() == 0) {
        ErrorMessage("There is nothing to export: the selected pitches have no lines.");
        return false;
    }
    TdBaseTable table;
    TdBaseField &serial = table.AddField("Serial");
    serial.Type = 'N';
    for (int i = 1; i <= shp.Count(); ++i)
        serial.Values.push_back(std::to_string(i));
    TPendingShapeSet pending(fileName);
    table.FileName = ChangeFileExt(pending.Temp(), ".dbf");
    const bool ok = shp.SaveToFile(pending.Temp()) && shp.WriteIndex() && table.Save() && table.Written() &&
                    pending.Commit();
    if (!ok) {
        Global().TraceError("Pitch export failed : " + fileName);
        ErrorMessage("The shapefile " + PathToWindows1252(fileName) +
                     " could not be written.\r\rNothing has been exported to it.");
    }
    return ok;
}

void TSportPitchTool::OnLayerDeleting(TPMap &map)
{
    // The layer list deletes layers with the removal event held and tells
    // it once when its undo step is closed, naming no layer: the others go
    // here, before that step closes, so that one Undo gives all three back.
    if (&map != map_ || removing_ || !OwnsLayer(map.LayerArgs.Number))
        return;
    const IKrtObject named = map.LayerArgs.Layer;
    const int32_t number = map.LayerArgs.Number;
    std::vector<IKrtObject> others;
    for (int n = 0; n < 3; ++n)
        if (const IKrtObject layer = GetLayer(n); layer && LayerCode(n) != number)
            others.push_back(layer);
    const int held = map.Registry.Held;
    removing_ = true;
    map.HoldEvent(meObjectsRemoved);
    for (const IKrtObject &layer : others)
        map.DeleteLayer(layer);
    map.HoldEvent(held);
    removing_ = false;
    // The deletion under way goes on with its own layer's arguments.
    map.SetLayerArgs(named);
}

void TSportPitchTool::OnObjectsRemoved(TPMap &map)
{
    // The event follows every removal (an undo, a deletion); the layer
    // arguments may still name a layer made earlier. Only one of the tool's
    // layers that is gone takes the others with it.
    if (&map != map_ || removing_ || !OwnsLayer(map.LayerArgs.Number) ||
        map.GetLayerByNumber(map.LayerArgs.Number))
        return;
    bool removed = false;
    map.HoldEvent(meObjectsRemoved);
    for (int n = 0; n < 3; ++n)
        if (const IKrtObject layer = GetLayer(n))
            removed = map.DeleteLayer(layer) || removed;
    map.HoldEvent(meNone);
    if (removed)
        map.FireEvent(meObjectsRemoved);
}
