/*
 * Shows the print or print setup dialog and turns the choice into new device mode and device names
 * blocks for the caller, with a device context if asked for. The request's current blocks
 * preselect the printer and settings, and the dialog's answer travels back in a Choice. The new
 * blocks and the context are all made before the request is touched, so a failure or a cancelled
 * dialog leaves it as it was. The error code kept for the thread tells those two apart.
 */
#include "platform/print_dialog.h"

#include "platform/global_memory.h"
#include "platform/message_box.h" // IDOK
#include "platform/modal_dialog.h"
#include "platform/print_dc.h"
#include "platform/printer_devices.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QRadioButton>
#include <QSpinBox>
#include <cstring>

namespace {

// Reset by each PrintDlgA call: FALSE with a code of 0 means the dialog ended without a choice,
// any other code a failure.
thread_local DWORD lastError = 0;

BOOL fail(DWORD code)
{
    lastError = code;
    return FALSE;
}

// The device goes in as the printer to preselect and comes out as the one chosen. The other fields
// keep their defaults when the dialog shows no control for them.
struct Choice {
    std::string device;
    int paperIndex = -1; // into the printer's paper codes
    int16_t orientation = DMORIENT_PORTRAIT;
    bool selection = false;
    int copies = 1;
};

// Builds the dialog, runs it and reads the controls back.
bool runDialog(HWND owner, bool setup, const std::vector<printing::PrinterDescription> &printers,
               const DEVMODEA &mode, bool selectionAllowed, Choice *choice)
{
    QDialog dialog;
    dialog.setWindowTitle(setup ? QStringLiteral("Print Setup") : QStringLiteral("Print"));
    auto *form = new QFormLayout(&dialog);
    auto *printerList = new QComboBox(&dialog);
    SetDialogItemId(printerList, kPrinterListId);
    // Stays at the first printer when the wanted one is not in the list, so the list must not be
    // empty; PrintDlgA checks that.
    int current = 0;
    for (size_t i = 0; i < printers.size(); ++i) {
        printerList->addItem(QString::fromStdString(printers[i].device));
        if (printers[i].device == choice->device)
            current = int(i);
    }
    printerList->setCurrentIndex(current);
    form->addRow(QStringLiteral("&Name:"), printerList);
    QComboBox *paperList = nullptr;
    QRadioButton *portrait = nullptr, *landscape = nullptr, *all = nullptr, *selection = nullptr;
    QSpinBox *copies = nullptr;
    if (setup) {
        paperList = new QComboBox(&dialog);
        SetDialogItemId(paperList, kPaperListId);
        // Rows follow the order of paperCodes, so a row number can later be used as an index into
        // them. A paper without a name shows its code.
        auto fillPapers = [&](int printer) {
            paperList->clear();
            const auto &p = printers[size_t(printer)];
            for (size_t i = 0; i < p.paperCodes.size(); ++i)
                paperList->addItem(i < p.paperNames.size() ? QString::fromStdString(p.paperNames[i])
                                                           : QString::number(p.paperCodes[i]));
        };
        fillPapers(current);
        const auto &codes = printers[size_t(current)].paperCodes;
        for (size_t i = 0; i < codes.size(); ++i)
            if (codes[i] == WORD(mode.dmPaperSize))
                paperList->setCurrentIndex(int(i));
        // Another printer has other papers, so the list is filled anew and starts at its first
        // row. The lambda refers to locals of this function, which outlive the modal run.
        QObject::connect(printerList, &QComboBox::currentIndexChanged, paperList, fillPapers);
        form->addRow(QStringLiteral("Si&ze:"), paperList);
        portrait = new QRadioButton(QStringLiteral("P&ortrait"), &dialog);
        landscape = new QRadioButton(QStringLiteral("L&andscape"), &dialog);
        SetDialogItemId(portrait, kPortraitId);
        SetDialogItemId(landscape, kLandscapeId);
        (mode.dmOrientation == DMORIENT_LANDSCAPE ? landscape : portrait)->setChecked(true);
        form->addRow(portrait);
        form->addRow(landscape);
        TabStopAtCheckedRadio({portrait, landscape});
    } else {
        all = new QRadioButton(QStringLiteral("&All"), &dialog);
        selection = new QRadioButton(QStringLiteral("&Selection"), &dialog);
        SetDialogItemId(all, kAllPagesId);
        SetDialogItemId(selection, kSelectionId);
        all->setChecked(true);
        selection->setEnabled(selectionAllowed);
        form->addRow(all);
        form->addRow(selection);
        TabStopAtCheckedRadio({all, selection});
        copies = new QSpinBox(&dialog);
        SetDialogItemId(copies, kCopiesId);
        copies->setRange(1, 999);
        // The copies of an absent device mode are 0 and show as 1.
        copies->setValue(std::max<int>(1, mode.dmCopies));
        form->addRow(QStringLiteral("Number of &copies:"), copies);
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);

    // On cancel the choice is left untouched.
    if (RunModalDialog(dialog, setup ? PRNSETUPDLGORD : PRINTDLGORD, owner) != IDOK)
        return false;
    const int chosen = printerList->currentIndex();
    if (chosen < 0 || size_t(chosen) >= printers.size())
        return false;
    choice->device = printers[size_t(chosen)].device;
    if (paperList)
        choice->paperIndex = paperList->currentIndex();
    // The control pointers are null in the dialog that does not show them, so print setup leaves
    // the selection and copies at their defaults and print leaves the paper and orientation.
    if (landscape)
        choice->orientation = landscape->isChecked() ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    if (selection)
        choice->selection = selection->isChecked() && selection->isEnabled();
    if (copies)
        choice->copies = copies->value();
    return true;
}

DEVMODEA readDevMode(HGLOBAL block)
{
    // A block too small to hold the record gives an all-zero mode; its dmSize of 0 later tells
    // PrintDlgA that there is no mode to keep.
    DEVMODEA m{};
    if (GlobalSize(block) >= sizeof(DEVMODEA))
        if (const void *p = GlobalLock(block)) {
            std::memcpy(&m, p, sizeof m);
            GlobalUnlock(block);
        }
    return m;
}

} // namespace

