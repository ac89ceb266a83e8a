#include "editor/shell/dialogs/options.h"

#include "platform/modal_dialog.h"

#include "editor/shell/catalogue/tool_catalogue.h"
#include "editor/shell/map/map_scopes.h"
#include "editor/shell/map/tpmap.h"
#include "editor/shell/support/button_row.h"
#include "editor/shell/support/field_text.h"
#include "editor/shell/support/global.h"
#include "editor/shell/support/messages.h"
#include "editor/shell/support/numbers.h"
#include "editor/shell/support/reg_link.h"

#include "platform/message_box.h"
#include "platform/text_codec.h"
#include "platform/wait_cursor.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QButtonGroup>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale>
#include <map>
#include <sstream>
#include <tuple>

const int kOptionBoxBits[15] = {0, 11, 4, 12, 13, 1, 2, 10, 18, 3, 5, 15, 16, 17, 14};

const std::vector<std::string> kCustomPaperSizes = {"A4  210 x 297 mm",  "A3  297 x 420 mm",
                                                    "A2  420 x 594 mm",  "A1  594 x 841 mm",
                                                    "A0  841 x 1189 mm", "XL 1000 x 1400 mm"};

std::string OptionCaption(int bit)
{
    static const std::map<int, std::string> kCaptions = {
        {0, "Start new map documents with Page in Landscape orientation."},
        {1, "Show OS Grid Reference of pointer position in status bar."},
        {2, "Show coordinates of pointer position in Latitude/Longitude."},
        {3, "Update Title Box date before printing a map."},
        {4, "Automatically keep a backup (*.bak) when opening a map file."},
        {5, "Reverse order of bilingual names in \"Streets\" tab (eg Welsh/English)."},
        {10, "Show Latitude/Longitude in degrees-minutes-seconds."},
        {11, "Reload most recently used map document at start-up."},
        {12, "Display Layers by Theme as Layer List default style."},
        {13, "Start with Themes displayed in expanded state."},
        {14, "Redraw map \"off-screen\" to reduce flicker."},
        {15, "Omit page margins outline when printing pages."},
        {16, "Delete original polygons after using \"Combine\" tool."},
        {17, "Delete original polygons after using \"Overlap\" tool."},
        {18, "Choose a coordinate grid system when starting a map."},
    };
    const auto caption = kCaptions.find(bit);
    return caption != kCaptions.end() ? caption->second : std::string();
}

namespace {

// The control's own code for a page set up: "Fit to Page".
constexpr int32_t kPageSetupStep = 280;

// A line of the Shortcuts page's function list: the caption at the left and
// the function's shortcut right-aligned, 16 pixels short of the right edge;
// the selected line on its own blue.
class FunctionLineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        painter->save();
        painter->fillRect(option.rect, selected ? kSelectedFunctionColour : option.palette.base().color());
        painter->setFont(option.font);
        painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        const QRect text = option.rect.adjusted(2, 0, -kShortcutRightSpace, 0);
        painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          index.data(Qt::DisplayRole).toString());
        painter->drawText(text, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                          index.data(kShortcutRole).toString());
        if (option.state & QStyle::State_HasFocus) {
            QStyleOptionFocusRect focus;
            focus.QStyleOption::operator=(option);
            const QStyle *style = option.widget ? option.widget->style() : QApplication::style();
            style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, option.widget);
        }
        painter->restore();
    }
};

bool ToNumber(const std::string &text, double &out) { return ParseDecimal(text, out); }

std::string Fixed2(double v) { return FormatFixed(v, 2); }

std::vector<std::string> Words(const std::string &text)
{
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    std::vector<std::string> out;
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

// A custom size of the list in tenths of a millimetre: its text split at
// blanks into name, width, "x" and height in millimetres.
std::pair<int32_t, int32_t> CustomPaperSize(size_t index)
{
    const std::vector<std::string> w = Words(kCustomPaperSizes[index]);
    double width = 0, height = 0;
    if (w.size() < 4 || !ToNumber(w[1], width) || !ToNumber(w[3], height))
        return {0, 0};
    return {int32_t(std::nearbyint(width * 10)), int32_t(std::nearbyint(height * 10))};
}

// The dependent option of a bit: shown only while that bit is ticked.
int ParentOf(int bit) { return bit == 10 ? 2 : bit == 13 ? 12 : -1; }

} // namespace

TOptionsModel::TOptionsModel(const TfrmButtons &catalogue, TPMap *map) : catalogue_(catalogue), map_(map)
{
    for (int bit : kOptionBoxBits) {
        Box b;
        b.Bit = bit;
        b.Dependent = ParentOf(bit) >= 0;
        Boxes.push_back(b);
    }
}

TOptionsModel::Box *TOptionsModel::BoxOf(int bit)
{
    for (Box &b : Boxes)
        if (b.Bit == bit)
            return &b;
    return nullptr;
}

void TOptionsModel::LoadGeneral()
{
    const int32_t options = Global().SettingsKey().GetInteger("Options", kDefaultOptions);
    for (Box &b : Boxes)
        b.Checked = (options >> b.Bit) & 1;
    LayoutGeneral(400);
    Dirty = false;
}

