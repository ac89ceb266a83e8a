/*
 * Lets a user walk from object to object in a kernel. ObjectBrowserModel holds the state as ready
 * text lines, and ObjectBrowserDialog draws them. Open, GoTo, GoBack and ShowReferenceList lead to
 * fill, which rebuilds the panes for one object, while ShowTree puts the lines of a tree walk in
 * place of the reference lines. Clicks that change the model go through the dialog's run, which
 * redraws everything afterwards; choosing a line refreshes just the upper panes and the buttons.
 * OBJectWalk joins the two and refuses a second browser while one is open.
 */
#include "engine/kernel/dialogs/object_browser.h"

#include "engine/kernel/layers_support.h"
#include "engine/kernel/module_startup.h"
#include "engine/kernel/object_classes.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/references.h"
#include "engine/kernel/store_upkeep.h"
#include "platform/message_box.h"
#include "platform/modal_dialog.h"
#include "platform/text_codec.h"

#include <QApplication>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <cstring>

using docmodel::InfoText;

namespace {

// A missing class descriptor gives an empty name, so that the result can go straight into a format
// string.
const char *classNameOf(OBJectKernel *kernel, OBJHANDLE h)
{
    const OBJectClassDescr *d = GetOBJectClassDescr(kernel, h);
    return d ? d->name : "";
}

// The name of a reference id: the library string of that number (at most
// 20 characters), else the target's class name in angle brackets.
std::string referenceName(OBJectKernel *kernel, uint16_t id, OBJHANDLE target)
{
    char text[21];
    if (LoadStringMap(id, text, int(sizeof text)) > 0)
        return text;
    return InfoText("<%s>", classNameOf(kernel, target));
}

// The tree walk's state: the lines so far and, per level, the indentation
// that the children of the node on that level get.
struct TreeWalk {
    // Points at the model's own refLines_, so the walk writes the tree straight into the list on
    // display.
    std::vector<ObjectBrowserModel::Line> *lines;
    std::vector<std::string> indents;
};

// Adds a node's line before its children are visited. The top of the stack is the indentation its
// parent prepared; a last child leaves blanks below itself, any other a bar that runs on to its
// next sibling.
int treePre(OBJectKernel *, OBJHANDLE node, uint16_t, int32_t *, void *user, int32_t reserved, int32_t,
            int last)
{
    auto *walk = static_cast<TreeWalk *>(user);
    if (reserved < 0) { // the root
        walk->lines->push_back({InfoText("[%08X]", node), node});
        walk->indents.push_back("");
        return 1;
    }
    const std::string &parent = walk->indents.back();
    std::string line = parent + (last ? "  *--" : "  |--") + InfoText("[%08X]", node);
    // Pushed even for a skipped node: the post call pops it.
    walk->indents.push_back(parent + (last ? "     " : "  |  "));
    // Each level adds 5 characters to the 10 of the bracketed handle: a node 13 levels below the
    // root takes 75 and is listed, one on level 14 would take 80 and is left out.
    if (line.size() >= size_t(ObjectBrowserModel::kMaxTreeLine))
        return 0;
    walk->lines->push_back({std::move(line), node});
    return 1;
}

// Takes off what treePre pushed for this node, so that the next sibling finds their parent's
// indentation on top again.
int treePost(OBJectKernel *, OBJHANDLE, uint16_t, int32_t *, void *user, int32_t, int32_t, int)
{
    auto *walk = static_cast<TreeWalk *>(user);
    if (!walk->indents.empty())
        walk->indents.pop_back();
    return 1;
}

} // namespace

bool ObjectBrowserModel::Open(OBJHANDLE start)
{
    if (!start || !kernel_) {
        KernelVisibleInternalError("No object to start walk");
        return false;
    }
    // Must be false before fill, which builds the reference list only when no tree is shown.
    treeShown_ = false;
    structShown_ = false;
    history_.clear();
    fill(start);
    return true;
}

