/*
 * Turns what the user types and clicks into calls on one CPageSet, and turns that page's values
 * back into box texts. A table gives each box its kind, getter and setter. Type stores the text
 * with an edited mark, Leave parses and commits it, and ShowAll followed by ClearMarks brings the
 * boxes back in step with the page. An edited text that cannot be read is a slip: it commits
 * nothing, keeps its text and mark, and makes ApplyNow and Accept return false before they change
 * anything. Open has to run before either of them, since it records the bound that the first
 * repaint covers.
 */
#include "engine/window/page_setup/page_setup_dialog_model.h"

#include "engine/kernel/graph_rect.h"
#include "engine/kernel/map_notifications.h"
#include "engine/editing/window_level/page.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

namespace {

// How a box shows its value and reads it back: a world length in the view's
// unit, a paper length in the regional measure, or a side of the scale
// (which commits both sides together).
enum class BoxKind { World, Paper, Scale };

// Both scale rows have a null setter, so the kind must be tested before calling through set, as
// Commit does.
struct BoxField {
    BoxKind kind;
    LONG (CPageSet::*get)() const;
    bool (CPageSet::*set)(LONG);
    const char *name; // as a refusal names the box
};

// In the order of PageSetupBox.
constexpr BoxField kBoxFields[kPageSetupBoxCount] = {
    {BoxKind::World, &CPageSet::GetXOrigin, &CPageSet::SetXOrigin, "The X origin"},
    {BoxKind::World, &CPageSet::GetYOrigin, &CPageSet::SetYOrigin, "The Y origin"},
    {BoxKind::World, &CPageSet::GetXExtension, &CPageSet::SetXExtension, "The X extension"},
    {BoxKind::World, &CPageSet::GetYExtension, &CPageSet::SetYExtension, "The Y extension"},
    {BoxKind::Paper, &CPageSet::GetLeftMargin, &CPageSet::SetLeftMargin, "The left margin"},
    {BoxKind::Paper, &CPageSet::GetTopMargin, &CPageSet::SetTopMargin, "The top margin"},
    {BoxKind::Paper, &CPageSet::GetRightMargin, &CPageSet::SetRightMargin, "The right margin"},
    {BoxKind::Paper, &CPageSet::GetBottomMargin, &CPageSet::SetBottomMargin, "The bottom margin"},
    {BoxKind::Scale, &CPageSet::GetScalePaper, nullptr, "The paper side of the scale"},
    {BoxKind::Scale, &CPageSet::GetScaleMap, nullptr, "The map side of the scale"},
    {BoxKind::Paper, &CPageSet::GetPageXLenght, &CPageSet::SetPageXLenght, "The paper width"},
    {BoxKind::Paper, &CPageSet::GetPageYLenght, &CPageSet::SetPageYLenght, "The paper height"},
};

// The order in which OK commits the boxes.
constexpr PageSetupBox kBoxCommitOrder[] = {
    PageSetupBox::XOrigin,    PageSetupBox::YOrigin,   PageSetupBox::XExtension,  PageSetupBox::YExtension,
    PageSetupBox::LeftMargin, PageSetupBox::TopMargin, PageSetupBox::RightMargin, PageSetupBox::BottomMargin,
    PageSetupBox::ScalePaper, PageSetupBox::ScaleMap,  PageSetupBox::PaperHeight, PageSetupBox::PaperWidth,
};

constexpr std::string_view kBoxBlanks = " \t";

// The result is a view into the caller's characters and is valid only as long as they are.
std::string_view boxTrimmed(std::string_view text)
{
    const size_t first = text.find_first_not_of(kBoxBlanks);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(kBoxBlanks) + 1 - first);
}

// A whole number that fits LONG, blanks around it and one sign allowed,
// then what follows it (blanks skipped): nothing when the text does not
// begin so.
std::optional<LONG> boxWholeNumber(std::string_view text, std::string_view &rest)
{
    text = boxTrimmed(text);
    const char *p = text.data(), *end = p + text.size();
    const bool minus = p < end && *p == '-';
    if (p < end && (*p == '+' || *p == '-'))
        ++p;
    // The sign has been stepped over, so a digit must come next. Without this test from_chars
    // would take a second minus itself, and "+-5" would pass as a number.
    if (p == end || *p < '0' || *p > '9')
        return std::nullopt;
    int64_t magnitude = 0;
    const auto [after, error] = std::from_chars(p, end, magnitude);
    if (error != std::errc{})
        return std::nullopt;
    // The sign is applied in 64 bits, so the lowest LONG can be typed although its magnitude is
    // one above the highest.
    const int64_t value = minus ? -magnitude : magnitude;
    if (value < std::numeric_limits<LONG>::min() || value > std::numeric_limits<LONG>::max())
        return std::nullopt;
    // "12 km" leaves "km" here and "12.5" leaves ".5"; the caller decides whether such a rest is
    // acceptable.
    rest = boxTrimmed(std::string_view(after, size_t(end - after)));
    return LONG(value);
}

