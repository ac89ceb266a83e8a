#include "engine/window/undo_window.h"

#include "engine/kernel/graph_object.h"
#include "engine/kernel/map_notify_codes.h"
#include "engine/kernel/module_startup.h"
#include "engine/kernel/undo.h"
#include "engine/kernel/window_access.h"
#include "engine/kernel/window_record.h"
#include "engine/view/text/text_object.h"
#include "engine/editing/window_level/page.h"
#include "engine/window/page_setup/window_page_setup.h"
#include "platform/message_box.h"
#include "platform/modal_dialog.h"
#include "platform/text_codec.h"
#include "platform/window.h"

#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QLabel>
#include <QKeyEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <string>

namespace {

// One way through the history: its step, whether a step is left, and its
// command, which the other way's enables.
struct Way {
    bool undo;
    int (*once)(OBJectKernel *, bool *);
    bool (*hasStep)(OBJectKernel *);
    LPARAM command;
};

constexpr Way kUndo{true, Undo_Undo, Undo_HasUndoStep, MAPN_UNDO};
constexpr Way kRedo{false, Undo_Redo, Undo_HasRedoStep, MAPN_REDO};

// After going one way: the window repaints, learns the captions, can go the
// other way, and can no longer go this way when nothing is left.
void after(HWND window, OBJectKernel *kernel, const Way &way, const Way &other)
{
    InvalidateRect(window, nullptr, TRUE);
    Undo_SendCaptions(window, kernel);
    Undo_SendState(window, MAPN_ENABLE, other.command);
    if (!way.hasStep(kernel))
        Undo_SendState(window, MAPN_DISABLE, way.command);
}

// The page's fixed data, empty without a page.
std::string pageBytes(HWND window, OBJectKernel *kernel)
{
    const OBJHANDLE page = PageGetFromWindow(window);
    const char *p = page ? GraphHeadLock(kernel, page, PAGE_FIXED_SIZE) : nullptr;
    return p ? std::string(p, PAGE_FIXED_SIZE) : std::string();
}

// Steps taken back or again, and whether any of them changed the document
// (a step whose objects a host took away outside the history, or one that
// changed nothing, has nothing left to replay). The page set-up block is no
// object of the history: when the steps put back a page that lies the other
// way than the block's sheet, the sheet turns with it. Texts are sized for
// the page they were set on: when the steps put another page back, they are
// sized for it again, as setting that page did.
int32_t repeat(HWND window, OBJectKernel *kernel, int32_t n, const Way &way, bool *changed)
{
    const std::string page = pageBytes(window, kernel);
    int32_t done = 0;
    *changed = false;
    for (bool stepChanged = false; done < n && way.once(kernel, &stepChanged); ++done)
        *changed = *changed || stepChanged;
    if (done > 0 && pageBytes(window, kernel) != page) {
        WindowPageSetupFollowPage(window);
        TextObjectsRecalcAll(window);
    }
    return done;
}

// Fills the list with the captions of the steps from the next one on.
void fillSteps(CUndoRedoListDlg &dlg, OBJectKernel *kernel, bool undo)
{
    UndoStepInfo s =
        undo ? Undo_CurrentStep(kernel) : Undo_NextRedoStep(kernel, Undo_GetPositionCurStep(kernel));
    while (s.index >= 0 && s.code != 0 && dlg.AddStep(OperationHumanName(s.code)))
        s = undo ? Undo_PreviousStep(kernel, s.index) : Undo_NextRedoStep(kernel, s.index);
}

CUndoRedoListDlg::Hook &dialogHook()
{
    static CUndoRedoListDlg::Hook hook;
    return hook;
}

int32_t goTimes(HWND window, int32_t n, const Way &way, const Way &other)
{
    OBJectKernel *kernel = MapDoc(window).kernel;
    if (!kernel || n <= 0)
        return 0;
    bool changed = false;
    const int32_t done = repeat(window, kernel, n, way, &changed);
    if (done == 0)
        return 0;
    after(window, kernel, way, other);
    // The document differs from its file only when a step changed it; the
    // mark stays as it was otherwise.
    if (changed)
        SetMapModified(window);
    return done;
}

// The list of this way's steps; the steps chosen are taken.
unsigned showStepsList(HWND window, const Way &way, const Way &other)
{
    OBJectKernel *kernel = MapDoc(window).kernel;
    if (!kernel)
        return 0;
    CUndoRedoListDlg dlg(window);
    dlg.SetMode(way.undo ? 1 : 0);
    fillSteps(dlg, kernel, way.undo);
    const int chosen = dlg.DoModal();
    bool changed = false;
    if (chosen > 0 && repeat(window, kernel, chosen, way, &changed) > 0) {
        after(window, kernel, way, other);
        // The document now differs from its file when the steps changed it,
        // as after Undo itself.
        if (changed)
            SetMapModified(window);
    }
    return 1;
}

} // namespace

int32_t map_Undo_N_Times(HWND window, int32_t n) { return goTimes(window, n, kUndo, kRedo); }

int32_t map_Undo(HWND window) { return map_Undo_N_Times(window, 1) == 1 ? 1 : 0; }