// Fills the handle, class and information texts but leaves current_ alone, so that SelectRow can
// use it for a tree node that is merely looked at.
void ObjectBrowserModel::fillUpper(OBJHANDLE object)
{
    handleText_ = InfoText("%08X (%10u)", object, object);
    OBJectHead *head = HeadLock(kernel_, object);
    if (!head)
        return; // an invalid object shows only its handle
    const OBJectClassDescr *cls = GetOBJectClassDescr(kernel_, object);
    classText_ = InfoText("%04X: <%s>", cls ? cls->classId : 0u, cls ? cls->name : "");

    infoLines_.clear();
    for (WPARAM n = 0;; ++n) {
        char buffer[160] = {};
        const uint16_t length = sizeof buffer; // the first word tells the buffer's size
        std::memcpy(buffer, &length, sizeof length);
        if (!SendOBJectMessage(kernel_, object, object, 0, OBJM_INFOLINE, n, LPARAM(buffer)))
            break;
        // Ends the text even when the procedure has used the whole buffer.
        buffer[sizeof buffer - 1] = 0;
        infoLines_.emplace_back(buffer);
    }
    SettleSlots(kernel_, object);
    head = HeadLock(kernel_, object); // the class procedure may have resized it
    const OBJectClassDescrKernel *counts = GetOBJectClassDescrKernel(kernel_, object);
    infoLines_.push_back("-- KERNEL OBJECT INFORMATIONS: --");
    infoLines_.push_back(InfoText("Flags / Size: \t%04X / %08X", head->flags, head->size));
    infoLines_.push_back(InfoText("Ref. From / To: \t%4u / %4u", head->refsHeld, head->refsIncoming));
    infoLines_.push_back(InfoText("Begin of Ref. / Data: \t%04X / %04X", head->refOffset, head->dataOffset));
    infoLines_.push_back("");
    infoLines_.push_back("-- KERNEL CLASS  INFORMATIONS: --");
    infoLines_.push_back(InfoText("Instances - All / Deleted: \t%6li / %6li",
                                  long(counts ? counts->objects : 0), long(counts ? counts->deleted : 0)));
    infoLines_.push_back("");
    infoLines_.push_back("-- KERNEL GLOBAL INFORMATIONS: --");
    infoLines_.push_back(
        InfoText("OBJects - All / Deleted: \t%6li / %6li", long(kernel_->objects), long(kernel_->deleted)));
}

// Makes the object current before the panes are built, because fillReferences and fillData read
// current_ and take no argument.
void ObjectBrowserModel::fill(OBJHANDLE object)
{
    current_ = object;
    fillUpper(object);
    if (!HeadLock(kernel_, object))
        return;
    if (!treeShown_)
        fillReferences();
    fillData();
}

// Lists the slots that GetRef can read, and drops the selection, whose row belonged to the old
// list. A slot without a reference gets no line, so rows and slots can differ: with only slots 0
// and 2 readable, row 1 carries slot 2. Code that needs the slot must take it from the line's
// data.
void ObjectBrowserModel::fillReferences()
{
    refLines_.clear();
    selectedRow_ = -1;
    const uint32_t count = GetNumberOfReferencesFrom(kernel_, current_, REF_FILTER_ALL);
    // OBJ_INVALID in place of a count leaves the list empty.
    for (uint32_t slot = 0; count != OBJ_INVALID && slot < count; ++slot) {
        uint16_t id = 0;
        OBJHANDLE target = 0;
        if (!GetRef(kernel_, current_, &id, &target, int32_t(slot)))
            continue;
        const std::string name = referenceName(kernel_, id, target);
        // An odd id is drawn with "->", an even one with "<-".
        refLines_.push_back({InfoText((id & 1) ? "%4X: <%s> -> %08X" : "%4X: <%s> <- %08X", unsigned(id),
                                      name.c_str(), target),
                             slot});
    }
}

