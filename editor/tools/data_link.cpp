/*
 * Parses a comma-separated text into a bundle of map points with values, stores the file's path in
 * the map document and shows the row near the pointer. The tool hands the chosen path and its map
 * to the dialog, whose Go button fills the dialog's own bundle. The tool keeps just a pointer to
 * that bundle, so the dialog must outlive its use, and a new path set there empties the rows the
 * tool points to. Boxes are built after a load, a pair per column name, and mouse events fill them
 * by index until a double-click locks them.
 */
#include "editor/tools/data_link.h"

#include "editor/shell/geo/coordinator.h"
#include "editor/shell/map/map_scopes.h"
#include "editor/shell/map/tpmap.h"
#include "editor/shell/support/global.h"
#include "editor/shell/support/messages.h"
#include "editor/shell/support/numbers.h"
#include "editor/shell/support/parser.h"
#include "editor/shell/support/text_routines.h"
#include "editor/shell/tools/tool_manager.h"
#include "editor/shell/tools/ui_builder.h"
#include "editor/tools/tab_support.h"

#include "platform/file_dialog.h"
#include "platform/text_codec.h"

#include <QApplication>
#include <QGroupBox>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// The first dialog made registers itself here and its destructor clears it; later dialogs leave it
// alone.
TfrmDataLink *theForm = nullptr;

// The document's link to its data file is kept in layers of their own: a
// new link deletes the old one's and makes one for each part of its path.
// The whole change is one step, "Data Link".
constexpr int32_t kDataLinkStep = 48;

// Problems listed in one message at most; the rest are counted.
constexpr size_t kToldProblems = 12;

std::string LineText(size_t line) { return "Line " + std::to_string(line) + ": "; }

void SetBoxColour(QLineEdit *box, QPalette::ColorRole role)
{
    // Starts from the box's own palette, so that its other colours stay; only the background takes
    // the application's colour for the role.
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, QApplication::palette().color(role));
    box->setPalette(palette);
}

} // namespace

