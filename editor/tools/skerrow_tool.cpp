/*
 * Builds the tab and carries a write from the button click to the copied sets. The mode boxes
 * store two options, and ShowStatus derives deviceMode_ from the first of them; the button states
 * and WriteDataSet depend on that flag. A click on Write runs SKWOk and the title check.
 * WriteDataSet then empties the staging folder, writes the map and the selected surveys there,
 * closes the datastore and copies the result, through remote_ to a device or through WriteDesktop
 * to a folder. The closing has to come before the copying, and registering on the device comes
 * last, limited to sets that arrived whole.
 */
#include "editor/tools/skerrow_tool.h"

#include "editor/exchange/mobile_link_form.h"
#include "editor/exchange/skw_set_writer.h"
#include "editor/exchange/survey_defn.h"
#include "editor/shell/map/tpmap.h"
#include "editor/shell/support/data_folders.h"
#include "editor/shell/support/file_routines.h"
#include "editor/shell/support/global.h"
#include "editor/shell/support/messages.h"
#include "editor/shell/support/reg_link.h"
#include "editor/shell/support/shell_routines.h"
#include "editor/shell/tools/tool_manager.h"
#include "editor/shell/tools/ui_builder.h"
#include "editor/tools/tab_support.h"

#include "platform/file_dialog.h"
#include "platform/text_codec.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>

#include <filesystem>
#include <system_error>

namespace {

// The program's datastore unless a test replaces it.
TSKWWriterFactory &WriterFactory()
{
    // Made on first use and returned by reference, so SetWriterFactory can replace it at any time
    // before a write; a writer already created is not affected.
    static TSKWWriterFactory factory = NewSKWDataStoreWriter;
    return factory;
}

// The two overloads are inverses, chosen by the argument's type. Titles and messages are held as
// Windows-1252 bytes, while paths go through QString::fromStdString as UTF-8. Mixing the two
// garbles any letter outside ASCII, which is why messages pass paths through PathToWindows1252
// first.
QString Text(const std::string &s) { return FromWindows1252(s); }
std::string Text(const QString &s) { return ToWindows1252(s); }

bool Exists(const std::string &path) { return QFileInfo::exists(QString::fromStdString(path)); }

// A set's file name: the title's letters as the file system spells them, as
// the datastore names a set's files.
std::string SetFile(const std::string &name) { return Windows1252ToPath(name) + ".gdb"; }

// Whether the folder holds the set's file, under its name in the file
// system's spelling or by the name's own Windows-1252 bytes, as the
// datastore once named its sets.
bool HasSet(const std::string &folder, const std::string &name)
{
    // The error_code overloads keep exists from throwing; a folder that cannot be examined counts
    // as not holding the set. For a title "Café" the first test looks for the é as the bytes C3
    // A9, the second as the single byte E9.
    std::error_code ec;
    return std::filesystem::exists(folder + SetFile(name), ec) ||
           std::filesystem::exists(folder + name + ".gdb", ec);
}

// The name of the first file of the source folder that the target folder
// lacks or holds older (a copy that failed); empty when there is none.
std::string FileNotCopied(const std::string &source, const std::string &target)
{
    namespace fs = std::filesystem;
    // Looks at the folder's own files and does not descend into subfolders. A target with the same
    // write time as its source passes; an older one is reported.
    std::error_code ec;
    for (fs::directory_iterator it(source, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec))
            continue;
        const fs::path there = fs::path(target) / it->path().filename();
        // A separate code from ec, because the loop condition reads ec: a file missing from the
        // target must not look like a failure to list the source.
        std::error_code missing;
        if (!fs::is_regular_file(there, missing) ||
            fs::last_write_time(there, missing) < fs::last_write_time(it->path(), missing) || missing)
            return it->path().filename().string();
    }
    return {};
}

} // namespace

void TSkerrowTool::SetWriterFactory(TSKWWriterFactory factory) { WriterFactory() = std::move(factory); }

