// What the hosts of the map control share, using only the platform library
// and Qt: values of late-bound results as numbers and texts, and the
// control's widget shown in a window of its own.
#pragma once

#include "platform/automation_bstr.h"
#include "platform/automation_variant.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <QWindow>

#include <string>

// The value as a 32-bit number; 0 when it is none.
inline int32_t LongOf(const Variant &v)
{
    Variant r;
    VariantChangeType(&r, &v, 0, VT_I4);
    return r.vt == VT_I4 ? r.lVal : 0;
}

// The value as text; empty when it is none.
inline std::string TextOf(const Variant &v)
{
    Variant r;
    VariantChangeType(&r, &v, 0, VT_BSTR);
    return r.vt == VT_BSTR ? BstrToWindows1252(r.bstrVal) : std::string();
}

// Puts the control at 480 x 360 pixels into the window at the screen's
// corner and shows it. False when the window is not exposed within the
// guard, which only keeps a display that never answers from hanging a run.
inline bool ShowControlInWindow(QWidget &window, QWidget *control, const char *title)
{
    window.setWindowTitle(title);
    control->setParent(&window);
    control->setGeometry(0, 0, 480, 360);
    window.resize(480, 360);
    window.move(0, 0);
    window.show();
    QElapsedTimer guard;
    guard.start();
    while (!(window.windowHandle() && window.windowHandle()->isExposed())) {
        if (guard.elapsed() > 120000)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}
