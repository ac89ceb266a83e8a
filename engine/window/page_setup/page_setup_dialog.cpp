#include "engine/window/page_setup/page_setup_dialog.h"

#include "engine/kernel/dialogs/settings_not_kept.h"
#include "engine/kernel/module_startup.h"
#include "engine/kernel/undo.h"
#include "platform/child_window.h"
#include "platform/message_box.h"
#include "platform/modal_dialog.h"
#include "platform/resources.h"
#include "platform/text_codec.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>

namespace {

// The template's size in dialog units.
constexpr int kWidthDu = 220;
constexpr int kHeightDu = 208;
constexpr int kIconSize = 32;

} // namespace

void PageSetupDialog::place(QWidget *w, int x, int y, int width, int height)
{
    QRect r(int(x * unitX_), int(y * unitY_), int(width * unitX_), int(height * unitY_));
    // A button with a caption (a push or radio button) takes at least the
    // room the style draws it in: the template's dialog units give the
    // radios less height than their mark needs and the push buttons less
    // width than the style's least, and the style then draws them cut.
    if (const auto *button = qobject_cast<const QAbstractButton *>(w); button && !button->text().isEmpty())
        r.setSize(r.size().expandedTo(button->sizeHint()).expandedTo(button->minimumSizeHint()));
    w->setGeometry(r);
}

template <class W>
W *PageSetupDialog::place(W *w, int id, int x, int y, int width, int height)
{
    if (id)
        SetDialogItemId(w, id);
    place(w, x, y, width, height);
    return w;
}