TSkerrowTool::TSkerrowTool(TToolMgr &mgr, uint8_t id) : TORVUITool(mgr, id)
{
    // Named only: the folders are made when a write needs them.
    std::string base;
    // localData_ stays empty when the system names no such folder, and WriteDataSet then refuses
    // to run. Names are appended to it without a separator, so it must end in a slash; a value
    // given to SetLocalDataFolder has to keep to that as well.
    if (GetSpecialFolder(CSIDL_LOCAL_APPDATA, base))
        localData_ = base + "/" + kEditorFolderTail;
    // The folder that holds the editor's own documents folder.
    if (GetSpecialFolder(CSIDL_PERSONAL, base))
        desktopBase_ = base + "/";
}

TSkerrowTool::~TSkerrowTool() = default;

std::string TSkerrowTool::StagingFolder() const
{
    // An empty base gives an empty result and not a relative path, which would point into whatever
    // the current directory is. DesktopDatabaseFolder does the same.
    return localData_.empty() ? std::string() : TSKWRemote::DatabaseFolder(localData_);
}

std::string TSkerrowTool::DesktopDatabaseFolder() const
{
    return desktopBase_.empty() ? std::string() : TSKWRemote::DatabaseFolder(desktopBase_);
}

std::string TSkerrowTool::TemplatesFolder() const
{
    // Asked of the system at each call, unlike the two base folders, which the constructor reads
    // once.
    std::string base;
    return GetSpecialFolder(CSIDL_PERSONAL, base) ? base + "/" + kEditorFolderTail + "Surveys/"
                                                  : std::string();
}

std::string TSkerrowTool::QuarrowFile() const
{
    // The stored value is a folder, so the program's name is added here. An empty result means no
    // folder is recorded; GetState uses that to disable the button.
    std::string path;
    Global().AppKey().ReadString("Path", path, "");
    if (path.empty())
        return {};
    AddBackslash(path);
    return path + "Quarrow.exe";
}

std::string TSkerrowTool::NameProblem(const std::string &name)
{
    // An empty name passes here; WriteSKWFile turns away an empty title before this check is
    // reached.
    bool bad = name.find("..") != std::string::npos;
    // The casts matter where char is signed: é is the byte E9, which would read as -23, fall below
    // 32 and be refused as a control character. As unsigned it is 233 and is accepted.
    for (char c : name)
        bad = bad || c == '/' || c == '\\' || c == '*' || c == '?' || c == ':' || (unsigned char)c < 32 ||
              (unsigned char)c == 127;
    if (!bad)
        return {};
    return "\"" + name + "\" cannot name a map set." + "\n\n" +
           "A title must not hold \"/\", \"\\\", \"*\", \"?\", \":\", \"..\" or control characters.";
}

bool TSkerrowTool::GetState(uint8_t id, bool &owned)
{
    // The tab's own id and its three buttons are owned; for any other id both owned and the result
    // are false.
    owned = id == id_ || id == kSkerrowConnectId || id == kSkerrowWriteId || id == kSkerrowQuarrowId;
    switch (id) {
    case kSkerrowConnectId: {
        // Connecting makes sense just in device mode while no device is there. Asking for this
        // button's state also refreshes the status label, so the label follows the connection
        // without a click.
        const bool enabled = deviceMode_ && !remote_.IsConnected();
        if (uiBuilt_)
            ShowStatus();
        return enabled;
    }
    case kSkerrowWriteId:
        // Desktop mode needs no connection. In both modes at least one template has to be
        // selected, which is why a change of selection in the list calls UpdateButtons.
        if (deviceMode_ && !remote_.IsConnected())
            return false;
        return !SelectedTemplates().empty();
    case kSkerrowQuarrowId: {
        // The file is looked up each time, so the button follows the program being installed or
        // removed. A negative size is taken to mean there is no such file.
        const std::string file = QuarrowFile();
        return !file.empty() && FileSizeOf(file) >= 0;
    }
    default:
        return owned;
    }
}