// A paper length as the regional measure reads it: a number with one
// optional sign and at most one decimal point or comma, then nothing, "cm"
// or an inch mark.
bool boxRegionalMeasure(std::string_view text)
{
    text = boxTrimmed(text);
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    size_t digits = 0;
    bool separator = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9')
            ++digits;
        else if ((c == '.' || c == ',') && !separator)
            separator = true;
        else
            break;
    }
    if (digits == 0)
        return false;
    const std::string_view unit = boxTrimmed(text.substr(i));
    return unit.empty() || unit == "cm" || unit == "\"";
}

} // namespace

// The page set must not be null. The names keep the order of Papers(), so a position in the
// dialog's list is also the index ChoosePaper hands to SetPaperByIndex.
PageSetupDialogModel::PageSetupDialogModel(_WNDRES *window, std::unique_ptr<CPageSet> pageSet)
    : window_(window), pageSet_(std::move(pageSet))
{
    for (const CPaperType &paper : pageSet_->Papers())
        paperNames_.push_back(paper.name);
}

// Reads the stored page record rather than pageSet_; without a window or a readable record a fixed
// rectangle stands in.
MAP_COORDRECT PageSetupDialogModel::PageBound() const
{
    PageRecord page{};
    if (window_ && PageRead(window_->kernel, PageGetFromWindow(window_->hWnd), &page))
        return page.bound;
    return MAP_COORDRECT{1, 1, 0, 0};
}

void PageSetupDialogModel::Open()
{
    oldBound_ = PageBound();
    ShowAll();
    ClearMarks();
    applyEnabled_ = false;
}

bool PageSetupDialogModel::SizeBoxesEnabled() const
{
    const int index = pageSet_->GetActivePaperIndex();
    return index >= 0 && size_t(index) < pageSet_->Papers().size() &&
           pageSet_->Papers()[size_t(index)].IsCustomFormat();
}

// Rewrites all boxes except slips from the page. A readable text that was typed but not committed
// is overwritten too, so commit before calling this.
void PageSetupDialogModel::ShowAll()
{
    const CPageSet &s = *pageSet_;
    for (size_t i = 0; i < kPageSetupBoxCount; ++i) {
        // A slip stays for the user to correct.
        if (HoldsSlip(PageSetupBox(i)))
            continue;
        const BoxField &f = kBoxFields[i];
        const LONG v = (s.*f.get)();
        texts_[i] = f.kind == BoxKind::World   ? s.ConvToGormUI(v)
                    : f.kind == BoxKind::Paper ? CPageSet::ConvToRegionalMeasure(v)
                                               : std::to_string(v);
    }
}

// A slip keeps its mark because HoldsSlip looks at edited boxes only; unmarked, the bad text would
// no longer stop OK.
void PageSetupDialogModel::ClearMarks()
{
    for (size_t i = 0; i < kPageSetupBoxCount; ++i)
        if (!HoldsSlip(PageSetupBox(i)))
            edited_[i] = false;
}

std::optional<LONG> PageSetupDialogModel::Read(PageSetupBox box) const
{
    const std::string &text = Text(box);
    const BoxKind kind = kBoxFields[size_t(box)].kind;
    if (kind == BoxKind::Paper) {
        if (!boxRegionalMeasure(text))
            return std::nullopt;
        return CPageSet::ConvFromRegionalMeasure(text);
    }
    std::string_view rest;
    const std::optional<LONG> v = boxWholeNumber(text, rest);
    if (!v || rest.empty())
        return v;
    // A map length may carry the unit that the box shows with it.
    if (kind == BoxKind::World && rest == boxTrimmed(pageSet_->ConvToGormUI(0).substr(1)))
        return v;
    return std::nullopt;
}

bool PageSetupDialogModel::HoldsSlip(PageSetupBox box) const
{
    // The paper size boxes only count while they can be edited.
    if ((box == PageSetupBox::PaperWidth || box == PageSetupBox::PaperHeight) && !SizeBoxesEnabled())
        return false;
    return Edited(box) && !Read(box);
}

// With several slips, the first in commit order is the one the dialog names and focuses.
std::optional<PageSetupBox> PageSetupDialogModel::Slip() const
{
    for (const PageSetupBox box : kBoxCommitOrder)
        if (HoldsSlip(box))
            return box;
    return std::nullopt;
}

std::string PageSetupDialogModel::SlipMessage(PageSetupBox box)
{
    const BoxField &f = kBoxFields[size_t(box)];
    return std::string(f.name) + (f.kind == BoxKind::World   ? " must be a whole number in the map's unit."
                                  : f.kind == BoxKind::Paper ? " must be a length in centimetres or inches."
                                                             : " must be a whole number.");
}

void PageSetupDialogModel::Type(PageSetupBox box, const std::string &text)
{
    texts_[size_t(box)] = text;
    edited_[size_t(box)] = true;
    applyEnabled_ = true;
}