DWORD CommDlgExtendedError() { return lastError; }

BOOL PrintDlgA(PRINTDLGA *request)
{
    lastError = 0;
    if (!request || request->lStructSize < sizeof(PRINTDLGA))
        return fail(CDERR_INITIALIZATION);
    if (request->Flags & PD_RETURNDEFAULT) {
        // Both handles are overwritten below, so blocks already in them would be lost to the
        // caller.
        if (request->hDevMode || request->hDevNames)
            return fail(CDERR_INITIALIZATION);
        HGLOBAL mode = 0, names = 0;
        if (!GetDefaultPrinterBlocks(&mode, &names))
            return fail(PDERR_NODEFAULTPRN);
        request->hDevMode = mode;
        request->hDevNames = names;
        return TRUE;
    }
    const std::vector<printing::PrinterDescription> printers = printing::AllPrinters();
    if (printers.empty())
        return fail(PDERR_NODEFAULTPRN);

    PrinterNames current;
    const bool hasCurrent = ReadDevNamesBlock(request->hDevNames, &current);
    // Without usable names the default printer is preselected. Its blocks are read only for the
    // names and freed at once.
    if (!hasCurrent) {
        HGLOBAL mode = 0, names = 0;
        if (GetDefaultPrinterBlocks(&mode, &names))
            ReadDevNamesBlock(names, &current);
        GlobalFree(mode);
        GlobalFree(names);
    }
    DEVMODEA mode = readDevMode(request->hDevMode);
    Choice choice;
    choice.device = current.device;
    if (!runDialog(request->hwndOwner, request->Flags & PD_PRINTSETUP, printers, mode,
                   !(request->Flags & PD_NOSELECTION), &choice))
        return FALSE;

    const printing::PrinterDescription *printer = nullptr;
    for (const auto &p : printers)
        if (p.device == choice.device)
            printer = &p;
    if (!printer)
        return FALSE;
    // The same printer keeps its device mode and port; another starts from
    // its own defaults.
    const bool samePrinter = printer->device == current.device && mode.dmSize != 0;
    HGLOBAL newMode = samePrinter ? 0 : CreateDefaultDevModeBlock(printer->device.c_str());
    // The mode is copied into a new block instead of being changed in the caller's, which has to
    // stay intact if a later step fails.
    if (samePrinter) {
        newMode = GlobalAlloc(GHND, sizeof(DEVMODEA));
        if (void *p = GlobalLock(newMode)) {
            std::memcpy(p, &mode, sizeof mode);
            GlobalUnlock(newMode);
        }
    }
    // Also catches a block that could not be made, as either way of making it ends here.
    auto *m = static_cast<DEVMODEA *>(GlobalLock(newMode));
    if (!m) {
        GlobalFree(newMode);
        return fail(CDERR_INITIALIZATION);
    }
    if (request->Flags & PD_PRINTSETUP) {
        // The index is -1 when the printer lists no papers; the paper of the mode then stays.
        if (choice.paperIndex >= 0 && size_t(choice.paperIndex) < printer->paperCodes.size())
            m->dmPaperSize = int16_t(printer->paperCodes[size_t(choice.paperIndex)]);
        m->dmOrientation = choice.orientation;
    } else {
        m->dmCopies = int16_t(choice.copies);
    }
    // A copy for CreateDCA, because the pointer must not be used once the block is unlocked.
    const DEVMODEA chosenMode = *m;
    GlobalUnlock(newMode);
    // A port from the caller's names wins over the printer's own, but only while the printer is
    // unchanged.
    const std::string port = samePrinter && !current.port.empty() ? current.port : printer->port;
    HGLOBAL newNames = CreateDevNamesBlock(printer->driver.c_str(), printer->device.c_str(), port.c_str(),
                                           current.isDefault && samePrinter);
    if (!newNames) {
        GlobalFree(newMode);
        return fail(CDERR_INITIALIZATION);
    }
    HDC dc = 0;
    if (request->Flags & PD_RETURNDC) {
        dc = CreateDCA(printer->driver.c_str(), printer->device.c_str(), port.c_str(), &chosenMode);
        // The last step that can fail; both new blocks still belong to this function and are freed
        // here.
        if (!dc) {
            GlobalFree(newMode);
            GlobalFree(newNames);
            return fail(PDERR_CREATEICFAILURE);
        }
    }
    // Nothing can fail from here on, so the caller's old blocks are released and the new ones,
    // with the context, become the caller's to free.
    if (request->hDevMode != newMode)
        GlobalFree(request->hDevMode);
    if (request->hDevNames != newNames)
        GlobalFree(request->hDevNames);
    request->hDevMode = newMode;
    request->hDevNames = newNames;
    request->hDC = dc;
    // After print setup this is 1, as that dialog has no copies control.
    request->nCopies = WORD(choice.copies);
    // Sets or clears this one flag and keeps the others, so a flag left from an earlier call does
    // not survive a choice of all pages.
    request->Flags = choice.selection ? (request->Flags | PD_SELECTION) : (request->Flags & ~PD_SELECTION);
    return TRUE;
}