void TOptionsModel::LayoutGeneral(int scrollWidth)
{
    int top = 2;
    for (Box &b : Boxes) {
        const int parent = ParentOf(b.Bit);
        b.Visible = parent < 0 || BoxOf(parent)->Checked;
        b.Left = b.Dependent ? 24 : 12;
        b.Width = scrollWidth - b.Left - 48;
        if (b.Visible) {
            b.Top = top;
            top += 20;
        }
    }
}

int32_t TOptionsModel::OptionsValue() const
{
    // Bits without a box here belong to other settings (the mobile GIS
    // tool's desktop mode keeps bits 8 and 9): they stay as stored.
    int32_t value = Global().SettingsKey().GetInteger("Options", kDefaultOptions);
    for (const Box &b : Boxes) {
        const int32_t bit = int32_t(1) << b.Bit;
        value = b.Checked ? value | bit : value & ~bit;
    }
    return value;
}

// --- Page Setup ---

void TOptionsModel::LoadPage()
{
    Page = {};
    if (!map_)
        return;
    // Reading the papers and fitting a page to the objects can take a while.
    const WaitCursor wait;
    QApplication::processEvents();
    const IKrtPage page = map_->GetPage();
    const IKrtPaper paper = page.Paper();
    if (paper) {
        const IKrtPapers papers = page.Papers();
        const int32_t id = paper.Identifier();
        for (int32_t i = 0; i < papers.Count(); ++i) {
            const IKrtPaper p = papers.Item(i);
            Page.Papers.push_back(p.Name());
            if (p.Identifier() == id)
                Page.Paper = int(i);
        }
        // A custom paper shows the custom size it already has.
        if (paper.Name().find("Custom") != std::string::npos)
            for (size_t c = 0; c < kCustomPaperSizes.size(); ++c)
                if (const auto [x, y] = CustomPaperSize(c); x == paper.SizeX() && y == paper.SizeY())
                    Page.Custom = int(c);
    } else
        page.FitToObjects(false, false, 0, 0);
    loadedPaper_ = Page.Paper;
    Page.CustomEnabled = false;
    Page.Top = Fixed2(page.MarginTop() / 100.0);
    Page.Bottom = Fixed2(page.MarginBottom() / 100.0);
    Page.Left = Fixed2(page.MarginLeft() / 100.0);
    Page.Right = Fixed2(page.MarginRight() / 100.0);
    Page.Portrait = page.IsPortrait();
    loadedScale_ = page.Scale();
    Page.Scale = std::to_string(int64_t(std::nearbyint(loadedScale_ / 10.0)) * 10);
    loadedScaleText_ = Page.Scale;
    Dirty = false;
}

