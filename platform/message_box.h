// Message boxes. Tests (and any caller that must not block) install a hook
// that sees the request and gives the answer; without a hook the presenter
// shows it to a person: the GUI part of the layer is one (a QMessageBox when
// a screen is there), which the program installs at start-up
// (platform/dialog_presenters.h). Without either, or without a screen, the
// text goes to standard error and the default button answers.
#pragma once

#include "platform/types.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QWidget;

inline constexpr UINT MB_OK = 0x00000000;
inline constexpr UINT MB_OKCANCEL = 0x00000001;
inline constexpr UINT MB_ABORTRETRYIGNORE = 0x00000002;
inline constexpr UINT MB_YESNOCANCEL = 0x00000003;
inline constexpr UINT MB_YESNO = 0x00000004;
inline constexpr UINT MB_RETRYCANCEL = 0x00000005;
inline constexpr UINT MB_ICONHAND = 0x00000010;
inline constexpr UINT MB_ICONSTOP = MB_ICONHAND;
inline constexpr UINT MB_ICONERROR = MB_ICONHAND;
inline constexpr UINT MB_ICONQUESTION = 0x00000020;
inline constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
inline constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
inline constexpr UINT MB_ICONINFORMATION = 0x00000040;
inline constexpr UINT MB_ICONASTERISK = MB_ICONINFORMATION;
inline constexpr UINT MB_DEFBUTTON2 = 0x00000100;
inline constexpr UINT MB_DEFBUTTON3 = 0x00000200;
inline constexpr UINT MB_SYSTEMMODAL = 0x00001000;

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

struct MessageBoxRequest {
    HWND owner;
    std::string text;    // Windows-1252, as the caller passed it
    std::string caption; // Windows-1252
    UINT type;
    // The window the box stands over when the caller has no window handle
    // (a dialog of the program's own); null: the owner's.
    QWidget *ownerWindow;
};

using MessageBoxHook = std::function<int(const MessageBoxRequest &)>;

// Installs a hook (an empty one removes it); returns the previous hook.
MessageBoxHook SetMessageBoxHook(MessageBoxHook hook);

// Shows the box to a person and gives the button chosen; nothing when it
// cannot be shown.
using MessageBoxPresenter = std::function<std::optional<int>(const MessageBoxRequest &)>;

// Installs the presenter (an empty one removes it); returns the previous one.
MessageBoxPresenter SetMessageBoxPresenter(MessageBoxPresenter presenter);

int MessageBoxA(HWND owner, const char *text, const char *caption, UINT type);
// The same over a window of the program's own (null: none).
int MessageBoxOver(QWidget *owner, const char *text, const char *caption, UINT type);

// Whether a box is open (shown to a person, or being answered by the hook).
// The box takes the focus from the field that had it: a field that does its
// work when it is left takes that for no leaving, so that it neither asks
// nor refuses a second time over the box, nor keeps a value the box is
// still asking about.
bool MessageBoxShowing();

// The buttons of an MB_ type, in the order they show.
std::vector<int> MessageBoxButtons(UINT type);

// The button that answers when nobody can: the default button of the type.
int DefaultMessageBoxAnswer(UINT type);

// The text as a box shows it: callers break lines the Windows way ("\r\n",
// or a bare "\r" as in "opened.\r\rIt"), which Qt's labels would not break
// at; each becomes one "\n".
std::string MessageBoxLines(const std::string &text);
