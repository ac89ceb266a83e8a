#include "engine/kernel/page_setup_block.h"

#include <utility>

void VPSetupPaperAndMargins(const VPSetup &setup, POINT *paper, RECT *margins)
{
    // A block without a paper size was never set. A block with only one
    // side set is damaged: taken as never set too, since its zero side
    // would divide the margins by zero.
    if (setup.paperWidth <= 0 || setup.paperHeight <= 0) {
        *paper = {VP_DEFAULT_WIDTH, VP_DEFAULT_HEIGHT};
        *margins = {VP_DEFAULT_MARGIN, VP_DEFAULT_MARGIN, VP_DEFAULT_MARGIN, VP_DEFAULT_MARGIN};
    } else {
        *paper = {setup.paperWidth, setup.paperHeight};
        *margins = {setup.leftMargin, setup.topMargin, setup.rightMargin, setup.bottomMargin};
    }
    if (setup.orientation == VP_ORIENT_LANDSCAPE)
        std::swap(paper->x, paper->y);
}