PageSetupDialog::PageSetupDialog(PageSetupDialogModel &model, QWidget *parent)
    : QDialog(parent), model_(model)
{
    setObjectName(QStringLiteral("PageSetupDialog"));
    setWindowTitle(QStringLiteral("Page Setup"));
    // The template's font size; dialog units from the font's average
    // character: a quarter of its width across, an eighth of its height
    // down. The width is the mean advance of the 52 Latin letters, halved
    // from the mean of 26 and rounded up, as the templates were measured:
    // the font's own average (mostly narrow lower-case letters) would cut
    // captions such as "&Landscape" and "X &Extension:".
    QFont templateFont = font();
    templateFont.setPointSize(8);
    setFont(templateFont);
    const QFontMetrics fm(templateFont);
    const int alphabet =
        fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    unitX_ = std::max((alphabet / 26 + 1) / 2, 1) / 4.0;
    unitY_ = fm.height() / 8.0;
    setFixedSize(int(kWidthDu * unitX_), int(kHeightDu * unitY_));

    QLabel *paperLabel = addLabel("Paper si&ze:", 101, 11, 8, 44, 8);
    papers_ = place(new QComboBox(this), 100, 10, 20, 94, 12);
    paperLabel->setBuddy(papers_);
    for (const std::string &name : model_.PaperNames())
        papers_->addItem(FromWindows1252(name));
    connect(papers_, &QComboBox::activated, this, [this](int index) {
        model_.ChoosePaper(index);
        Refresh();
    });
    widthLabel_ = addLabel("&Width:", 121, 20, 40, 27, 8);
    widthLabel_->setBuddy(addBox(PageSetupBox::PaperWidth, 119, 58, 36, 46, 12));
    heightLabel_ = addLabel("&Height:", 122, 19, 52, 28, 8);
    heightLabel_->setBuddy(addBox(PageSetupBox::PaperHeight, 120, 58, 50, 46, 12));

    place(new QGroupBox(QStringLiteral("Margins:"), this), 0, 111, 8, 98, 73);
    addLabel("Le&ft:", 127, 117, 23, 26, 8)->setBuddy(addBox(PageSetupBox::LeftMargin, 126, 156, 20, 46, 12));
    addLabel("&Top:", 128, 117, 36, 26, 8)->setBuddy(addBox(PageSetupBox::TopMargin, 132, 156, 34, 46, 12));
    addLabel("&Right:", 129, 117, 50, 26, 8)
        ->setBuddy(addBox(PageSetupBox::RightMargin, 131, 156, 48, 46, 12));
    addLabel("&Bottom:", 130, 117, 64, 26, 8)
        ->setBuddy(addBox(PageSetupBox::BottomMargin, 133, 156, 62, 46, 12));

    place(new QGroupBox(QStringLiteral("Orientation"), this), 142, 10, 82, 96, 42);
    portrait_ = place(new QRadioButton(QStringLiteral("Portr&ait"), this), 102, 52, 94, 50, 10);
    landscape_ = place(new QRadioButton(QStringLiteral("&Landscape"), this), 103, 52, 108, 50, 10);
    auto *radios = new QButtonGroup(this);
    radios->addButton(portrait_, 0);
    radios->addButton(landscape_, 1);
    TabStopAtCheckedRadio(radios);
    connect(radios, &QButtonGroup::idClicked, this, [this](int index) {
        model_.ChooseOrientation(index);
        Refresh();
    });

    place(new QGroupBox(QStringLiteral("Scale"), this), 0, 111, 82, 98, 42);
    addLabel("&Paper:", 141, 114, 94, 42, 8)
        ->setBuddy(addBox(PageSetupBox::ScalePaper, 115, 114, 104, 40, 12));
    addLabel("&Map:", 140, 163, 94, 40, 8)->setBuddy(addBox(PageSetupBox::ScaleMap, 116, 162, 104, 42, 12));
    addLabel(":", 0, 154, 105, 8, 12);

    place(new QGroupBox(QStringLiteral("Page measurements"), this), 0, 10, 138, 200, 46);
    addLabel("&X Origin:", 136, 14, 152, 42, 8)
        ->setBuddy(addBox(PageSetupBox::XOrigin, 138, 58, 150, 46, 12));
    addLabel("&Y Origin:", 134, 14, 166, 42, 8)
        ->setBuddy(addBox(PageSetupBox::YOrigin, 137, 58, 164, 46, 12));
    addLabel("X &Extension:", 125, 108, 152, 42, 8)
        ->setBuddy(addBox(PageSetupBox::XExtension, 139, 156, 150, 46, 12));
    addLabel("Y Extensi&on:", 124, 108, 166, 42, 8)
        ->setBuddy(addBox(PageSetupBox::YExtension, 123, 156, 164, 46, 12));

    auto *ok = place(new QPushButton(QStringLiteral("OK"), this), IDOK, 12, 188, 45, 14);
    ok->setDefault(true);
    auto *cancel = place(new QPushButton(QStringLiteral("Cancel"), this), IDCANCEL, 62, 188, 45, 14);
    auto *help = place(new QPushButton(QStringLiteral("&Help"), this), 1072, 112, 188, 45, 14);
    // The orientation icon and the separating line come before Apply, so
    // that Tab reaches Apply last.
    icon_ = place(new QPushButton(this), 114, 16, 92, 32, 28);
    icon_->setFlat(true);
    // An owner-drawn button: with the keyboard on it, Enter is still OK's,
    // and only a click or the space bar turns the page.
    icon_->setAutoDefault(false);
    connect(icon_, &QPushButton::clicked, this, [this] {
        model_.TurnPage();
        Refresh();
    });

    place(new QFrame(this), 0, 9, 133, 200, 2)->setFrameShape(QFrame::HLine);
    apply_ = place(new QPushButton(QStringLiteral("&Apply"), this), 1247, 162, 188, 47, 14);

    connect(ok, &QPushButton::clicked, this, [this] {
        if (withWaitCursor(&PageSetupDialogModel::Accept)) {
            tellIfNotKept();
            done(IDOK);
        } else
            refuseSlip();
    });
    connect(cancel, &QPushButton::clicked, this, [this] { done(IDCANCEL); });
    connect(help, &QPushButton::clicked, this, [this] { model_.Help(); });
    HelpOnF1(this, help);
    connect(apply_, &QPushButton::clicked, this, [this] {
        if (withWaitCursor(&PageSetupDialogModel::ApplyNow)) {
            Refresh();
            tellIfNotKept();
        } else
            refuseSlip();
    });

    model_.Open();
    Refresh();
}

