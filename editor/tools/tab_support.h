// What the measuring tabs share: the map's mouse events they react to,
// rounding and the 32-bit range of map coordinates, and the objects of a
// collection taken at once.
#pragma once

#include "editor/shell/catalogue/tool_button.h"
#include "editor/shell/geometry/geometry_numbers.h"
#include "editor/shell/map/krt_list.h"
#include "editor/shell/tools/tool_manager.h"
#include "editor/shell/tools/ui_builder.h"

#include <QCheckBox>
#include <QEvent>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QStyleOptionButton>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

// Nearest integer, an exact half to the even one.
inline double RoundHalfEven(double v) { return std::nearbyint(v); }

// Every object of a collection in its order, taken before any is changed or
// deleted.
inline std::vector<IKrtObject> ObjectsOf(const IKrtObjects &collection)
{
    std::vector<IKrtObject> all;
    ForEachObject(collection, [&](const IKrtObject &o) {
        all.push_back(o);
        return true;
    });
    return all;
}

// A check box whose caption wraps onto further lines where the tab is too
// narrow for it on one: the caption is drawn beside the box within the
// control's width, and a click anywhere on the control ticks it.
class TWrapCheckBox : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

    // Where the caption is drawn: right of the box, over the whole height.
    QRect CaptionRect() const
    {
        const int indent = style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this) +
                           style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, this);
        return rect().adjusted(indent, 0, 0, 0);
    }
    // Whether the caption, wrapped, fits the control.
    bool CaptionFits() const
    {
        const QRect r = CaptionRect();
        const QRect needed = fontMetrics().boundingRect(QRect(0, 0, r.width(), 10000),
                                                        Qt::AlignLeft | Qt::TextWordWrap, text());
        return needed.width() <= r.width() && needed.height() <= r.height();
    }
    // The height the caption takes wrapped in that width (at least the
    // box's): what the control needs, like a label that wraps.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        const int indent = style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this) +
                           style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, this);
        const QRect needed = fontMetrics().boundingRect(QRect(0, 0, std::max(1, width - indent), 10000),
                                                        Qt::AlignLeft | Qt::TextWordWrap, text());
        return std::max(needed.height(), style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, this));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        option.text.clear();
        style()->drawControl(QStyle::CE_CheckBox, &option, &painter, this);
        style()->drawItemText(&painter, CaptionRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap,
                              palette(), isEnabled(), text(), QPalette::WindowText);
    }
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }
};

// A click on an item of a list is a choice also when it leaves the list's
// selection and current item as they were (a click on the item already
// chosen), as a list's own click notification counts every click: the
// choice then runs once for the click. A click that changed the selection
// or the current item has had its choice from the list's change handler.
class TClickChoice : public QObject {
public:
    TClickChoice(QListWidget *list, std::function<void()> choice) : QObject(list), choice_(std::move(choice))
    {
        list->viewport()->installEventFilter(this);
        const auto changed = [this] { changedSincePress_ = true; };
        connect(list, &QListWidget::itemSelectionChanged, this, changed);
        connect(list, &QListWidget::currentRowChanged, this, changed);
        connect(list, &QListWidget::itemClicked, this, [this] {
            if (!changedSincePress_ && choice_)
                choice_();
        });
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Seen before the list handles the press: what the press changes
        // is this click's.
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
            changedSincePress_ = false;
        return false;
    }

private:
    std::function<void()> choice_;
    bool changedSincePress_ = false;
};
