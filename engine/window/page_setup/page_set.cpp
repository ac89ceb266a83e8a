// The page setup working copy: construction from the window, the paper
// list, margins, orientation, choosing a paper, and Apply.

#include "engine/window/page_setup/page_set.h"

#include "engine/editing/display_pass.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/layers_support.h"
#include "engine/kernel/module_startup.h"
#include "engine/kernel/undo.h"
#include "engine/view/text/text_object.h"
#include "engine/window/printing/printer_helpers.h"
#include "platform/global_memory.h"
#include "platform/printers.h"
#include "platform/text_codec.h"

#include <algorithm>
#include <cstdint>
#include <cctype>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

constexpr const char *kCustomPaperName = "Custom Size...";
constexpr unsigned kCustomPaperStringId = 50;
// The smallest custom paper side the page setup accepts.
constexpr LONG kMinPaperSide = 50;
constexpr int64_t kMinExtension = 5;

std::string customPaperName() { return LoadStringMapOr(kCustomPaperStringId, kCustomPaperName); }

// A block that was never set, or one damaged so that a side is not
// positive, stands for the custom A4-like sheet.
void giveCustomDefaults(VPSetup &s)
{
    s = VPSetup{};
    docmodel::StoreFieldText(s.paperName, 0, sizeof s.paperName, customPaperName());
    s.paperWidth = VP_DEFAULT_WIDTH;
    s.paperHeight = VP_DEFAULT_HEIGHT;
    s.leftMargin = s.topMargin = s.rightMargin = s.bottomMargin = VP_DEFAULT_MARGIN;
    s.orientation = VP_ORIENT_PORTRAIT;
    s.paperNumber = PAPER_CUSTOM_NUMBER;
}

// The block as the page set-up reads it: a never-set or damaged one is the
// custom sheet, any orientation but landscape is portrait.
VPSetup setupAsRead(const VPSetup &block)
{
    VPSetup s = block;
    s.paperName[sizeof s.paperName - 1] = '\0';
    if (s.paperWidth <= 0 || s.paperHeight <= 0)
        giveCustomDefaults(s);
    if (s.orientation != VP_ORIENT_LANDSCAPE)
        s.orientation = VP_ORIENT_PORTRAIT;
    return s;
}

// A turn of the sheet and nothing else: each block is the other turned,
// and each page lies as its block does.
bool TurnedOnly(const VPSetup &before, const PageRecord &pageBefore, const VPSetup &after,
                const PageRecord &pageAfter)
{
    const VPSetup back = VPSetupTurned(after), forth = VPSetupTurned(before);
    const int32_t wayBefore = VPSetupShapeOrientation(before);
    return std::memcmp(&back, &before, sizeof back) == 0 && std::memcmp(&forth, &after, sizeof forth) == 0 &&
           wayBefore != 0 && PageShapeOrientation(pageBefore) == wayBefore &&
           PageShapeOrientation(pageAfter) == VPSetupShapeOrientation(after);
}

} // namespace

CPageSet::CPageSet(_WNDRES *window, int undo, uint16_t, int save) : window_(window)
{
    failed_ = 1;
    if (!window_ || !window_->pageSetup || GlobalSize(window_->pageSetup) < sizeof(VPSetup))
        return;
    const void *block = GlobalLock(window_->pageSetup);
    if (!block)
        return;
    std::memcpy(&setup_, block, sizeof setup_);
    GlobalUnlock(window_->pageSetup);
    setup_ = setupAsRead(setup_);

    const OBJHANDLE page = PageGetFromWindow(window_->hWnd);
    if (!page || !PageRead(window_->kernel, page, &page_))
        return;
    FillPapers();
    undo_ = undo;
    save_ = save;
    failed_ = 0;
}

// ---------------------------------------------------------------------------
// Paper list

bool CPageSet::FillPapers()
{
    papers_.clear();
    if (window_->devNames && ReadDevNamesBlock(window_->devNames, &printer_)) {
        PaperList list;
        const int count = PaperListGet(&list, PAPER_LIST_NAMES | PAPER_LIST_SIZES | PAPER_LIST_NUMBERS,
                                       window_->devNames, nullptr);
        const size_t n =
            std::min({size_t(std::max(count, 0)), list.names.size(), list.sizes.size(), list.numbers.size()});
        for (size_t i = 0; i < n; ++i) {
            // The printer's own custom size is left out: the page setup
            // offers its own, last.
            if (list.numbers[i] == PAPER_CUSTOM_NUMBER)
                continue;
            papers_.emplace_back(list.numbers[i], list.names[i], list.sizes[i].x, list.sizes[i].y);
        }
    }
    papers_.emplace_back(PAPER_CUSTOM_NUMBER, customPaperName(), setup_.paperWidth, setup_.paperHeight, true);
    active_ = -1;
    for (size_t i = 0; i < papers_.size(); ++i)
        if (papers_[i].number == setup_.paperNumber)
            active_ = int(i);
    if (active_ < 0) {
        setup_.paperNumber = PAPER_CUSTOM_NUMBER;
        active_ = int(papers_.size()) - 1;
    }
    Fill_VP_PaperName();
    return true;
}

