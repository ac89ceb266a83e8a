/*
 * Builds the controls for the look of selected lines and ties them to a SelectionSettingsModel.
 * Each control is filled from the model before its signal is connected, so opening the page does
 * not mark it modified. After that a user's edit runs from the widget's signal into the model,
 * which sets the mark; the settings are written only by Apply(). A new colour has to reach the
 * model, the swatch and the style picker, since each holds its own.
 */
#include "engine/window/settings/selection_page.h"

#include "engine/view/dialogs/line_style_picker.h"
#include "engine/view/dialogs/colour_chooser.h"
#include "platform/modal_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRadioButton>
#include <QSpinBox>

#include <utility>

ColourSwatch::ColourSwatch(QWidget *parent) : QWidget(parent) { setMinimumSize(40, 16); }

void ColourSwatch::SetColour(COLORREF colour)
{
    colour_ = colour;
    update();
}

void ColourSwatch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // A COLORREF keeps red in its low byte, unlike QRgb, so the channels are taken out one by one.
    painter.fillRect(rect(), QColor(GetRValue(colour_), GetGValue(colour_), GetBValue(colour_)));
}

void ColourSwatch::mouseReleaseEvent(QMouseEvent *event)
{
    // The position is tested because Qt sends the release to the widget that was pressed, even
    // when the pointer has since moved off it. Dragging out of the swatch therefore cancels the
    // click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick_)
        onClick_();
}

namespace {

// The picture of an ending or corner radio: a thick line drawn with that
// ending (round or square) or that corner (sharp or round); the other radios
// have none.
QIcon linePicture(int radio)
{
    using M = SelectionSettingsModel;
    const bool ending = radio == M::kEndingFirst || radio == M::kEndingSecond;
    // The null icon tells the caller to leave this radio with its text alone.
    if (!ending && radio != M::kCornerFirst && radio != M::kCornerSecond)
        return {};
    QPixmap picture(32, 24);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(Qt::black, 10);
    if (ending) {
        pen.setCapStyle(radio == M::kEndingFirst ? Qt::RoundCap : Qt::SquareCap);
        painter.setPen(pen);
        // The line starts at x = -12, so its first cap lies outside the picture and only the cap
        // at x = 16 is seen. With a pen 10 wide, that cap reaches 5 further, to x = 21.
        painter.drawLine(QPointF(-12, 12), QPointF(16, 12));
    } else {
        pen.setJoinStyle(radio == M::kCornerFirst ? Qt::MiterJoin : Qt::RoundJoin);
        pen.setCapStyle(Qt::FlatCap);
        painter.setPen(pen);
        // Both ends of the path lie outside the 32 by 24 picture, at x = -2 and y = 30, so only
        // the join at (20, 8) shows.
        QPainterPath path(QPointF(-2, 8));
        path.lineTo(20, 8);
        path.lineTo(20, 30);
        painter.drawPath(path);
    }
    return QIcon(picture);
}

} // namespace

