// One call planted in a floor that runs up to a floor above it; the
// floor's link check must refuse it (floor_link_test.sh).
#include "engine/kernel/kernel_types.h"

#if defined(PLANT_IN_KERNEL) // the kernel calls the point-set geometry
#include "engine/geometry/point_set.h"
int plantedUpwardCall(OBJectKernel *kernel)
{
    PointSetAccess access;
    return LockPointSet(kernel, 1, access);
}
#elif defined(PLANT_IN_GEOMETRY) // the geometry calls the view
#include "engine/view/viewrecord/view_transforms.h"
int plantedUpwardCall(OBJectKernel *)
{
    POINT window{};
    return PM_MapToWindow(nullptr, nullptr, &window, 0);
}
#elif defined(PLANT_IN_VIEW) // the view calls the window
#include "engine/editing/window_level/window_layers.h"
int plantedUpwardCall(OBJectKernel *)
{
    OBJHANDLE layer = 0;
    return map_layer_Create(0, &layer, nullptr, 0, 0, "", 0, 0, 0, 0, 0, 0, 0);
}
#elif defined(PLANT_IN_VIEW_DIALOGS) // the view's dialogs call the window
#include "engine/window/undo_window.h"
int plantedUpwardCall(OBJectKernel *) { return map_Undo(0); }
#elif defined(PLANT_IN_EDITING) // the editing floor calls the presentations
#include "engine/presentation/legend/legend.h"
int plantedUpwardCall(OBJectKernel *kernel) { return LegendMove(kernel, 1, 1, 1); }
#elif defined(PLANT_IN_POLYGON_OPERATIONS) // the polygon operations call the window
#include "engine/window/undo_window.h"
int plantedUpwardCall(OBJectKernel *) { return map_Redo(0); }
#elif defined(PLANT_IN_PRESENTATION) // the presentations call the window
#include "engine/window/undo_window.h"
int plantedUpwardCall(OBJectKernel *) { return map_Undo_N_Times(0, 1); }
#elif defined(PLANT_IN_KERNEL_GUI) // the kernel calls the platform layer's GUI part
#include "platform/dialog_presenters.h"
int plantedUpwardCall(OBJectKernel *)
{
    return PresentMessageBox({0, "planted", "planted", MB_OK, nullptr}).value_or(0);
}
#elif defined(PLANT_IN_KERNEL_WIDGETS) // the kernel shows a Qt widget itself
#include <QMessageBox>
int plantedUpwardCall(OBJectKernel *)
{
    return QMessageBox::information(nullptr, QString(), QStringLiteral("planted"));
}
#elif defined(PLANT_IN_POLYGON_WIDGETS) // the polygon engine shows a Qt widget
#include <QWidget>
int plantedUpwardCall(OBJectKernel *)
{
    QWidget planted;
    planted.show();
    return 0;
}
#endif

int main() { return plantedUpwardCall(nullptr); }
