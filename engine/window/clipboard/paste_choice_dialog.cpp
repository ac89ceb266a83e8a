/*
 * Asks in which form to paste the clipboard and whether to do so at once. The list is filled while
 * the dialog is constructed, so the model's availability flags must be set before that. A click on
 * a radio button reaches the model immediately, the selected line only on acceptance. The dialog
 * keeps a reference to the model, which must outlive it.
 */
#include "engine/window/clipboard/paste_choice_dialog.h"

#include "engine/kernel/module_startup.h"
#include "platform/message_box.h"
#include "platform/modal_dialog.h"
#include "platform/text_codec.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// The order is fixed by Kind: Choose turns index i into Bitmap + i, and Lines picks its captions
// by index.
PasteSpecialModel::PasteSpecialModel()
    : captions{LoadStringMapOr(756, "Bitmap"), LoadStringMapOr(757, "Enhaced Metafile"),
               LoadStringMapOr(758, "GORM Object"), LoadStringMapOr(759, "Text")}
{
}

std::vector<std::string> PasteSpecialModel::Lines() const
{
    std::vector<std::string> lines;
    if (bitmapAvailable)
        lines.push_back(captions[0]);
    if (objectsAvailable)
        lines.push_back(captions[2]);
    if (textAvailable)
        lines.push_back(captions[3]);
    return lines;
}

void PasteSpecialModel::ClickPaste()
{
    // Set as a pair, here and in ClickPasteHere: pasteNow is the opposite of optionsRadio.
    pasteNow = 1;
    optionsRadio = 0;
}

void PasteSpecialModel::ClickPasteHere()
{
    pasteNow = 0;
    optionsRadio = 1;
}

void PasteSpecialModel::Choose(const std::string &line)
{
    chosenText = line;
    // Reset first, so that a line equal to no caption leaves None.
    pasteKind = None;
    // The caption at index 2 gives 1 + 2 = 3, Objects. The loop runs on after a match, so of two
    // equal captions the later kind would win.
    for (int i = 0; i < 4; ++i)
        if (line == captions[i])
            pasteKind = Bitmap + i;
}

// Only the kind is cleared; the radio state and chosenText stay as they were.
void PasteSpecialModel::Cancel() { pasteKind = None; }

PasteSpecialDialog::PasteSpecialDialog(PasteSpecialModel &model, QWidget *parent)
    : QDialog(parent), model_(model)
{
    setWindowTitle(QStringLiteral("Paste Special"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Paste from clipboard as :"), this));
    list_ = new QListWidget(this);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    SetDialogItemId(list_, PASTE_SPECIAL_LIST);
    // accept converts the text back the same way, which Choose needs to find it among the
    // captions.
    for (const std::string &line : model.Lines())
        list_->addItem(FromWindows1252(line));
    // In single selection mode this also selects the row, so OK without touching the list takes
    // the first line.
    if (list_->count())
        list_->setCurrentRow(0);
    layout->addWidget(list_);
    auto *group = new QGroupBox(QStringLiteral("Paste Options :"), this);
    auto *options = new QVBoxLayout(group);
    paste_ = new QRadioButton(QStringLiteral("Paste"), group);
    pasteHere_ = new QRadioButton(QStringLiteral("Paste Here"), group);
    SetDialogItemId(paste_, PASTE_SPECIAL_PASTE);
    SetDialogItemId(pasteHere_, PASTE_SPECIAL_PASTE_HERE);
    (model.optionsRadio ? pasteHere_ : paste_)->setChecked(true);
    auto *radios = new QButtonGroup(this);
    radios->addButton(paste_);
    radios->addButton(pasteHere_);
    TabStopAtCheckedRadio(radios);
    options->addWidget(paste_);
    options->addWidget(pasteHere_);
    layout->addWidget(group);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    SetDialogItemId(buttons->button(QDialogButtonBox::Ok), IDOK);
    SetDialogItemId(buttons->button(QDialogButtonBox::Cancel), IDCANCEL);
    layout->addWidget(buttons);
    // The clicked signal comes from the user's action, not from setChecked, so presetting a button
    // does not write to the model.
    connect(paste_, &QRadioButton::clicked, this, [this] { model_.ClickPaste(); });
    connect(pasteHere_, &QRadioButton::clicked, this, [this] { model_.ClickPasteHere(); });
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
    connect(buttons, &QDialogButtonBox::accepted, this, &PasteSpecialDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &PasteSpecialDialog::reject);
}

void PasteSpecialDialog::accept()
{
    // The line shown selected is the one pasted: a line the user took the
    // selection off (Ctrl and a click) stays current but is not chosen.
    const QList<QListWidgetItem *> selected = list_->selectedItems();
    // With nothing selected an empty line is passed on, and the dialog still ends with IDOK;
    // callers must look at pasteKind too.
    model_.Choose(selected.isEmpty() ? std::string() : ToWindows1252(selected.front()->text()));
    done(IDOK);
}

void PasteSpecialDialog::reject()
{
    model_.Cancel();
    QDialog::reject();
}

int RunPasteSpecialDialog(HWND window, PasteSpecialModel &model)
{
    PasteSpecialDialog dialog(model);
    const int result = RunModalDialog(dialog, PASTE_SPECIAL_TEMPLATE, window);
    // Covers an end that did not pass through reject; after reject, the second Cancel changes
    // nothing.
    if (result != IDOK)
        model.Cancel();
    return result;
}
