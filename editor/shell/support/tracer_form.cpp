#include "editor/shell/support/tracer_form.h"

#include "editor/shell/support/button_row.h"
#include "editor/shell/support/messages.h"
#include "editor/shell/support/save_dialog.h"
#include "platform/file.h"
#include "platform/text_codec.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringDecoder>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A trace line as the window shows it. Lines carry the document's
// Windows-1252 texts and, where they name files, paths in the file
// system's UTF-8: a line that is whole UTF-8 beyond ASCII is read as such
// (Windows-1252 text hardly ever is), any other as Windows-1252.
QString TraceLineText(const std::string &line)
{
    const bool ascii = std::all_of(line.begin(), line.end(), [](char c) { return (c & 0x80) == 0; });
    if (!ascii) {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = utf8(QByteArrayView(line.data(), qsizetype(line.size())));
        if (!utf8.hasError())
            return text;
    }
    return FromWindows1252(line);
}

} // namespace

TTracerForm::TTracerForm(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setWindowTitle(QStringLiteral("Tracer"));

    auto *traceGroup = new QGroupBox(QStringLiteral(" Trace "), this);
    memo_ = new QPlainTextEdit(traceGroup);
    memo_->setObjectName(QStringLiteral("memo"));
    memo_->setReadOnly(true);
    memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *traceLayout = new QVBoxLayout(traceGroup);
    traceLayout->addWidget(memo_);

    auto *controls = new QGroupBox(QStringLiteral(" Controls "), this);
    cmdActivate_ = ClickButton("Suspend", this, [this] { cmdActivateClick(); });
    cmdActivate_->setObjectName(QStringLiteral("cmdActivate"));
    auto *hide = ClickButton("Hide", this, [this] { cmdHideClick(); });
    hide->setObjectName(QStringLiteral("cmdHide"));
    auto *save = ClickButton("Save ...", this, [this] { cmdSaveClick(); });
    save->setObjectName(QStringLiteral("cmdSave"));
    auto *clear = ClickButton("Clear", this, [this] { cmdClearClick(); });
    clear->setObjectName(QStringLiteral("cmdClear"));
    auto *buttons = new QHBoxLayout(controls);
    for (QPushButton *b : {cmdActivate_, hide, save, clear})
        buttons->addWidget(b);
    buttons->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(traceGroup, 1);
    layout->addWidget(controls);
    resize(640, 480);

    model_.SetLineShown([this](const std::string &line) {
        pendingLines_.append(TraceLineText(line));
        if (isVisible())
            ShowPendingLines();
    });
}

QPlainTextEdit *TTracerForm::Memo()
{
    ShowPendingLines();
    return memo_;
}

void TTracerForm::showEvent(QShowEvent *event)
{
    // The fixed-pitch font is looked up when the window is first shown:
    // finding it costs the start of every run a few milliseconds.
    if (!memoFontSet_) {
        memoFontSet_ = true;
        QFont font(QStringLiteral("Courier"), 8);
        font.setStyleHint(QFont::TypeWriter);
        font.setFixedPitch(true);
        memo_->setFont(font);
    }
    ShowPendingLines();
    QWidget::showEvent(event);
}

void TTracerForm::ShowPendingLines()
{
    if (pendingLines_.isEmpty())
        return;
    memo_->appendPlainText(pendingLines_.join(QLatin1Char('\n')));
    pendingLines_.clear();
}

void TTracerForm::cmdActivateClick()
{
    model_.ToggleTracing();
    cmdActivate_->setText(model_.Tracing() ? QStringLiteral("Suspend") : QStringLiteral("Resume"));
}

bool TTracerForm::cmdSaveClick()
{
    SaveDialogRequest request;
    request.title = "Save trace";
    request.proposedName = "Trace.txt";
    request.defaultExtension = "rtf";
    request.filters = {{"Text files", "*.txt"}, {"All files", "*"}};
    const std::optional<std::string> file = ShowSaveDialog(request);
    if (!file)
        return false;
    std::string text;
    for (const std::string &line : model_.Lines())
        text += line + "\r\n";
    // The trace replaces a file of that name in one step: a folder that
    // cannot be written or a full disk keeps the old file whole, and the
    // user is told, not left to find an empty or missing file.
    const AtomicSave saved = SaveFileAtomically(*file, text);
    if (!saved)
        ErrorMessage("The trace could not be saved to \"" + PathToWindows1252(*file) + "\": " + saved.reason);
    return bool(saved);
}

void TTracerForm::cmdClearClick()
{
    model_.ClearLines();
    pendingLines_.clear();
    memo_->clear();
}

void TTracerForm::cmdHideClick() { close(); }