bool TOptionsModel::ApplyPage()
{
    RefusedField = pfNone;
    if (!map_)
        return false;
    const WaitCursor wait;
    const auto before = map_->PageCentre();
    const IKrtPage page = map_->GetPage();
    std::string error;
    IKrtPaper paper = page.Paper();
    const std::string paperText = Page.Paper >= 0 && Page.Paper < int(Page.Papers.size())
                                      ? Page.Papers[size_t(Page.Paper)]
                                      : std::string();
    int32_t sizeX = 0, sizeY = 0;
    bool custom = false;
    if (!paper)
        error = "Unrecognised Paper Size";
    else if (paper.Name() != paperText) {
        // Another paper: the collection's; the page's own keeps its size.
        const IKrtPapers papers = page.Papers();
        for (int32_t i = 0; i < papers.Count(); ++i)
            if (papers.Item(i).Name() == paperText) {
                paper = papers.Item(i);
                break;
            }
    }
    if (paper) {
        // A custom paper left without a chosen size keeps the size it has.
        if (paperText.find("Custom") != std::string::npos && Page.Custom >= 0 &&
            Page.Custom < int(kCustomPaperSizes.size())) {
            std::tie(sizeX, sizeY) = CustomPaperSize(size_t(Page.Custom));
            custom = sizeX > 0 && sizeY > 0;
        }
    }
    double margins[4] = {};
    const std::string *texts[4] = {&Page.Top, &Page.Bottom, &Page.Left, &Page.Right};
    static constexpr TPageField kMarginFields[4] = {pfTop, pfBottom, pfLeft, pfRight};
    for (int i = 0; i < 4 && error.empty(); ++i)
        if (!ToNumber(*texts[i], margins[i]) || margins[i] < 0 || margins[i] > 1e6) {
            error = "Page Margin values contain an invalid number.";
            RefusedField = kMarginFields[i];
        }
    double scale = 0;
    if (error.empty() && (!ToNumber(Page.Scale, scale) || scale <= 0)) {
        error = "Page Scale value is not a valid number.";
        RefusedField = pfScale;
    }
    // The scale is shown to the nearest 10: left as shown, the page keeps
    // its own.
    if (error.empty() && !Page.ScaleEdited && Page.Scale == loadedScaleText_ && loadedScale_ > 0)
        scale = loadedScale_;
    if (!error.empty()) {
        ErrorMessage(error);
        return false;
    }
    if (custom) {
        paper.PutSizeX(sizeX);
        paper.PutSizeY(sizeY);
    }
    page.PutPaper(paper);
    // The page takes a margin only while it leaves paper between it and the
    // opposite one, and drops one it cannot take without a word. Cleared
    // first, the four go in whatever the order they were typed in, and one
    // that did not go in is refused here; the page is not set then.
    using MarginGet = int32_t (IKrtPage::*)() const;
    using MarginPut = void (IKrtPage::*)(int32_t) const;
    static constexpr MarginGet kGet[4] = {&IKrtPage::MarginTop, &IKrtPage::MarginBottom,
                                          &IKrtPage::MarginLeft, &IKrtPage::MarginRight};
    static constexpr MarginPut kPut[4] = {&IKrtPage::PutMarginTop, &IKrtPage::PutMarginBottom,
                                          &IKrtPage::PutMarginLeft, &IKrtPage::PutMarginRight};
    // The sheet is turned first: turning it turns the margins with it, so
    // that margins put before it ended on other sides than those typed.
    page.PutIsPortrait(Page.Portrait);
    for (const MarginPut put : kPut)
        (page.*put)(0);
    for (int i = 0; i < 4; ++i) {
        const auto asked = int32_t(std::nearbyint(margins[i] * 100));
        (page.*kPut[i])(asked);
        if ((page.*kGet[i])() != asked) {
            RefusedField = kMarginFields[i];
            ErrorMessage("Page Margin values contain an invalid number.");
            return false;
        }
    }
    // A scale whose page would not fit the map's coordinates, or would have
    // next to no extent, leaves the page as it was.
    const int64_t width = page.Width(), height = page.Height();
    const double was = page.Scale();
    page.PutScale(scale);
    const bool unchanged = page.Width() == width && page.Height() == height;
    const bool wouldChange = !(was > 0) || std::fabs(double(width) * (scale / was - 1)) >= 2 ||
                             std::fabs(double(height) * (scale / was - 1)) >= 2;
    if (unchanged && wouldChange) {
        RefusedField = pfScale;
        ErrorMessage("Page Scale value is not a valid number.");
        return false;
    }
    const auto set = [&](const IKrtPage &given) {
        map_->SetPage(given);
        const auto after = map_->PageCentre();
        if (after == before)
            return;
        // In 64 bits: a page grown near the plane's edge goes as far as the
        // edge allows, where the origin that keeps its centre would wrap
        // round to the other side of the plane.
        const IKrtPage moved = map_->GetPage();
        const auto shifted = [](int32_t origin, int32_t was, int32_t now) {
            return int32_t(std::clamp<int64_t>(int64_t(origin) + was - now, INT32_MIN, INT32_MAX));
        };
        moved.PutOriginX(shifted(moved.OriginX(), before.first, after.first));
        moved.PutOriginY(shifted(moved.OriginY(), before.second, after.second));
        map_->SetPage(moved);
        map_->FireEvent(mePaperChanged);
    };
    // The control records a change of the page in the history only for a
    // page read while a step is open, and only a change of the page alone
    // (its extent, place and scale): the sheet (paper, margins, orientation)
    // it keeps outside the history, and with it the page's change. A new
    // scale on the same sheet, and the move that keeps the page's centre,
    // are then one step, the control's own for a page set up; a page left
    // as it was leaves none.
    const auto sheetOf = [](const IKrtPage &p) {
        const IKrtPaper paper = p.Paper();
        return std::make_tuple(p.IsPortrait(), p.MarginLeft(), p.MarginRight(), p.MarginTop(),
                               p.MarginBottom(), paper ? paper.Identifier() : -1, paper ? paper.SizeX() : 0,
                               paper ? paper.SizeY() : 0);
    };
    if (sheetOf(page) != sheetOf(map_->GetPage())) {
        set(page);
        return true;
    }
    const auto alone = [this] {
        const IKrtPage p = map_->GetPage();
        return std::make_tuple(p.Width(), p.Height(), p.OriginX(), p.OriginY(), p.Scale());
    };
    const auto pageBefore = alone();
    InUndoStepIf(*map_, kPageSetupStep, [&] {
        const IKrtPage recorded = map_->GetPage();
        recorded.PutScale(scale);
        set(recorded);
        return alone() != pageBefore;
    });
    return true;
}

// --- Layout ---

bool TOptionsModel::LayoutAvailable()
{
    const std::string layout = Global().ToolbarsKey().GetString("Toolbar0", "");
    return layout.size() > 2 && layout[1] == '0';
}

void TOptionsModel::LoadLayout()
{
    const int32_t overflow = Global().ToolbarsKey().GetInteger("OverflowBar", 0);
    Layout.Space = overflow > 0;
    Layout.Left = overflow == 2;
    Layout.ChoicesEnabled = Layout.Space;
    Layout.Align = Global().ToolbarsKey().GetInteger("Alignment", 0) > 0;
    const int32_t width = Global().SettingsKey().GetInteger("PanelWidth", 0);
    Layout.Widen = width > 0;
    // The nearest 10, an exact half to the even ten (25 shows as 20).
    Layout.Amount = std::clamp(int(std::nearbyint(width / 10.0)) * 10, 0, 50);
    Layout.MaxTabs = std::clamp(int(Global().SettingsKey().GetInteger("MaxTabs", 4)), 4, 8);
    Dirty = false;
}

