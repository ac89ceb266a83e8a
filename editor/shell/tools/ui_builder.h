// The layout aid of tool tabs: places controls on the tab or in a container
// on it, relative to the container's edges, with a margin.
#pragma once

#include <QPointer>
#include <QString>
#include <string>
#include <utility>

class QGroupBox;
class QLabel;
class QWidget;
class TToolTab;

class TUIBuilder {
public:
    explicit TUIBuilder(TToolTab *tab) : tab_(tab) {}

    // Top := top. In a container: left 0 means the margin, a negative left
    // counts from the container's right edge, width 0 reaches to the right
    // margin. Without a container the control goes on the tab at its left
    // edge (left is not used) and width 0 means the tab's width. The height
    // changes only when height > 0. A control that changes its parent is
    // shown in the new one.
    void Place(QWidget *control, QWidget *container, int left, int top, int width, int height);
    // The first pixel right of the control, and the first below it.
    static int RightOf(const QWidget *control);
    static int Below(const QWidget *control);
    // A label "text :" beside the control, in its parent: above it (16
    // pixels up, same left), or on its left (4 pixels apart, centred on it
    // less the margin). A caption on the left that would not fit between
    // the margin and the control moves the control's left edge right.
    QLabel *AddCaption(const std::string &text, QWidget *control, bool above);
    // A right-aligned label "text :" on the tab for the caller to place; it
    // keeps its size.
    QLabel *NewLabel(const std::string &text);
    // Fills an edit box (or a text box's viewport) with the button face
    // colour, as a box only shown to be read, or (off) with the usual base
    // colour again; the background role alone does not reach the style's
    // panel.
    static void ButtonFace(QWidget *control, bool on = true);
    // A group box on the tab at top, of its full size before it is shown,
    // for the controls placed in it.
    QGroupBox *AddBox(const QString &title, int top, int width, int height);
    // A new control W(args...) placed as by Place.
    template <class W, class... Args>
    W *New(QWidget *container, int left, int top, int width, int height, Args &&...args)
    {
        return Add<W>(nullptr, container, left, top, width, height, std::forward<Args>(args)...);
    }
    // The same with that object name (named before it is placed).
    template <class W, class... Args>
    W *Add(const char *name, QWidget *container, int left, int top, int width, int height, Args &&...args)
    {
        auto *control = new W(std::forward<Args>(args)...);
        if (name)
            control->setObjectName(name);
        Place(control, container, left, top, width, height);
        return control;
    }

    int Margin = 8;

private:
    QPointer<TToolTab> tab_;
};