// Dumps one area of the current object's block: from dataOffset to the block's end, or, for the
// structure fields, from behind the head to refOffset. An empty area, or one that would reach past
// the block, shows no lines.
void ObjectBrowserModel::fillData()
{
    dataLines_.clear();
    SettleSlots(kernel_, current_);
    const OBJectHead *head = HeadLock(kernel_, current_);
    if (!head)
        return;
    const char *block = reinterpret_cast<const char *>(head);
    uint32_t begin = head->dataOffset, end = head->size;
    if (structShown_) {
        begin = OBJ_HEAD_SIZE;
        end = head->refOffset;
    }
    if (end <= begin || end > head->size)
        return;
    // Four words a line, headed by the byte position of its first word in
    // the pane's area; a last odd byte makes a word of its own.
    std::string line;
    for (uint32_t at = begin; at < end; at += 2) {
        const uint32_t pos = at - begin;
        if (pos % 8 == 0)
            line = InfoText("%04X:", pos);
        // The low byte comes first: the bytes 34 12 show as 1234, and a lone last byte 34 as 0034.
        uint16_t word = static_cast<unsigned char>(block[at]);
        if (at + 1 < end)
            word = uint16_t(word | static_cast<unsigned char>(block[at + 1]) << 8);
        line += InfoText(" %04X", unsigned(word));
        // A line is stored after its fourth word or at the end of the area, so 10 bytes give
        // "0000:" with four words and "0008:" with one.
        if (pos % 8 == 6 || at + 2 >= end)
            dataLines_.push_back(line);
    }
}

// A row outside the list means no selection. In the tree a line's data is a handle and not a slot,
// so it can go to fillUpper, while current_ stays the object the tree starts from.
void ObjectBrowserModel::SelectRow(int row)
{
    if (row < 0 || row >= int(refLines_.size())) {
        selectedRow_ = -1;
        return;
    }
    selectedRow_ = row;
    if (treeShown_)
        fillUpper(refLines_[size_t(row)].data);
}

// Must run before fill changes current_, as the step records the object being left. Once
// kMaxHistory steps are held, further ones are not recorded.
void ObjectBrowserModel::pushHistory(int32_t slot)
{
    if (int(history_.size()) < kMaxHistory)
        history_.push_back({current_, slot});
}

bool ObjectBrowserModel::GoTo()
{
    if (!CanGoTo())
        return false;
    const int32_t slot = int32_t(refLines_[size_t(selectedRow_)].data);
    uint16_t id = 0;
    OBJHANDLE target = 0;
    // Both checks come before any change, so a refused step leaves history and panes as they were.
    if (!GetRef(kernel_, current_, &id, &target, slot) || !HeadLock(kernel_, target))
        return false;
    pushHistory(slot);
    fill(target);
    // In the new list, the first reference of the id just followed.
    int32_t pos = -1;
    // current_ is the target by now. When no line matches, the -1 set by fillReferences stays and
    // nothing is selected.
    if (GetReference(kernel_, current_, id, &pos))
        for (size_t row = 0; row < refLines_.size(); ++row)
            if (int32_t(refLines_[row].data) == pos)
                selectedRow_ = int(row);
    return true;
}

bool ObjectBrowserModel::GoBack()
{
    if (!CanGoBack())
        return false;
    // Copied, because pop_back ends the life of the element that back() refers to.
    const Step step = history_.back();
    history_.pop_back();
    fill(step.object);
    // Selects the reference that was followed from here, so that the same step can be repeated at
    // once.
    for (size_t row = 0; row < refLines_.size(); ++row)
        if (int32_t(refLines_[row].data) == step.slot)
            selectedRow_ = int(row);
    return true;
}

bool ObjectBrowserModel::ShowTree()
{
    if (treeShown_ || selectedRow_ < 0)
        return false;
    // The slot has to be read before the lines are cleared, since only the selected line holds it.
    const int32_t slot = int32_t(refLines_[size_t(selectedRow_)].data);
    uint16_t id = 0;
    OBJHANDLE target = 0;
    if (!GetRef(kernel_, current_, &id, &target, slot))
        return false;
    pushHistory(slot);
    treeShown_ = true;
    refLines_.clear();
    selectedRow_ = -1;
    TreeWalk walk{&refLines_, {}};
    TraversTree(kernel_, current_, id, treePre, treePost, &walk);
    return true;
}

void ObjectBrowserModel::ShowReferenceList()
{
    if (!treeShown_)
        return;
    treeShown_ = false;
    // Takes back the step that ShowTree recorded for this object; otherwise "Go Back..." would
    // lead from the object to itself.
    if (!history_.empty() && history_.back().object == current_)
        history_.pop_back();
    fill(current_);
}