bool TOptionsModel::ApplyLayout()
{
    bool stored =
        Global().ToolbarsKey().WriteInteger("OverflowBar", Layout.Space ? (Layout.Left ? 2 : 1) : 0);
    stored &= Global().SettingsKey().WriteInteger("PanelWidth",
                                                  Layout.Widen && Layout.Amount > 0 ? Layout.Amount : 0);
    stored &= Global().ToolbarsKey().WriteInteger("Alignment", Layout.Align ? 1 : 0);
    stored &= Global().SettingsKey().WriteInteger("MaxTabs", Layout.MaxTabs);
    return stored;
}

// --- Shortcuts ---

void TOptionsModel::LoadShortcuts()
{
    Shortcuts.Load();
    if (Group < 0)
        SelectGroup(0);
    else
        SelectGroup(Group);
    Label = "Select a function and press shortcut key(s) ...";
}

void TOptionsModel::SelectGroup(int index)
{
    Group = std::clamp(index, 0, 3);
    Functions.clear();
    const TButtons &b = catalogue_.Buttons();
    for (int i = 0; i < b.Count(); ++i)
        if (b.Item(i).Group == Group + 1)
            Functions.push_back(b.Item(i).Id);
    Selected = -1;
    PendingValid = false;
}

std::pair<std::string, std::string> TOptionsModel::FunctionLine(int index) const
{
    if (index < 0 || index >= int(Functions.size()))
        return {};
    const uint8_t id = Functions[size_t(index)];
    const TShortcut *s = Shortcuts.FindByTool(TfrmButtons::IndexOfTool(id));
    return {catalogue_.ToolCaption(id), s ? s->Text() : std::string()};
}

bool TOptionsModel::ClearEnabled() const
{
    return Selected >= 0 && Selected < int(Functions.size()) &&
           Shortcuts.FindByTool(TfrmButtons::IndexOfTool(Functions[size_t(Selected)]));
}

void TOptionsModel::SelectFunction(int index)
{
    Selected = index >= 0 && index < int(Functions.size()) ? index : -1;
    PendingValid = false;
    if (Selected >= 0)
        Label = "Select a function and press shortcut keys";
}

void TOptionsModel::KeyPressed(Qt::KeyboardModifiers modifiers, int virtualKey)
{
    if (Selected < 0)
        return;
    const uint8_t id = Functions[size_t(Selected)];
    Pending.SetKey(modifiers, virtualKey, id);
    PendingValid = Pending.IsValid();
    if (PendingValid) {
        Label = "Use " + Pending.Text() + " to " + catalogue_.ToolData(id).Hint;
        Dirty = true;
    } else
        Dirty = false;
}

bool TOptionsModel::ApplyShortcut()
{
    if (!PendingValid)
        return true;
    if (Shortcuts.Find(Pending.ValueName())) {
        ErrorMessage("Shortcut " + Pending.Text() + " is already used.");
        return false;
    }
    // A shortcut the registry could not keep on disk is told: the user
    // would otherwise find it gone at the next start. The list shows what
    // the registry holds now.
    if (!Shortcuts.Assign(Pending))
        ErrorMessage(kSettingsNotStored);
    PendingValid = false;
    Shortcuts.Load();
    return true;
}

void TOptionsModel::ClearShortcut()
{
    if (!ClearEnabled())
        return;
    const TShortcut *s = Shortcuts.FindByTool(TfrmButtons::IndexOfTool(Functions[size_t(Selected)]));
    if (!Shortcuts.Remove(*s))
        ErrorMessage(kSettingsNotStored);
    Shortcuts.Load();
}

void TOptionsModel::ClearAll()
{
    if (!AskYesNo("Are you sure? All shortcuts will be removed."))
        return;
    if (!Shortcuts.ResetAll())
        ErrorMessage(kSettingsNotStored);
    Shortcuts.Load();
}

// --- Pages ---

void TOptionsModel::Activate()
{
    Loading = true;
    if (Current == opPageSetup && !map_)
        Current = opGeneral;
    if (Current == opLayout && !LayoutAvailable())
        Current = opGeneral;
    switch (Current) {
    case opGeneral:
        LoadGeneral();
        break;
    case opPageSetup:
        LoadPage();
        break;
    case opLayout:
        LoadLayout();
        break;
    case opShortcuts:
        LoadShortcuts();
        break;
    }
    Dirty = false;
    Loading = false;
}

void TOptionsModel::ValueChanged()
{
    if (Loading)
        return;
    if (Current == opPageSetup) {
        const std::string paper =
            Page.Paper >= 0 && Page.Paper < int(Page.Papers.size()) ? Page.Papers[size_t(Page.Paper)] : "";
        Page.CustomEnabled = paper.find("Custom") != std::string::npos;
        // A custom paper chosen now shows the first size; the custom paper
        // the page already had keeps its own until one is chosen.
        if (Page.CustomEnabled && Page.Custom < 0 && Page.Paper != loadedPaper_)
            Page.Custom = 0;
    }
    if (Current == opGeneral)
        LayoutGeneral(400);
    if (Current == opLayout)
        Layout.ChoicesEnabled = Layout.Space;
    Dirty = true;
}

