/*
 * Starts programs, opens documents with xdg-open, and supplies version texts and a font list.
 * ShellOpen and ShellRun describe the start in a ShellLaunch and pass it to Launch, which hands it
 * to the hook or starts a detached process. ShellOpenFollowed keeps its process as a child
 * instead, so it can report how xdg-open ended. All of them share the one static hook, which takes
 * the place of a real start while it is set.
 */
#include "editor/shell/support/shell_routines.h"

#include "platform/text_codec.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QSysInfo>
#include <QUrl>

namespace {

ShellLaunchHook &Hook()
{
    static ShellLaunchHook hook;
    return hook;
}

// True from a detached start means that the program began, not that it succeeded. The show mode
// reaches the hook but plays no part in the process start.
bool Launch(const ShellLaunch &launch)
{
    if (Hook())
        return Hook()(launch);
    QStringList arguments;
    for (const std::string &a : launch.arguments)
        arguments << QFile::decodeName(a.c_str());
    return QProcess::startDetached(QFile::decodeName(launch.program.c_str()), arguments,
                                   QFile::decodeName(launch.workingFolder.c_str()));
}

bool IsWebLink(const std::string &text)
{
    const QUrl url(QString::fromStdString(text), QUrl::StrictMode);
    // The scheme must be longer than one letter so that a drive letter, as in "C:/a", is not taken
    // for one. Requiring a host also turns away forms such as "mailto:".
    return url.isValid() && url.scheme().size() > 1 && !url.host().isEmpty();
}

} // namespace

ShellLaunchHook SetShellLaunchHook(ShellLaunchHook hook)
{
    ShellLaunchHook old = std::move(Hook());
    Hook() = std::move(hook);
    return old;
}

bool ShellOpen(HWND, const std::string &document)
{
    if (document.empty())
        return false;
    // Once xdg-open has started, a failure to show the document goes unnoticed here;
    // ShellOpenFollowed is the way to hear of it.
    return Launch({"xdg-open", {document}, {}, SW_SHOWNORMAL});
}

std::string ShellOpenFailure(int exitCode, const std::string &needed)
{
    // These are the exit codes of xdg-open. Others, such as 1 for a wrong command line, are
    // reported by number.
    switch (exitCode) {
    case 2:
        return "the file was not found";
    case 3:
        return "no program to show it is installed (" + needed + " is needed)";
    case 4:
        return "the program that shows it failed";
    default:
        return "xdg-open ended with code " + std::to_string(exitCode);
    }
}

// failed may run before this returns, for an empty name or a refusing hook, or later from the
// event loop. It is not called on success. The process is a child of context, so destroying
// context ends the process and the reporting with it.
void ShellOpenFollowed(QObject *context, const std::string &document,
                       std::function<void(const std::string &reason)> failed, const std::string &needed)
{
    if (document.empty()) {
        failed("no file was named");
        return;
    }
    if (Hook()) {
        if (!Hook()({"xdg-open", {document}, {}, SW_SHOWNORMAL}))
            failed("it could not be started");
        return;
    }
    auto *process = new QProcess(context);
    process->setProgram(QStringLiteral("xdg-open"));
    process->setArguments({QFile::decodeName(document.c_str())});
    // Nothing here reads the output, so it is discarded rather than gathered in the process
    // object.
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::errorOccurred, context,
                     [process, failed](QProcess::ProcessError error) {
                         // A crash is also announced by finished, which reports it, so passing it
                         // on here would call failed twice. A failed start sends no finished,
                         // hence the report and the deleteLater below.
                         if (error != QProcess::FailedToStart)
                             return;
                         failed("xdg-open could not be started");
                         process->deleteLater();
                     });
    QObject::connect(process, &QProcess::finished, context,
                     [process, failed, needed](int exitCode, QProcess::ExitStatus status) {
                         if (status != QProcess::NormalExit)
                             failed("xdg-open stopped");
                         else if (exitCode != 0)
                             failed(ShellOpenFailure(exitCode, needed));
                         process->deleteLater();
                     });
    // Started after both connections are made, so that an early failure is not missed.
    process->start();
}

