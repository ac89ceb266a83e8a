#include "engine/kernel/dialogs/processing_dlg.h"

#include "engine/kernel/module_startup.h"
#include "platform/child_window.h"
#include "platform/clipboard.h"
#include "platform/modal_dialog.h"
#include "platform/text_codec.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdint>

void ProcessingModel::SetRange(int min, int max)
{
    rangeWidth_ = int64_t(max) - min;
    // The bar takes each bound as a 16-bit word.
    min_ = uint16_t(min);
    max_ = uint16_t(max);
    clampPosition();
}

void ProcessingModel::SetPos(int n)
{
    if (rangeWidth_ == 0)
        return;
    // n * 100 fits 64 bits; a percentage beyond the bar's 32 bits stays at
    // its side rather than wrapping to the other.
    pos_ = int(std::clamp<int64_t>(int64_t(n) * 100 / rangeWidth_, INT32_MIN, INT32_MAX));
    clampPosition();
}

void ProcessingModel::StepIt()
{
    int64_t pos = int64_t(pos_) + step_;
    if (pos > max_)
        pos = min_ + (pos - max_);
    pos_ = int(std::clamp<int64_t>(pos, INT32_MIN, INT32_MAX));
    clampPosition();
}

void ProcessingModel::clampPosition()
{
    if (max_ >= min_)
        pos_ = std::clamp(pos_, min_, max_);
}

// ---------------------------------------------------------------------------

CProcessingDlg::CProcessingDlg(HWND parent) : parent_(parent)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return; // no widgets: the model alone
    // A window over the map window it works for (the owner of that window's
    // dialogs), kept above it.
    QWidget *owner = parent_ ? GetWindowDialogOwner(parent_) : nullptr;
    window_ = new QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    window_->setWindowTitle(QStringLiteral("Processing. Please wait ..."));
    SetDialogItemId(window_.data(), kTemplateId);
    auto *layout = new QVBoxLayout(window_.data());
    text_ = WithItemId(new QLabel(window_.data()), kTextId);
    text_->setAlignment(Qt::AlignHCenter);
    bar_ = WithItemId(new QProgressBar(window_.data()), kProgressId);
    bar_->setTextVisible(false);
    auto *cancel = WithItemId(new QPushButton(QStringLiteral("Cancel"), window_.data()), kCancelId);
    QObject::connect(cancel, &QPushButton::clicked, window_.data(), [this] { OnCancelClicked(); });
    layout->addWidget(text_);
    layout->addWidget(bar_);
    layout->addWidget(cancel, 0, Qt::AlignHCenter);
    // A caption without a close box: only Cancel stops the work, and Escape
    // must not close a window that the computation still feeds.
    window_->setModal(false);
    QObject::connect(window_.data(), &QDialog::rejected, window_.data(), [this] {
        OnCancelClicked();
        if (window_)
            window_->show();
    });
    showModel();
    window_->adjustSize();
    // Centred on the window it works for; on the screen when that window
    // shows nowhere.
    if (owner)
        window_->move(owner->mapToGlobal(owner->rect().center()) - window_->rect().center());
    else if (QScreen *screen = QGuiApplication::primaryScreen())
        window_->move(screen->availableGeometry().center() - window_->rect().center());
    window_->show();
}

CProcessingDlg::~CProcessingDlg() { DestroyWindow(); }

void CProcessingDlg::showModel()
{
    if (!window_)
        return;
    text_->setText(FromWindows1252(model_.Text()));
    bar_->setRange(model_.Minimum(), model_.Maximum());
    bar_->setValue(model_.Position());
}

void CProcessingDlg::SetRange(int min, int max)
{
    model_.SetRange(min, max);
    showModel();
}

void CProcessingDlg::SetPos(int n)
{
    model_.SetPos(n);
    showModel();
}

void CProcessingDlg::SetStep(int step) { model_.SetStep(step); }

void CProcessingDlg::StepIt()
{
    model_.StepIt();
    showModel();
}

void CProcessingDlg::SetText(const std::string &text)
{
    model_.SetText(text);
    showModel();
}

void CProcessingDlg::SetTextId(unsigned id)
{
    char buffer[256];
    SetText(LoadStringMap(id, buffer, int(sizeof buffer)) > 0 ? buffer : "");
}

void CProcessingDlg::OnCancelClicked() { model_.Cancel(); }

void CProcessingDlg::PumpMessages()
{
    if (window_) {
        // An operation is running: a clipboard request must not render
        // from its middle.
        const ClipboardRenderBlock block;
        QCoreApplication::processEvents();
    }
}

void CProcessingDlg::DestroyWindow()
{
    delete window_.data();
    window_ = nullptr;
    text_ = nullptr;
    bar_ = nullptr;
}
