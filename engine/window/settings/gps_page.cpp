// The engine headers name a field "slots": they come before Qt's.
#include "engine/kernel/window_record.h"
#include "engine/view/dialogs/chooser_keys.h"
#include "engine/view/dialogs/projection_wizard.h"
#include "engine/window/settings/gps_monitor.h"
#include "engine/window/settings/gps_page.h"
#include "platform/message_box.h"
#include "platform/modal_dialog.h"
#include "platform/screen_metrics.h"
#include "platform/text_codec.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// The marker character as the button prints it: an ampersand doubled, so
// that it is drawn rather than taken for a mnemonic mark.
QString symbolText(const std::string &symbol)
{
    return FromWindows1252(symbol).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// The items keep the order of the model's list, so a combo index is also an index into that list;
// showValues and takeControls rely on this.
QComboBox *list(int id, const std::vector<std::string> &items)
{
    auto *combo = WithItemId(new QComboBox, id);
    for (const std::string &text : items)
        combo->addItem(QString::fromStdString(text));
    return combo;
}

// The face name may fill its array without a closing zero, so strnlen bounds the read. Heights 13
// and -13 both give 13 pixels; a height of 0 leaves Qt's default size.
QFont qtFontOf(const LOGFONTA &lf)
{
    QFont f(FromWindows1252(std::string_view(lf.lfFaceName, strnlen(lf.lfFaceName, sizeof lf.lfFaceName))));
    // The height's size either way; the smallest stored number has no
    // opposite and is taken as the largest.
    if (lf.lfHeight != 0)
        f.setPixelSize(int(std::min<int64_t>(std::llabs(int64_t(lf.lfHeight)), INT32_MAX)));
    // The same threshold as in FontChosen: 400 is plain, 700 is bold.
    f.setBold(lf.lfWeight > 500);
    f.setItalic(lf.lfItalic != 0);
    f.setUnderline(lf.lfUnderline != 0);
    f.setStrikeOut(lf.lfStrikeOut != 0);
    return f;
}

} // namespace