CSelSettings::CSelSettings(_WNDRES *rec, QWidget *parent) : QWidget(parent), model_(rec)
{
    setObjectName(QString::number(SelectionSettingsModel::kDialogId));
    setWindowTitle(QStringLiteral("Selection"));
    auto *grid = new QGridLayout(this);
    swatch_ = WithItemId(new ColourSwatch, 1056);
    picker_ = WithItemId(new CLineStylePicker(this), 1030);
    auto *width = WithItemId(new QSpinBox, 1063);
    SetDialogItemId(width->findChild<QWidget *>(), 1033); // the spin's edit
    auto *radius = WithItemId(new QSpinBox, 1055);
    SetDialogItemId(radius->findChild<QWidget *>(), 1053);
    // Each label names its control: a label shows its mnemonic (and its
    // key reaches the control) only with a buddy.
    int row = 0;
    // These four controls take grid rows 0 to 3. The groups and boxes below use fixed rows from 4
    // on, so a control added here means moving them down.
    for (const auto &[text, control] : {std::pair<const char *, QWidget *>{"Co&lor:", swatch_},
                                        {"&Style:", picker_},
                                        {"&Width:", width},
                                        {"&Radius:", radius}}) {
        auto *label = new QLabel(QString::fromLatin1(text));
        label->setBuddy(control);
        grid->addWidget(label, row, 0);
        grid->addWidget(control, row++, 1);
    }

    // Adds a framed pair of radios across both grid columns. The ids serve as dialog item ids and
    // as the values that SetRadio() recognises, so a new radio must be known to the model too.
    const auto radioGroup = [this, grid](const char *title, int row, int first, const char *firstText,
                                         int second, const char *secondText, int checked) {
        auto *box = new QGroupBox(QString::fromLatin1(title));
        auto *layout = new QHBoxLayout(box);
        auto *group = new QButtonGroup(box);
        for (const auto &[id, text] : {std::pair{first, firstText}, std::pair{second, secondText}}) {
            auto *radio = WithItemId(new QRadioButton(QString::fromLatin1(text)), id);
            if (const QIcon picture = linePicture(id); !picture.isNull()) {
                radio->setIcon(picture);
                radio->setIconSize(QSize(32, 24));
            }
            radio->setChecked(id == checked);
            group->addButton(radio);
            layout->addWidget(radio);
            // The clicked signal comes from the user and not from setChecked(), and the radio that
            // loses its check sends none. Each choice thus reaches the model once, with the id of
            // the radio chosen.
            connect(radio, &QRadioButton::clicked, this, [this, id = id] { model_.SetRadio(id); });
        }
        TabStopAtCheckedRadio(group);
        grid->addWidget(box, row, 0, 1, 2);
    };
    radioGroup("", 4, SelectionSettingsModel::kPixels, "&Pixels", SelectionSettingsModel::kUnits, "&Units",
               model_.widthRadio);
    radioGroup("&Endings", 5, SelectionSettingsModel::kEndingFirst, "", SelectionSettingsModel::kEndingSecond,
               "", model_.endingRadio);
    radioGroup("C&orners", 6, SelectionSettingsModel::kCornerFirst, "", SelectionSettingsModel::kCornerSecond,
               "", model_.cornerRadio);
    auto *nodes = new QGroupBox(QStringLiteral("Nodes"));
    auto *nodesLayout = new QHBoxLayout(nodes);
    auto *show = WithItemId(new QCheckBox(QStringLiteral("S&how")), 1052);
    nodesLayout->addWidget(show);
    grid->addWidget(nodes, 7, 0, 1, 2);
    auto *cursor = WithItemId(new QCheckBox(QStringLiteral("&Change Cursor")), 1051);
    grid->addWidget(cursor, 8, 0, 1, 2);

    swatch_->SetColour(model_.colour);
    swatch_->SetOnClick([this] {
        // The chooser works on a copy, so cancelling it leaves the model, the swatch and the
        // picker as they were.
        COLORREF colour = model_.colour;
        if (ChooseColour(this, &colour)) {
            model_.SetColour(colour);
            swatch_->SetColour(colour);
            picker_->SetColor(colour);
        }
    });
    picker_->SetColor(model_.colour);
    picker_->SetStyle(model_.StyleIndex());
    picker_->Initialize();
    picker_->SetParentNotify(
        [this](int, int, CLineStylePicker *p) { model_.SetStyleIndex(int(p->GetStyle())); });
    // The range must come before the value: a QSpinBox starts with 0 to 99 and would cut a width
    // of 500 to 99.
    width->setRange(0, SelectionSettingsModel::kMaxWidth);
    width->setValue(model_.width);
    connect(width, &QSpinBox::valueChanged, this, [this](int v) { model_.SetWidth(v); });
    radius->setRange(0, SelectionSettingsModel::kMaxRadius);
    radius->setValue(model_.radius);
    connect(radius, &QSpinBox::valueChanged, this, [this](int v) { model_.SetRadius(v); });
    // The handlers keep pointers into model_, which stay valid because the model is a member of
    // this page. Any value other than 0 shows as checked, and it is replaced by 1 or 0 only when
    // the box is toggled: a stored 5 is written back as 5 if left alone.
    for (const auto &[box, value] : {std::pair{show, &model_.showNodes}, {cursor, &model_.changeCursor}}) {
        box->setChecked(*value != 0);
        connect(box, &QCheckBox::toggled, this, [this, value = value](bool on) {
            *value = on ? 1 : 0;
            model_.modified = true;
        });
    }
}
