/*
 * Runs the connection attempt on the dialog's own thread. Showing the dialog queues FormActivate,
 * which looks for an existing connection and otherwise tries in a loop, processing events between
 * the tries. Close and Escape get in through those events and set stop_, which the loop tests,
 * while trying_ keeps a second attempt from starting inside the first. The attempt counter is
 * shared by the whole program and also picks the closing advice.
 */
#include "editor/exchange/mobile_link_form.h"

#include "editor/exchange/ce_rapi.h"
#include "editor/exchange/exchange_widgets.h"
#include "editor/exchange/skw_remote.h"

#include "platform/event_wait.h"

#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Counts up with each try and is set to 99 by closing, which puts it past the limit of tries as
// well.
int attemptCounter = 0;
// The first dialog made holds this place until it is destroyed; later ones don't replace it.
TfrmMobileLink *instance = nullptr;

} // namespace

TfrmMobileLink::TfrmMobileLink(QWidget *parent) : QDialog(parent)
{
    setObjectName("frmMobileLink");
    setWindowTitle("Connect to Skerrow Mobile ...");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto *group = new QGroupBox(" Connection Status ", this);
    group->setObjectName("grpConnect");
    lblStatus = new QLabel(group);
    lblStatus->setObjectName("lblStatus");
    QFont bold = lblStatus->font();
    bold.setBold(true);
    lblStatus->setFont(bold);
    lblAdder = new QLabel(group);
    lblAdder->setObjectName("lblAdder");
    lblAdder->setWordWrap(true);
    lblAdder->setMinimumHeight(2 * lblAdder->fontMetrics().lineSpacing());
    lblAdder->setMinimumWidth(280);
    pbrConnect = new QProgressBar(group);
    pbrConnect->setObjectName("pbrConnect");
    pbrConnect->setRange(0, 100);
    cmdConnect = ClickButton("Connect", this, [this] { cmdConnectClick(); });
    cmdConnect->setObjectName("cmdConnect");
    cmdClose = ClickButton("Close", this, [this] { cmdCloseClick(); });
    cmdClose->setObjectName("cmdClose");
    auto *inner = new QVBoxLayout(group);
    inner->addWidget(lblStatus);
    inner->addWidget(lblAdder);
    inner->addWidget(pbrConnect);
    AddButtonRow(inner, {cmdConnect, cmdClose});
    auto *outer = new QVBoxLayout(this);
    outer->addWidget(group);
    if (!instance)
        instance = this;
}

TfrmMobileLink::~TfrmMobileLink()
{
    if (instance == this)
        instance = nullptr;
}

TfrmMobileLink *TfrmMobileLink::Instance() { return instance; }

int TfrmMobileLink::Counter() { return attemptCounter; }

// Processing events paints the text at once, but it can also run cmdCloseClick, so stop_ may have
// changed when this returns.
void TfrmMobileLink::SetStatus(const QString &text)
{
    lblStatus->setText(text);
    ProcessEventsFor(0);
}

void TfrmMobileLink::SetAdder(const QString &text)
{
    lblAdder->setText(text);
    ProcessEventsFor(0);
}

void TfrmMobileLink::setVisible(bool visible)
{
    // Cleared only on the change from hidden to shown, and not during an attempt, whose status
    // would be wiped.
    if (visible && !isVisible() && !trying_) {
        lblStatus->clear();
        lblAdder->clear();
        pbrConnect->reset();
        cmdConnect->setEnabled(true);
    }
    QDialog::setVisible(visible);
}

void TfrmMobileLink::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (const QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    // The tries start once the dialog is on the screen.
    QTimer::singleShot(0, this, [this] {
        // Tested again because the dialog may have been hidden, or an attempt begun, between
        // showing and this call.
        if (isVisible() && !trying_)
            FormActivate();
    });
}

void TfrmMobileLink::FormActivate()
{
    if (trying_)
        return;
    trying_ = true;
    stop_ = false;
    tries_ = 0;
    SetStatus("Trying to connect ...");
    lblAdder->clear();
    pbrConnect->setValue(0);
    cmdConnect->setEnabled(false);
    ProcessEventsFor(0);
    TCeRapi link;
    // A connection that already stands skips the loop, so tries_ stays 0.
    bool connected = !stop_ && link.CheckConnection();
    if (!connected && !stop_) {
        attemptCounter = 0;
        while (!stop_) {
            // Four per cent a try: the first shows 0 and the 26th, with the counter at 25, shows
            // 100.
            pbrConnect->setValue(attemptCounter * 4);
            connected = link.Connect(kTryMs);
            ++tries_;
            ProcessEventsFor(0);
            // On the 26th try before is 25, and 25 + 1 reaches kTries. After a close during the
            // events above it is 99, which ends the loop too.
            const int before = attemptCounter++;
            if (connected || before + 1 >= kTries)
                break;
        }
    }
    if (connected) {
        SetStatus("Connected");
    } else {
        SetStatus("No connection");
        SetAdder(attemptCounter > 98 ? "Click on \"Connect\" or \"Close\"."
                                     : "Check that the mobile PC is properly plugged in and is switched on. "
                                       "Click the \"Connect\" button to try again.");
    }
    // After a success Connect stays off until the dialog is hidden and shown again.
    cmdConnect->setEnabled(!connected);
    if (connected) {
        TSKWRemote remote;
        if (!remote.IsConnected())
            SetAdder("Device is connected but no Skerrow database was found.");
    }
    // Cleared last, since the status calls above process events and a new attempt could otherwise
    // start inside this one.
    trying_ = false;
}

void TfrmMobileLink::cmdCloseClick()
{
    // Above 98, the counter selects the short advice instead of the hint about cables. While the
    // dialog is visible, close() leads on to reject(), which disconnects.
    attemptCounter = 99;
    stop_ = true;
    close();
}

void TfrmMobileLink::reject()
{
    // Escape and closing the window answer as "Close" does; the dialog
    // ends the connection attempt as it goes.
    attemptCounter = 99;
    stop_ = true;
    TCeRapi().Disconnect();
    QDialog::reject();
}