// Building model_ fills only the lists. The stored values are loaded by the first showEvent, so
// until then the combos show no stored selection. rec may be null, which OnSpy and
// OnSelectProjection allow for.
CGPSDlg::CGPSDlg(_WNDRES *rec, QWidget *parent) : QWidget(parent), rec_(rec), model_(rec)
{
    setObjectName(QString::number(GpsSettingsModel::kDialogId));
    setWindowTitle(QStringLiteral("GPS"));
    auto *layout = new QVBoxLayout(this);
    auto *portBox = new QGroupBox(QStringLiteral("Port Settings"));
    auto *grid = new QGridLayout(portBox);
    const auto row = [grid](int r, const char *label, QComboBox *combo) {
        grid->addWidget(new QLabel(QString::fromLatin1(label)), r, 0);
        grid->addWidget(combo, r, 1);
    };
    row(0, "Port Number:", port_ = list(kPortId, model_.ports));
    row(1, "Speed:", speed_ = list(kSpeedId, model_.speeds));
    row(2, "Data Bits:", bits_ = list(kDataBitsId, model_.dataBits));
    row(3, "Parity:", parity_ = list(kParityId, model_.parities));
    row(4, "Stop Bits:", stop_ = list(kStopBitsId, model_.stopBits));
    grid->addWidget(
        new QLabel(QStringLiteral("(*) Recommended value, must correspond with your GPS hardware settings")),
        5, 0, 1, 2);
    grid->addWidget(WithItemId(new QPushButton(QStringLiteral("Spy")), kSpyId), 6, 1);
    layout->addWidget(portBox);
    auto *projectionBox = new QGroupBox(QStringLiteral("Projection"));
    auto *projectionLayout = new QVBoxLayout(projectionBox);
    projectionLayout->addWidget(projection_ = WithItemId(new QLabel, kProjectionId));
    projectionLayout->addWidget(
        WithItemId(new QPushButton(QStringLiteral("Select Projection")), kSelectProjectionId));
    layout->addWidget(projectionBox);
    auto *markerBox = new QGroupBox(QStringLiteral("GPS System Marker"));
    auto *markerLayout = new QGridLayout(markerBox);
    markerLayout->addWidget(
        new QLabel(QStringLiteral("Symbol used for showing position and direction of the GPS unit")), 0, 0, 1,
        2);
    markerLayout->addWidget(symbol_ = WithItemId(new QPushButton, kSymbolId), 1, 0);
    markerLayout->addWidget(spin_ = WithItemId(new QSpinBox, kSpinId), 1, 1);
    // The spin rests at 0 and serves as a pair of step buttons: one click makes it 1 or -1, and
    // the handler below puts it back.
    spin_->setRange(-1, 1);
    layout->addWidget(markerBox);

    // activated comes only from a choice by the user, not from setCurrentIndex, so filling the
    // page in showValues does not mark it modified.
    for (QComboBox *combo : {speed_, stop_, bits_, parity_, port_})
        connect(combo, &QComboBox::activated, this, [this] { model_.modified = true; });
    connect(spin_, &QSpinBox::valueChanged, this, [this](int v) {
        if (v == 0)
            return;
        model_.StepSymbol(v);
        symbol_->setText(symbolText(model_.symbol));
        // Back at 0 the spin can step either way again. Blocking its signals keeps this reset from
        // entering the handler a second time.
        const QSignalBlocker block(spin_);
        spin_->setValue(0);
    });
    connect(symbol_, &QPushButton::clicked, this, [this] { OnSymbol(); });
    connect(DialogItemAs<QPushButton>(this, kSpyId), &QPushButton::clicked, this, [this] { OnSpy(); });
    connect(DialogItemAs<QPushButton>(this, kSelectProjectionId), &QPushButton::clicked, this,
            [this] { OnSelectProjection(); });
}

void CGPSDlg::showEvent(QShowEvent *event)
{
    // The stored values are read once, at the first activation.
    if (!model_.loaded) {
        // Loading may insert a stored speed that the list lacks, so the speed combo is filled
        // again before showValues selects by index. The other lists keep the items they were built
        // with.
        model_.LoadSettings();
        speed_->clear();
        for (const std::string &text : model_.speeds)
            speed_->addItem(QString::fromStdString(text));
        showValues();
    }
    QWidget::showEvent(event);
}

void CGPSDlg::showValues()
{
    // An index of -1 leaves a combo without a selection, as happens to the port when the system
    // has none.
    speed_->setCurrentIndex(model_.speed);
    stop_->setCurrentIndex(model_.stop);
    bits_->setCurrentIndex(model_.bits);
    parity_->setCurrentIndex(model_.parity);
    port_->setCurrentIndex(model_.port);
    projection_->setText(FromWindows1252(model_.projection));
    symbol_->setText(symbolText(model_.symbol));
    MakeMarkerFont();
}

void CGPSDlg::MakeMarkerFont() { symbol_->setFont(qtFontOf(model_.MarkerFont())); }

// Only the five lists are copied here. The symbol, font and projection handlers write to the model
// as they run, so those values are already there.
void CGPSDlg::takeControls()
{
    model_.speed = speed_->currentIndex();
    model_.stop = stop_->currentIndex();
    model_.bits = bits_->currentIndex();
    model_.parity = parity_->currentIndex();
    model_.port = port_->currentIndex();
}

bool CGPSDlg::Apply()
{
    if (!model_.loaded) // never shown: what is stored stays as it is
        return true;
    // The selections must reach the model first, since its Apply saves them and then notifies the
    // map window.
    takeControls();
    return model_.Apply();
}

// The monitor gets the selections now on the page, applied or not. Nothing is saved here, and
// without a window record the map window is passed as 0.
int CGPSDlg::OnSpy()
{
    takeControls();
    model_.FillPortParams(&params_);
    return RunGpsMonitor(rec_ ? rec_->hWnd : 0, &params_, this);
}