bool TOptionsModel::Apply()
{
    RefusedField = pfNone;
    bool ok = true;
    // The settings pages are stored in the registry: settings it could not
    // keep on disk are told, instead of the dialog carrying on as if they
    // had been saved and the next start going without them.
    bool stored = true;
    switch (Current) {
    case opGeneral:
        stored = Global().SettingsKey().WriteInteger("Options", OptionsValue());
        break;
    case opPageSetup:
        ok = ApplyPage();
        break;
    case opLayout:
        stored = ApplyLayout();
        break;
    case opShortcuts:
        ok = ApplyShortcut();
        break;
    }
    if (!ok)
        return false;
    if (!stored)
        ErrorMessage(kSettingsNotStored);
    if (AfterApply)
        AfterApply();
    Dirty = false;
    return true;
}

void TOptionsModel::Cancel()
{
    // Every page drops what is not confirmed, as the button's hint says
    // ("Ignore changes"): a changed layout or a pending shortcut left by
    // Cancel would otherwise be applied by the next Ok.
    Activate();
}

bool TOptionsModel::CanLeave()
{
    RefusedField = pfNone;
    if (!Dirty)
        return true;
    switch (
        AskYesNoCancel("Some option settings have been changed but not confirmed.\r\rDo you want to confirm "
                       "these changes?")) {
    case IDYES:
        return Apply();
    case IDNO:
        Cancel();
        Dirty = false;
        return true;
    default:
        return false;
    }
}

// --- The dialog --------------------------------------------------------------------------

