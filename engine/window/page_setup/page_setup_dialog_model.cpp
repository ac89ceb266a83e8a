#include "engine/window/page_setup/page_setup_dialog_model.h"

#include "engine/kernel/graph_rect.h"
#include "engine/kernel/map_notifications.h"
#include "engine/editing/window_level/page.h"

#include <cctype>
#include <charconv>
#include <optional>

namespace {

// How a box shows its value and reads it back: a world length in the view's
// unit, a paper length in the regional measure, or a side of the scale
// (which commits both sides together).
enum class BoxKind { World, Paper, Scale };

struct BoxField {
    BoxKind kind;
    LONG (CPageSet::*get)() const;
    bool (CPageSet::*set)(LONG);
};

// In the order of PageSetupBox.
constexpr BoxField kBoxFields[kPageSetupBoxCount] = {
    {BoxKind::World, &CPageSet::GetXOrigin, &CPageSet::SetXOrigin},
    {BoxKind::World, &CPageSet::GetYOrigin, &CPageSet::SetYOrigin},
    {BoxKind::World, &CPageSet::GetXExtension, &CPageSet::SetXExtension},
    {BoxKind::World, &CPageSet::GetYExtension, &CPageSet::SetYExtension},
    {BoxKind::Paper, &CPageSet::GetLeftMargin, &CPageSet::SetLeftMargin},
    {BoxKind::Paper, &CPageSet::GetTopMargin, &CPageSet::SetTopMargin},
    {BoxKind::Paper, &CPageSet::GetRightMargin, &CPageSet::SetRightMargin},
    {BoxKind::Paper, &CPageSet::GetBottomMargin, &CPageSet::SetBottomMargin},
    {BoxKind::Scale, &CPageSet::GetScalePaper, nullptr},
    {BoxKind::Scale, &CPageSet::GetScaleMap, nullptr},
    {BoxKind::Paper, &CPageSet::GetPageXLenght, &CPageSet::SetPageXLenght},
    {BoxKind::Paper, &CPageSet::GetPageYLenght, &CPageSet::SetPageYLenght},
};

} // namespace

PageSetupDialogModel::PageSetupDialogModel(_WNDRES *window, std::unique_ptr<CPageSet> pageSet)
    : window_(window), pageSet_(std::move(pageSet))
{
    for (const CPaperType &paper : pageSet_->Papers())
        paperNames_.push_back(paper.name);
}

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

void PageSetupDialogModel::ShowAll()
{
    const CPageSet &s = *pageSet_;
    for (size_t i = 0; i < kPageSetupBoxCount; ++i) {
        const BoxField &f = kBoxFields[i];
        const LONG v = (s.*f.get)();
        texts_[i] = f.kind == BoxKind::World   ? s.ConvToGormUI(v)
                    : f.kind == BoxKind::Paper ? CPageSet::ConvToRegionalMeasure(v)
                                               : std::to_string(v);
    }
}

void PageSetupDialogModel::Type(PageSetupBox box, const std::string &text)
{
    texts_[size_t(box)] = text;
    edited_[size_t(box)] = true;
    applyEnabled_ = true;
}

void PageSetupDialogModel::CommitScale()
{
    // A side that is no number counts as 0, which the page setup refuses.
    const POINT pair{LeadingInteger(Text(PageSetupBox::ScalePaper)).value_or(0),
                     LeadingInteger(Text(PageSetupBox::ScaleMap)).value_or(0)};
    pageSet_->ScaleSet(&pair);
}

void PageSetupDialogModel::Commit(PageSetupBox box)
{
    CPageSet &s = *pageSet_;
    const BoxField &f = kBoxFields[size_t(box)];
    const std::string &text = Text(box);
    if (f.kind == BoxKind::Scale)
        CommitScale();
    else if (f.kind == BoxKind::Paper)
        (s.*f.set)(CPageSet::ConvFromRegionalMeasure(text));
    else if (const std::optional<LONG> v = LeadingInteger(text))
        (s.*f.set)(*v);
}

void PageSetupDialogModel::Leave(PageSetupBox box)
{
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

void PageSetupDialogModel::ChoosePaper(int index)
{
    if (pageSet_->SetPaperByIndex(index))
        applyEnabled_ = true;
    ShowAll();
    ClearMarks();
}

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

void PageSetupDialogModel::ApplyAndRepaint()
{
    pageSet_->Apply();
    const HWND hwnd = window_ ? window_->hWnd : 0;
    InvalidateGraphRect(hwnd, &oldBound_, 1);
    oldBound_ = PageBound();
    InvalidateGraphRect(hwnd, &oldBound_, 1);
}

void PageSetupDialogModel::ApplyNow()
{
    if (Edited(PageSetupBox::ScalePaper) || Edited(PageSetupBox::ScaleMap))
        CommitScale();
    ApplyAndRepaint();
    ShowAll();
    ClearMarks();
    applyEnabled_ = false;
}

void PageSetupDialogModel::Accept()
{
    using B = PageSetupBox;
    for (const B box : {B::XOrigin, B::YOrigin, B::XExtension, B::YExtension, B::LeftMargin, B::TopMargin,
                        B::RightMargin, B::BottomMargin}) {
        if (Edited(box))
            Commit(box);
    }
    if (Edited(B::ScalePaper) || Edited(B::ScaleMap))
        CommitScale();
    for (const B box : {B::PaperHeight, B::PaperWidth}) {
        if (Edited(box))
            Commit(box);
    }
    ApplyAndRepaint();
    ClearMarks();
}

void PageSetupDialogModel::Help()
{
    if (window_ && window_->hWnd)
        GormF1Help(window_->hWnd, kHelpId);
}