void CGPSDlg::OnSymbol()
{
    // The font chooser is embedded as a plain child widget without buttons of its own. The outer
    // dialog supplies OK and Cancel, so that it can run through RunModalDialog and end with the
    // platform's codes.
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("ChooseFont"));
    dialog.setWindowTitle(QStringLiteral("Font"));
    auto *layout = new QVBoxLayout(&dialog);
    auto *chooser = new QFontDialog(&dialog);
    chooser->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
    chooser->setWindowFlags(Qt::Widget);
    chooser->setCurrentFont(qtFontOf(model_.logFont));
    // What the chooser shows of the stored font: a face the system lacks
    // shows as another, and its size in pixels has no point size.
    const QFont shown = chooser->currentFont();
    layout->addWidget(chooser);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // done is called with IDOK and IDCANCEL instead of using accept and reject, because Qt's own
    // code for a rejected dialog is 0, not IDCANCEL.
    connect(buttons, &QDialogButtonBox::accepted, &dialog, [&dialog] { dialog.done(IDOK); });
    connect(buttons, &QDialogButtonBox::rejected, &dialog, [&dialog] { dialog.done(IDCANCEL); });
    TakeChooserKeys(
        chooser, [&dialog] { dialog.done(IDOK); }, [&dialog] { dialog.done(IDCANCEL); });
    layout->addWidget(buttons);
    // OK on the font as shown keeps the stored face and size.
    if (RunModalDialog(dialog, kMarkerFontChooserTemplate) == IDOK && chooser->currentFont() != shown) {
        const QFont f = chooser->currentFont();
        // Starting from the stored LOGFONT keeps the fields that are not set below, such as the
        // character set and the pitch.
        LOGFONTA chosen = model_.logFont;
        // The face is cut to 31 bytes; the array is zeroed before the copy, so a closing zero
        // always remains.
        const std::string face = ToWindows1252(f.family()).substr(0, sizeof chosen.lfFaceName - 1);
        std::memset(chosen.lfFaceName, 0, sizeof chosen.lfFaceName);
        std::memcpy(chosen.lfFaceName, face.data(), face.size());
        chosen.lfWeight = f.bold() ? 700 : 400;
        chosen.lfItalic = f.italic() ? 1 : 0;
        chosen.lfUnderline = f.underline() ? 1 : 0;
        chosen.lfStrikeOut = f.strikeOut() ? 1 : 0;
        // pointSize is -1 for a font sized in pixels and is passed on as 0. FontChosen takes
        // tenths of a point, so 12 points go in as 120 and become 16 pixels at 96 dpi.
        const int points = f.pointSize() > 0 ? f.pointSize() : 0;
        model_.FontChosen(chosen, points * 10, ScreenMetric(LOGPIXELSY));
    }
    MakeMarkerFont();
    model_.modified = true;
}

void CGPSDlg::OnSelectProjection()
{
    auto *button = DialogItemAs<QPushButton>(this, kSelectProjectionId);
    // The button stays off while the wizard runs, so a second click cannot start another one.
    button->setEnabled(false);
    model_.modified = true;
    // The buffer carries the name in and out. It starts zeroed and takes at most 255 bytes, so the
    // wizard gets a terminated string even when the name is at its longest.
    char buffer[GpsSettingsModel::kProjectionMax + 1] = {};
    std::memcpy(buffer, model_.projection.data(), std::min(model_.projection.size(), sizeof buffer - 1));
    const int result = ProjectionWizard(rec_ ? rec_->hWnd : 0, buffer, 0);
    button->setEnabled(true);
    // With a result of -1 or 2 the buffer is ignored, and both the model and the label keep the
    // earlier name.
    if (result != -1 && result != 2) {
        model_.SetProjection(buffer);
        projection_->setText(FromWindows1252(model_.projection));
    }
}