TfrmOptions::TfrmOptions(const TfrmButtons &catalogue, QWidget *parent)
    : QDialog(parent), model_(catalogue, nullptr)
{
    setWindowTitle("Orvane Options");
    auto *layout = new QVBoxLayout(this);
    Pages = new QTabWidget(this);
    layout->addWidget(Pages);

    auto *general = new QWidget(Pages);
    auto *gl = new QVBoxLayout(general);
    gl->addWidget(new QLabel("Select optional functions.", general));
    // The boxes are laid out by Qt, one to a row, a dependent one indented
    // under the box it depends on: each is as wide as its text at the
    // font in use, and the page as wide as the widest (no text is cut).
    scroll_ = new QScrollArea(general);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    generalBox_ = new QWidget(scroll_);
    auto *boxes = new QGridLayout(generalBox_);
    boxes->setColumnMinimumWidth(0, kDependentIndent);
    boxes->setColumnStretch(1, 1);
    boxes->setVerticalSpacing(2);
    int boxRow = 0;
    for (const auto &b : model_.Boxes) {
        auto *box = new QCheckBox(QString::fromStdString(OptionCaption(b.Bit)), generalBox_);
        connect(box, &QCheckBox::clicked, this, [this] { Take(); });
        OptionBoxes.push_back(box);
        if (b.Dependent)
            boxes->addWidget(box, boxRow++, 1);
        else
            boxes->addWidget(box, boxRow++, 0, 1, 2);
    }
    boxes->setRowStretch(boxRow, 1);
    scroll_->setWidget(generalBox_);
    gl->addWidget(scroll_);
    Pages->addTab(general, "General");

    pageSetup_ = new QWidget(Pages);
    auto *pl = new QGridLayout(pageSetup_);
    pl->addWidget(new QLabel("Set page layout properties for current map.", pageSetup_), 0, 0, 1, 2);
    cboPaper = new QComboBox(pageSetup_);
    cboCustom = new QComboBox(pageSetup_);
    for (const auto &s : kCustomPaperSizes)
        cboCustom->addItem(QString::fromStdString(s));
    pl->addWidget(new QLabel("Paper size :", pageSetup_), 1, 0);
    pl->addWidget(cboPaper, 1, 1);
    pl->addWidget(new QLabel("Custom size :", pageSetup_), 2, 0);
    pl->addWidget(cboCustom, 2, 1);
    auto *margins = new QGroupBox(" Page Margins (cms) ", pageSetup_);
    auto *ml = new QGridLayout(margins);
    txtTop = new QLineEdit(margins);
    txtBottom = new QLineEdit(margins);
    txtLeft = new QLineEdit(margins);
    txtRight = new QLineEdit(margins);
    int row = 0;
    for (auto [caption, edit] : {std::pair{"Top :", txtTop}, std::pair{"Bottom :", txtBottom},
                                 std::pair{"Left :", txtLeft}, std::pair{"Right :", txtRight}}) {
        ml->addWidget(new QLabel(caption, margins), row, 0);
        ml->addWidget(edit, row++, 1);
        connect(edit, &QLineEdit::textEdited, this, [this] { Take(); });
    }
    pl->addWidget(margins, 3, 0, 1, 2);
    auto *orientation = new QGroupBox(" Orientation ", pageSetup_);
    orientation->setToolTip("Change page orientation");
    auto *ol = new QHBoxLayout(orientation);
    rdoPortrait = new QRadioButton("Portrait", orientation);
    rdoLandscape = new QRadioButton("Landscape", orientation);
    ol->addWidget(rdoPortrait);
    ol->addWidget(rdoLandscape);
    TabStopAtCheckedRadio({rdoPortrait, rdoLandscape});
    pl->addWidget(orientation, 4, 0, 1, 2);
    cboScale = new QComboBox(pageSetup_);
    cboScale->setObjectName("cboScale");
    cboScale->setEditable(true);
    // A typed scale is read as typed; the list keeps its standard scales.
    cboScale->setInsertPolicy(QComboBox::NoInsert);
    cboScale->setToolTip("Set scale for printout");
    for (const char *s : kStandardPageScales)
        cboScale->addItem(s);
    pl->addWidget(new QLabel("Paper scale :  1 :", pageSetup_), 5, 0);
    pl->addWidget(cboScale, 5, 1);
    connect(cboPaper, &QComboBox::activated, this, [this] { Take(); });
    connect(cboCustom, &QComboBox::activated, this, [this] { Take(); });
    connect(rdoPortrait, &QRadioButton::clicked, this, [this] { Take(); });
    connect(rdoLandscape, &QRadioButton::clicked, this, [this] { Take(); });
    // A scale typed or chosen from the list, even the one shown, is the
    // scale asked for.
    const auto scaleEdited = [this] {
        if (!showing_)
            model_.Page.ScaleEdited = true;
        Take();
    };
    connect(cboScale, &QComboBox::editTextChanged, this, scaleEdited);
    connect(cboScale, &QComboBox::activated, this, scaleEdited);
    Pages->addTab(pageSetup_, "Page Setup");

    layoutPage_ = new QWidget(Pages);
    auto *ll = new QVBoxLayout(layoutPage_);
    ll->addWidget(
        new QLabel("Set application layout options. NB : Options marked with * will not take effect until "
                   "Orvane is restarted.",
                   layoutPage_));
    chkSpace_ = new QCheckBox("Add more toolbar space for additional toolbuttons *", layoutPage_);
    rdoBelow_ = new QRadioButton("Below main toolbar", layoutPage_);
    rdoLeft_ = new QRadioButton("Left hand side of map panel", layoutPage_);
    TabStopAtCheckedRadio({rdoBelow_, rdoLeft_});
    chkAlign_ = new QCheckBox("Align start of main toolbar with edge of map panel *", layoutPage_);
    chkWiden_ = new QCheckBox("Increase left hand panel width by ", layoutPage_);
    cboAmount_ = new QComboBox(layoutPage_);
    for (int i = 0; i <= 50; i += 10)
        cboAmount_->addItem(QString::number(i));
    cboTabs_ = new QComboBox(layoutPage_);
    for (int i = 4; i <= 8; ++i)
        cboTabs_->addItem(QString::number(i));
    for (QWidget *w : std::initializer_list<QWidget *>{chkSpace_, rdoBelow_, rdoLeft_, chkAlign_, chkWiden_})
        ll->addWidget(w);
    auto *amount = new QHBoxLayout;
    amount->addWidget(cboAmount_);
    amount->addWidget(new QLabel("percent of nominal *", layoutPage_));
    ll->addLayout(amount);
    auto *tabs = new QHBoxLayout;
    tabs->addWidget(new QLabel("Set maximum tool tabs displayed to", layoutPage_));
    tabs->addWidget(cboTabs_);
    ll->addLayout(tabs);
    for (QAbstractButton *b :
         std::initializer_list<QAbstractButton *>{chkSpace_, rdoBelow_, rdoLeft_, chkAlign_, chkWiden_})
        connect(b, &QAbstractButton::clicked, this, [this] { Take(); });
    connect(cboAmount_, &QComboBox::activated, this, [this] { Take(); });
    connect(cboTabs_, &QComboBox::activated, this, [this] { Take(); });
    Pages->addTab(layoutPage_, "Layout");

    auto *shortcuts = new QWidget(Pages);
    auto *sl = new QVBoxLayout(shortcuts);
    sl->addWidget(
        new QLabel("Short cut keys are A-Z, 0-9 and F1-F12, with (optionally) [Shift / Ctrl / Alt]. Single "
                   "key shortcuts without [Shift/Ctrl/Alt] will operate only when working in the Map panel.",
                   shortcuts));
    auto *groupBox = new QGroupBox(" Function Group ", shortcuts);
    groupBox->setToolTip("Select subset of available functions");
    auto *grl = new QHBoxLayout(groupBox);
    const char *groups[] = {"Drawing Tools", "Layer Tools", "Map Operations", "Others"};
    auto *groupRadios = new QButtonGroup(groupBox);
    for (int i = 0; i < 4; ++i) {
        auto *r = new QRadioButton(groups[i], groupBox);
        grl->addWidget(r);
        groupRadios->addButton(r);
        rdoGroups.push_back(r);
        connect(r, &QRadioButton::clicked, this, [this, i] {
            model_.SelectGroup(i);
            Show();
        });
    }
    TabStopAtCheckedRadio(groupRadios);
    sl->addWidget(groupBox);
    lstFunctions = new QListWidget(shortcuts);
    lstFunctions->setToolTip("Functions and current shortcuts");
    lstFunctions->setItemDelegate(new FunctionLineDelegate(lstFunctions));
    // The chosen function is the selected line, not the current one: the
    // list given the focus makes its first line current, and a key pressed
    // then must not become that function's shortcut.
    connect(lstFunctions, &QListWidget::itemSelectionChanged, this, [this] {
        if (showing_)
            return;
        const QList<QListWidgetItem *> chosen = lstFunctions->selectedItems();
        model_.SelectFunction(chosen.isEmpty() ? -1 : lstFunctions->row(chosen.constFirst()));
        Show();
        if (model_.Selected >= 0)
            cmdOk->setFocus();
    });
    lstFunctions->installEventFilter(this);
    sl->addWidget(lstFunctions);
    lblShortcut = new QLabel(shortcuts);
    lblShortcut->setToolTip("Select a function and press shortcut keys");
    sl->addWidget(lblShortcut);
    auto *clears = new QHBoxLayout;
    cmdClear_ = new QPushButton("Clear", shortcuts);
    cmdClear_->setToolTip("Remove selected shortcut");
    cmdClearAll_ = new QPushButton("Clear All", shortcuts);
    cmdClearAll_->setToolTip("Remove all shortcuts except defaults");
    clears->addWidget(cmdClear_);
    clears->addWidget(cmdClearAll_);
    sl->addLayout(clears);
    Pages->addTab(shortcuts, "Shortcuts");

    cmdApply = new QPushButton("Apply", this);
    cmdApply->setToolTip("Apply changed values now");
    cmdCancel = new QPushButton("Cancel", this);
    cmdCancel->setToolTip("Ignore changes and close");
    cmdOk = new QPushButton("Ok", this);
    cmdOk->setToolTip("Apply changes and close");
    AddButtonRow(layout, {cmdApply, cmdCancel, cmdOk});
    for (auto [button, run] : std::initializer_list<std::pair<QPushButton *, void (*)(TOptionsModel &)>>{
             {cmdClear_, [](TOptionsModel &m) { m.ClearShortcut(); }},
             {cmdClearAll_, [](TOptionsModel &m) { m.ClearAll(); }},
             {cmdCancel, [](TOptionsModel &m) { m.Cancel(); }}})
        connect(button, &QPushButton::clicked, this, [this, run = run] {
            run(model_);
            Show();
        });
    connect(cmdApply, &QPushButton::clicked, this, [this] { ApplyAndFocus(); });
    connect(cmdOk, &QPushButton::clicked, this, [this] {
        if (!model_.Dirty || ApplyAndFocus())
            accept();
    });
    connect(Pages, &QTabWidget::currentChanged, this, [this](int index) {
        if (showing_ || index == lastTab_)
            return;
        if (!model_.CanLeave()) {
            showing_ = true;
            Pages->setCurrentIndex(lastTab_);
            showing_ = false;
            Show();
            FocusRefusedField();
            return;
        }
        lastTab_ = index;
        model_.Current = index;
        model_.Activate();
        Show();
    });
}

