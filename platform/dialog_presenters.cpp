#include "platform/dialog_presenters.h"

void InstallDialogPresenters()
{
    SetMessageBoxPresenter(PresentMessageBox);
    SetFileDialogPresenter(PresentFileDialog);
    SetDialogItemTextSetter(PresentDialogItemText);
}
