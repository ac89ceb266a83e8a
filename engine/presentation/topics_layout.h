// The look of the presentation wizard's first two pages: the topics
// page's layout, the images of its tree and the kind page's pictures.
// (Kept apart from wizard_pages.h: Qt's headers must follow the kernel's.)
#pragma once

#include <QDialog>
#include <QEvent>
#include <QIcon>
#include <QImage>
#include <QObject>
#include <QRect>
#include <QSize>

#include <array>
#include <functional>
#include <vector>

// The topics page's layout: the tree fills the dialog down to 10 pixels
// above a row of Help, Cancel and Next, each of the Cancel button's size,
// 10 pixels from the left and bottom edges and 10 pixels apart.
struct TopicsGeometry {
    QRect tree;
    std::array<QRect, 3> buttons; // Help, Cancel, Next
};
TopicsGeometry TopicsPageGeometry(QSize dialog, QSize button);
// The smallest size of the page: three buttons plus 40 pixels wide, a
// button plus 50 pixels high.
QSize TopicsPageMinimumSize(QSize button);

class QPushButton;
class QTreeWidget;

// The topics page's window, which the legend wizard's presentation page
// shares: the tree and Help, Cancel and Next (of that text), laid out by
// TopicsPageGeometry whenever the window's size changes, never smaller than
// TopicsPageMinimumSize. The tree and the buttons carry their dialog ids.
class TopicsPageDialog : public QDialog {
public:
    TopicsPageDialog(int treeId, const QString &nextText);
    void LayOut();
    QTreeWidget *tree;
    QPushButton *help, *cancel, *next;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

// The images of the topics tree: the pieces of bitmap 1100 (empty when the
// bitmap is missing).
const std::vector<QIcon> &TopicsImages();
// The pictures of a bitmap that holds count of them stacked from top to
// bottom, each an equal part of its height (none when it is missing).
std::vector<QImage> StackedPictures(const char *bitmap, int count);
// The pictures of the kind page: the six parts of bitmap 1069.
std::vector<QImage> KindPictures();

// An event filter that calls chose with the watched widget whenever it gets
// the focus: the wizards' picture buttons choose what they show that way,
// by a click or by the keyboard.
class FocusChooses : public QObject {
public:
    std::function<void(QObject *)> chose;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn && chose)
            chose(watched);
        return false;
    }
};