bool ReadDataLinkText(std::string_view text, int grid, TDataBundle &bundle,
                      std::vector<std::string> &problems)
{
    // The failing returns below all come before Names is set or a row is added, so a false result
    // leaves the bundle empty.
    bundle.Reset();
    // Plain text saved as UTF-16 is refused here too, since its ASCII characters carry zero bytes.
    if (text.find('\0') != std::string_view::npos) {
        problems.push_back("The file is not a text file: it holds binary data.");
        return false;
    }
    // Made once, outside the loop, because the choice of degrees or metres made at the first
    // position must hold for the later rows.
    TCoordinator coordinator(grid);
    size_t lineNumber = 0;
    size_t at = 0;
    bool header = true;
    while (at < text.size()) {
        size_t end = text.find_first_of("\r\n", at);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = TrimControls(text.substr(at, end - at));
        at = end + 1;
        // CR LF counts as one line end: in "a\r\nb" end is 1, at becomes 2 and then 3. A lone CR
        // or LF ends a line as well.
        if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n')
            ++at;
        // Counted before blank lines are skipped, so the numbers in the messages match the lines
        // of the file.
        ++lineNumber;
        if (line.empty())
            continue;
        if (line.size() > kMaxDataLine) {
            problems.push_back(LineText(lineNumber) + "longer than " + std::to_string(kMaxDataLine) +
                               " characters; left out.");
            // Without column names no later row can be read, so an overlong first line ends the
            // reading, while an overlong row is just skipped.
            if (header)
                return false;
            continue;
        }
        std::vector<std::string> fields = TParser::Tokens(std::string(line), ',');
        if (header) {
            header = false;
            if (fields.size() < 3) {
                problems.push_back(
                    LineText(lineNumber) +
                    "the first line must name the columns: the position (x, y), then the values.");
                return false;
            }
            double number = 0;
            // Two numbers in front mean a file without a heading, whose first row would otherwise
            // be lost as column names. One number alone is let through.
            if (ParseDecimal(fields[0], number) && ParseDecimal(fields[1], number)) {
                problems.push_back(LineText(lineNumber) +
                                   "the first line holds numbers where the columns' names "
                                   "belong.");
                return false;
            }
            if (fields.size() - 2 > kMaxDataColumns) {
                problems.push_back(LineText(lineNumber) + "more than " + std::to_string(kMaxDataColumns) +
                                   " value columns; the rest were left out.");
                // The two position columns come on top of the limit: of 302 fields 258 stay, which
                // gives 256 names. Rows that still carry all 300 values are then cut and reported
                // one by one below.
                fields.resize(kMaxDataColumns + 2);
            }
            bundle.Names.assign(fields.begin() + 2, fields.end());
            continue;
        }
        double x = 0, y = 0;
        if (fields.size() < 2 || !ParseDecimal(fields[0], x) || !ParseDecimal(fields[1], y)) {
            problems.push_back(LineText(lineNumber) +
                               "the position is not two numbers; the row was left out.");
            continue;
        }
        if (!coordinator.Convert(x, y)) {
            problems.push_back(LineText(lineNumber) + "the position cannot be placed on the map; the row was "
                                                      "left out.");
            continue;
        }
        // At least two fields are certain here, so begin() + 2 is valid; a row with a position
        // alone gives no values.
        std::vector<std::string> values(fields.begin() + 2, fields.end());
        if (values.size() > bundle.Names.size()) {
            problems.push_back(LineText(lineNumber) +
                               "more values than columns; the extra ones were left out.");
        }
        // Cuts or pads the row to one value per name. With 3 names, 5 values become 3, and a
        // single value is followed by two empty ones; only the extra ones are reported.
        values.resize(bundle.Names.size());
        bundle.AddRow(TPoint(coordinator.X, coordinator.Y), std::move(values));
    }
    // Still set when the text had no line with content, so blank lines alone also count as an
    // empty file.
    if (header) {
        problems.push_back("The file is empty.");
        return false;
    }
    // True even when every row was left out: the table was readable, and the problems tell the
    // rest.
    return true;
}

bool ReadDataLinkFile(const std::string &file, int grid, TDataBundle &bundle,
                      std::vector<std::string> &problems)
{
    // Needed here as well, because the returns below can come before ReadDataLinkText empties the
    // bundle.
    bundle.Reset();
    std::error_code ec;
    const std::filesystem::path path(file);
    if (file.empty() || !std::filesystem::is_regular_file(path, ec)) {
        problems.push_back("The file " + PathToWindows1252(file) + " cannot be found.");
        return false;
    }
    const auto size = std::filesystem::file_size(path, ec);
    // The error is tested first because a failed file_size returns the largest unsigned value,
    // which becomes -1 as int64_t and would pass the size test. A file of exactly 64 MB is
    // accepted.
    if (ec || int64_t(size) > kMaxDataFile) {
        problems.push_back("The file " + PathToWindows1252(file) +
                           (ec ? " cannot be read." : " is too large (more than 64 MB)."));
        return false;
    }
    // Binary mode leaves the line ends as they are in the file; ReadDataLinkText deals with the
    // different kinds itself.
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that could not be opened has its fail bit set and gives no bytes; without this test
    // it would be reported as empty.
    if (!in.good() && !in.eof()) {
        problems.push_back("The file " + PathToWindows1252(file) + " cannot be read.");
        return false;
    }
    return ReadDataLinkText(bytes, grid, bundle, problems);
}

