#include "engine/window/settings/copy_page.h"

#include "engine/kernel/window_record.h"
#include "platform/modal_dialog.h"
#include "platform/text_codec.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

CCopyDlg::CCopyDlg(const _WNDRES *rec, QWidget *parent)
    : QWidget(parent),
      model_(rec, [rec](const FailureReport &report) { return ShowFailure(rec ? rec->hWnd : 0, report); })
{
    setObjectName(QString::number(CopySettingsModel::kDialogId));
    setWindowTitle(QStringLiteral("Copy"));
    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Bitmap width:")), 0, 0);
    grid->addWidget(bitmap_ = WithItemId(new QLineEdit, 1129), 0, 1);
    grid->addWidget(WithItemId(new QLabel(QStringLiteral("in pixels.")), 1137), 0, 2);
    grid->addWidget(new QLabel(FromWindows1252(model_.limitText())), 1, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Metafile width:")), 2, 0);
    grid->addWidget(metafile_ = WithItemId(new QLineEdit, 1128), 2, 1);
    grid->addWidget(unit_ = WithItemId(new QLabel, 1140), 2, 2);
    grid->addWidget(metric_ = WithItemId(new QRadioButton(QStringLiteral("Metrics")), 1132), 3, 1);
    grid->addWidget(inches_ = WithItemId(new QRadioButton(QStringLiteral("Inches")), 1133), 3, 2);
    grid->addWidget(new QLabel(QStringLiteral("Screen width:")), 4, 0);
    grid->addWidget(WithItemId(new QLabel(QString::number(model_.screenWidth())), 1141), 4, 1);
    grid->addWidget(new QLabel(QStringLiteral("Printer page width:")), 5, 0);
    grid->addWidget(WithItemId(new QLabel(QString::number(model_.printerWidth())), 1142), 5, 1);
    metric_->setChecked(true);
    TabStopAtCheckedRadio({metric_, inches_});
    connect(metric_, &QRadioButton::clicked, this, [this] {
        model_.SetInches(false);
        showValues();
    });
    connect(inches_, &QRadioButton::clicked, this, [this] {
        model_.SetInches(true);
        showValues();
    });
    connect(bitmap_, &QLineEdit::textEdited, this, [this] { model_.BitmapEdited(); });
    bitmap_->installEventFilter(this);
    metafile_->installEventFilter(this);
    showValues();
}

void CCopyDlg::showValues()
{
    bitmap_->setText(QString::number(model_.bitmapWidth()));
    // As a double is shown in a dialog field: shortest, 15 digits at most.
    metafile_->setText(QString::number(model_.metafileWidth(), 'g', 15));
    unit_->setText(FromWindows1252(model_.unitLabel()));
}

bool CCopyDlg::takeField(QLineEdit *field)
{
    bool refused = false;
    if (field == bitmap_)
        model_.BitmapLeft(ToWindows1252(bitmap_->text()), &refused);
    else if (field == metafile_)
        refused = !model_.SetMetafileWidth(ToWindows1252(metafile_->text()));
    showValues();
    return !refused;
}

QLineEdit *CCopyDlg::TakeTypedFields()
{
    // A field shown again (showValues) counts as unmodified; only typing
    // marks it.
    for (QLineEdit *field : {bitmap_, metafile_})
        if (field->isModified() && !takeField(field))
            return field;
    return nullptr;
}

bool CCopyDlg::Apply()
{
    TakeTypedFields();
    return model_.Apply();
}

bool CCopyDlg::eventFilter(QObject *watched, QEvent *event)
{
    // The focus that a box of the page takes from its field is no leaving of
    // the field: taken again, the field would ask or refuse a second time
    // over the first box, and a width the user was just answering No about
    // would already be kept.
    if (event->type() == QEvent::FocusOut && (watched == bitmap_ || watched == metafile_) &&
        !model_.Asking() && !(leaving_ && leaving_()))
        takeField(static_cast<QLineEdit *>(watched));
    return QWidget::eventFilter(watched, event);
}
