/*
 * Keeps the program-wide settings and the trace log behind one shared object. Registry links are
 * made on demand by Link, and the options are bits of a single integer that is read from the
 * registry at each call, not cached. Trace lines go through Trace to the trace window's model,
 * which exists only between StartLog and StopLog; outside that span they are dropped.
 */
#include "editor/shell/support/global.h"

#include "editor/shell/support/data_folders.h"
#include "editor/shell/support/messages.h"
#include "editor/shell/support/paths.h"
#include "editor/shell/support/tracer_form.h"

#include "platform/text_codec.h"

#include <QFile>

#include <cstdio>

// Constructor and destructor are defined here because the header only forward-declares
// TTracerForm, and deleting it through unique_ptr needs the full type.
TGlobal::TGlobal() = default;
TGlobal::~TGlobal() = default;

TRegLink &TGlobal::Link(std::unique_ptr<TRegLink> &link, const char *key)
{
    // The key matters only on the first call; later calls return the link already stored in the
    // member.
    if (!link)
        link = std::make_unique<TRegLink>(HKEY_CURRENT_USER, key);
    return *link;
}

TRegLink &TGlobal::AppKey() { return Link(appKey_, "\\Software\\Vorn Technology\\ORVPro"); }
TRegLink &TGlobal::SettingsKey()
{
    return Link(settingsKey_, "\\Software\\Vorn Technology\\ORVPro\\Settings");
}
TRegLink &TGlobal::ToolbarsKey()
{
    return Link(toolbarsKey_, "\\Software\\Vorn Technology\\ORVPro\\Toolbars");
}
TRegLink &TGlobal::MenusKey() { return Link(menusKey_, "\\Software\\Vorn Technology\\ORVPro\\Menus"); }
TRegLink &TGlobal::EngineSettingsKey()
{
    return Link(engineSettingsKey_, "\\Software\\KRT\\GORM 8.0\\Settings");
}
TRegLink &TGlobal::ConvertersKey() { return Link(convertersKey_, "\\Software\\KRT\\GORM 8.0\\Converters"); }

void TGlobal::StartLog(const std::string &folder)
{
    const std::string log = PathJoin(folder, "Orvane.log");
    // Each step is skipped when its file is missing.
    std::remove((log + "2").c_str());
    // Oldest first: moving the current log to "1" before "1" has gone to "2" would overwrite the
    // previous log.
    std::rename((log + "1").c_str(), (log + "2").c_str());
    std::rename(log.c_str(), (log + "1").c_str());

    tracer_ = std::make_unique<TTracerForm>();
    tracer_->Model().OpenLog(log);
    tracer_->Model().SetProblemCallback([this](const std::string &text) { ReportProblem(text); });
}

void TGlobal::StopLog() { tracer_.reset(); }

bool TGlobal::CheckDebugMode(bool requested)
{
    const bool access = AppKey().GetInteger("Debug", 0) == kDebugAccessValue;
    // Asking with false switches debug mode off even when the registry grants access.
    debugMode_ = requested && access;
    return access;
}

bool TGlobal::GetOption(int bit)
{
    if (bit < 0 || bit > 31)
        return false;
    // With the default 10 (binary 1010), bit 3 gives 1 and bit 0 gives 0. The unsigned cast keeps
    // bit 31 an ordinary bit.
    return (uint32_t(SettingsKey().GetInteger("Options", kDefaultOptions)) >> bit) & 1u;
}

bool TGlobal::SetOption(int bit, bool on)
{
    if (bit < 0 || bit > 31)
        return true; // no such option: nothing to keep
    // The whole value is read and written back so the other bits survive. When it is missing, the
    // defaults are stored along with the change: setting bit 4 writes 10 + 16 = 26.
    uint32_t options = uint32_t(SettingsKey().GetInteger("Options", kDefaultOptions));
    options = on ? options | (1u << bit) : options & ~(1u << bit);
    return SettingsKey().WriteInteger("Options", int32_t(options));
}

void TGlobal::ReportProblem(const std::string &)
{
    // The folder path is converted because message texts are Windows-1252.
    InfoMessage("An unusual but not entirely unexpected error has occurred.\n\n"
                "Please send the log file \"Orvane.log\" from the folder \"" +
                PathToWindows1252(LocalDataFolder()) + "\" to Vorn Technology's support.");
}

std::string TGlobal::CommonDataFolder() const { return EditorDataFolder(CSIDL_COMMON_APPDATA); }
std::string TGlobal::AppDataFolder() const { return EditorDataFolder(CSIDL_APPDATA); }
std::string TGlobal::LocalDataFolder() const { return EditorDataFolder(CSIDL_LOCAL_APPDATA); }
std::string TGlobal::DocumentsFolder() const { return EditorDataFolder(CSIDL_PERSONAL); }

void TGlobal::Trace(void (TTracerModel::*line)(const std::string &), const std::string &text)
{
    // This one null check covers all the trace methods, which differ only in the model method they
    // pass.
    if (tracer_)
        (tracer_->Model().*line)(text);
}

void TGlobal::TraceEntry(const std::string &name) { Trace(&TTracerModel::TraceEntry, name); }
void TGlobal::TraceExit(const std::string &name) { Trace(&TTracerModel::TraceExit, name); }
void TGlobal::TraceNote(const std::string &text) { Trace(&TTracerModel::TraceNote, text); }
void TGlobal::TraceText(const std::string &text) { Trace(&TTracerModel::TraceText, text); }
void TGlobal::TraceProblem(const std::string &text) { Trace(&TTracerModel::TraceProblem, text); }
void TGlobal::TraceError(const std::string &text) { Trace(&TTracerModel::TraceError, text); }

TGlobal &Global()
{
    static TGlobal *global = new TGlobal;
    return *global;
}

bool StoreTextFont(const std::string &faceName, int32_t size)
{
    const TRegLink text(HKEY_CURRENT_USER, "\\Software\\KRT\\GORM 8.0\\Text");
    const bool stored = text.WriteString("FaceName", faceName);
    // The write stands before "&& stored" so that a failed face name does not keep the size from
    // being written.
    return text.WriteInteger("Size", size) && stored;
}