const std::vector<std::string> *RowWithinReach(const TDataBundle &bundle, int32_t x, int32_t y)
{
    const TPointsTreeNode *node = bundle.Nearest(TPoint(x, y));
    if (!node)
        return nullptr;
    // Widened before subtracting, as two int32_t coordinates can lie further apart than an int32_t
    // holds. The limit itself is outside: offsets 300 and 400 give 250000, which is not below 500
    // * 500, while 299 and 400 give 249401 and the row is returned.
    const int64_t dx = int64_t(node->Point.x) - x, dy = int64_t(node->Point.y) - y;
    const int64_t reach = kDataReach;
    // Beyond the reach on either axis the square sum could not fit.
    if (dx >= reach || dx <= -reach || dy >= reach || dy <= -reach || dx * dx + dy * dy >= reach * reach)
        return nullptr;
    return TDataBundle::RowOf(node);
}

// --- The dialog -------------------------------------------------------------------

TfrmDataLink::TfrmDataLink(QWidget *parent) : TMapDialog(parent)
{
    setWindowTitle("Link to Data File ...");
    setObjectName("frmDataLink");
    setFixedSize(480, 320);
    txtFilename_ = new QLineEdit(this);
    txtFilename_->setObjectName("txtFilename");
    txtFilename_->setReadOnly(true);
    SetBoxColour(txtFilename_, QPalette::Button);
    txtFilename_->setGeometry(24, 40, 425, 22);
    cmdGo_ = new QPushButton("Go", this);
    cmdGo_->setObjectName("cmdGo");
    cmdGo_->setGeometry(328, 216, 75, 25);
    connect(cmdGo_, &QPushButton::clicked, this, [this] { cmdGoClick(); });
    if (!theForm)
        theForm = this;
}

TfrmDataLink::~TfrmDataLink()
{
    // A dialog that was not the registered one must not unregister the one that is.
    if (theForm == this)
        theForm = nullptr;
}

TfrmDataLink *TfrmDataLink::Instance() { return theForm; }

void TfrmDataLink::SetPath(const std::string &path)
{
    // The bundle is emptied in place rather than replaced, so pointers to it stay valid and see no
    // rows until Load fills it.
    path_ = path;
    loaded_ = false;
    bundle_.Reset();
    txtFilename_->setText(QString::fromStdString(path_));
}

void TfrmDataLink::showEvent(QShowEvent *event)
{
    txtFilename_->setText(QString::fromStdString(path_));
    // Centres on the part of the screen free of task bars. On a free area of 1920 by 1040 the
    // centres are (959, 519) and (239, 159), so the dialog goes to (720, 360).
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    TMapDialog::showEvent(event);
}

int TfrmDataLink::Execute() { return exec(); }

bool TfrmDataLink::Load()
{
    std::vector<std::string> problems;
    // The map gives the grid for the conversion, so it must be set before "Go"; without one the
    // grid is 0.
    const bool read = ReadDataLinkFile(path_, Map() ? Map()->GridSystem() : 0, bundle_, problems);
    // Problems do not mean failure: a file that was read may still have rows left out, and the
    // heading of the message follows read.
    if (!problems.empty()) {
        std::string text;
        for (size_t i = 0; i < problems.size() && i < kToldProblems; ++i)
            text += (i ? "\r" : "") + problems[i];
        // With 15 problems the first 12 are listed, followed by "... and 3 more."
        if (problems.size() > kToldProblems)
            text += "\r... and " + std::to_string(problems.size() - kToldProblems) + " more.";
        Global().TraceError("TfrmDataLink.Load() : " + problems.front());
        ErrorMessage((read ? "Some rows of the data file were left out.\r\r"
                           : "The data file could not be linked.\r\r") +
                     text);
    }
    return read;
}

void TfrmDataLink::cmdGoClick()
{
    // The dialog closes as Accepted even when loading failed, so callers must ask Loaded() as
    // well.
    loaded_ = Load();
    accept();
}

// --- The tool -----------------------------------------------------------------------

TDataTool::TDataTool(TToolMgr &mgr, uint8_t id) : TLayerTool(mgr, id) { GroupCode = 12; }

// The boxes are children of the tab, which may outlive the tool, so they are deleted here.
TDataTool::~TDataTool() { ClearRows(); }