void TSkerrowTool::ToolClick(QObject *sender, uint8_t id, bool &handled)
{
    switch (id) {
    case kSkerrowConnectId: {
        handled = true;
        // An existing form is reused; otherwise a temporary one is made, and own destroys it when
        // this case is left. exec returns after the dialog closes, so the label and buttons are
        // refreshed with the connection as the user left it.
        TfrmMobileLink *form = TfrmMobileLink::Instance();
        std::unique_ptr<TfrmMobileLink> own;
        if (!form) {
            own = std::make_unique<TfrmMobileLink>(tab_);
            form = own.get();
        }
        form->exec();
        ShowStatus();
        UpdateButtons();
        return;
    }
    case kSkerrowWriteId:
        handled = true;
        WriteSKWFile();
        UpdateButtons();
        return;
    case kSkerrowQuarrowId: {
        handled = true;
        const std::string file = QuarrowFile();
        const QFileInfo info(QString::fromStdString(file));
        // Follows the ShellExecute convention, where a result of 32 or less is an error code and a
        // larger one means the program started. Its own folder is passed as the working directory.
        if (ShellRun(0, file, "", SW_SHOWNORMAL, info.path().toStdString()) <= 32)
            ErrorMessage("Unable to start \"" + PathToWindows1252(file) + "\".");
        return;
    }
    default:
        TORVUITool::ToolClick(sender, id, handled);
    }
}

void TSkerrowTool::BuildUI()
{
    TUIBuilder ui(tab_);
    const int width = tab_ ? tab_->width() : 240;

    auto *statusBox = ui.New<QGroupBox>(nullptr, 0, 4, 0, 56, " Status ");
    AddButton(ui, kSkerrowConnectId, statusBox, -80, 20, 72);
    status_ = new QLabel;
    status_->setObjectName("lblSkerrowStatus");
    QFont bold = status_->font();
    bold.setBold(true);
    status_->setFont(bold);
    ui.Place(status_, statusBox, 0, 24, statusBox->width() - 84, 0);

    auto *modeBox =
        ui.New<QGroupBox>(nullptr, 0, TUIBuilder::Below(statusBox) + 12, 0, 20 + 32 + 32, " Mode ");
    desktop_ = ui.Add<QCheckBox>("chkDesktopMode", modeBox, 8, 20, 0, 0, "Use Desktop mode (eg tablet PC)");
    chooseFolder_ =
        ui.Add<QCheckBox>("chkChooseFolder", modeBox, 8, 20 + 32, 0, 0, "Choose folder when writing data");
    // Both boxes must be loaded from the options before ModeClick runs at the end of this method,
    // because ModeClick stores what the boxes show and would otherwise overwrite the user's
    // settings. Setting them here does not emit clicked, which comes from user action.
    desktop_->setChecked(Global().GetOption(kOptionMobileDesktopLow));
    chooseFolder_->setChecked(Global().GetOption(kOptionMobileDesktopHigh));
    QObject::connect(desktop_.data(), &QCheckBox::clicked, [this] { TellIfSettingsNotStored(ModeClick()); });
    QObject::connect(chooseFolder_.data(), &QCheckBox::clicked,
                     [this] { TellIfSettingsNotStored(ModeClick()); });

    auto *surveyBox =
        ui.New<QGroupBox>(nullptr, 0, TUIBuilder::Below(modeBox) + 12, 0, 280, " Survey Templates ");
    templates_ = ui.Add<QListWidget>("lstTemplates", surveyBox, 0, 20, 0, 120);
    templates_->setSelectionMode(QAbstractItemView::MultiSelection);
    QObject::connect(templates_.data(), &QListWidget::itemSelectionChanged, [this] { UpdateButtons(); });
    progress_ = ui.Add<QProgressBar>("pbrSkerrow", surveyBox, 0, TUIBuilder::Below(templates_) + 16, 0, 18);
    progress_->setRange(0, 100);
    title_ = ui.Add<QLineEdit>("edtDatasetTitle", surveyBox, 0, TUIBuilder::Below(progress_) + 24, 0, 0);
    ui.AddCaption("Dataset Title", title_, true);
    // Beside the Write button the messages ("Downloading Datasets ...") are
    // wider than the tool page leaves them: they wrap onto a second line,
    // for which the box is 16 pixels taller.
    message_ = ui.Add<QLabel>("lblSkerrowMessage", surveyBox, 0, TUIBuilder::Below(title_) + 16,
                              surveyBox->width() - 96, 32);
    message_->setWordWrap(true);
    message_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    AddButton(ui, kSkerrowWriteId, surveyBox, -80, TUIBuilder::Below(title_) + 12, 72);
    TToolBtn *quarrow = AddButton(ui, kSkerrowQuarrowId, nullptr, 0, 0, 0);
    ui.Place(quarrow, nullptr, 0, TUIBuilder::Below(surveyBox) + 12, width, 25);

    // Enables or greys the folder box to suit the loaded mode. The result is dropped here, whereas
    // a user's click passes it to TellIfSettingsNotStored.
    ModeClick();
    ShowStatus();
    TORVUITool::BuildUI();
}