void CPageSet::Fill_VP_PaperName()
{
    if (active_ >= 0 && active_ < int(papers_.size()))
        docmodel::StoreFieldText(setup_.paperName, 0, sizeof setup_.paperName, papers_[size_t(active_)].name);
}

int CPageSet::GetPaperIndexByNumber(int number) const
{
    if (number < 0)
        return -1;
    for (size_t i = 0; i < papers_.size(); ++i)
        if (papers_[i].number == number)
            return int(i);
    return -1;
}

int CPageSet::GetPaperIndexByName(const std::string &name) const
{
    // A letter of the code page counts (an accented one too), whatever the
    // process's locale.
    if (std::none_of(name.begin(), name.end(), IsWindows1252LetterOrDigit))
        return -1;
    for (size_t i = 0; i < papers_.size(); ++i)
        if (papers_[i].name.find(name) != std::string::npos)
            return int(i);
    return -1;
}

int CPageSet::GetCustomPaperIndex() const { return GetPaperIndexByNumber(PAPER_CUSTOM_NUMBER); }

bool CPageSet::SetPaperByNumber(int number)
{
    const int index = GetPaperIndexByNumber(number);
    return index >= 0 && SetPaperByIndex(index);
}

CPageSet::Snapshot CPageSet::snapshot() const { return Snapshot{papers_, active_, setup_, page_}; }

void CPageSet::restore(const Snapshot &s)
{
    papers_ = s.papers;
    active_ = s.active;
    setup_ = s.setup;
    page_ = s.page;
}

bool CPageSet::SetPaperByIndex(int index)
{
    if (index < 0 || index >= int(papers_.size()))
        return false;
    const CPaperType &chosen = papers_[size_t(index)];
    // A printer may report a paper without a size; it cannot carry a page.
    if (chosen.width <= 0 || chosen.height <= 0)
        return false;
    const Snapshot before = snapshot();
    if (chosen.IsCustomFormat()) {
        const bool wantLandscape = chosen.width > chosen.height;
        const bool wantPortrait = chosen.width < chosen.height;
        if ((wantLandscape && IsPortrait()) || (wantPortrait && IsLandscape())) {
            // Turning the page swaps the active custom entry; swapping it
            // back leaves the entry with the sides it was given.
            if (!ChangeOrientation())
                return false;
            ChangeActivePaperFormatOrientation();
        }
    }
    const CPaperType entry = papers_[size_t(index)];
    // Map units per tenth of a millimetre of the page as it is.
    const double xRatio = double(page_.extension.x) / double(GetPageXLenght());
    const double yRatio = double(page_.extension.y) / double(GetPageYLenght());

    FitMarginsToNewSize(POINT{entry.width, entry.height});
    setup_.paperWidth = std::min(entry.width, entry.height);
    setup_.paperHeight = std::max(entry.width, entry.height);

    const double rx = double(GetPageXLenght()) * xRatio, ry = double(GetPageYLenght()) * yRatio;
    double ex = std::trunc(rx + 0.5);
    double ey = std::trunc(ry + 0.5);
    if (ex < kMinExtension || ey < kMinExtension) {
        // A side that rounds to nothing is scaled up from its own length:
        // scaling 0 would leave the page a unit wide.
        if (ex < 1 && rx > 0)
            ex = rx;
        if (ey < 1 && ry > 0)
            ey = ry;
        const double fx = ex >= kMinExtension ? 1.0 : kMinExtension / std::max(ex, 1e-9);
        const double fy = ey >= kMinExtension ? 1.0 : kMinExtension / std::max(ey, 1e-9);
        const double f = std::max(fx, fy);
        ex = std::trunc(ex * f + 0.5);
        ey = std::trunc(ey * f + 0.5);
    }
    docmodel::StoreFieldText(setup_.paperName, 0, sizeof setup_.paperName, entry.name);
    setup_.paperNumber = entry.number;
    active_ = index;
    // A page that would leave the coordinate range keeps its extension,
    // fitted to the new paper. A paper on which the page fits neither way
    // (a custom size kilometres long) is refused: the page would keep the
    // old paper's shape, and a later turn would set its extension across
    // its rectangles.
    if (PlacePage(page_.origin.x, page_.origin.y, int64_t(std::max(ex, 1.0)), int64_t(std::max(ey, 1.0))) ||
        PlacePage(page_.origin.x, page_.origin.y, page_.extension.x, page_.extension.y))
        return true;
    restore(before);
    return false;
}