TfrmDataLink &TDataTool::Form()
{
    // The tool's own dialog becomes the registered one if none existed when it was made; that case
    // falls through and returns the same object.
    if (TfrmDataLink *form = TfrmDataLink::Instance(); form && form != ownForm_.get())
        return *form;
    if (!ownForm_)
        ownForm_ = std::make_unique<TfrmDataLink>();
    return *ownForm_;
}

void TDataTool::SetMap(TPMap *map)
{
    // Setting the same map again keeps the rows and the bundle, but the lock is released either
    // way.
    if (map != map_) {
        // The rows belong to the map they were loaded for.
        ClearRows();
        bundle_ = nullptr;
    }
    TLayerTool::SetMap(map);
    locked_ = false;
}

void TDataTool::BuildUI()
{
    TUIBuilder ui(tab_);
    const int tabWidth = tab_ ? tab_->width() : 240;
    const int w = tabWidth - 2 * ui.Margin;
    auto *fileBox = ui.New<QGroupBox>(nullptr, 0, 4, 0, 100, " Data File ");
    fileEdit_ = ui.Add<QLineEdit>("txtDataFile", fileBox, 0, 24, 0, 22);
    fileEdit_->setReadOnly(true);
    SetBoxColour(fileEdit_, QPalette::Button);
    // The two buttons share the box with 8 pixels at the sides and 4 between them: for w = 200
    // they span 8 to 104 and 108 to 192.
    AddButton(ui, kLinkFileId, fileBox, 8, 60, w / 2 - 4);
    const TToolBtn *unlink = AddButton(ui, kUnlinkFileId, fileBox, w / 2 + 8, 60, w / 2 - 16);
    fileBox->setFixedHeight(TUIBuilder::Below(unlink) + 12);

    auto *editBox = ui.New<QGroupBox>(nullptr, 0, TUIBuilder::Below(fileBox) + 16, 0, 64, " Edit Data ");
    AddButton(ui, kCancelDataId, editBox, 8, 20, w / 2 - 4);
    AddButton(ui, kConfirmDataId, editBox, w / 2 + 8, 20, w / 2 - 16);

    auto *hint = new QLabel("Double-click on map to lock/unlock data.");
    hint->setAutoFillBackground(true);
    QPalette palette = hint->palette();
    palette.setColor(QPalette::Window, QApplication::palette().color(QPalette::ToolTipBase));
    hint->setPalette(palette);
    // The hint wraps where the tab is narrower than its line, and the rows
    // start below however many lines it takes.
    hint->setWordWrap(true);
    ui.Place(hint, nullptr, 0, TUIBuilder::Below(editBox) + 16, 0, 20);
    // Set after placing, because the height of the wrapped text depends on the width the label has
    // by then.
    hint->setFixedHeight(std::max(20, hint->heightForWidth(hint->width())));
    // BuildRows starts here, so the tab must be built before rows are laid out.
    rowsTop_ = TUIBuilder::Below(hint) + 4;
    TLayerTool::BuildUI();
}

void TDataTool::Refresh()
{
    TLayerTool::Refresh();
    if (!map_)
        return;
    // The document's link wins over the tool's copy, so the box follows it at each refresh with a
    // map.
    path_ = map_->GetLinkPath();
    if (fileEdit_) {
        fileEdit_->setText(QString::fromStdString(path_));
        fileEdit_->setToolTip(QString::fromStdString(path_));
    }
}

bool TDataTool::GetState(uint8_t id, bool &owned)
{
    // The box's text decides the state: a file can be linked only while it is empty and unlinked
    // only while it is not. Before the tab is built, linking is possible and unlinking is not.
    switch (id) {
    case kLinkFileId:
        owned = true;
        return map_ && (!fileEdit_ || fileEdit_->text().isEmpty());
    case kUnlinkFileId:
        owned = true;
        return map_ && fileEdit_ && !fileEdit_->text().isEmpty();
    case kCancelDataId:
    case kConfirmDataId:
        // The linked data are read only: there are no updates to cancel
        // or commit.
        owned = true;
        return false;
    default:
        return TLayerTool::GetState(id, owned);
    }
}

