/*
 * Runs print jobs by letting a device context draw into an in-memory image of the page and
 * painting that image onto a QPrinter when the page ends. The free functions look up the context's
 * device and pass each step to it. A job goes through StartDoc, then StartPage and EndPage for
 * each page, then EndDoc; a step out of order answers SP_ERROR. A refusal by the abort procedure
 * is remembered in the device, and the steps that follow fail until Abort has cleaned up.
 */
#include "platform/print_dc.h"

#include "platform/dc.h"
#include "platform/printer_devices.h"
#include "platform/region.h"
#include "platform/screen_metrics.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPrinter>
#include <QPrinterInfo>
#include <atomic>
#include <memory>

namespace {

// Shared by the contexts of all threads, hence atomic; the increment comes first, so job numbers
// start at 1.
std::atomic<int> jobCounter{0};

// The file a PDF port names: "~/" stands for the user's home folder; any
// other name is taken as it is (a relative one in the current folder).
QString pdfOutputPath(const std::string &port)
{
    const QString name = QString::fromLocal8Bit(port.c_str());
    // Only the tilde is cut off and the slash stays: "~/map.pdf" becomes the home path followed by
    // "/map.pdf".
    if (name.startsWith(QLatin1String("~/")))
        return QDir::homePath() + name.mid(1);
    return name;
}

// The state of a job lies in three places: an active painter_ means a job is open, pageOpen_ means
// the context draws into working_, and aborted_ means the abort procedure has refused to go on.
class PrinterDevice : public gdi::Device {
public:
    PrinterDevice(printing::PrinterDescription printer, const printing::PrinterGeometry &geometry,
                  std::string port, const DEVMODEA *devMode)
        : printer_(std::move(printer)), geometry_(geometry), port_(std::move(port))
    {
        // A device mode with 0 or negative copies still prints one.
        if (devMode)
            copies_ = std::max<int>(1, devMode->dmCopies);
    }
    ~PrinterDevice() override
    {
        // A context that goes away in the middle of a job drops the job, so no half-written file
        // is left behind.
        if (painter_.isActive())
            Abort();
    }

    int Caps(int index) const override
    {
        const int dpi = geometry_.dpi;
        switch (index) {
        case TECHNOLOGY:
            return DT_RASPRINTER;
        case HORZRES:
            return geometry_.printable.cx;
        case VERTRES:
            return geometry_.printable.cy;
        case HORZSIZE:
            // Pixels to whole millimetres, 25.4 to the inch, rounded down: 4800 pixels at 600 dpi
            // give 4800 * 254 / 6000 = 203. The 64-bit product cannot overflow.
            return int(int64_t(geometry_.printable.cx) * 254 / (int64_t(dpi) * 10));
        case VERTSIZE:
            return int(int64_t(geometry_.printable.cy) * 254 / (int64_t(dpi) * 10));
        case LOGPIXELSX:
        case LOGPIXELSY:
            return dpi;
        case CLIPCAPS:
            return geometry_.canClip ? CP_RECTANGLE | CP_REGION : CP_NONE;
        case PHYSICALWIDTH:
            return geometry_.sheet.cx;
        case PHYSICALHEIGHT:
            return geometry_.sheet.cy;
        case PHYSICALOFFSETX:
            return geometry_.offset.x;
        case PHYSICALOFFSETY:
            return geometry_.offset.y;
        case BITSPIXEL:
            return 32;
        case PLANES:
            return 1;
        default:
            return 0;
        }
    }

    void Drawing() override
    {
        if (!pageOpen_)
            return;
        // The flag keeps a procedure that itself draws on the context from being called again from
        // within. The answer is not used here: a refusal stays in aborted_ and EndPage reports it.
        // The timer restarts after the call, so the time the procedure takes does not count
        // towards the next 100 ms.
        if (abortProc_ && !inAbortProc_ && pollTimer_.hasExpired(100)) {
            runAbortProc();
            pollTimer_.restart();
        }
    }

    void Attach(HDC self, gdi::DeviceContext *dc)
    {
        // Set in a second step, because the handle exists only once the context has taken over the
        // device. The context owns this object, not the other way round.
        self_ = self;
        dc_ = dc;
    }
    const printing::PrinterGeometry &Geometry() const { return geometry_; }
    void SetAbortProc(ABORTPROC proc) { abortProc_ = proc; }