// Takes both sides from the texts, so a side left unedited contributes the value shown in its box.
// The paper side goes in x, the map side in y.
void PageSetupDialogModel::CommitScale()
{
    const std::optional<LONG> paper = Read(PageSetupBox::ScalePaper);
    const std::optional<LONG> map = Read(PageSetupBox::ScaleMap);
    if (!paper || !map)
        return;
    const POINT pair{*paper, *map};
    pageSet_->ScaleSet(&pair);
}

// The setter's result is not looked at: after a refused value the page keeps its own, which the
// next ShowAll displays.
void PageSetupDialogModel::Commit(PageSetupBox box)
{
    const BoxField &f = kBoxFields[size_t(box)];
    if (f.kind == BoxKind::Scale)
        CommitScale();
    else if (const std::optional<LONG> v = Read(box))
        ((*pageSet_).*f.set)(*v);
}

void PageSetupDialogModel::Leave(PageSetupBox box)
{
    // A slip commits nothing: it keeps its text, and its mark for OK.
    if (HoldsSlip(box) || (box == PageSetupBox::ScaleMap && HoldsSlip(PageSetupBox::ScalePaper)))
        return;
    // An origin rewrites just its own box, leaving texts and marks elsewhere alone. The boxes that
    // reach the end of the function refresh the whole dialog.
    switch (box) {
    case PageSetupBox::XOrigin:
    case PageSetupBox::YOrigin:
        if (!Edited(box))
            return;
        Commit(box);
        texts_[size_t(box)] = pageSet_->ConvToGormUI(box == PageSetupBox::XOrigin ? pageSet_->GetXOrigin()
                                                                                  : pageSet_->GetYOrigin());
        edited_[size_t(box)] = false;
        return;
    case PageSetupBox::ScalePaper:
        // The paper side waits for the map side.
        return;
    case PageSetupBox::ScaleMap:
        // Either mark is enough: after typing only the paper side, passing through the map box
        // commits the pair.
        if (!Edited(PageSetupBox::ScaleMap) && !Edited(PageSetupBox::ScalePaper))
            return;
        break;
    default:
        if (!Edited(box))
            return;
        break;
    }
    Commit(box);
    ShowAll();
    ClearMarks();
}

// The boxes are refreshed even when the paper is refused, so they show what the page really holds.
void PageSetupDialogModel::ChoosePaper(int index)
{
    if (pageSet_->SetPaperByIndex(index))
        applyEnabled_ = true;
    ShowAll();
    ClearMarks();
}

// Index 0 is portrait and 1 landscape, as the radio buttons are numbered. Choosing the orientation
// already in force skips the setter but still enables Apply.
void PageSetupDialogModel::ChooseOrientation(int index)
{
    if (index == 0 && !pageSet_->IsPortrait())
        pageSet_->SetPortrait();
    else if (index == 1 && !pageSet_->IsLandscape())
        pageSet_->SetLandscape();
    applyEnabled_ = true;
    ShowAll();
    ClearMarks();
}

void PageSetupDialogModel::TurnPage()
{
    pageSet_->ChangeOrientation();
    applyEnabled_ = true;
    ShowAll();
    ClearMarks();
}

// Both the old and the new bound are invalidated, or a page that moved or shrank would leave its
// former outline on the map. oldBound_ then holds the new bound, ready for the next Apply.
void PageSetupDialogModel::ApplyAndRepaint()
{
    settingsKept_ = pageSet_->Apply();
    const HWND hwnd = window_ ? window_->hWnd : 0;
    InvalidateGraphRect(hwnd, &oldBound_, 1);
    oldBound_ = PageBound();
    InvalidateGraphRect(hwnd, &oldBound_, 1);
}

bool PageSetupDialogModel::ApplyNow()
{
    if (Slip())
        return false;
    // Leaving the paper side commits nothing, so a scale typed there may still be waiting; ShowAll
    // below would overwrite it.
    if (Edited(PageSetupBox::ScalePaper) || Edited(PageSetupBox::ScaleMap))
        CommitScale();
    ApplyAndRepaint();
    ShowAll();
    ClearMarks();
    applyEnabled_ = false;
    return true;
}

bool PageSetupDialogModel::Accept()
{
    if (Slip())
        return false;
    using B = PageSetupBox;
    for (const B box : kBoxCommitOrder) {
        if (box == B::ScalePaper)
            continue; // the scale commits its two sides together, at the map side
        // At the map side an edit of either side commits the scale, which makes up for skipping
        // the paper side above.
        if (box == B::ScaleMap ? Edited(B::ScalePaper) || Edited(B::ScaleMap) : Edited(box))
            Commit(box);
    }
    ApplyAndRepaint();
    ClearMarks();
    return true;
}

void PageSetupDialogModel::Help()
{
    if (window_ && window_->hWnd)
        GormF1Help(window_->hWnd, kHelpId);
}
