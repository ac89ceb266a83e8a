// The driver of thematic presentations: the wizard's walk over its pages,
// making a presentation's objects on the layer "Pres_Layer", actualizing a
// presentation from its data, following changed data sources, the
// dispatch through which the display pass draws and moves presentation
// objects. The wizard's dialogs are placed as every wizard of the engine
// places its pages (wizard_place.h).
//
// The walk runs over PresWizardPages so that it can be driven without
// dialogs.
#pragma once

#include "engine/map_export.h"
#include "engine/kernel/kernel_types.h"
#include "engine/view/dialogs/wizard_place.h"
#include "platform/types.h"

#include <cstdint>

struct FailureReport;

struct GraphDispl;
class QDialog;
class QPushButton;

// Results of the wizard's pages.
inline constexpr int WIZ_FINISH = 1;
inline constexpr int WIZ_CANCEL = 2;
inline constexpr int WIZ_NEXT = 1071;
inline constexpr int WIZ_BACK = 1073;

// A push button of a wizard's dialog with its item number; one that ends
// closes the dialog with that number when clicked.
QPushButton *WizardButton(QDialog &dialog, const char *text, int id, bool ends = false);
// F1, the help command, asks the map window for the dialog's help topic
// wherever the focus is in the dialog, as its Help button does.
void WizardHelpKey(QDialog &dialog, HWND window, int32_t topic);

// Undo operation codes of the wizard.
inline constexpr uint16_t kUndoPresentation = 7;
inline constexpr uint16_t kUndoPresentationDelete = 101;

class PresWizardPages {
public:
    virtual ~PresWizardPages() = default;
    // The topics page: in, the descriptor the wizard holds; out, the one to
    // continue with.
    virtual int Topics(OBJHANDLE *descr) = 0;
    // The kind page: in, the descriptor's type; out, the chosen type.
    virtual int Kind(OBJHANDLE descr, uint16_t *type) = 0;
    // The chosen kind's own page (PresKindWizard).
    virtual int KindPage(OBJHANDLE descr) = 0;
};

// The wizard's walk; the last result. A descriptor made here and not made
// into a presentation is removed without leaving undo records.
int PresWizardRun(HWND window, PresWizardPages &pages);

// 1 when the descriptor hangs in the map's presentation list.
MAP_EXPORT bool PresIsListed(OBJectKernel *kernel, OBJHANDLE descr);
// Records a presentation just made as one new undo step: the descriptor,
// the objects it made and its columns, each as new, and the layer the make
// created for them when it created one (see MakePresentation), so that
// undo gives back the map as it was.
MAP_EXPORT void PresUndoRecordMade(HWND window, OBJectKernel *kernel, OBJHANDLE descr,
                                   OBJHANDLE madeLayer = 0);
// Removes a descriptor that no undo step recorded, with its columns and
// objects, leaving no undo records.
void PresRemoveUnrecorded(OBJectKernel *kernel, OBJHANDLE descr);

// Whether a presentation object draws anything of its own in a display
// pass (grids, pies, symbols, texts): dot density and ranges objects are
// drawn with their map objects, and PresObjectDisplay draws nothing for
// them, nor for a handle that is no presentation object.
bool PresObjectDrawnAlone(OBJectKernel *kernel, OBJHANDLE present);
// Whether PresObjectMove moves the presentation object: a pie, a scaled
// symbol or a text standing at its anchor. Other kinds stay with their map
// objects or their grid.
MAP_EXPORT bool PresObjectMoves(OBJectKernel *kernel, OBJHANDLE present);

extern "C" {

// Makes the descriptor's presentation: the number of objects made; with none
// the descriptor goes. Why, when the user is to know, is dropped: a caller
// that shows it passes a report (below).
MAP_EXPORT int32_t MakePresentation(HWND window, OBJHANDLE descr);
// Makes the presentation again from its data; a failure (a grid that could
// not be computed, which then goes) is dropped as above.
MAP_EXPORT void ActualizePresentation(HWND window, OBJHANDLE descr);
int PresKindWizard(HWND window, OBJHANDLE descr);
int PresObjectDisplay(HWND window, HDC dc, OBJHANDLE present, uint16_t mode, GraphDispl *attributes);
int PresObjectMove(OBJectKernel *kernel, OBJHANDLE present, int32_t dx, int32_t dy);
// Whether PresObjectMove takes the shift: 1 for a presentation object that
// does not move, or whose rectangle and anchor stay inside the 32-bit
// coordinates; 0 when one of them would leave them.
int PresObjectMoveFits(OBJectKernel *kernel, OBJHANDLE present, int32_t dx, int32_t dy);

} // extern "C"

// The same, putting into *failure (when given) the box that tells the user
// why nothing was made or the presentation failed, or an empty one; the
// caller shows it. *madeLayer (when given) gets "Pres_Layer" when this make
// created it for the objects made, 0 otherwise: the caller records it in
// the presentation's undo step.
MAP_EXPORT int32_t MakePresentation(HWND window, OBJHANDLE descr, FailureReport *failure,
                                    OBJHANDLE *madeLayer = nullptr);
MAP_EXPORT void ActualizePresentation(HWND window, OBJHANDLE descr, FailureReport *failure);