bool TSkerrowTool::ModeClick()
{
    if (!desktop_ || !chooseFolder_)
        return true;
    // Choosing a folder applies to desktop mode alone. The box is greyed and not cleared, and its
    // value is still stored, so the choice survives a switch to device mode and back.
    chooseFolder_->setEnabled(desktop_->isChecked());
    bool stored = Global().SetOption(kOptionMobileDesktopLow, desktop_->isChecked());
    // SetOption stands to the left of && so that the second option is stored even when the first
    // could not be.
    stored = Global().SetOption(kOptionMobileDesktopHigh, chooseFolder_->isChecked()) && stored;
    // ShowStatus goes first because it refreshes deviceMode_, which GetState reads to decide the
    // buttons.
    ShowStatus();
    UpdateButtons();
    return stored;
}

void TSkerrowTool::ShowStatus()
{
    // An empty list is read again at each refresh, so templates added later appear without
    // rebuilding the tab. A filled list is left alone, which keeps the user's selection.
    if (templates_ && templates_->count() == 0)
        ListSurveys();
    // Done before the label test, so the mode is brought up to date even when the tab has no
    // controls yet.
    deviceMode_ = !Global().GetOption(kOptionMobileDesktopLow);
    if (!status_)
        return;
    std::string text = deviceMode_ && remote_.IsConnected() ? "Connected" : "Not Connected";
    if (!deviceMode_)
        text = "Desktop Mode";
    status_->setText(Text(text));
}