PageSetupDialog::~PageSetupDialog()
{
    // A field that has the focus loses it while the base class takes the
    // children down, and would then commit into this half-destroyed dialog.
    for (QLineEdit *box : boxes_)
        if (box)
            disconnect(box, nullptr, this, nullptr);
}

QLabel *PageSetupDialog::addLabel(const char *text, int id, int x, int y, int w, int h)
{
    return place(new QLabel(QString::fromLatin1(text), this), id, x, y, w, h);
}

QLineEdit *PageSetupDialog::addBox(PageSetupBox box, int id, int x, int y, int w, int h)
{
    auto *edit = boxes_[size_t(box)] = place(new QLineEdit(this), id, x, y, w, h);
    connect(edit, &QLineEdit::textEdited, this, [this, box](const QString &text) {
        model_.Type(box, ToWindows1252(text));
        apply_->setEnabled(model_.ApplyEnabled());
    });
    connect(edit, &QLineEdit::editingFinished, this, [this, box] {
        model_.Leave(box);
        Refresh();
    });
    return edit;
}

bool PageSetupDialog::withWaitCursor(bool (PageSetupDialogModel::*action)())
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool done = (model_.*action)();
    QApplication::restoreOverrideCursor();
    return done;
}

void PageSetupDialog::tellIfNotKept()
{
    TellIfSettingsNotKept(model_.SettingsKept(), model_.Window() ? model_.Window()->hWnd : 0, "Page Setup");
}

void PageSetupDialog::refuseSlip()
{
    const std::optional<PageSetupBox> box = model_.Slip();
    if (!box)
        return;
    // The dialog stays, on the box to correct.
    RefuseTypedField(model_.Window() ? model_.Window()->hWnd : 0, boxes_[size_t(*box)],
                     PageSetupDialogModel::SlipMessage(*box).c_str(), "Page Setup");
}

void PageSetupDialog::Refresh()
{
    papers_->setCurrentIndex(model_.PaperIndex());
    const bool sizes = model_.SizeBoxesEnabled();
    for (QWidget *w : {static_cast<QWidget *>(widthLabel_), static_cast<QWidget *>(heightLabel_),
                       static_cast<QWidget *>(boxes_[size_t(PageSetupBox::PaperWidth)]),
                       static_cast<QWidget *>(boxes_[size_t(PageSetupBox::PaperHeight)])})
        w->setEnabled(sizes);
    (model_.OrientationIndex() == 0 ? portrait_ : landscape_)->setChecked(true);
    for (size_t i = 0; i < kPageSetupBoxCount; ++i) {
        // Text still being typed stays as the user left it.
        if (!model_.Edited(PageSetupBox(i)))
            boxes_[i]->setText(FromWindows1252(model_.Text(PageSetupBox(i))));
    }
    apply_->setEnabled(model_.ApplyEnabled());
    const QImage image = IconImage(LoadIconA(MapInstance(), model_.OrientationIcon()));
    icon_->setIcon(QIcon(QPixmap::fromImage(image)));
    icon_->setIconSize(QSize(kIconSize, kIconSize));
    icon_->setProperty("iconName", QString::fromLatin1(model_.OrientationIcon()));
}

int RunPageSetupDialog(HWND window, int undo)
{
    _WNDRES *rec = GetWndRes(window);
    if (!rec)
        return 0;
    auto pageSet = std::make_unique<CPageSet>(rec, undo, UNDO_OP_PAGE_SETUP, 1);
    if (pageSet->Failed())
        return 0;
    PageSetupDialogModel model(rec, std::move(pageSet));
    // Over the map window: centred on it, and never behind it.
    PageSetupDialog dialog(model, GetWindowDialogOwner(window));
    return RunModalDialog(dialog, PAGE_SETUP_TEMPLATE);
}
