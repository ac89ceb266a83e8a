// The look of the presentation wizard's first two pages: the topics
// page's layout, the images of its tree and the kind page's pictures.
// (Kept apart from wizard_pages.h: Qt's headers must follow the kernel's.)
#pragma once

#include <QIcon>
#include <QImage>
#include <QRect>
#include <QSize>

#include <array>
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

// The images of the topics tree: the pieces of bitmap 1100 (empty when the
// bitmap is missing).
const std::vector<QIcon> &TopicsImages();
// The pictures of the kind page: the six parts of bitmap 1069.
std::vector<QImage> KindPictures();