void TSkerrowTool::ListSurveys()
{
    Global().TraceNote("SKWTool.ListSurveys()");
    if (!templates_)
        return;
    templates_->clear();
    const std::string folder = TemplatesFolder();
    if (folder.empty() || !QFileInfo(QString::fromStdString(folder)).isDir())
        return;
    // Every file of any attributes, a template linked in from elsewhere as
    // well; a link to nothing has no title and is left out below.
    const QDir dir(QString::fromStdString(folder));
    for (const QFileInfo &file :
         dir.entryInfoList({"*.txt"}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
        std::string title;
        // Success is judged by the title alone: a file that yields none gets no row.
        TSurveyDefn::ReadTitle(file.absoluteFilePath().toStdString(), title);
        if (title.empty())
            continue;
        // Giving the list to the constructor adds the row and hands the list its ownership. The
        // path is kept in UserRole, since the shown title need not resemble the file's name;
        // SelectedTemplates reads it back from there.
        auto *item = new QListWidgetItem(Text(title), templates_);
        item->setData(Qt::UserRole, file.absoluteFilePath());
    }
}

std::vector<std::pair<std::string, std::string>> TSkerrowTool::SelectedTemplates() const
{
    std::vector<std::pair<std::string, std::string>> selected;
    if (!templates_)
        return selected;
    // Walking the rows gives list order whatever order the user clicked in. Titles go back to
    // Windows-1252, while paths stay UTF-8 for opening the files.
    for (int i = 0; i < templates_->count(); ++i)
        if (const QListWidgetItem *item = templates_->item(i); item->isSelected())
            selected.emplace_back(Text(item->text()), item->data(Qt::UserRole).toString().toStdString());
    return selected;
}

void TSkerrowTool::StatusMsg(const std::string &text)
{
    if (message_) {
        // The write runs inside the click handler, without returning to the event loop, so a plain
        // setText would not show until the end. repaint draws the label at once.
        message_->setText(Text(text));
        message_->repaint();
    }
    Global().TraceText("SKWTool.StatusMsg = " + text);
}

bool TSkerrowTool::SKWOk()
{
    // Registration is required in both modes. After that, device mode needs a live connection and
    // desktop mode needs Database.gdb in the documents-based folder, even if the sets are to go to
    // a folder the user picks. The option is read directly, so the answer does not depend on
    // ShowStatus having run.
    bool ok = TSKWRegistration().Registered();
    if (ok) {
        if (!Global().GetOption(kOptionMobileDesktopLow))
            ok = remote_.IsConnected();
        else
            ok = !desktopBase_.empty() && Exists(DesktopDatabaseFolder() + "Database.gdb");
    }
    Global().TraceNote(ok ? "SKWTool.SKWOk() = TRUE" : "SKWTool.SKWOk() = FALSE");
    return ok;
}

bool TSkerrowTool::WriteSKWFile()
{
    Global().TraceEntry("SKWTool.WriteSKWFile()");
    Global().TraceText("State = " + (status_ ? Text(status_->text()) : std::string()));
    bool result = SKWOk();
    if (!result) {
        const bool desktop = Global().GetOption(kOptionMobileDesktopLow);
        ErrorMessage(std::string("The Skerrow database is not in the expected location.") + "\n\n" +
                     (desktop
                          ? "Check that Skerrow is installed on this PC."
                          : "Check that a mobile device is connected and that it has Skerrow installed."));
        Global().TraceError("SKWTool : No database found");
    }
    const std::string title = title_ ? Text(title_->text()) : std::string();
    // The size counts Windows-1252 bytes, one for each letter, so "é" counts once; 31 letters pass
    // and 32 do not. The limit covers the typed title, not the longer names that WriteDataSet
    // forms from it.
    if (result && (title.empty() || title.size() > kMaxTitle)) {
        ErrorMessage(std::string("Please enter a title for this map set.") + "\n" +
                     "The title must not exceed 31 characters.");
        if (title_)
            title_->setFocus();
        result = false;
    }
    if (result)
        result = WriteDataSet(title);
    Global().TraceExit("SKWTool.WriteFile()");
    return result;
}

bool TSkerrowTool::WriteDataSet(const std::string &title)
{
    Global().TraceEntry("SKWTool.WriteDataSet(" + title + ")");
    Global().TraceText("Datapath = " + localData_);
    // Read again here, so a call that does not come through the tab still follows the stored
    // option.
    deviceMode_ = !Global().GetOption(kOptionMobileDesktopLow);
    const auto selected = SelectedTemplates();
    const auto done = [&](bool result) {
        Global().TraceExit("SKWTool.WriteDataSet()");
        return result;
    };
    // Every name goes into file names, patterns and device paths: all are
    // checked before anything is touched.
    std::vector<std::string> names{title};
    // With the title "Farm" and a template "Weeds" the set is called "Farm Weeds". The shared
    // beginning is what WriteDesktop later uses to find the sets.
    for (const auto &[templateTitle, file] : selected)
        names.push_back(title + " " + templateTitle);
    for (const std::string &name : names)
        if (const std::string problem = NameProblem(name); !problem.empty()) {
            ErrorMessage(problem);
            return done(false);
        }
    // Must come before the staging folder is cleared, since without a local folder there is no
    // valid path to clear.
    if (localData_.empty()) {
        ErrorMessage("There is no local data folder to write the map sets in.");
        return done(false);
    }
    if (!map_) {
        ErrorMessage("There is no map to write.");
        return done(false);
    }
    const std::string staging = StagingFolder();
    // Sets left from an earlier run have to go before the writer opens its datastore. Otherwise an
    // old "Farm Soils" would be picked up by its beginning and copied along with a new "Farm".
    ClearFolder(staging);
    QDir().mkpath(QString::fromStdString(staging));
    // An empty factory and a factory that returns null end the same way, with the message below.
    std::unique_ptr<TSKWSetWriter> writer = WriterFactory() ? WriterFactory()(localData_) : nullptr;
    if (!writer) {
        ErrorMessage("The Skerrow datastore could not be opened.");
        return done(false);
    }

    // Asked where the sets are headed, the device or the desktop's database folder, and before any
    // writing, so a title already in use costs no long export.
    const bool taken =
        deviceMode_ ? remote_.DeviceHasDatabase(title) : HasSet(DesktopDatabaseFolder(), title);
    if (taken) {
        Global().TraceText("SKWTool : \"" + title + "\" already exists");
        ErrorMessage("\"" + title + "\" is already in the database." + "\n\n" +
                     "Please remove it or use a different title.");
        return done(false);
    }

    StatusMsg("Starting ...");
    std::vector<std::string> noted;
    const auto progress = [this](int percent) {
        if (progress_)
            progress_->setValue(percent);
    };
    // The map's own set is essential and its failure ends the write. A survey that fails is merely
    // left out of noted, and the rest go on.
    if (!writer->WriteMap(title, *map_, true, progress)) {
        StatusMsg("Not written");
        return done(false);
    }
    noted.push_back(title);
    for (const auto &[templateTitle, file] : selected) {
        const std::string name = title + " " + templateTitle;
        if (writer->WriteSurvey(name, *map_, file)) {
            Global().TraceText("Writing : \"" + name + "\"");
            noted.push_back(name);
        }
    }
    // The copies below read the files the writer produced, so it must be gone by then and not live
    // on to the end of the method.
    writer.reset(); // the datastore closes

    std::string finalMessage = "Finished";
    if (deviceMode_) {
        if (remote_.IsConnected()) {
            const std::string source = localData_ + "Skerrow Database";
            StatusMsg("Downloading Rasters ...");
            remote_.ProgressBar = progress_;
            remote_.StartTransfer();
            remote_.CopyRasterFolders(title, source);
            StatusMsg("Downloading Datasets ...");
            remote_.CopyDatabases(title, source);
            // A set whose copy ended short is not registered.
            std::vector<std::string> whole, broken;
            // Both lists keep the order of noted, where the title comes first. If "Farm Weeds"
            // ends short among "Farm", "Farm Weeds" and "Farm Pests", whole is "Farm", "Farm
            // Pests" and broken is "Farm Weeds".
            for (const std::string &name : noted)
                (remote_.CopiedWhole(source + "/" + SetFile(name)) ? whole : broken).push_back(name);
            bool shortRaster = false;
            // A short copy that is not a .gdb file is counted as a raster tile. It changes the
            // final message but does not keep a set from being registered.
            for (const std::string &file : remote_.ShortCopies())
                shortRaster = shortRaster || !file.ends_with(".gdb");
            // Because the order is kept, looking at the front is enough to tell whether the map's
            // own set arrived whole.
            if (!whole.empty() && whole.front() == title)
                remote_.NewMapView(title);
            else
                whole.clear(); // without the map's own set there is no view to add to
            // Runs backwards, so surveys are added from last to first and the map's own set comes
            // last: "Farm Pests", then "Farm" in the example above. NewMapView has to come before
            // this loop, which adds to the view.
            for (auto it = noted.rbegin(); it != noted.rend(); ++it)
                if (std::find(whole.begin(), whole.end(), *it) != whole.end())
                    remote_.AddMapDatabase(*it);
            if (!broken.empty() || shortRaster) {
                std::string list;
                for (const std::string &name : broken)
                    list += "\n" + name;
                ErrorMessage("The copy to the device ended early" +
                             std::string(broken.empty() ? "; some raster tiles are incomplete."
                                                        : ". These map sets were not registered:") +
                             list);
                finalMessage = "Copy incomplete";
            }
        } else {
            Global().TraceText("SKWTool : device not connected, nothing sent");
            finalMessage = "Not sent: no device";
        }
    } else if (!WriteDesktop(title))
        finalMessage = "Copy incomplete";
    StatusMsg(finalMessage);
    // True means the map's set was written to staging. Whether it also reached its destination is
    // told by the message label.
    return done(true);
}

bool TSkerrowTool::WriteDesktop(const std::string &title)
{
    Global().TraceEntry("SKWTool.WriteDesktop(" + title + ")");
    const std::string source = localData_ + "Skerrow Database/";
    std::string destination;
    if (Global().GetOption(kOptionMobileDesktopHigh)) {
        FileDialogRequest request;
        request.title = "Save Skerrow map set";
        request.initialPath = DesktopDatabaseFolder() + Windows1252ToPath(title);
        const std::optional<std::string> chosen = ShowSaveFileDialog(request, "gdb");
        // Cancelling is not a failure: nothing is copied and the result is true.
        if (!chosen) {
            Global().TraceExit("SKWTool.WriteDesktop()");
            return true;
        }
        // Just the folder of the chosen path is used. Picking "D:/Maps/Other.gdb" copies into
        // "D:/Maps/" under the staged names, since the sets and their raster folders are matched
        // by title.
        destination = QFileInfo(QString::fromStdString(*chosen)).absolutePath().toStdString() + "/";
    } else
        destination = DesktopDatabaseFolder();
    Global().TraceText("Destination = " + destination);
    bool whole = true;
    // Every entry whose name begins with the title, compared as text: a
    // name filter would read "[" in a title as the start of a set of letters.
    // The datastore spells the names in UTF-8, which Qt reads as letters.
    const QDir dir(QString::fromStdString(source));
    // For "Farm" this takes in "Farm.gdb", "Farm Weeds.gdb" and any folder whose name starts with
    // "Farm". The comparison is case-sensitive.
    const QString prefix = QFile::decodeName(QByteArray::fromStdString(Windows1252ToPath(title)));
    for (const QFileInfo &entry : dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                    QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
        if (!entry.fileName().startsWith(prefix))
            continue;
        const std::string name = QFile::encodeName(entry.fileName()).toStdString();
        if (entry.isDir()) {
            const std::string target = destination + name;
            // mkpath also succeeds when the folder already exists, so copying over an earlier
            // result is no error.
            if (!QDir().mkpath(QString::fromStdString(target))) {
                ErrorMessage("Unable to create directory " + PathToWindows1252(target));
                whole = false;
                break;
            }
            CopyNewerFiles(entry.absoluteFilePath().toStdString(), target);
            // Every file of the folder now stands there, as new as its
            // source: a tile that could not be copied is told, not passed over.
            const std::string failed = FileNotCopied(entry.absoluteFilePath().toStdString(), target);
            if (!failed.empty()) {
                ErrorMessage("Unable to copy \"" + PathToWindows1252(failed) + "\" to " +
                             PathToWindows1252(target + "/"));
                whole = false;
                break;
            }
        } else if (!CopyFileOver(entry.absoluteFilePath().toStdString(), destination + name)) {
            ErrorMessage("Unable to copy \"" + PathToWindows1252(name) + "\" to " +
                         PathToWindows1252(destination));
            whole = false;
            break;
        }
    }
    Global().TraceExit("SKWTool.WriteDesktop()");
    return whole;
}