void TDataTool::ToolClick(QObject *sender, uint8_t id, bool &handled)
{
    // Relies on the four data ids being consecutive, 148 to 151. Cancel and confirm are taken as
    // handled but change nothing.
    if (id < kLinkFileId || id > kConfirmDataId) {
        TLayerTool::ToolClick(sender, id, handled);
        return;
    }
    handled = true;
    if (id == kLinkFileId)
        LinkFile();
    else if (id == kUnlinkFileId)
        UnlinkFile();
    UpdateButtons();
}

void TDataTool::LinkFile()
{
    if (!map_)
        return;
    FileDialogRequest request;
    request.title = "Link to Data File";
    request.filters = ParseFileFilter("Some Files (*.csv)|*.csv");
    request.flags = OFN_FILEMUSTEXIST;
    const std::optional<std::string> chosen = ShowOpenFileDialog(request);
    if (chosen) {
        // Reached only with a file chosen; a cancelled file dialog keeps the path and bundle, and
        // the same rows are built again below.
        TfrmDataLink &form = Form();
        form.SetMap(map_);
        form.SetPath(*chosen);
        // Without "Go", or with a file that could not be read, the link
        // holds no rows and the document keeps the link it had.
        bool linked = form.Execute() == QDialog::Accepted && form.Loaded();
        // The map was needed for the loading alone, so the dialog does not go on holding it.
        form.SetMap(nullptr);
        if (linked && !StoreLink(*chosen)) {
            ErrorMessage("The path of the data file is too long to be kept in the map:\r\r" +
                         PathToWindows1252(*chosen) + "\r\rNo folder or file name in it may be longer than " +
                         std::to_string(TPMap::kSectorValueMax) + " characters.");
            linked = false;
        }
        // SetPath has already emptied the bundle used before, so a failed link drops the pointer
        // instead of going back to earlier rows.
        bundle_ = linked ? &form.Bundle() : nullptr;
        if (linked)
            path_ = *chosen;
    }
    // path_ changes only on success, so after a failure the box shows the earlier link again.
    if (fileEdit_) {
        fileEdit_->setText(QString::fromStdString(path_));
        fileEdit_->setToolTip(QString::fromStdString(path_));
    }
    // BuildRows appends to the lists of boxes, so the old ones must go first or they would stay
    // beside the new.
    ClearRows();
    BuildRows();
}

bool TDataTool::StoreLink(const std::string &path)
{
    // The layers the control made or deleted on the way each close a step
    // of their own; without one around them an Undo took back one part of
    // the path and left the document linked to a file that is not there.
    // A link refused, or the one the document already holds, leaves none.
    bool stored = false;
    const std::string before = map_->GetLinkPath();
    InUndoStepIf(*map_, kDataLinkStep, [&] {
        stored = map_->SetLinkPath(path);
        return stored && map_->GetLinkPath() != before;
    });
    // Tells whether the document took the path, not whether a step was made: storing the path it
    // already holds gives true without a step.
    return stored;
}

void TDataTool::UnlinkFile()
{
    if (!map_)
        return;
    path_.clear();
    // An empty path stands for no link and goes through the same undo step as a new one.
    StoreLink(path_);
    if (fileEdit_) {
        fileEdit_->clear();
        fileEdit_->setToolTip({});
    }
    ClearRows();
    bundle_ = nullptr;
}

void TDataTool::ClearRows()
{
    // The tab may have deleted its boxes already; the QPointers are then null, and deleting null
    // does nothing.
    for (const QPointer<QLineEdit> &box : names_)
        delete box.data();
    for (const QPointer<QLineEdit> &box : values_)
        delete box.data();
    names_.clear();
    values_.clear();
    cleared_ = true;
}