void TfrmOptions::ShowPageTabs()
{
    Pages->setTabVisible(opPageSetup, model_.Map() != nullptr);
    Pages->setTabVisible(opLayout, TOptionsModel::LayoutAvailable());
}

void TfrmOptions::Prepare(int page)
{
    if (page == 1)
        model_.Current = opGeneral;
    else if (page == 2)
        model_.Current = opPageSetup;
    else if (page == 3)
        model_.Current = opShortcuts;
    model_.Activate();
    showing_ = true;
    ShowPageTabs();
    Pages->setCurrentIndex(model_.Current);
    lastTab_ = model_.Current;
    showing_ = false;
    Show();
}

void TfrmOptions::FitGeneralPage()
{
    // Wide enough for the widest box at the current font, with room for
    // the vertical scroll bar; the page itself scrolls only up and down.
    generalBox_->layout()->activate();
    const int bar = scroll_->verticalScrollBar()->sizeHint().width();
    scroll_->setMinimumWidth(generalBox_->sizeHint().width() + bar + 2 * scroll_->frameWidth());
}

void TfrmOptions::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::FontChange && generalBox_)
        FitGeneralPage();
}

int TfrmOptions::ExecutePage(int page)
{
    Prepare(page);
    return RunModalDialog(*this, 0);
}

