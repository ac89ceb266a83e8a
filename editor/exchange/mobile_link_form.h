// The device connection dialog: on showing, and on "Connect", it tries the
// device up to 26 times (about ten seconds) and says what came of it;
// "Close" (or Escape) ends the tries at once and closes it.
#pragma once

#include <QDialog>
#include <QPointer>

class QLabel;
class QProgressBar;
class QPushButton;
struct TRapiBinding;

class TfrmMobileLink : public QDialog {
public:
    static constexpr int kTries = 26;
    static constexpr int kTryMs = 400;

    explicit TfrmMobileLink(QWidget *parent = nullptr);
    ~TfrmMobileLink() override;

    // The dialog made with the main window, else null.
    static TfrmMobileLink *Instance();

    // The tries (the work of showing and of "Connect").
    void FormActivate();
    void cmdConnectClick() { FormActivate(); }
    void cmdCloseClick();

    // The attempt counter of the whole program.
    static int Counter();
    // The connection tries of the last attempt.
    int Tries() const { return tries_; }

    QLabel *lblStatus = nullptr;
    QLabel *lblAdder = nullptr;
    QProgressBar *pbrConnect = nullptr;
    QPushButton *cmdConnect = nullptr;
    QPushButton *cmdClose = nullptr;

    // Shown again, the dialog starts as a new one: the last attempt's
    // status, advice and progress cleared and Connect usable, before the
    // new attempt says more.
    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent *event) override;
    void reject() override;

private:
    void SetStatus(const QString &text);
    void SetAdder(const QString &text);

    int tries_ = 0;
    bool trying_ = false;
    bool stop_ = false;
};
