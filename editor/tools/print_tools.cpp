#include "editor/tools/print_tools.h"

#include "editor/shell/geometry/geometry_numbers.h"
#include "editor/shell/geometry/poly.h"
#include "editor/shell/map/tpmap.h"
#include "editor/shell/support/global.h"
#include "editor/shell/support/messages.h"

#include "platform/event_wait.h"
#include "platform/wait_cursor.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>

namespace {

constexpr int32_t kWhite = 0xFFFFFF;
constexpr int32_t kDarkGrey = 64 | (64 << 8) | (64 << 16);
// The step that holds the frame while it exists; undone once the print is
// over. Its caption is empty, so Redo names nothing after it.
constexpr int32_t kPrintStep = 1;
constexpr int32_t kProgressOperation = 2;

int32_t N(double v) { return geometry::RoundCoord(v); }

void DeleteLayerNumbered(TPMap &map, int32_t number)
{
    if (const IKrtObject layer = map.GetLayerByNumber(number))
        map.DeleteObject(layer);
}

void Progress(TPMap &map, int32_t value)
{
    if (map.OnProgress)
        map.OnProgress(map, kProgressOperation, value);
}

} // namespace

bool TPrintPageTool::Enabled() const { return map_ && !printing_; }

void TPrintPageTool::Run()
{
    if (printing_) {
        Global().TraceNote("Print refused : a print waits for the map");
        return;
    }
    Print();
}

bool TPrintPageTool::Setup()
{
    Global().TraceEntry("TTPrintPageTool.Setup()");
    const IKrtPage page = map_->GetPage();
    const double k = TPMap::MapUnitsPerPaperUnit(page);
    page_.Left = page.OriginX();
    page_.Bottom = page.OriginY();
    page_.Right = geometry::CheckedCoord(int64_t(page_.Left) + page.Width());
    page_.Top = geometry::CheckedCoord(int64_t(page_.Bottom) + page.Height());
    inner_.Left = geometry::CheckedCoord(int64_t(page_.Left) + N(page.MarginLeft() * k));
    inner_.Bottom = geometry::CheckedCoord(int64_t(page_.Bottom) + N(page.MarginBottom() * k));
    inner_.Right = geometry::CheckedCoord(int64_t(page_.Right) - N(page.MarginRight() * k));
    inner_.Top = geometry::CheckedCoord(int64_t(page_.Top) - N(page.MarginTop() * k));
    if (inner_.Left >= inner_.Right || inner_.Bottom >= inner_.Top) {
        Global().TraceExit("TPrintPageTool.Setup()");
        ErrorMessage("The page's margins leave nothing to print.");
        return false;
    }
    // The frame is drawn within the set-up, as the trace shows it.
    const bool framed = MakeFrame();
    Global().TraceExit("TPrintPageTool.Setup()");
    return framed;
}

bool TPrintPageTool::MakeFrame()
{
    const TTraceSteps trace("TPrintPageTool.MakeFrame()");
    TPMap &map = *map_;
    DeleteLayerNumbered(map, kOutlineLayerNumber);
    DeleteLayerNumbered(map, kMatteLayerNumber);

    const IKrtObject matte = map.NewLayer("_Matte1", kMatteLayerNumber);
    map.SetLayerLineStyle(matte, 0, 0, kWhite, 1);
    map.SetLayerFill(matte, uint32_t(kWhite), 0, 1);
    // The band between the page and the inner rectangle, joined along the
    // inner rectangle's bottom edge.
    TPoly band(true);
    band.AddXY(page_.Left, page_.Bottom);
    band.AddXY(page_.Right, page_.Bottom);
    band.AddXY(page_.Right, page_.Top);
    band.AddXY(page_.Left, page_.Top);
    band.AddXY(page_.Left, inner_.Bottom);
    band.AddXY(inner_.Left, inner_.Bottom);
    band.AddXY(inner_.Left, inner_.Top);
    band.AddXY(inner_.Right, inner_.Top);
    band.AddXY(inner_.Right, inner_.Bottom);
    band.AddXY(page_.Left, inner_.Bottom);
    map.AddPolyGeometry(band, matte);

    if (!Global().GetOption(kOptionOmitMarginsOutline)) {
        const IKrtObject outline = map.NewLayer("_Matte0", kOutlineLayerNumber);
        // 0.75 mm on paper.
        map.SetLayerLineStyle(outline, 0, N(TPMap::MapUnitsPerPaperUnit(map.GetPage()) * 7.5), kDarkGrey, 0);
        map.SetLayerFill(outline, uint32_t(kWhite), 0, 0);
        map.AddPolyGeometry(GeometryFactory().Rectangle(inner_.Left, inner_.Bottom, inner_.Right, inner_.Top),
                            outline);
    }
    return true;
}