bool CPageSet::SetPageXLenght(LONG v)
{
    if (v < kMinPaperSide || active_ < 0 || !papers_[size_t(active_)].IsCustomFormat())
        return false;
    // The entry's sides follow the page, so the X length is its width.
    const LONG before = papers_[size_t(active_)].width;
    papers_[size_t(active_)].width = v;
    if (SetPaperByIndex(active_))
        return true;
    papers_[size_t(active_)].width = before;
    return false;
}

bool CPageSet::SetPageYLenght(LONG v)
{
    if (v < kMinPaperSide || active_ < 0 || !papers_[size_t(active_)].IsCustomFormat())
        return false;
    const LONG before = papers_[size_t(active_)].height;
    papers_[size_t(active_)].height = v;
    if (SetPaperByIndex(active_))
        return true;
    papers_[size_t(active_)].height = before;
    return false;
}

void CPageSet::FitMarginsToNewSize(POINT size)
{
    auto fit = [](LONG newLength, LONG oldLength, int32_t &a, int32_t &b) {
        if (int64_t(a) + b < newLength)
            return;
        if (oldLength > 0) {
            a = int32_t(int64_t(newLength) * a / oldLength);
            b = int32_t(int64_t(newLength) * b / oldLength);
        }
        if (int64_t(a) + b >= newLength)
            a = b = int32_t(std::trunc(newLength * 0.25));
    };
    const LONG oldX = GetPageXLenght(), oldY = GetPageYLenght();
    fit(size.x, oldX, setup_.leftMargin, setup_.rightMargin);
    // The top and bottom margins run along the new page's Y axis: on a
    // landscape page that is the paper's short side, which they must leave
    // room on, however long the entry's height is.
    const LONG newY = IsLandscape() ? std::min(size.x, size.y) : std::max(size.x, size.y);
    fit(std::min(size.y, newY), oldY, setup_.topMargin, setup_.bottomMargin);
}

// ---------------------------------------------------------------------------
// Margins

bool CPageSet::GetMargins(RECT *margins) const
{
    if (!margins)
        return false;
    *margins = RECT{setup_.leftMargin, setup_.topMargin, setup_.rightMargin, setup_.bottomMargin};
    return true;
}

bool CPageSet::SetMargins(const RECT *m)
{
    if (!m || m->left < 0 || m->top < 0 || m->right < 0 || m->bottom < 0 ||
        int64_t(m->left) + m->right >= setup_.paperWidth || int64_t(m->top) + m->bottom >= topBottomRoom())
        return false;
    setup_.leftMargin = m->left;
    setup_.topMargin = m->top;
    setup_.rightMargin = m->right;
    setup_.bottomMargin = m->bottom;
    UpdatePageObjectCoords();
    return true;
}

bool CPageSet::SetMargin(LONG *margin, LONG m, LONG opposite, LONG paper)
{
    if (m < 0 || int64_t(m) + opposite >= paper)
        return false;
    *margin = m;
    UpdatePageObjectCoords();
    return true;
}

bool CPageSet::SetLeftMargin(LONG m)
{
    return SetMargin(&setup_.leftMargin, m, setup_.rightMargin, setup_.paperWidth);
}

bool CPageSet::SetRightMargin(LONG m)
{
    return SetMargin(&setup_.rightMargin, m, setup_.leftMargin, setup_.paperWidth);
}

// The top and bottom margins together stay below the stored height and
// below the page's Y length: in landscape that is the paper's short side,
// and margins that filled it would turn the printable rectangle inside out.
LONG CPageSet::topBottomRoom() const { return std::min(setup_.paperHeight, GetPageYLenght()); }

bool CPageSet::SetTopMargin(LONG m)
{
    return SetMargin(&setup_.topMargin, m, setup_.bottomMargin, topBottomRoom());
}

bool CPageSet::SetBottomMargin(LONG m)
{
    return SetMargin(&setup_.bottomMargin, m, setup_.topMargin, topBottomRoom());
}

// ---------------------------------------------------------------------------
// Orientation

bool CPageSet::SetPortrait() { return IsPortrait() || ChangeOrientation(); }

bool CPageSet::SetLandscape() { return IsLandscape() || ChangeOrientation(); }

bool CPageSet::ChangeOrientation()
{
    const Snapshot before = snapshot();
    setup_ = VPSetupTurned(setup_);
    std::swap(page_.extension.x, page_.extension.y);
    ChangeActivePaperFormatOrientation();
    // A turned page that would pass the coordinates' end is moved back
    // within them, so that its rectangles turn with its extension.
    const MAP_COORDPT origin = page_.origin, extension = page_.extension;
    if (PlacePage(origin.x, origin.y, extension.x, extension.y))
        return true;
    const auto within = [](int32_t at, int32_t length) {
        return std::min<int64_t>(at, int64_t(INT32_MAX) - length - 2);
    };
    if (PlacePage(within(origin.x, extension.x), within(origin.y, extension.y), extension.x, extension.y))
        return true;
    // A page that fits the coordinates neither way (only a damaged
    // document gives one) is not turned: its extension would stand across
    // its rectangles.
    restore(before);
    return false;
}

