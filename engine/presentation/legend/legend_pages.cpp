// The legend wizard's dialogs over their models. Each runs through
// RunModalDialog, so a hook can work its controls (found by their numbers)
// without showing it.
#include "engine/kernel/put_if_asked.h"
#include "engine/kernel/map_notifications.h"
#include "engine/presentation/legend/legend_wizard.h"
#include "engine/presentation/pres_records.h"
#include "engine/presentation/pres_wizard.h"
#include "engine/presentation/topics_layout.h"
#include "engine/view/dialogs/text_dialogs.h"
#include "platform/dc.h"
#include "platform/message_box.h"
#include "platform/modal_dialog.h"
#include "platform/text_codec.h"
#include "platform/screen_metrics.h"
#include "platform/system_colors.h"

#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <array>

namespace {

// The tree keeps each presentation's handle under this role. The root item carries none, so Next
// tests for the root before it reads the role.
constexpr int kRolePresentation = Qt::UserRole;
// Indexed by pie type, 0 to 3, in the order of the pictures and of the control numbers from
// kLegendPieButton on. They serve as tooltips when the pictures are there and as captions when
// they are not.
constexpr const char *kPieTypeNames[4] = {"With Names", "With Circles", "Sectors Only", "Circles Only"};

// Auto-default is switched off because Qt would otherwise let a focused push button take Enter
// away from the dialog's default button. A page that wants Enter to act calls setDefault on one
// button itself. The dialog is the parent and so owns the button.
QPushButton *button(QDialog *dialog, QBoxLayout *row, const char *text, int id)
{
    auto *b = WithItemId(new QPushButton(FromWindows1252(text), dialog), id);
    b->setAutoDefault(false);
    row->addWidget(b);
    return b;
}

// Ends the dialog with id when clicked.
void ends(QDialog *dialog, QPushButton *b, int id)
{
    // The pointer and the number are captured by value, since this function has returned long
    // before the click. With the dialog as context, Qt drops the connection when the dialog goes.
    QObject::connect(b, &QPushButton::clicked, dialog, [dialog, id] { dialog->done(id); });
}

// The live preview: the model paints into an image of the widget's size.
class LegendPreview : public QWidget {
public:
    // Only a reference to the model is kept, so the model must outlive the widget.
    explicit LegendPreview(LegendPageModel &model, QWidget *parent) : QWidget(parent), model_(model)
    {
        setMinimumSize(240, 200);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // A new QImage has undefined pixels, hence the white fill before the model paints. The DC
        // draws into this local image, so it is deleted before the image is shown and goes out of
        // scope.
        QImage image(size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        const HDC dc = CreateImageDC(&image);
        model_.Paint(dc, width(), height());
        DeleteDC(dc);
        QPainter(this).drawImage(0, 0, image);
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        // The model gets the same height here as in Paint, so a click is measured against the
        // layout that was drawn. A repaint is asked for only when Click returns true.
        if (model_.Click(int(event->position().y()), height()))
            update();
    }

private:
    LegendPageModel &model_;
};

// A pie legend type: its picture centred on the button face in a frame of
// two pixels, sunken while the type is the selected one, raised otherwise.
class PieTypeButton : public QPushButton {
public:
    PieTypeButton(const QImage &picture, QWidget *parent) : QPushButton(parent), picture_(picture)
    {
        // Twelve extra pixels leave six on each side of the picture, two of them for the frame: a
        // picture 40 wide asks for a button at least 52 wide.
        setMinimumSize(picture.width() + 12, picture.height() + 12);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const QRect r = rect();
        p.fillRect(r, colour(COLOR_BTNFACE));
        p.drawImage((r.width() - picture_.width()) / 2, (r.height() - picture_.height()) / 2, picture_);
        // The light comes from the top left. A raised button has its highlight there and its
        // shadow at the bottom right; a checked one swaps the two and looks pressed in.
        const QColor topLeft = colour(isChecked() ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT);
        const QColor bottomRight = colour(isChecked() ? COLOR_BTNHIGHLIGHT : COLOR_BTNSHADOW);
        for (int k = 0; k < 2; ++k) {
            const QRect e = r.adjusted(k, k, -k - 1, -k - 1);
            p.setPen(topLeft);
            p.drawLine(e.topLeft(), e.topRight());
            p.drawLine(e.topLeft(), e.bottomLeft());
            // These two lines are drawn last, so the corners they share with the first pair take
            // the bottom right colour.
            p.setPen(bottomRight);
            p.drawLine(e.bottomLeft(), e.bottomRight());
            p.drawLine(e.topRight(), e.bottomRight());
        }
    }

private:
    static QColor colour(int index)
    {
        const COLORREF c = GetSysColor(index);
        return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
    }
    QImage picture_;
};

} // namespace

extern "C" {

// Returns WIZ_NEXT with the handle in chosen, or WIZ_CANCEL. An empty list also gives WIZ_NEXT but
// leaves chosen at 0, so a caller must be ready for a zero handle after Next.
int LegendPresPageRun(HWND window, OBJHANDLE preselect, OBJHANDLE *chosen)
{
    PutIfAsked(chosen, 0);
    const std::vector<LegendPresItem> items = LegendPresentationItems(window);
    // Nothing to choose: the page ends at once, as after Next.
    if (items.empty())
        return WIZ_NEXT;
    // The page has the topics page's look: its tree fills the window above
    // Help, Cancel and Next, which keep their size when the window grows.
    TopicsPageDialog dialog(kLegendPresTree, QStringLiteral("Next"));
    dialog.setWindowTitle(QStringLiteral("Legend Wizard - Which Presentation ?"));
    QTreeWidget *tree = dialog.tree;
    tree->setHeaderHidden(true);
    // The tree's images: the root's is the seventh, a presentation's its
    // type's (type - 1026).
    const std::vector<QIcon> &images = TopicsImages();
    // An index outside the images gives an empty icon. The sign is tested before the cast, because
    // a negative index turned into size_t would become huge. Type 1028, for example, takes image
    // 2.
    const auto image = [&images](int index) {
        return index >= 0 && size_t(index) < images.size() ? images[size_t(index)] : QIcon();
    };
    auto *root = new QTreeWidgetItem(tree, QStringList(QStringLiteral("Current Presentations")));
    root->setIcon(0, image(6));
    for (const LegendPresItem &i : items) {
        auto *item = new QTreeWidgetItem(root, QStringList(FromWindows1252(i.name.c_str())));
        item->setIcon(0, image(int(i.type) - PRES_DOTS));
        // Stored as qulonglong because QVariant has no handle type; the Next handler converts it
        // back with toULongLong.
        item->setData(0, kRolePresentation, qulonglong(i.presentation));
        if (i.presentation == preselect)
            tree->setCurrentItem(item);
    }
    root->setExpanded(true);
    QPushButton *next = dialog.next, *cancel = dialog.cancel, *help = dialog.help;
    for (QPushButton *b : {next, cancel, help})
        b->setAutoDefault(false);
    next->setDefault(true); // Enter acts as Next
    // Tab follows the page's own order: the tree, Next, Cancel, Help.
    QWidget::setTabOrder(tree, next);
    QWidget::setTabOrder(next, cancel);
    QWidget::setTabOrder(cancel, help);
    // Each side is the larger of the minimum and 360 by 320: a minimum of 200 by 400 opens at 360
    // by 400.
    dialog.resize(dialog.minimumSize().expandedTo(QSize(360, 320)));
    dialog.LayOut();
    // The Next handler writes this through a reference while the dialog runs. It stays 0 if the
    // dialog is ended with WIZ_NEXT by other means than that button.
    OBJHANDLE picked = 0;
    QObject::connect(next, &QPushButton::clicked, &dialog, [&] {
        const QTreeWidgetItem *item = tree->currentItem();
        if (!item || item == root)
            return; // nothing chosen: the page stays
        picked = OBJHANDLE(item->data(0, kRolePresentation).toULongLong());
        dialog.done(WIZ_NEXT);
    });
    ends(&dialog, cancel, WIZ_CANCEL);
    QObject::connect(help, &QPushButton::clicked, &dialog,
                     [window] { GormF1Help(window, kLegendPresTemplate); });
    // F1, the help command, asks for the page's help wherever the focus is.
    HelpOnF1(&dialog, help);
    WizardWindowPlace(&dialog);
    WizardRectStoreOnClose(&dialog);
    const int r = RunModalDialog(dialog, kLegendPresTemplate, window);
    // A result other than Next or Finish, such as that of closing the window, counts as Cancel,
    // and chosen keeps the 0 it was given at the start.
    if (r != WIZ_NEXT && r != WIZ_FINISH)
        return WIZ_CANCEL;
    PutIfAsked(chosen, picked);
    return WIZ_NEXT;
}

// The type goes in as the preselection and comes back as the choice. It is written only after Next
// or Finish with a type selected; Back and Cancel leave it as it was. A null pointer ends the page
// as cancelled before a dialog is built.
int LegendPiePageRun(HWND window, int *type)
{
    if (!type)
        return WIZ_CANCEL;
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Legend Wizard - Pie ?"));
    auto *layout = new QVBoxLayout(&dialog);
    auto *types = new QHBoxLayout;
    // The pictures are used all together or not at all: with any count but four the page falls
    // back to buttons with text.
    const std::vector<QImage> pictures = StackedPictures(kLegendPiePictures, 4);
    const bool drawn = pictures.size() == 4;
    std::array<QPushButton *, 4> buttons{};
    // Without the pictures no type is marked until one is picked.
    int selected = drawn && *type >= 0 && *type <= 3 ? *type : -1;
    // Makes the buttons exclusive by setting all four from selected. A checkable button toggles
    // itself when clicked, so a click on the selected one would clear it if this did not set it
    // again. It needs all four pointers filled, so it first runs after the loop below.
    auto show = [&] {
        for (int t = 0; t < 4; ++t)
            buttons[size_t(t)]->setChecked(t == selected);
    };
    for (int t = 0; t < 4; ++t) {
        QPushButton *b = nullptr;
        if (drawn) {
            b = new PieTypeButton(pictures[size_t(t)], &dialog);
            b->setToolTip(FromWindows1252(kPieTypeNames[t]));
            b->setAccessibleName(b->toolTip());
            // The same number as the text button would get, so a hook finds the type in either
            // form.
            SetDialogItemId(b, kLegendPieButton + t);
            types->addWidget(b);
        } else {
            b = button(&dialog, types, kPieTypeNames[t], kLegendPieButton + t);
        }
        b->setAutoDefault(false);
        b->setCheckable(true);
        buttons[size_t(t)] = b;
        // The loop variable t is captured by value, because each handler must keep its own type;
        // selected and show are shared by reference and outlive the modal run.
        QObject::connect(b, &QPushButton::clicked, &dialog, [&, t] {
            selected = t;
            show();
        });
    }
    // A type button that gets the focus (by a click or the keyboard) becomes
    // the selected one.
    FocusChooses focus;
    focus.chose = [&](QObject *watched) {
        for (int t = 0; t < 4; ++t)
            if (buttons[size_t(t)] == watched)
                selected = t;
        show();
    };
    for (QPushButton *b : buttons)
        b->installEventFilter(&focus);
    show();
    // Qt gives the focus to the first control of a dialog that has set none, and a focused type
    // button becomes the selected one. Focusing the preselected button keeps type 2, say, from
    // turning into type 0 on opening.
    if (selected >= 0)
        buttons[size_t(selected)]->setFocus();
    layout->addLayout(types);
    auto *row = new QHBoxLayout;
    ends(&dialog, button(&dialog, row, "< Back", WIZ_BACK), WIZ_BACK);
    ends(&dialog, button(&dialog, row, "Next >", WIZ_NEXT), WIZ_NEXT);
    // Finish is the page's OK: Enter finishes with the type chosen.
    QPushButton *finish = button(&dialog, row, "Finish", WIZ_FINISH);
    finish->setDefault(true);
    ends(&dialog, finish, WIZ_FINISH);
    ends(&dialog, button(&dialog, row, "Cancel", WIZ_CANCEL), WIZ_CANCEL);
    QPushButton *help = button(&dialog, row, "&Help", 1072);
    QObject::connect(help, &QPushButton::clicked, &dialog,
                     [window] { GormF1Help(window, kLegendPieTemplate); });
    HelpOnF1(&dialog, help);
    layout->addLayout(row);
    WizardWindowPlace(&dialog);
    const int r = RunModalDialog(dialog, kLegendPieTemplate, window);
    // With nothing selected the page still ends with Next or Finish, but the caller's type stays
    // unchanged.
    if ((r == WIZ_NEXT || r == WIZ_FINISH) && selected >= 0)
        *type = selected;
    return r == WIZ_NEXT || r == WIZ_FINISH || r == WIZ_BACK ? r : WIZ_CANCEL;
}

// Title, font and check box edits go into the model as they are made, and the preview is repainted
// from it. Returns WIZ_FINISH, WIZ_BACK or, for any other ending, WIZ_CANCEL.
int LegendPageRun(HWND window, OBJHANDLE legend)
{
    // Declared before the dialog so that it is destroyed after it: the preview and the handlers
    // hold references to the model.
    LegendPageModel model(window, legend);
    QDialog dialog;
    dialog.setWindowTitle(FromWindows1252(model.Caption().c_str()));
    auto *layout = new QVBoxLayout(&dialog);
    auto *titleRow = new QHBoxLayout;
    titleRow->addWidget(new QLabel(QStringLiteral("Title:"), &dialog));
    auto *title =
        WithItemId(new QLineEdit(FromWindows1252(model.Title().c_str()), &dialog), kLegendTitleEdit);
    // The title's bytes keep a terminator: the field takes no character that
    // would not be kept.
    title->setMaxLength(int(kLegendTitleSize - 1));
    titleRow->addWidget(title);
    QPushButton *font = button(&dialog, titleRow, "&Font", kLegendFontButton);
    layout->addLayout(titleRow);
    auto *preview = WithItemId(new LegendPreview(model, &dialog), kLegendPreview);
    std::array<QCheckBox *, 3> checks{};
    auto *checkRow = new QHBoxLayout;
    for (int i = 0; i < 3; ++i) {
        // A null text means that this legend has no such check box. The box is still created, only
        // hidden, so that applyChecks can read three valid pointers.
        const LegendPageModel::Check c = model.CheckBox(i);
        auto *box =
            WithItemId(new QCheckBox(FromWindows1252(c.text ? c.text : ""), &dialog), kLegendCheck1 + i);
        box->setChecked(c.checked);
        box->setVisible(c.text != nullptr);
        checks[size_t(i)] = box;
        checkRow->addWidget(box);
    }
    layout->addLayout(checkRow);
    // The stretch of 1 gives the preview the extra height when the dialog grows.
    layout->addWidget(preview, 1);
    auto applyChecks = [&] {
        model.SetChecks(checks[0]->isChecked(), checks[1]->isChecked(), checks[2]->isChecked());
    };
    for (QCheckBox *box : checks)
        QObject::connect(box, &QCheckBox::clicked, &dialog, [&] {
            applyChecks();
            preview->update();
        });
    // Connected after the field got its first text, so opening the page does not set the title.
    // Unlike textEdited, textChanged also fires when a program sets the text, so a hook's change
    // reaches the model too.
    QObject::connect(title, &QLineEdit::textChanged, &dialog, [&](const QString &text) {
        model.SetTitle(ToWindows1252(text));
        preview->update();
    });
    QObject::connect(font, &QPushButton::clicked, &dialog, [&] {
        // The screen's vertical resolution turns points into the dialog's
        // pixel heights and back.
        const int pixelsPerInch = ScreenMetric(LOGPIXELSY);
        // A copy is edited, so the model keeps its font until the chooser ends with OK.
        LOGFONTA f = model.Font();
        f.lfHeight = LegendPointsToDialog(f.lfHeight, pixelsPerInch);
        CMyFontDlg chooser(&f, CF_SCREENFONTS | CF_EFFECTS, 0, &dialog);
        chooser.ownColour = 1;
        // A LOGFONT has no colour, so the colour travels beside it, in through SetColor and out
        // through GetColor.
        chooser.SetColor(model.Colour());
        if (chooser.DoModal() != IDOK)
            return;
        LOGFONTA chosen = chooser.GetLogFont();
        // The model still holds the old font here, and its height in points is passed along for
        // the conversion. SetFont must therefore come after this line.
        chosen.lfHeight = LegendDialogToPoints(chosen.lfHeight, pixelsPerInch, model.Font().lfHeight);
        model.SetFont(chosen, chooser.GetColor());
        preview->update();
    });
    auto *row = new QHBoxLayout;
    ends(&dialog, button(&dialog, row, "Back", WIZ_BACK), WIZ_BACK);
    QPushButton *finish = button(&dialog, row, "Finish", WIZ_FINISH);
    finish->setDefault(true);
    // The checks are applied once more because setChecked emits no clicked signal: boxes changed
    // by a program would otherwise not reach the model before the page ends.
    QObject::connect(finish, &QPushButton::clicked, &dialog, [&] {
        applyChecks();
        dialog.done(WIZ_FINISH);
    });
    ends(&dialog, button(&dialog, row, "Cancel", WIZ_CANCEL), WIZ_CANCEL);
    QPushButton *help = button(&dialog, row, "&Help", kLegendHelp);
    QObject::connect(help, &QPushButton::clicked, &dialog, [&] { GormF1Help(window, model.HelpTopic()); });
    HelpOnF1(&dialog, help);
    layout->addLayout(row);
    WizardWindowPlace(&dialog);
    const int r = RunModalDialog(dialog, kLegendTemplate, window);
    return r == WIZ_FINISH || r == WIZ_BACK ? r : WIZ_CANCEL;
}

OBJHANDLE LegendWizard(HWND window, OBJHANDLE legend, const MAP_COORDPT *position)
{
    // Joins the wizard's run to the real dialogs: LegendWizardRun sees only the LegendWizardPages
    // interface, and each call opens the matching page over the same window. The object lives on
    // the stack, for the length of that call.
    class Pages : public LegendWizardPages {
    public:
        explicit Pages(HWND w) : window(w) {}
        int Presentation(OBJHANDLE preselect, OBJHANDLE *chosen) override
        {
            return LegendPresPageRun(window, preselect, chosen);
        }
        int PieType(int *type) override { return LegendPiePageRun(window, type); }
        int Legend(OBJHANDLE l) override { return LegendPageRun(window, l); }
        HWND window;
    } pages(window);
    // A null position is replaced by the map point 0, 0.
    return LegendWizardRun(window, legend, position ? *position : MAP_COORDPT{0, 0}, pages);
}

} // extern "C"