void TDataTool::BuildRows()
{
    // A file with column names but no usable row gets no boxes, and MapMouse then returns early.
    if (!bundle_ || bundle_->Count() < 1 || !tab_ || !fileEdit_)
        return;
    // The file box sits inside a group box, while the rows are placed directly on the tab, so its
    // corner is converted to the tab's coordinates.
    const QPoint editAt = fileEdit_->mapTo(tab_.data(), QPoint(0, 0));
    // A third goes to the name and the rest to the value, with 2 pixels between: for a width of
    // 240 the name takes 80 and the value 158, starting at 82.
    const int third = fileEdit_->width() / 3;
    int y = rowsTop_;
    for (const std::string &name : bundle_->Names) {
        auto *nameBox = new QLineEdit(FromWindows1252(name), tab_.data());
        nameBox->setReadOnly(true);
        nameBox->setFrame(false);
        SetBoxColour(nameBox, QPalette::Button);
        nameBox->setToolTip(FromWindows1252(name));
        nameBox->setGeometry(editAt.x(), y + 3, third, 16);
        // Qt keeps a child added to a visible parent hidden until it is shown.
        nameBox->show();
        auto *valueBox = new QLineEdit(tab_.data());
        valueBox->setObjectName("txtDataValue");
        valueBox->setReadOnly(true);
        // The lock outlasts a new link on the same map, so new boxes take the colour of the
        // present state.
        SetBoxColour(valueBox, locked_ ? QPalette::ToolTipBase : QPalette::Base);
        valueBox->setGeometry(editAt.x() + third + 2, y, 2 * third - 2, 20);
        valueBox->show();
        names_.emplace_back(nameBox);
        values_.emplace_back(valueBox);
        y += 20;
    }
}

void TDataTool::ShowRecord(const std::vector<std::string> &values)
{
    // Values match boxes by position, as both follow the order of Names; a box beyond the end of
    // the values is emptied.
    for (size_t i = 0; i < values_.size(); ++i) {
        if (!values_[i])
            continue;
        const QString text = i < values.size() ? FromWindows1252(values[i]) : QString();
        values_[i]->setText(text);
        values_[i]->setToolTip(text);
    }
    cleared_ = false;
}

void TDataTool::ClearRecord()
{
    // Only the texts go; unlike ClearRows, this keeps the boxes for the next row found.
    for (const QPointer<QLineEdit> &box : values_)
        if (box) {
            box->clear();
            box->setToolTip({});
        }
    cleared_ = true;
}

void TDataTool::MapMouse(TPMap &map)
{
    TLayerTool::MapMouse(map);
    if (&map != map_ || !shown_ || values_.empty() || !bundle_)
        return;
    const TMouseEventArgs args = map.MouseArgs;
    // Locking keeps the values shown by the last event. Unlocking goes on below, so the same
    // double-click already shows the row under the pointer.
    if (args.EventId == kMouseLeftDouble) {
        locked_ = !locked_;
        for (const QPointer<QLineEdit> &box : values_)
            if (box)
                SetBoxColour(box, locked_ ? QPalette::ToolTipBase : QPalette::Base);
    }
    if (locked_)
        return;
    // The rows are held in centimetres of the grid, as the file's positions
    // were read; the pointer is in the document's own units.
    const double k = UnitsPerCentimetre();
    // Clamped while still a double, since converting a value outside int32_t's range is undefined.
    // With 2.5 units to the centimetre, 1000 becomes 400.
    const auto centimetres = [k](int32_t v) {
        return int32_t(std::clamp(std::nearbyint(v / k), double(INT32_MIN), double(INT32_MAX)));
    };
    if (const std::vector<std::string> *row =
            RowWithinReach(*bundle_, centimetres(args.X), centimetres(args.Y)))
        ShowRecord(*row);
    else
        ClearRecord();
}
