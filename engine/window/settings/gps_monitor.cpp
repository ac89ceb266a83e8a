/*
 * Reads a serial GPS port on a thread of its own and shows the incoming bytes as text in a modal
 * dialog. The thread appends to a queue under a mutex and gives a notice when enough has gathered;
 * the dialog empties the queue on its own thread, on that notice or on a timer tick. Start returns
 * once the port is known to be open or refused, and Stop joins the thread. Around the dialog, the
 * map window is sent a stop message before and a reinit message after.
 */
#include "engine/window/settings/gps_monitor.h"

#include "engine/kernel/map_notify_codes.h"
#include "platform/debug_output.h"
#include "platform/message_box.h"
#include "platform/modal_dialog.h"
#include "platform/text_codec.h"
#include "platform/window.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSerialPort>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>
#include <filesystem>
#include <system_error>

namespace {

// The comparison is exact and case-sensitive: "Even" selects even parity, while "even" leaves the
// current one.
QSerialPort::Parity parityOf(const std::string &name, QSerialPort::Parity current)
{
    const std::pair<const char *, QSerialPort::Parity> parities[] = {{"Even", QSerialPort::EvenParity},
                                                                     {"Mark", QSerialPort::MarkParity},
                                                                     {"None", QSerialPort::NoParity},
                                                                     {"Odd", QSerialPort::OddParity},
                                                                     {"Space", QSerialPort::SpaceParity}};
    for (const auto &[text, parity] : parities)
        if (name == text)
            return parity;
    return current; // any other name keeps the port's parity
}

QSerialPort::StopBits stopBitsOf(double value, QSerialPort::StopBits current)
{
    // Comparing doubles with == works here because 1, 1.5 and 2 have exact binary forms.
    return value == 1.0   ? QSerialPort::OneStop
           : value == 1.5 ? QSerialPort::OneAndHalfStop
           : value == 2.0 ? QSerialPort::TwoStop
                          : current;
}

bool SetupPort(QSerialPort &port, const CGPSPortParams &params)
{
    if (!port.setBaudRate(params.speed) || !port.setDataBits(QSerialPort::DataBits(params.dataBits)) ||
        !port.setParity(parityOf(params.parity, port.parity())) ||
        !port.setStopBits(stopBitsOf(params.stopBits, port.stopBits())))
        return false;
    port.setFlowControl(QSerialPort::HardwareControl);
    // The control lines are set where the device has them (a pseudo-terminal
    // has none).
    port.setDataTerminalReady(true);
    // Under hardware flow control the request-to-send line belongs to the driver, so it is raised
    // by hand only where that mode did not take.
    if (port.flowControl() != QSerialPort::HardwareControl)
        port.setRequestToSend(true);
    // A failure of the optional flow control or line settings must not linger: the read loop would
    // take the old error for a failed port.
    port.clearError();
    return true;
}

} // namespace

bool GpsPortReader::Start(const CGPSPortParams &params, std::function<void()> notice)
{
    // An earlier thread has to be joined first: assigning to a std::thread that is still joinable
    // ends the program.
    Stop();
    stop_ = false;
    paused_ = false;
    notice_ = std::move(notice);
    {
        std::lock_guard lock(mutex_);
        queue_.clear();
        unannounced_ = 0;
    }
    std::promise<bool> opened;
    std::future<bool> result = opened.get_future();
    // Set before the thread exists, so that the thread's own false after a refused port is not
    // overwritten.
    running_ = true;
    try {
        thread_ = std::thread(&GpsPortReader::ReadThread, this, params, &opened);
    } catch (const std::system_error &) {
        running_ = false;
        OutputDebugStringA("Unable to create Read thread\n");
        return false;
    }
    // Blocks until the thread has tried the port. The promise is a local of this method, so the
    // method must not return earlier.
    if (!result.get()) {
        thread_.join();
        return false;
    }
    return true;
}

