/*
 * Keeps process-wide tables that link window handles to the Qt widgets showing them and to the
 * records of child windows. Creation builds a headless window, adds a label if the parent has a
 * widget, and files the record before the handler sees WM_CREATE; the text, rectangle and colour
 * functions then find the child by its handle. The record goes once the handler has dealt with
 * WM_DESTROY, or at once when it refuses creation. One mutex guards the tables and is let go
 * before Qt or window functions are called.
 */
#include "platform/child_window.h"

#include "platform/text_codec.h"

#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <map>
#include <memory>
#include <mutex>

namespace {

struct ChildRecord {
    HWND parent = 0;
    RECT rect{0, 0, 0, 0};
    std::string text;
    // Turns null by itself when Qt deletes the label along with its parent widget, so a record may
    // outlive its label.
    QPointer<QLabel> label;
};

struct Tables {
    // Not recursive: a function here that calls another one while holding it would deadlock.
    std::mutex mutex;
    std::map<HWND, QPointer<QWidget>> widgets;
    std::map<HWND, QPointer<QWidget>> dialogOwners;
    std::map<HWND, ChildRecord> children;
};

Tables &tables()
{
    static Tables t;
    return t;
}

QColor toQt(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

void removeChild(HWND hwnd)
{
    QPointer<QLabel> label;
    {
        Tables &t = tables();
        std::lock_guard lock(t.mutex);
        auto it = t.children.find(hwnd);
        if (it == t.children.end())
            return;
        label = it->second.label;
        t.children.erase(it);
    }
    // Deleted after the lock is let go, since deleting a widget can run other code; a label that
    // Qt has already deleted is null here and nothing happens.
    delete label.data();
}

} // namespace

namespace {

using WidgetTable = std::map<HWND, QPointer<QWidget>>;

// A null widget removes the window's entry.
void setWidgetOf(WidgetTable Tables::*table, HWND hwnd, QWidget *widget)
{
    Tables &t = tables();
    std::lock_guard lock(t.mutex);
    if (widget)
        (t.*table)[hwnd] = widget;
    else
        (t.*table).erase(hwnd);
}

QWidget *widgetOf(WidgetTable Tables::*table, HWND hwnd)
{
    Tables &t = tables();
    std::lock_guard lock(t.mutex);
    auto it = (t.*table).find(hwnd);
    // An entry whose widget has been destroyed answers null, just like a missing one.
    return it == (t.*table).end() ? nullptr : it->second.data();
}

} // namespace

void SetWindowWidget(HWND hwnd, QWidget *widget) { setWidgetOf(&Tables::widgets, hwnd, widget); }

QWidget *GetWindowWidget(HWND hwnd) { return widgetOf(&Tables::widgets, hwnd); }

void SetWindowDialogOwner(HWND hwnd, QWidget *widget) { setWidgetOf(&Tables::dialogOwners, hwnd, widget); }

QWidget *GetWindowDialogOwner(HWND hwnd)
{
    // A destroyed owner widget reads as null too, so the window's own widget takes over even while
    // the old entry remains.
    if (QWidget *owner = widgetOf(&Tables::dialogOwners, hwnd))
        return owner;
    return GetWindowWidget(hwnd);
}

HWND CreateChildWindow(HWND parent, const RECT &rect, const std::string &text, WNDPROC handler)
{
    if (!IsWindow(parent))
        return 0;
    // The child's record goes when WM_DESTROY has been handled.
    const auto refused = std::make_shared<bool>(false);
    const HWND child =
        CreateHeadlessWindow([handler, refused](HWND h, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
            if (*refused)
                return 0;
            // The handler runs before the record is removed, so it can still read the child's text
            // and rectangle during WM_DESTROY.
            const LRESULT result = handler ? handler(h, msg, wParam, lParam) : 0;
            if (msg == WM_DESTROY)
                removeChild(h);
            return result;
        });
    if (!child)
        return 0;
    // The window gets just the size: a rect of 10, 20, 110, 50 gives 100 x 30, while the position
    // stays in the record and the label.
    SetClientSize(child, rect.right - rect.left, rect.bottom - rect.top);
    SetParent(child, parent);
    SetWindowTextA(child, text.c_str());
    QLabel *label = nullptr;
    if (QWidget *widget = GetWindowWidget(parent)) {
        label = new QLabel(FromWindows1252(text), widget);
        label->setGeometry(int(rect.left), int(rect.top), int(rect.right - rect.left),
                           int(rect.bottom - rect.top));
        label->setAutoFillBackground(true);
    }
    {
        Tables &t = tables();
        std::lock_guard lock(t.mutex);
        t.children[child] = {parent, rect, text, label};
    }
    if (handler && handler(child, WM_CREATE, 0, 0) == -1) {
        // The record goes without a WM_DESTROY: the handler refused to be.
        *refused = true;
        // Needed here because the flag set above makes the window's procedure return before its
        // own removal step.
        removeChild(child);
        DestroyWindow(child);
        return 0;
    }
    if (label)
        label->show();
    return child;
}

BOOL GetChildWindowRect(HWND hwnd, RECT *rect)
{
    Tables &t = tables();
    std::lock_guard lock(t.mutex);
    auto it = t.children.find(hwnd);
    if (it == t.children.end())
        return FALSE;
    if (rect)
        *rect = it->second.rect;
    return TRUE;
}

BOOL SetChildWindowText(HWND hwnd, const char *text)
{
    QPointer<QLabel> label;
    const std::string value = text ? text : "";
    {
        Tables &t = tables();
        std::lock_guard lock(t.mutex);
        auto it = t.children.find(hwnd);
        if (it == t.children.end())
            return FALSE;
        it->second.text = value;
        label = it->second.label;
    }
    // Called with the lock released, so a handler that it reaches may use these functions.
    SetWindowTextA(hwnd, value.c_str());
    if (label)
        label->setText(FromWindows1252(value));
    return TRUE;
}

std::string GetChildWindowText(HWND hwnd)
{
    Tables &t = tables();
    std::lock_guard lock(t.mutex);
    auto it = t.children.find(hwnd);
    return it == t.children.end() ? std::string() : it->second.text;
}

BOOL SetChildWindowColors(HWND hwnd, COLORREF text, COLORREF background)
{
    QLabel *label = ChildWindowLabel(hwnd);
    if (!GetChildWindowRect(hwnd, nullptr))
        return FALSE;
    if (label) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, toQt(text));
        // The background shows because the label was created with autoFillBackground on. A
        // headless child keeps no colours, yet the call still returns TRUE.
        palette.setColor(QPalette::Window, toQt(background));
        label->setPalette(palette);
    }
    return TRUE;
}

QLabel *ChildWindowLabel(HWND hwnd)
{
    Tables &t = tables();
    std::lock_guard lock(t.mutex);
    auto it = t.children.find(hwnd);
    return it == t.children.end() ? nullptr : it->second.label.data();
}
