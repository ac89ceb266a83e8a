// Holding a widget's painting while it changes many times.
#pragma once

#include <QPointer>
#include <QWidget>

// Keeps a widget and its children from painting while it lives, and paints
// them at once at its end. Painted, not just updated: a sync the window
// could not make while held leaves its region marked dirty with no paint on
// the way, and later updates of that region then post none either (a map
// held across its first document was at times never painted).
class TPaintHold {
public:
    explicit TPaintHold(QWidget *widget) : widget_(widget), held_(widget && widget->updatesEnabled())
    {
        if (held_)
            widget->setUpdatesEnabled(false);
    }
    ~TPaintHold()
    {
        if (!held_ || !widget_)
            return;
        widget_->setUpdatesEnabled(true);
        widget_->repaint();
    }
    TPaintHold(const TPaintHold &) = delete;
    TPaintHold &operator=(const TPaintHold &) = delete;

private:
    QPointer<QWidget> widget_;
    bool held_;
};