void TfrmOptions::Show()
{
    showing_ = true;
    model_.LayoutGeneral(std::max(scroll_->viewport()->width(), 200));
    for (size_t i = 0; i < OptionBoxes.size(); ++i) {
        const auto &b = model_.Boxes[i];
        OptionBoxes[i]->setChecked(b.Checked);
        // Hidden boxes take no row.
        OptionBoxes[i]->setVisible(b.Visible);
    }
    FitGeneralPage();
    const auto &p = model_.Page;
    cboPaper->clear();
    for (const auto &name : p.Papers)
        cboPaper->addItem(FromWindows1252(name));
    cboPaper->setCurrentIndex(p.Paper);
    cboCustom->setEnabled(p.CustomEnabled);
    cboCustom->setCurrentIndex(p.Custom);
    ShowFieldText(txtTop, FromWindows1252(p.Top));
    ShowFieldText(txtBottom, FromWindows1252(p.Bottom));
    ShowFieldText(txtLeft, FromWindows1252(p.Left));
    ShowFieldText(txtRight, FromWindows1252(p.Right));
    rdoPortrait->setChecked(p.Portrait);
    rdoLandscape->setChecked(!p.Portrait);
    if (cboScale->currentText() != FromWindows1252(p.Scale))
        cboScale->setEditText(FromWindows1252(p.Scale));
    const auto &l = model_.Layout;
    chkSpace_->setChecked(l.Space);
    rdoBelow_->setChecked(!l.Left);
    rdoLeft_->setChecked(l.Left);
    rdoBelow_->setEnabled(l.ChoicesEnabled);
    rdoLeft_->setEnabled(l.ChoicesEnabled);
    chkAlign_->setChecked(l.Align);
    chkWiden_->setChecked(l.Widen);
    cboAmount_->setCurrentIndex(l.Amount / 10);
    cboTabs_->setCurrentIndex(l.MaxTabs - 4);
    for (int i = 0; i < int(rdoGroups.size()); ++i)
        rdoGroups[size_t(i)]->setChecked(i == model_.Group);
    lstFunctions->clear();
    for (int i = 0; i < int(model_.Functions.size()); ++i) {
        const auto [caption, keys] = model_.FunctionLine(i);
        auto *line = new QListWidgetItem(FromWindows1252(caption), lstFunctions);
        line->setData(kShortcutRole, FromWindows1252(keys));
    }
    lstFunctions->setCurrentRow(model_.Selected);
    lblShortcut->setText(FromWindows1252(model_.Label));
    cmdClear_->setEnabled(model_.ClearEnabled());
    cmdApply->setEnabled(model_.Dirty);
    cmdCancel->setEnabled(model_.Dirty);
    showing_ = false;
}

void TfrmOptions::Take()
{
    if (showing_)
        return;
    for (size_t i = 0; i < OptionBoxes.size(); ++i)
        model_.Boxes[i].Checked = OptionBoxes[i]->isChecked();
    auto &p = model_.Page;
    p.Paper = cboPaper->currentIndex();
    p.Custom = cboCustom->currentIndex();
    p.Top = ToWindows1252(txtTop->text());
    p.Bottom = ToWindows1252(txtBottom->text());
    p.Left = ToWindows1252(txtLeft->text());
    p.Right = ToWindows1252(txtRight->text());
    p.Portrait = rdoPortrait->isChecked();
    p.Scale = ToWindows1252(cboScale->currentText());
    auto &l = model_.Layout;
    l.Space = chkSpace_->isChecked();
    l.Left = rdoLeft_->isChecked();
    l.Align = chkAlign_->isChecked();
    l.Widen = chkWiden_->isChecked();
    l.Amount = cboAmount_->currentIndex() * 10;
    l.MaxTabs = cboTabs_->currentIndex() + 4;
    model_.ValueChanged();
    Show();
}

bool TfrmOptions::TakeShortcutKey(const QKeyEvent &event)
{
    if (model_.Current != opShortcuts || model_.Selected < 0)
        return false;
    const int key = VirtualKeyOfKeyEvent(event);
    // Escape makes no shortcut: it leaves the dialog, as on every page, and
    // the shortcut typed before it stays pending for the question.
    if (!key || key == 16 || key == 17 || key == 18 || key == 27)
        return false;
    model_.KeyPressed(event.modifiers(), key);
    Show();
    if (model_.Dirty)
        cmdApply->setFocus();
    return true;
}

void TfrmOptions::keyPressEvent(QKeyEvent *event)
{
    if (TakeShortcutKey(*event)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TfrmOptions::eventFilter(QObject *watched, QEvent *event)
{
    // Keys that make no shortcut (arrows, Tab) still move in the list.
    if (watched == lstFunctions && event->type() == QEvent::KeyPress &&
        TakeShortcutKey(*static_cast<QKeyEvent *>(event)) && model_.PendingValid)
        return true;
    return QDialog::eventFilter(watched, event);
}

bool TfrmOptions::ApplyAndFocus()
{
    const bool applied = model_.Apply();
    Show();
    FocusRefusedField();
    return applied;
}

void TfrmOptions::FocusRefusedField()
{
    if (model_.RefusedField == TOptionsModel::pfNone)
        return;
    // The refused text is where the typing goes next; the scale's box takes
    // the focus for its text.
    QWidget *const owners[] = {txtTop, txtBottom, txtLeft, txtRight, cboScale};
    QWidget *owner = owners[model_.RefusedField - TOptionsModel::pfTop];
    owner->setFocus();
    QLineEdit *field = owner == cboScale ? cboScale->lineEdit() : static_cast<QLineEdit *>(owner);
    field->selectAll();
}

void TfrmOptions::reject()
{
    if (!model_.CanLeave()) {
        Show();
        FocusRefusedField();
        return;
    }
    QDialog::reject();
}
