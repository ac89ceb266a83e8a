#include "editor/shell/support/messages.h"

#include "platform/message_box.h"

#include <QApplication>

namespace {

bool StaysOnTop(const QWidget *w)
{
    // Windows of their own (a tool window such as the layer properties
    // among them), not pop-ups.
    const Qt::WindowType type = w->windowType();
    return (type == Qt::Window || type == Qt::Dialog || type == Qt::Tool) &&
           (w->windowFlags() & Qt::WindowStaysOnTopHint);
}

// The box stands over the window the user works in, and over a window of
// the program's that stays on top (the layer properties): a box without an
// owner, or over a window that one covers, may open under it and wait there
// unseen.
QWidget *BoxOwner()
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return nullptr;
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    QWidget *active = QApplication::activeWindow();
    if (active && StaysOnTop(active))
        return active;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && StaysOnTop(w))
            return w;
    return active;
}

int Ask(const std::string &text, const char *caption, UINT type)
{
    return MessageBoxOver(BoxOwner(), text.c_str(), caption, type);
}

} // namespace

void InfoMessage(const std::string &text) { Ask(text, "Information", MB_OK | MB_ICONINFORMATION); }

void ErrorMessage(const std::string &text) { Ask(text, "Error", MB_OK | MB_ICONERROR); }

bool AskYesNo(const std::string &text) { return Ask(text, "Confirm", MB_YESNO | MB_ICONQUESTION) == IDYES; }

int AskYesNoCancel(const std::string &text) { return Ask(text, "Confirm", MB_YESNOCANCEL | MB_ICONQUESTION); }

bool TellIfSettingsNotStored(bool stored)
{
    if (!stored)
        ErrorMessage(kSettingsNotStored);
    return stored;
}