    int StartDoc(const DOCINFOA *info)
    {
        // One job at a time. A job that the abort procedure has ended must first be cleared by
        // Abort, which resets aborted_.
        if (painter_.isActive() || aborted_)
            return SP_ERROR;
        const std::string output = info && info->lpszOutput && *info->lpszOutput ? info->lpszOutput : port_;
        if (printer_.kind == printing::PrinterKind::System) {
            qprinter_ = std::make_unique<QPrinter>(
                QPrinterInfo::printerInfo(QString::fromStdString(printer_.device)), QPrinter::HighResolution);
        } else {
            qprinter_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
            qprinter_->setOutputFormat(QPrinter::PdfFormat);
            outputFile_ = pdfOutputPath(output);
            qprinter_->setOutputFileName(outputFile_);
        }
        qprinter_->setResolution(geometry_.dpi);
        // Puts the painter's origin at the corner of the sheet instead of the printable area,
        // which is why EndPage adds the offset itself.
        qprinter_->setFullPage(true);
        qprinter_->setCopyCount(copies_);
        if (info && info->lpszDocName)
            qprinter_->setDocName(QString::fromLatin1(info->lpszDocName));
        QPageSize size = geometry_.pageSize;
        // Pixels become points of 1/72 inch: a sheet 5100 pixels wide at 600 dpi is 5100 * 72 /
        // 600 = 612 points.
        if (printer_.kind == printing::PrinterKind::Fake || !size.isValid()) {
            // The sheet as the printer has it, at its resolution.
            size = QPageSize(
                QSizeF(geometry_.sheet.cx * 72.0 / geometry_.dpi, geometry_.sheet.cy * 72.0 / geometry_.dpi),
                QPageSize::Point, QString(), QPageSize::FuzzyMatch);
        }
        const QPageLayout layout(size, geometry_.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                 QMarginsF(0, 0, 0, 0));
        qprinter_->setPageLayout(layout);
        if (output.empty() && printer_.kind != printing::PrinterKind::System)
            return SP_ERROR;
        // The output is opened here, so a file that cannot be written shows up as a failed begin.
        if (!painter_.begin(qprinter_.get())) {
            qprinter_.reset();
            return SP_ERROR;
        }
        pages_ = 0;
        return ++jobCounter;
    }

    int StartPage()
    {
        if (!painter_.isActive() || pageOpen_ || aborted_)
            return SP_ERROR;
        // Asked before anything is set up, so a refusal leaves no page open.
        if (abortProc_ && !runAbortProc())
            return SP_ERROR;
        // pages_ counts finished pages: with stopsAtPage 2 the first page passes (0 + 1) and the
        // second fails (1 + 1).
        if (printer_.stopsAtPage > 0 && pages_ + 1 == printer_.stopsAtPage)
            return SP_ERROR;
        // Beginning the painter has already opened the first sheet; only later pages ask for a new
        // one.
        if (pages_ > 0 && !qprinter_->newPage())
            return SP_ERROR;
        working_ = QImage(geometry_.printable.cx, geometry_.printable.cy, QImage::Format_RGB32);
        if (working_.isNull())
            return SP_ERROR;
        // A new QImage holds undefined pixels, so the paper has to be made white.
        working_.fill(Qt::white);
        pageOpen_ = true;
        // From here until closePage the context draws into this image.
        dc_->target = &working_;
        pollTimer_.start();
        return 1;
    }

    int EndPage()
    {
        if (!pageOpen_)
            return SP_ERROR;
        // The page goes into a PDF losslessly: as a JPEG it would blur thin
        // lines and shift the colours of the printed map.
        painter_.setRenderHint(QPainter::LosslessImageRendering);
        // Painted at the resolution set in StartDoc, one image pixel to one printer pixel, and
        // shifted by the unprintable margin.
        painter_.drawPixmap(QPointF(geometry_.offset.x, geometry_.offset.y), QPixmap::fromImage(working_));
        closePage();
        ++pages_;
        // Runs once the page is closed and counted, so a refusal here does not take this page
        // back. The job stays open until EndDoc or Abort.
        if (abortProc_ && !runAbortProc())
            return SP_ERROR;
        return aborted_ ? SP_ERROR : 1;
    }

    int EndDoc()
    {
        if (!painter_.isActive())
            return SP_ERROR;
        // A job the abort procedure has refused is not completed: its output is dropped as by
        // AbortDoc.
        if (aborted_) {
            Abort();
            return SP_ERROR;
        }
        // Finishes a page the caller left open, so that its drawing gets into the document.
        if (pageOpen_)
            EndPage();
        const bool ok = painter_.end();
        qprinter_.reset();
        return ok ? 1 : SP_ERROR;
    }

    int Abort()
    {
        // Once EndDoc has succeeded both are gone, so a late call fails here and does not delete
        // the finished file.
        if (!painter_.isActive() && !qprinter_)
            return SP_ERROR;
        closePage();
        // The printer is told to abort before the painter ends, as ending the painter normally
        // would complete the job. The file is removed only after the printer object has been
        // released.
        if (qprinter_)
            qprinter_->abort();
        if (painter_.isActive())
            painter_.end();
        qprinter_.reset();
        if (!outputFile_.isEmpty())
            QFile::remove(outputFile_);
        // Lets the same context start a new job.
        aborted_ = false;
        return 1;
    }

private:
    bool runAbortProc()
    {
        // Callers check that a procedure is set. Only a refusal changes aborted_, so a later
        // consent does not revive the job.
        inAbortProc_ = true;
        const BOOL goOn = abortProc_(self_, 0);
        inAbortProc_ = false;
        if (!goOn)
            aborted_ = true;
        return goOn != FALSE;
    }