void TPrintPageTool::Reset()
{
    Global().TraceNote("TPrintPageTool.Reset()");
    if (!map_)
        return;
    DeleteLayerNumbered(*map_, kOutlineLayerNumber);
    DeleteLayerNumbered(*map_, kMatteLayerNumber);
}

void TPrintPageTool::Print()
{
    if (!map_ || printing_)
        return;
    Global().TraceEntry("TPrintPageTool.Print()");
    TPMap &map = *map_;
    printing_ = true;
    const bool modified = map.IsModified();
    auto hourglass = std::make_unique<WaitCursor>();
    // The main window is busy meanwhile: no tool clicks, no closing.
    Progress(map, -1);
    Progress(map, 0);
    std::string failure;
    // The layers of an earlier print that did not end go first, on their
    // own: the print's step must not bring them back.
    try {
        DeleteLayerNumbered(map, kOutlineLayerNumber);
        DeleteLayerNumbered(map, kMatteLayerNumber);
    } catch (const std::exception &e) {
        Global().TraceError(std::string("TPrintPageTool.Print : ") + e.what());
    }
    map.BeginUndoStep();
    try {
        if (Setup()) {
            map.FireEvent(mePrinting);
            ProcessEventsFor(SettleInterval);
            hourglass.reset();
            map.SetCommand(PrintCommand);
        }
    } catch (const EGeometryOverflow &) {
        failure = "The page cannot be printed: it reaches past the map's coordinate range.";
    } catch (const std::exception &e) {
        failure = std::string("The page could not be printed: ") + e.what();
    }
    hourglass.reset();
    try {
        Reset();
    } catch (const std::exception &e) {
        Global().TraceError(std::string("TPrintPageTool.Reset : ") + e.what());
    }
    // The frame was never the user's: its step goes, and the history, the
    // document and its modified state are as before.
    map.EndUndoStep(kPrintStep);
    if (map.NextUndoCode == kPrintStep)
        map.RunCommand(mCmdUndo);
    map.SetModified(modified);
    Progress(map, -2);
    printing_ = false;
    Global().TraceExit("TPrintPageTool.Print()");
    if (!failure.empty()) {
        Global().TraceError(failure);
        ErrorMessage(failure);
    }
}

// --- Print view ---

void TPrintViewTool::StorePage()
{
    Global().TraceNote("TPrintView.StorePage()");
    const IKrtPage page = map_->GetPage();
    storedPage_.Left = page.OriginX();
    storedPage_.Bottom = page.OriginY();
    storedPage_.Right = int32_t(int64_t(page.OriginX()) + page.Width());
    storedPage_.Top = int32_t(int64_t(page.OriginY()) + page.Height());
    storedPortrait_ = page.IsPortrait();
    // A page with a paper follows its width or height with its scale: the
    // scale is kept too, so that the page comes back exactly.
    storedScale_ = page.Scale();
    stored_ = true;
}

void TPrintViewTool::RestorePage()
{
    Global().TraceNote("TPrintView.ReStorePage()");
    if (!stored_ || !map_)
        return;
    const IKrtPage page = map_->GetPage();
    page.PutIsPortrait(storedPortrait_);
    page.PutOriginX(storedPage_.Left);
    page.PutOriginY(storedPage_.Bottom);
    const int32_t width = int32_t(int64_t(storedPage_.Right) - storedPage_.Left);
    const int32_t height = int32_t(int64_t(storedPage_.Top) - storedPage_.Bottom);
    const auto off = [&] {
        return std::abs(int64_t(page.Width()) - width) + std::abs(int64_t(page.Height()) - height);
    };
    page.PutWidth(width);
    page.PutHeight(height);
    // A page made from its scale comes back exactly only through it; but a
    // map in angles does not take back the scale it reports, and the size
    // alone is then the nearer.
    if (off() != 0) {
        const int64_t bySize = off();
        page.PutScale(storedScale_);
        if (off() > bySize) {
            page.PutWidth(width);
            page.PutHeight(height);
        }
    }
    page.PutOriginX(storedPage_.Left);
    page.PutOriginY(storedPage_.Bottom);
    map_->SetPage(page);
    stored_ = false;
}