// Tries program as an executable file, then as a command on the search path, and last as a
// document or web address for xdg-open. The result follows ShellExecute in using SE_ERR codes for
// failures.
int ShellRun(HWND, const std::string &program, const std::string &parameters, int showMode,
             const std::string &workingFolder)
{
    if (program.empty())
        return SE_ERR_FNF;
    ShellLaunch launch;
    launch.workingFolder = workingFolder;
    launch.showMode = showMode;
    const QString name = QFile::decodeName(program.c_str());
    const QFileInfo info(name);
    // Stays empty when nothing runnable is found. isFile matters because folders carry the execute
    // permission too, and a name with a '/' is not looked up on the search path.
    QString executable;
    if (info.isFile() && info.isExecutable())
        executable = info.absoluteFilePath();
    else if (!name.contains('/'))
        executable = QStandardPaths::findExecutable(name);
    if (!executable.isEmpty()) {
        launch.program = QFile::encodeName(executable).toStdString();
        // splitCommand respects double quotes: -a "b c" gives the two arguments -a and b c.
        for (const QString &a : QProcess::splitCommand(QString::fromLocal8Bit(parameters.c_str())))
            launch.arguments.push_back(a.toLocal8Bit().toStdString());
    } else if (info.exists() || IsWebLink(program)) {
        // The file exists but cannot be run, or the text is a web address. The parameters are not
        // passed on in this case.
        launch.program = "xdg-open";
        launch.arguments = {program};
    } else {
        return SE_ERR_FNF;
    }
    return Launch(launch) ? kShellRunStarted : SE_ERR_NOASSOC;
}

std::string WindowsVersionNameOf(int major, int minor, const std::string &servicePack)
{
    // Minors of two digits (4.10, 4.90) come down to one: at least 100,
    // not only above it, or 4.10 would read as 5.00.
    int m = minor * 10;
    // Minor 10 gives 100, then 10, so 4.10 reads as 410; minor 90 gives 900, then 90. Minor 1
    // gives 10 at once, so 6.1 reads as 610.
    while (m >= 100)
        m /= 10;
    const char *name = nullptr;
    switch (major * 100 + m) {
    case 400:
        name = "Windows 95";
        break;
    case 410:
        name = "Windows 98";
        break;
    case 490:
        name = "Windows Me";
        break;
    case 500:
        name = "Windows 2000";
        break;
    case 510:
        name = "Windows XP";
        break;
    case 520:
        name = "Windows XP x64";
        break;
    case 600:
        name = "Windows Vista";
        break;
    case 610:
        name = "Windows 7";
        break;
    default:
        // An unknown version gives an empty text, without the service pack.
        return {};
    }
    std::string result = name;
    if (!servicePack.empty())
        result += " : " + servicePack;
    return result;
}

std::string WindowsVersionName() { return ToWindows1252(QSysInfo::prettyProductName()); }

std::string ProgramVersion()
{
    const QString version = QCoreApplication::applicationVersion();
    if (version.isEmpty())
        return {};
    QStringList parts = version.split('.');
    std::string result;
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        const uint number = i < parts.size() ? parts[i].toUInt(&ok) : 0;
        if (i > 0)
            result += '.';
        result += std::to_string(ok ? number : 0);
    }
    return result;
}

void FillFontCombo(QComboBox *combo, const std::string &fontName, const std::string &defaultName)
{
    if (!combo)
        return;
    combo->clear();
    combo->addItems(QFontDatabase::families());
    // The wanted font is tried before the default one. MatchFixedString compares whole names
    // without regard to case, and an empty name is passed over.
    for (const std::string &wanted : {fontName, defaultName}) {
        const int index =
            wanted.empty() ? -1 : combo->findText(FromWindows1252(wanted), Qt::MatchFixedString);
        if (index >= 0) {
            combo->setCurrentIndex(index);
            return;
        }
    }
    // Neither name is in the list, so the first family is chosen; -1 leaves an empty combo without
    // a selection.
    combo->setCurrentIndex(combo->count() > 0 ? 0 : -1);
}