void GpsPortReader::Stop()
{
    // The read loop tests this flag each round, paused or not, so the join waits for about one
    // poll interval. Must not be called from the reader thread, and so not from the notice, since
    // a thread cannot join itself. Bytes still queued stay there until TakeBytes or the next
    // Start.
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    running_ = false;
}

std::string GpsPortReader::TakeBytes()
{
    std::lock_guard lock(mutex_);
    // The count starts again with the emptied queue, so the next notice needs another
    // kNoticeBytes.
    unannounced_ = 0;
    return std::exchange(queue_, std::string());
}

void GpsPortReader::ReadThread(CGPSPortParams params, std::promise<bool> *opened)
{
    // The port lives on this thread from opening to closing; its destructor
    // closes it on every way out.
    QSerialPort port;
    const std::string device = params.device.empty() ? GpsPortDevice(params.port) : params.device;
    port.setPortName(QString::fromStdString(device));
    // Only a terminal device is a serial line; any other file is refused
    // before it is opened.
    std::error_code ec;
    // A name that does not exist as a path is not refused here; opening the port decides about it.
    const bool notTerminal = !device.empty() && std::filesystem::exists(device, ec) &&
                             !std::filesystem::is_character_file(device, ec);
    if (notTerminal)
        OutputDebugStringA("File handle is not a comm handle.\n");
    if (device.empty() || notTerminal || !port.open(QIODevice::ReadOnly) || !SetupPort(port, params)) {
        // Cleared before the result is handed over, so that Start's caller already finds the
        // reader not running.
        running_ = false;
        opened->set_value(false);
        return;
    }
    port.clear(QSerialPort::Input);
    opened->set_value(true); // the promise is not touched after this

    using Clock = std::chrono::steady_clock;
    // The deadline counts only until the first byte. After that a silent port is kept open for as
    // long as it reports no error.
    const auto giveUp = Clock::now() + std::chrono::milliseconds(kFirstByteMs);
    bool anyByte = false;
    while (!stop_) {
        if (paused_) {
            // Held here, outside the queue's lock; the bytes wait in the port.
            std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
            continue;
        }
        // This thread runs no event loop, so the wait itself brings the bytes in. Its time limit
        // also bounds how long a stop goes unnoticed.
        if (!port.bytesAvailable() && !port.waitForReadyRead(kPollMs)) {
            const auto error = port.error();
            if (error != QSerialPort::NoError && error != QSerialPort::TimeoutError)
                break; // the port failed or vanished
            port.clearError();
            if (!anyByte && Clock::now() >= giveUp)
                break; // nothing at all came from the port
            continue;
        }
        const QByteArray bytes = port.readAll();
        if (bytes.isEmpty())
            continue;
        anyByte = true;
        // Decided under the lock but acted on after it, so that a notice may call TakeBytes
        // without meeting a lock this thread holds.
        bool announce = false;
        {
            std::lock_guard lock(mutex_);
            queue_.append(bytes.constData(), size_t(bytes.size()));
            unannounced_ += size_t(bytes.size());
            if (unannounced_ >= kNoticeBytes) {
                unannounced_ = 0;
                announce = true;
            }
        }
        if (announce && notice_)
            notice_();
    }
    port.clear(QSerialPort::AllDirections);
    port.close();
    running_ = false;
}

CGPSInputDlg::CGPSInputDlg(CGPSPortParams *params, QWidget *parent) : QDialog(parent), params_(params)
{
    setObjectName(QString::number(kTemplateId));
    setWindowTitle(QStringLiteral("GPS Input"));
    auto *layout = new QVBoxLayout(this);
    text_ = new QPlainTextEdit;
    text_->setReadOnly(true);
    text_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    SetDialogItemId(text_, kTextId);
    layout->addWidget(text_);
    auto *second = new QLineEdit;
    second->setReadOnly(true);
    SetDialogItemId(second, kSecondFieldId);
    layout->addWidget(second);
    pause_ = new QPushButton(QStringLiteral("&Pause"));
    SetDialogItemId(pause_, kPauseId);
    layout->addWidget(pause_);
    auto *ok = new QPushButton(QStringLiteral("&OK"));
    SetDialogItemId(ok, IDOK);
    // Enter closes the monitor, as OK does, not Pause.
    ok->setDefault(true);
    layout->addWidget(ok);
    connect(pause_, &QPushButton::clicked, this, [this] { OnPause(); });
    connect(ok, &QPushButton::clicked, this, [this] { done(IDOK); });
    // The timer shows amounts too small to reach the reader's notice threshold, which would
    // otherwise wait in the queue.
    timer_ = new QTimer(this);
    timer_->setInterval(kShowAfterMs);
    connect(timer_, &QTimer::timeout, this, [this] { OnDataReceived(); });
}