int32_t map_DropOpenStep(HWND window)
{
    OBJectKernel *kernel = MapDoc(window).kernel;
    if (!kernel)
        return 0;
    const std::string page = pageBytes(window, kernel);
    // Back to the last step's marker, or to the start of the history.
    Undo_DropSince(kernel, -1);
    if (pageBytes(window, kernel) != page) {
        WindowPageSetupFollowPage(window);
        TextObjectsRecalcAll(window);
    }
    InvalidateRect(window, nullptr, TRUE);
    Undo_SendCaptions(window, kernel);
    Undo_SendState(window, Undo_HasUndoStep(kernel) ? MAPN_ENABLE : MAPN_DISABLE, MAPN_UNDO);
    // Dropping a whole open step gives back the steps it set aside to redo.
    Undo_SendState(window, Undo_HasRedoStep(kernel) ? MAPN_ENABLE : MAPN_DISABLE, MAPN_REDO);
    return 1;
}

int32_t map_Redo_N_Times(HWND window, int32_t n) { return goTimes(window, n, kRedo, kUndo); }

int32_t map_Redo(HWND window) { return map_Redo_N_Times(window, 1) == 1 ? 1 : 0; }

int32_t Undo_UndoStepsCount(HWND window) { return Undo_KernelUndoStepsCount(MapDoc(window).kernel); }

int32_t Undo_RedoStepsCount(HWND window) { return Undo_KernelRedoStepsCount(MapDoc(window).kernel); }

uint16_t Undo_GetStepWithIndex(HWND window, int32_t index, int undo)
{
    return Undo_KernelStepWithIndex(MapDoc(window).kernel, index, undo);
}

unsigned Undo_UndoShowStepsList(HWND window) { return showStepsList(window, kUndo, kRedo); }

unsigned Undo_RedoShowStepsList(HWND window) { return showStepsList(window, kRedo, kUndo); }

// ---------------------------------------------------------------------------

CUndoRedoListDlg::CUndoRedoListDlg(HWND owner) : owner_(owner) { SetMode(1); }

void CUndoRedoListDlg::SetMode(int undo)
{
    undo_ = undo ? 1 : 0;
    modeText_ = undo_ ? LoadStringMapOr(720, "Undo") : LoadStringMapOr(721, "Redo");
}

bool CUndoRedoListDlg::AddStep(const std::string &caption)
{
    if (int(steps_.size()) >= kMaxSteps)
        return false;
    steps_.push_back(caption);
    return true;
}

CUndoRedoListDlg::Hook CUndoRedoListDlg::SetHook(Hook hook)
{
    Hook previous = std::move(dialogHook());
    dialogHook() = std::move(hook);
    return previous;
}

int CUndoRedoListDlg::DoModal()
{
    int chosen = 0;
    if (const Hook &hook = dialogHook())
        chosen = hook(*this);
    else if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        chosen = runDialog();
    return std::clamp(chosen, 0, int(steps_.size()));
}

std::string CUndoRedoListDlg::Caption() const { return modeText_ + " " + LoadStringMapOr(722, "List"); }

std::string CUndoRedoListDlg::LabelFor(int caret) const
{
    if (caret < 0 || caret >= int(steps_.size()))
        return LoadStringMapOr(725, "Cancel");
    const int marked = caret + 1;
    return modeText_ + " " + std::to_string(marked) + " " +
           (marked == 1 ? LoadStringMapOr(723, "action") : LoadStringMapOr(724, "actions"));
}

namespace {

// Either Enter key ends the dialog with the chosen run (it has no button to
// press by default).
class EnterEnds : public QObject {
public:
    explicit EnterEnds(QDialog &dialog) : dialog_(dialog) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                dialog_.done(IDOK);
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QDialog &dialog_;
};

} // namespace

int CUndoRedoListDlg::runDialog() const
{
    // Dialog 166, without buttons: the step captions, most recent first,
    // and a label under them. Choosing an entry chooses it and every more
    // recent step above it; Enter or a double click ends with them, Escape
    // with none.
    QDialog dialog;
    dialog.setWindowTitle(FromWindows1252(Caption()));
    auto *layout = new QVBoxLayout(&dialog);
    auto *list = new QListWidget(&dialog);
    SetDialogItemId(list, kListId);
    for (const std::string &s : steps_)
        list->addItem(FromWindows1252(s));
    list->setSelectionMode(QAbstractItemView::MultiSelection);
    auto *label = new QLabel(FromWindows1252(LabelFor(-1)), &dialog);
    label->setAlignment(Qt::AlignCenter);
    SetDialogItemId(label, kLabelId);
    // A click toggles the clicked entry after making it current: the run is
    // laid again after either, so the clicked entry stays chosen.
    const auto lay = [this, list, label] {
        if (steps_.empty())
            return;
        const int row = list->currentRow();
        const QSignalBlocker block(list);
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setSelected(i <= row);
        label->setText(FromWindows1252(LabelFor(row)));
    };
    QObject::connect(list, &QListWidget::currentRowChanged, list, lay);
    QObject::connect(list, &QListWidget::itemSelectionChanged, list, lay);
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, [&dialog] { dialog.done(IDOK); });
    EnterEnds enter(dialog);
    list->installEventFilter(&enter);
    layout->addWidget(list);
    layout->addWidget(label);
    if (RunModalDialog(dialog, kTemplateId, owner_) != IDOK)
        return 0;
    return list->currentRow() + 1;
}
