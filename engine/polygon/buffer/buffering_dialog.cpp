#include "engine/polygon/buffer/buffering_dialog.h"

#include "engine/kernel/map_notifications.h"
#include "engine/polygon/buffer/buffer_outline.h"
#include "engine/kernel/settings.h"
#include "engine/kernel/window_record.h"
#include "engine/view/dialogs/dialog_items.h"
#include "engine/view/projection/unit_table.h"
#include "engine/view/viewrecord/presentation_manager.h"
#include "platform/child_window.h"
#include "platform/message_box.h"
#include "platform/modal_dialog.h"
#include "platform/text_codec.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cctype>
#include <cstdint>
#include <iterator>
#include <charconv>

namespace {

constexpr const char *kSection = "Settings";

// A stored choice outside its range reads as missing: the run would refuse
// it without a word, and the calculation type is shown nowhere to be mended.
// Sizes and segments are shown as stored, for OK to refuse.
struct Setting {
    const char *name;
    int32_t CBufferingDlg::*member;
    int32_t missing;
    int32_t low = INT32_MIN, high = INT32_MAX;
};

constexpr Setting kSettings[] = {
    {kBufferingSizeSetting, &CBufferingDlg::bufferSize, 10},
    {kBufferingSegmentsSetting, &CBufferingDlg::circleSegments, 10},
    {kBufferingEndingsSetting, &CBufferingDlg::endingsType, 0, mc_EndingsNo, mc_EndingsRounded},
    {kBufferingCornersSetting, &CBufferingDlg::cornersType, 0, mc_CornerSharped, mc_CornerRounded},
    {kBufferingCalculationSetting, &CBufferingDlg::calculationType, 0, mc_CalculationDefault,
     mc_CalculationEx},
    {kBufferingTimesSetting, &CBufferingDlg::times, 15},
    {kBufferingBothSidesSetting, &CBufferingDlg::bothSides, 0},
};

const SettingsRegKey &KeyOf(const _WNDRES *record)
{
    static const SettingsRegKey fallback;
    return record && record->settingsKey ? *record->settingsKey : fallback;
}

HWND OwnerOf(const _WNDRES *record) { return record ? record->hWnd : 0; }

// The range check of one field: its message and false when the text is not
// an integer within [low, high].
bool CheckField(HWND owner, const std::string &text, int32_t low, int32_t high, int32_t *value)
{
    int32_t v = 0;
    if (!ParseDialogInteger(text, &v)) {
        MessageBoxA(owner, "Please enter an integer.", "", MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    if (v < low || v > high) {
        const std::string message =
            "Please enter an integer between " + std::to_string(low) + " and " + std::to_string(high) + ".";
        MessageBoxA(owner, message.c_str(), "", MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    *value = v;
    return true;
}

// The picture beside a radio button of the endings or corners (the buttons
// have no text): the object drawn as a thick line and the zone's outline
// around it, ending or turning as the button makes it.
QPixmap BufferingPicture(int radioId)
{
    constexpr int kWidth = 40, kHeight = 24;
    QPixmap picture(kWidth, kHeight);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPen object(Qt::black, 3, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    const QPen outline(Qt::darkBlue, 1);
    QPainterPath zone;
    QPainterPath line;
    constexpr double d = 6; // the zone's distance from the object
    if (radioId == kBufferingCornerSharpId || radioId == kBufferingCornerRoundedId) {
        // A line that turns down at its right end; the zone's outer corner.
        line.moveTo(4, 8);
        line.lineTo(26, 8);
        line.lineTo(26, kHeight);
        zone.moveTo(4, 8 - d);
        if (radioId == kBufferingCornerSharpId) {
            zone.lineTo(26 + d, 8 - d);
        } else {
            zone.lineTo(26, 8 - d);
            zone.arcTo(26 - d, 8 - d, 2 * d, 2 * d, 90, -90);
        }
        zone.lineTo(26 + d, kHeight);
        zone.moveTo(4, 8 + d);
        zone.lineTo(26 - d, 8 + d);
        zone.lineTo(26 - d, kHeight);
    } else {
        // A line that ends inside the picture; the zone around its end.
        constexpr double y = kHeight / 2.0, end = 24;
        line.moveTo(0, y);
        line.lineTo(end, y);
        zone.moveTo(0, y - d);
        if (radioId == kBufferingEndingNoId) {
            zone.lineTo(end, y - d);
            zone.lineTo(end, y + d);
        } else if (radioId == kBufferingEndingSquaredId) {
            zone.lineTo(end + d, y - d);
            zone.lineTo(end + d, y + d);
        } else {
            zone.lineTo(end, y - d);
            zone.arcTo(end - d, y - d, 2 * d, 2 * d, 90, -180);
        }
        zone.lineTo(0, y + d);
    }
    painter.setPen(outline);
    painter.drawPath(zone);
    painter.setPen(object);
    painter.drawPath(line);
    return picture;
}

} // namespace

bool ParseDialogInteger(const std::string &text, int32_t *value)
{
    size_t begin = 0, end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    if (begin < end && text[begin] == '+')
        ++begin;
    if (begin == end)
        return false;
    int32_t v = 0;
    const auto [at, error] = std::from_chars(text.data() + begin, text.data() + end, v);
    if (error != std::errc() || at != text.data() + end)
        return false;
    *value = v;
    return true;
}

void CBufferingDlg::Initialize(_WNDRES *record)
{
    record_ = record;
    if (record && record->displayView) {
        const int unit = record->displayView->projection.baseUnit;
        char name[100] = {};
        if (FindUnitInfo(unit) && UnitStringGet(unit, 1, name, int(sizeof name))) {
            // An angle has no short suffix: its name stands there instead of
            // the template's "in meters.", which a size in angles is not.
            if (name[0])
                unitText = std::string(name) + ".";
            else if (UnitStringGet(unit, 0, name, int(sizeof name)) && name[0])
                unitText = " " + std::string(name) + ".";
        }
    }
    LoadSettings();
    if (circleSegments < 1)
        circleSegments = 10;
    sizeEdit = bufferSize;
    segmentsEdit = circleSegments;
}

void CBufferingDlg::LoadSettings()
{
    const SettingsRegKey &key = KeyOf(record_);
    for (const Setting &s : kSettings) {
        uint32_t value = 0;
        const bool stored = key.GetValue(kSection, s.name, &value, 0) != 0;
        const bool inRange = int32_t(value) >= s.low && int32_t(value) <= s.high;
        this->*s.member = stored && inRange ? int32_t(value) : s.missing;
    }
}

bool CBufferingDlg::SaveSettings() const
{
    const SettingsRegKey &key = KeyOf(record_);
    bool all = true;
    for (const Setting &s : kSettings) {
        const uint32_t value = uint32_t(this->*s.member);
        all = key.SetValue(kSection, s.name, &value, 0) != 0 && all;
    }
    return all;
}

bool CBufferingDlg::OnOK(const std::string &sizeText, const std::string &segmentsText, int *refusedField)
{
    int32_t size = 0, segments = 0;
    const bool segmentsTaken = CheckField(OwnerOf(record_), segmentsText, 1, kBufferSegmentsLimit, &segments);
    if (!segmentsTaken ||
        !CheckField(OwnerOf(record_), sizeText, -kBufferSizeLimit, kBufferSizeLimit, &size)) {
        if (refusedField)
            *refusedField = segmentsTaken ? kBufferingSizeId : kBufferingSegmentsId;
        return false;
    }
    segmentsEdit = segments;
    sizeEdit = size;
    circleSegments = segmentsEdit;
    bufferSize = sizeEdit;
    // The run takes the values all the same; only the next dialog loses them.
    if (!SaveSettings())
        MessageBoxA(OwnerOf(record_),
                    "The Buffering values could not be stored: the next Buffering dialog will show the "
                    "values stored before.",
                    "Buffering", MB_OK | MB_ICONEXCLAMATION);
    return true;
}

int CBufferingDlg::DoModal(HWND window)
{
    // Over the map window that asked for it: centred on it, never behind it.
    QDialog dialog(GetWindowDialogOwner(window));
    dialog.setWindowTitle(QStringLiteral("Buffering"));

    // A box of radios whose ids in their button group are their positions,
    // the member holding the checked one.
    struct Radio {
        int id;
        const char *tip;
    };
    auto radioBox = [&dialog](const char *title, int boxId, std::initializer_list<Radio> radios,
                              int32_t *value) {
        auto *box = new QGroupBox(QString::fromLatin1(title), &dialog);
        SetDialogItemId(box, boxId);
        auto *boxLayout = new QVBoxLayout(box);
        auto *group = new QButtonGroup(&dialog);
        int i = 0;
        for (const Radio &radio : radios) {
            auto *row = new QHBoxLayout;
            auto *picture = new QLabel(box);
            picture->setPixmap(BufferingPicture(radio.id));
            picture->setToolTip(QString::fromLatin1(radio.tip));
            auto *button = new QRadioButton(box);
            SetDialogItemId(button, radio.id);
            button->setToolTip(QString::fromLatin1(radio.tip));
            // The picture names the button.
            picture->setBuddy(button);
            group->addButton(button, i++);
            row->addWidget(picture);
            row->addWidget(button);
            row->addStretch();
            boxLayout->addLayout(row);
        }
        if (QAbstractButton *b = group->button(*value))
            b->setChecked(true);
        TabStopAtCheckedRadio(group);
        QObject::connect(group, &QButtonGroup::idClicked, &dialog, [value](int id) { *value = id; });
        return box;
    };
    auto *endings = radioBox("Endings : ", kBufferingEndingsBoxId,
                             {{kBufferingEndingNoId, "No ending"},
                              {kBufferingEndingSquaredId, "Squared"},
                              {kBufferingEndingRoundedId, "Rounded"}},
                             &endingsType);
    auto *corners =
        radioBox("Corners : ", kBufferingCornersBoxId,
                 {{kBufferingCornerSharpId, "Sharp"}, {kBufferingCornerRoundedId, "Rounded"}}, &cornersType);

    auto *sizeLabel = new QLabel(QStringLiteral("Buffer Size : "), &dialog);
    SetDialogItemId(sizeLabel, kBufferingSizeLabelId);
    auto *size = new QLineEdit(QString::number(sizeEdit), &dialog);
    SetDialogItemId(size, kBufferingSizeId);
    auto *unit = new QLabel(FromWindows1252(unitText), &dialog);
    SetDialogItemId(unit, kBufferingUnitId);
    auto *segmentsLabel = new QLabel(QStringLiteral("Circle Segments : "), &dialog);
    SetDialogItemId(segmentsLabel, kBufferingSegmentsLabelId);
    auto *segments = new QLineEdit(QString::number(segmentsEdit), &dialog);
    SetDialogItemId(segments, kBufferingSegmentsId);
    auto *fast = new QCheckBox(QStringLiteral("Fast calculation metod."), &dialog);
    SetDialogItemId(fast, kBufferingFastId);
    fast->setVisible(false);
    fast->setEnabled(false);

    auto *ok = new QPushButton(QStringLiteral("OK"), &dialog);
    SetDialogItemId(ok, IDOK);
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), &dialog);
    SetDialogItemId(cancel, IDCANCEL);
    auto *help = new QPushButton(QStringLiteral("Help"), &dialog);
    SetDialogItemId(help, kBufferingHelpId);
    // A refused field keeps the dialog open.
    bool accepted = false;
    // A refused field takes the focus with its text selected, for retyping.
    QObject::connect(ok, &QPushButton::clicked, &dialog, [&] {
        int refused = 0;
        accepted = OnOK(size->text().toStdString(), segments->text().toStdString(), &refused);
        if (accepted) {
            dialog.done(IDOK);
        } else {
            QLineEdit *field = refused == kBufferingSizeId ? size : segments;
            field->setFocus();
            field->selectAll();
        }
    });
    QObject::connect(cancel, &QPushButton::clicked, &dialog, [&dialog] { dialog.done(IDCANCEL); });
    QObject::connect(help, &QPushButton::clicked, &dialog,
                     [window] { GormF1Help(window, kBufferingDialogId); });
    HelpOnF1(&dialog, help);

    auto *layout = new QHBoxLayout(&dialog);
    auto *left = new QVBoxLayout;
    auto *boxes = new QHBoxLayout;
    boxes->addWidget(endings);
    boxes->addWidget(corners);
    left->addLayout(boxes);
    auto *fields = new QGridLayout;
    fields->addWidget(sizeLabel, 0, 0);
    fields->addWidget(size, 0, 1);
    fields->addWidget(unit, 0, 2);
    fields->addWidget(segmentsLabel, 1, 0);
    fields->addWidget(segments, 1, 1);
    left->addLayout(fields);
    layout->addLayout(left);
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(help);
    buttons->addWidget(fast);
    buttons->addStretch();
    layout->addLayout(buttons);

    // Tab walks the controls in the order of the template: the buttons
    // first (OK has the focus when the dialog opens), then the endings and
    // corners, the size and the circle segments.
    QWidget *order[] = {ok,
                        cancel,
                        help,
                        DialogItem(&dialog, kBufferingEndingNoId),
                        DialogItem(&dialog, kBufferingEndingSquaredId),
                        DialogItem(&dialog, kBufferingEndingRoundedId),
                        DialogItem(&dialog, kBufferingCornerSharpId),
                        DialogItem(&dialog, kBufferingCornerRoundedId),
                        size,
                        segments};
    for (size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
    ok->setFocus();

    if (RunModalDialog(dialog, kBufferingDialogId) != IDOK)
        return IDCANCEL;
    // An answer of OK that did not come through the button still passes the
    // range checks.
    if (!accepted)
        accepted = OnOK(size->text().toStdString(), segments->text().toStdString());
    return accepted ? IDOK : IDCANCEL;
}