// The notice held by the reader captures this dialog, so reading has to end before the dialog's
// members go.
CGPSInputDlg::~CGPSInputDlg() { StopReading(); }

bool CGPSInputDlg::OnInitDialog()
{
    received_.clear();
    text_->clear();
    DialogItemAs<QLineEdit>(this, kSecondFieldId)->clear();
    paused_ = false;
    pause_->setText(QStringLiteral("&Pause"));
    if (!OpenPort()) {
        received_ = QStringLiteral("Can't open COM");
        text_->setPlainText(received_);
        return false;
    }
    return true;
}

bool CGPSInputDlg::OpenPort()
{
    const bool opened = params_ && reader_.Start(*params_, [this] {
        // Posted: the dialog takes the bytes on its own thread.
        QMetaObject::invokeMethod(
            this, [this] { OnDataReceived(); }, Qt::QueuedConnection);
    });
    // Without an open port no timer runs, so the failure text set by OnInitDialog stays in view.
    if (opened)
        timer_->start();
    return opened;
}

// Windows-1252 has one byte per character, so a chunk may end anywhere and still decode properly.
// Text longer than kCutAt is cut to its last kKeep characters, which spares a cut on each later
// chunk.
void CGPSInputDlg::AppendReceived(QString *text, const std::string &bytes)
{
    text->append(FromWindows1252(bytes));
    if (text->size() > kCutAt)
        text->remove(0, text->size() - kKeep);
}

// Reached from both the timer and the posted notice; whichever comes second finds the queue empty
// and leaves the text alone. While paused, bytes already queued are left for the resume.
void CGPSInputDlg::OnDataReceived()
{
    if (paused_)
        return;
    const std::string bytes = reader_.TakeBytes();
    if (bytes.empty())
        return;
    AppendReceived(&received_, bytes);
    text_->setPlainText(received_);
    // Replacing the whole text loses the scroll position, so the view is moved to the newest bytes
    // again.
    text_->verticalScrollBar()->setValue(text_->verticalScrollBar()->maximum());
}

void CGPSInputDlg::OnPause()
{
    paused_ = !paused_;
    reader_.SetPaused(paused_);
    pause_->setText(paused_ ? QStringLiteral("&Start") : QStringLiteral("&Pause"));
    if (!paused_)
        OnDataReceived();
}

int CGPSInputDlg::DoModal()
{
    // The result is not needed: after a failed open the dialog still runs, showing the message in
    // place of data.
    OnInitDialog();
    const int result = RunModalDialog(*this, kTemplateId);
    OnClose();
    return result;
}

void CGPSInputDlg::OnClose()
{
    timer_->stop();
    // A paused reader is released by the stop itself.
    StopReading();
}

int RunGpsMonitor(HWND mapWindow, CGPSPortParams *params, QWidget *parent)
{
    // SendMessage returns only after the window has handled the message, so the stop is dealt with
    // before the dialog tries the port. The reinit follows DoModal, which has run OnClose by then.
    if (mapWindow)
        SendMessage(mapWindow, MAPN_GPSSTOP, 0, 0);
    CGPSInputDlg dialog(params, parent);
    const int result = dialog.DoModal();
    if (mapWindow)
        SendMessage(mapWindow, MAPN_GPSREINIT, 0, 0);
    return result;
}
