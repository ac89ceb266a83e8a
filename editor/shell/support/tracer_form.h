// The trace window: the trace lines in a fixed-pitch memo, and buttons to
// suspend or resume tracing, hide the window, save the shown lines and
// clear them. It is made hidden when the log starts and shown on demand;
// hiding it does not stop tracing.
#pragma once

#include "editor/shell/support/tracer_model.h"

#include <QStringList>
#include <QWidget>

class QPlainTextEdit;
class QPushButton;

class TTracerForm : public QWidget {
public:
    explicit TTracerForm(QWidget *parent = nullptr);

    TTracerModel &Model() { return model_; }

    // The memo, with every line written so far.
    QPlainTextEdit *Memo();
    QPushButton *ActivateButton() const { return cmdActivate_; }

    // Flips tracing, writes the mark and names the button "Resume" while
    // suspended, "Suspend" while tracing.
    void cmdActivateClick();
    // Asks for a file ("Trace.txt" proposed) and writes the shown lines to it
    // as plain text; false when cancelled or not written.
    bool cmdSaveClick();
    // Empties the shown lines; the log file is not touched.
    void cmdClearClick();
    // Closes the window; it stays alive and keeps collecting lines.
    void cmdHideClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Lines reach the memo while it is shown; a hidden window keeps them
    // until it is shown or its memo is asked for, since laying out a
    // line costs far more than writing it to the log.
    void ShowPendingLines();

    TTracerModel model_;
    QStringList pendingLines_;
    bool memoFontSet_ = false;
    QPlainTextEdit *memo_ = nullptr;
    QPushButton *cmdActivate_ = nullptr;
};