    void closePage()
    {
        pageOpen_ = false;
        // The target points at working_, so it is taken away before the image is dropped. Calling
        // this with no page open does no harm, which Abort relies on.
        if (dc_)
            dc_->target = nullptr;
        working_ = QImage();
    }

    printing::PrinterDescription printer_;
    printing::PrinterGeometry geometry_;
    std::string port_;
    QString outputFile_;
    int copies_ = 1;
    HDC self_ = 0;
    gdi::DeviceContext *dc_ = nullptr;
    // Declared before painter_ and thus destroyed after it, since a painter must not outlive the
    // device it paints on.
    std::unique_ptr<QPrinter> qprinter_;
    QPainter painter_;
    QImage working_; // what the context draws into
    bool pageOpen_ = false;
    bool aborted_ = false;
    int pages_ = 0;
    ABORTPROC abortProc_ = nullptr;
    bool inAbortProc_ = false;
    QElapsedTimer pollTimer_;
};

PrinterDevice *findPrinter(HDC hdc)
{
    gdi::DeviceContext *dc = gdi::FindDC(hdc);
    // The cast gives null for a context whose device is not a printer, which callers turn into
    // their own failure value.
    return dc ? dynamic_cast<PrinterDevice *>(dc->device.get()) : nullptr;
}

// A step of the printer's document; SP_ERROR on a context of no printer.
int printerStep(HDC dc, int (PrinterDevice::*step)())
{
    PrinterDevice *p = findPrinter(dc);
    return p ? (p->*step)() : SP_ERROR;
}

} // namespace

HDC CreateDCA(const char *, const char *device, const char *port, const DEVMODEA *devMode)
{
    std::optional<printing::PrinterDescription> printer = printing::FindPrinter(device);
    if (!printer || printer->refusesContext)
        return 0;
    const printing::PrinterGeometry geometry = printing::GeometryFor(*printer, devMode);
    // An empty page could not be drawn on, and the resolution is a divisor in Caps and StartDoc.
    if (geometry.printable.cx <= 0 || geometry.printable.cy <= 0 || geometry.dpi <= 0)
        return 0;
    // Read before the description is moved into the device on the next line.
    const std::string output = port && *port ? port : printer->port;
    auto device_ = std::make_unique<PrinterDevice>(std::move(*printer), geometry, output, devMode);
    // Kept because ownership passes to the new context, while Attach still has to be called.
    PrinterDevice *raw = device_.get();
    const HDC hdc = gdi::CreateDeviceContext(std::move(device_));
    if (hdc)
        raw->Attach(hdc, gdi::FindDC(hdc));
    return hdc;
}

int StartDocA(HDC dc, const DOCINFOA *info)
{
    PrinterDevice *p = findPrinter(dc);
    return p ? p->StartDoc(info) : SP_ERROR;
}

int StartPage(HDC dc) { return printerStep(dc, &PrinterDevice::StartPage); }

int EndPage(HDC dc) { return printerStep(dc, &PrinterDevice::EndPage); }

int EndDoc(HDC dc) { return printerStep(dc, &PrinterDevice::EndDoc); }

int AbortDoc(HDC dc) { return printerStep(dc, &PrinterDevice::Abort); }

int SetAbortProc(HDC dc, ABORTPROC proc)
{
    PrinterDevice *p = findPrinter(dc);
    if (!p)
        return SP_ERROR;
    p->SetAbortProc(proc);
    return 1;
}

int Escape(HDC dc, int escape, int inBytes, const void *in, void *out)
{
    PrinterDevice *p = findPrinter(dc);
    if (!p)
        return 0;
    // Fixed when the context was created, so these questions need no open job.
    const printing::PrinterGeometry &g = p->Geometry();
    switch (escape) {
    case QUERYESCSUPPORT: {
        if (!in || inBytes < int(sizeof(int)))
            return 0;
        const int asked = *static_cast<const int *>(in);
        return asked == GETPHYSPAGESIZE || asked == GETPRINTINGOFFSET || asked == QUERYESCSUPPORT;
    }
    case GETPHYSPAGESIZE:
        if (!out)
            return 0;
        *static_cast<POINT *>(out) = POINT{g.sheet.cx, g.sheet.cy};
        return 1;
    case GETPRINTINGOFFSET:
        if (!out)
            return 0;
        *static_cast<POINT *>(out) = g.offset;
        return 1;
    default:
        return 0;
    }
}