bool TPrintViewTool::Setup()
{
    Global().TraceEntry("TPrintView.Setup()");
    TPMap &map = *map_;
    StorePage();
    IKrtPage page = map.GetPage();
    const IKrtPaper paper = page.Paper();
    if (!paper) {
        Global().TraceExit("TPrintView.Setup()");
        ErrorMessage("The page has no paper to fit the view to.");
        return false;
    }
    double pw = paper.SizeX() * 0.01;
    double ph = paper.SizeY() * 0.01;
    Global().TraceNote("TPrintView.FramePrintArea()");
    Global().TraceNote("TPrintView.Frame()");
    marginLeft_ = page.MarginLeft() * 0.01;
    marginRight_ = page.MarginRight() * 0.01;
    marginTop_ = page.MarginTop() * 0.01;
    marginBottom_ = page.MarginBottom() * 0.01;
    if (!page.IsPortrait())
        std::swap(pw, ph);

    const TBounds view = map.ViewBounds();
    inner_.Left = std::min(view.Min.x, view.Max.x);
    inner_.Right = std::max(view.Min.x, view.Max.x);
    inner_.Bottom = std::min(view.Min.y, view.Max.y);
    inner_.Top = std::max(view.Min.y, view.Max.y);
    const double dx = double(inner_.Right) - inner_.Left;
    const double dy = double(inner_.Top) - inner_.Bottom;
    const double paperWidth = pw - (marginLeft_ + marginRight_);
    const double paperHeight = ph - (marginTop_ + marginBottom_);
    // The page's share of the paper, in whatever unit the map is kept.
    const double printableWidth = pw > 0 ? page.Width() * paperWidth / pw : 0;
    const double printableHeight = ph > 0 ? page.Height() * paperHeight / ph : 0;
    if (dx <= 0 || dy <= 0 || printableWidth <= 0 || printableHeight <= 0 || paperWidth <= 0 ||
        paperHeight <= 0) {
        Global().TraceExit("TPrintView.Setup()");
        ErrorMessage("The page's margins leave nothing to print the view on.");
        return false;
    }
    const double viewAspect = dy / dx;
    const double printableAspect = printableHeight / printableWidth;
    // The width decides when the printable area is the taller one, else the
    // height; across the other extent the view is centred.
    const bool byWidth = printableAspect > viewAspect;
    const double b = byWidth ? dx / paperWidth : dy / paperHeight;
    if (byWidth)
        page.PutWidth(N(pw * b));
    else
        page.PutHeight(N(ph * b));
    map.SetPage(page);
    page = map.GetPage(); // the other extent as the control now has it
    int64_t left = int64_t(inner_.Left) - N(b * marginLeft_);
    int64_t bottom = int64_t(inner_.Bottom) - N(b * marginBottom_);
    if (byWidth)
        bottom -= (int64_t(page.Height()) - N(b * (marginTop_ + marginBottom_)) - int64_t(dy)) / 2;
    else
        left -= (int64_t(page.Width()) - N(b * (marginLeft_ + marginRight_)) - int64_t(dx)) / 2;
    page_.Left = geometry::CheckedCoord(left);
    page_.Bottom = geometry::CheckedCoord(bottom);
    page_.Right = geometry::CheckedCoord(int64_t(page.Width()) + left);
    page_.Top = geometry::CheckedCoord(int64_t(page.Height()) + bottom);
    page.PutOriginX(page_.Left);
    page.PutOriginY(page_.Bottom);
    map.SetPage(page);
    const bool framed = MakeFrame();
    Global().TraceExit("TPrintView.Setup()");
    return framed;
}

void TPrintViewTool::Reset()
{
    Global().TraceNote("TPrintView.Reset()");
    try {
        RestorePage();
    } catch (...) {
        TPrintPageTool::Reset();
        throw;
    }
    TPrintPageTool::Reset();
}