// Rebuilds the data pane alone. It shows current_ even while the upper panes show another node of
// the tree.
void ObjectBrowserModel::ShowStructFields(bool structFields)
{
    structShown_ = structFields;
    fillData();
}

// ---------------------------------------------------------------------------

namespace {

// Template "OBJWalkDlg": the upper panes, the reference list or tree on the
// left, the data words on the right, and the three buttons.
class ObjectBrowserDialog : public QDialog {
public:
    // Widgets are made without a parent and get one from the layouts they are put in, so the
    // dialog owns and deletes them.
    explicit ObjectBrowserDialog(ObjectBrowserModel &model) : model_(model)
    {
        setObjectName(QStringLiteral("OBJWalkDlg"));
        setWindowTitle(QStringLiteral("Dialog"));
        auto *grid = new QGridLayout(this);
        auto *top = new QHBoxLayout;
        top->addWidget(WithItemId(new QLabel(QStringLiteral("HANDLE :")), 117));
        top->addWidget(WithItemId(handle_ = new QLabel, 118));
        top->addWidget(WithItemId(new QLabel(QStringLiteral("Type:")), 101));
        top->addWidget(WithItemId(class_ = new QLabel, 108));
        grid->addLayout(top, 0, 0, 1, 2);
        WithItemId(info_ = new QListWidget, 102);
        info_->setSelectionMode(QAbstractItemView::NoSelection);
        info_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        grid->addWidget(info_, 1, 0, 1, 2);

        auto *buttons = new QVBoxLayout;
        auto *close = WithItemId(new QPushButton(QStringLiteral("Close")), 120);
        close->setDefault(true);
        buttons->addWidget(close);
        buttons->addWidget(WithItemId(goTo_ = new QPushButton(QStringLiteral("Go To ...")), 121));
        buttons->addWidget(WithItemId(goBack_ = new QPushButton(QStringLiteral("Go Back...")), 122));
        buttons->addStretch();
        grid->addLayout(buttons, 0, 2, 2, 1);

        refBox_ = WithItemId(new QGroupBox, 125);
        auto *refLayout = new QVBoxLayout(refBox_);
        auto *refRadios = new QHBoxLayout;
        refRadios->addWidget(WithItemId(refList_ = new QRadioButton(QStringLiteral("Ref.List")), 150));
        refRadios->addWidget(WithItemId(tree_ = new QRadioButton(QStringLiteral("Tree")), 151));
        refLayout->addLayout(refRadios);
        refLayout->addWidget(WithItemId(refs_ = new QListWidget, 124));
        grid->addWidget(refBox_, 2, 0);

        dataBox_ = WithItemId(new QGroupBox, 127);
        auto *dataLayout = new QVBoxLayout(dataBox_);
        auto *dataRadios = new QHBoxLayout;
        dataRadios->addWidget(WithItemId(data_ = new QRadioButton(QStringLiteral("Data")), 152));
        dataRadios->addWidget(WithItemId(struct_ = new QRadioButton(QStringLiteral("Struct.")), 153));
        dataLayout->addLayout(dataRadios);
        dataLayout->addWidget(WithItemId(words_ = new QListWidget, 126));
        grid->addWidget(dataBox_, 2, 1);

        connect(close, &QPushButton::clicked, this, [this] { done(IDOK); });
        connect(goTo_, &QPushButton::clicked, this, [this] { run([this] { model_.GoTo(); }); });
        // In the tree a line holds no slot to follow, so a double click does nothing there.
        connect(refs_, &QListWidget::itemDoubleClicked, this, [this] {
            if (!model_.TreeShown())
                run([this] { model_.GoTo(); });
        });
        connect(goBack_, &QPushButton::clicked, this, [this] { run([this] { model_.GoBack(); }); });
        // The radio buttons use clicked, which setChecked does not emit, so showAll can set them
        // without calling the model again.
        connect(tree_, &QRadioButton::clicked, this, [this] { run([this] { model_.ShowTree(); }); });
        connect(refList_, &QRadioButton::clicked, this,
                [this] { run([this] { model_.ShowReferenceList(); }); });
        connect(data_, &QRadioButton::clicked, this,
                [this] { run([this] { model_.ShowStructFields(false); }); });
        connect(struct_, &QRadioButton::clicked, this,
                [this] { run([this] { model_.ShowStructFields(true); }); });
        TabStopAtCheckedRadio({refList_, tree_});
        TabStopAtCheckedRadio({data_, struct_});
        // The chosen line is the selected one, not the current one: a list
        // given the focus makes its first line current without choosing it,
        // and "Go To ..." and "Tree" stay greyed until a line is chosen.
        connect(refs_, &QListWidget::itemSelectionChanged, this, [this] {
            // The list is not rebuilt here, as that would clear the items while their own
            // selection signal is being handled.
            const QList<QListWidgetItem *> chosen = refs_->selectedItems();
            model_.SelectRow(chosen.isEmpty() ? -1 : refs_->row(chosen.constFirst()));
            showUpper();
            showButtons();
        });
        showAll();
    }

protected:
    // The dialog has no Cancel command: Escape leaves it open, while Close,
    // Enter (Close is the default button) and the window's close box end it.
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
            event->accept();
            return;
        }
        QDialog::keyPressEvent(event);
    }