void CPageSet::ChangeActivePaperFormatOrientation()
{
    if (active_ >= 0 && active_ < int(papers_.size()) && papers_[size_t(active_)].IsCustomFormat())
        std::swap(papers_[size_t(active_)].width, papers_[size_t(active_)].height);
}

// ---------------------------------------------------------------------------
// Apply

void CPageSet::WritePrinterPaper()
{
    const HGLOBAL block = window_->devMode;
    if (!block || GlobalSize(block) < sizeof(DEVMODEA))
        return;
    auto *dm = static_cast<DEVMODEA *>(GlobalLock(block));
    if (!dm)
        return;
    // The printer keeps its own paper while the page uses the page setup's
    // custom size. dmFields is left as it is: the printers read the fields
    // without it.
    const bool builtInCustom =
        active_ >= 0 && active_ < int(papers_.size()) && papers_[size_t(active_)].IsGormCustomFormat();
    auto to16 = [](int32_t v) { return int16_t(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX)); };
    if (!builtInCustom) {
        dm->dmPaperSize = to16(setup_.paperNumber);
        if (setup_.paperNumber == PAPER_CUSTOM_NUMBER) {
            dm->dmPaperLength = to16(setup_.paperHeight);
            dm->dmPaperWidth = to16(setup_.paperWidth);
        }
    }
    dm->dmOrientation = to16(setup_.orientation);
    GlobalUnlock(block);
}

bool CPageSet::Apply()
{
    if (failed_)
        return true;
    const HWND hwnd = window_->hWnd;
    // Nothing may draw the page while it changes under it.
    StopAndWaitDrawing(window_);

    WritePrinterPaper();
    const bool kept = !save_ || SavePageDataToRegistry();

    // The block's bytes may change where the sheet does not: a block that
    // was never set is written out as the sheet it stood for.
    bool blockChanged = true, sheetChanged = true;
    bool haveBlock = false;
    VPSetup before{};
    if (window_->pageSetup && GlobalSize(window_->pageSetup) >= sizeof(VPSetup)) {
        if (void *block = GlobalLock(window_->pageSetup)) {
            haveBlock = true;
            std::memcpy(&before, block, sizeof before);
            blockChanged = std::memcmp(block, &setup_, sizeof setup_) != 0;
            const VPSetup sheet = setupAsRead(before);
            sheetChanged = std::memcmp(&sheet, &setup_, sizeof setup_) != 0;
            std::memcpy(block, &setup_, sizeof setup_);
            GlobalUnlock(window_->pageSetup);
        }
    }

    bool pageChanged = false;
    const OBJHANDLE page = PageGetFromWindow(hwnd);
    OBJectKernel *kernel = window_->kernel;
    if (page) {
        if (char *p = GraphHeadLock(kernel, page, PAGE_FIXED_SIZE)) {
            pageChanged = std::memcmp(p, &page_, sizeof page_) != 0;
            PageRecord old{};
            std::memcpy(&old, p, sizeof old);
            // Inside a step the host holds open, the page of a turned sheet
            // is recorded with the step: Undo and Redo turn the block to the
            // page they put back (WindowPageSetupFollowPage), which gives
            // exactly the block of either side when the turn was all that
            // changed in it and each page lies as its block does. A block
            // that was never set is taken as the sheet it stands for: Undo
            // gives that sheet back written out, which every reader takes
            // for the same page.
            const bool turnInHostStep = window_->undoEnabled == 0 && sheetChanged && haveBlock &&
                                        TurnedOnly(setupAsRead(before), old, setup_, page_);
            const bool recordStep = undo_ && !sheetChanged && pageChanged;
            if (undo_ && pageChanged && (recordStep || turnInHostStep))
                Undo_ChangeObject(kernel, page);
            // The record may have moved while the undo copy was made.
            if ((p = GraphHeadLock(kernel, page, PAGE_FIXED_SIZE)))
                std::memcpy(p, &page_, sizeof page_);
            if (recordStep)
                Undo_SetNewStep(hwnd, kernel, UNDO_OP_PAGE_SETUP);
        }
    }
    if (save_ && (blockChanged || pageChanged))
        window_->flags |= WNDRES_MODIFIED;
    if (page) {
        PageSetBoundingRectangle(kernel, window_->displayView, page);
        TextObjectsRecalcAll(hwnd);
    }
    return kept;
}