private:
    // Applies a change and redraws whatever came of it. A refused change needs no handling: the
    // redraw sets the radio buttons and lists back to the model's state.
    template <class F>
    void run(F f)
    {
        f();
        showAll();
    }

    void showUpper()
    {
        handle_->setText(FromWindows1252(model_.HandleText()));
        class_->setText(FromWindows1252(model_.ClassText()));
        info_->clear();
        for (const std::string &s : model_.InfoLines())
            info_->addItem(FromWindows1252(s));
    }

    // Gives the focus to the list each time, so that the arrow keys go on choosing lines after a
    // button was used.
    void showButtons()
    {
        goTo_->setEnabled(model_.CanGoTo());
        tree_->setEnabled(model_.CanShowTree());
        goBack_->setEnabled(model_.CanGoBack());
        refs_->setFocus();
    }

    void showAll()
    {
        // Without the block, clearing and refilling the list would report a changed selection, and
        // SelectRow would overwrite the row that is to be restored below.
        const QSignalBlocker block(refs_);
        showUpper();
        refBox_->setTitle(QString::fromLatin1(model_.ReferenceCaption()));
        SetDialogItemId(refs_, model_.TreeShown() ? 104 : 124);
        refList_->setChecked(!model_.TreeShown());
        tree_->setChecked(model_.TreeShown());
        refs_->clear();
        for (const ObjectBrowserModel::Line &l : model_.ReferenceLines())
            refs_->addItem(FromWindows1252(l.text));
        // Row -1 leaves no line chosen.
        refs_->setCurrentRow(model_.SelectedRow());
        dataBox_->setTitle(QString::fromLatin1(model_.DataCaption()));
        data_->setChecked(!model_.StructShown());
        struct_->setChecked(model_.StructShown());
        words_->clear();
        for (const std::string &s : model_.DataLines())
            words_->addItem(FromWindows1252(s));
        showButtons();
    }

    // Only referred to, so the model has to outlive the dialog; OBJectWalk declares it first for
    // that reason.
    ObjectBrowserModel &model_;
    QLabel *handle_, *class_;
    QListWidget *info_, *refs_, *words_;
    QPushButton *goTo_, *goBack_;
    QGroupBox *refBox_, *dataBox_;
    QRadioButton *refList_, *tree_, *data_, *struct_;
};

// One browser at a time.
bool g_browserOpen = false;

} // namespace

// The start object is checked before the application, so a missing one gives the error box and 0
// even where no dialog can be shown.
int OBJectWalk(OBJectKernel *kernel, HWND window, OBJHANDLE start)
{
    if (g_browserOpen)
        return 0;
    ObjectBrowserModel model(kernel);
    if (!model.Open(start))
        return 0;
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return 1; // nowhere to show it
    // Set for as long as the modal dialog runs, since events handled meanwhile could call this
    // again. A return added before the reset would block the browser for the rest of the run.
    g_browserOpen = true;
    ObjectBrowserDialog dialog(model);
    RunModalDialog(dialog, 0, window);
    g_browserOpen = false;
    return 1;
}
