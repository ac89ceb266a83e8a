#include "editor/tools/text_tools.h"

#include "editor/shell/catalogue/tool_button.h"
#include "editor/shell/map/krt_list.h"
#include "editor/shell/map/krt_move.h"
#include "editor/shell/map/tpmap.h"
#include "editor/shell/map/map_scopes.h"
#include "editor/shell/standins/symbol_picker.h"
#include "editor/shell/support/global.h"
#include "editor/shell/support/messages.h"
#include "editor/shell/tools/krt_tool.h"
#include "editor/shell/tools/tool_manager.h"
#include "editor/shell/tools/ui_builder.h"
#include "editor/tools/colour_choice.h"

#include "platform/text_codec.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <algorithm>
#include <exception>

namespace {

constexpr uint8_t kDeselectToolId = 223;
constexpr uint8_t kPolylineToolId = 169;
constexpr int32_t kTextMoveStep = 17;
constexpr int32_t kDrawTextStep = 4;

// The default font of a text whose own cannot be read.
IStdFont DefaultFont() { return IStdFont::Of("Arial", 8); }

IStdFont ReadFont(const IKrtText &text)
{
    try {
        IStdFont font = text.Font();
        if (font)
            return font;
    } catch (const std::exception &e) {
        Global().TraceProblem(std::string("Text font unreadable : ") + e.what());
    }
    return DefaultFont();
}

int32_t Horizontal(uint8_t id) { return id - kAlignLeftId; }             // 80, 81, 82
int32_t Vertical(uint8_t id) { return id == 83 ? 3 : id == 84 ? 1 : 4; } // 83, 84, 85
uint8_t HorizontalButton(int32_t value) { return uint8_t(kAlignLeftId + std::clamp(value, 0, 2)); }
uint8_t VerticalButton(int32_t value) { return value == 3 ? 83 : value == 4 ? 85 : 84; }

std::string Text1252(const QString &s) { return ToWindows1252(s); }

// The selected texts, those of a group chosen as a whole at every depth
// included: the group is the user's way of choosing them together.
std::vector<IKrtObject> SelectedTexts(TPMap &map) { return SelectedMembers(map, {otText}); }

} // namespace

// --- Settings ---

int32_t TTextSettings::EscapementOfAngle(int32_t angle) { return ((450 - angle) % 360) * 10; }

int32_t TTextSettings::AngleOfEscapement(int32_t escapement)
{
    const int32_t angle = (450 - escapement / 10) % 360;
    return angle < 0 ? angle + 360 : angle;
}

std::string TTextSettings::Content() const
{
    std::string text;
    for (size_t i = 0; i < Lines.size(); ++i)
        text += (i ? "\n" : "") + Lines[i];
    return text;
}

std::vector<std::string> TTextSettings::SplitContent(const std::string &text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return lines;
}

std::string TTextSettings::TrimEnd(const std::string &text)
{
    const size_t last = text.find_last_not_of(" \t\r\n");
    return last == std::string::npos ? std::string() : text.substr(0, last + 1);
}

std::optional<std::pair<int32_t, int32_t>> TTextSettings::Position() const
{
    const std::optional<int32_t> x = TORVUITool::TextToCenti(Easting);
    const std::optional<int32_t> y = TORVUITool::TextToCenti(Northing);
    if (!x || !y)
        return std::nullopt;
    return std::make_pair(*x, *y);
}

void TTextSettings::ApplyTo(const IKrtText &text, TTextControl changed) const
{
    const bool all = changed == TTextControl::None;
    const IStdFont font = ReadFont(text);
    if (all || changed == TTextControl::Font)
        font.PutName(FontName);
    if (all || changed == TTextControl::Style) {
        font.PutBold(Bold);
        font.PutBool("Italic", Italic);
        font.PutBool("Underline", Underline);
    }
    text.PutFont(font);
    if (all || changed == TTextControl::Size)
        text.PutSize(Size);
    if (all || changed == TTextControl::LayerColour)
        text.PutUseLayerColor(UseLayerColour);
    if (all || changed == TTextControl::Colour)
        text.PutColor(Colour);
    if (all || changed == TTextControl::Lock)
        text.PutLockTo(LockTo);
    if (all || changed == TTextControl::Horizontal)
        text.PutHorizontalAlignment(Horizontal);
    if (all || changed == TTextControl::Vertical)
        text.PutVerticalAlignment(Vertical);
    if (all || changed == TTextControl::Angle)
        text.PutEscapement(EscapementOfAngle(Angle));
}

void TTextSettings::LoadFrom(const IKrtText &text)
{
    Lines = SplitContent(text.Text());
    const IStdFont font = ReadFont(text);
    FontName = font.Name();
    Size = std::max(1, font.Size());
    Bold = font.Bold();
    Italic = font.GetBool("Italic");
    Underline = font.GetBool("Underline");
    LockTo = text.LockTo();
    UseLayerColour = text.UseLayerColor();
    Colour = text.Color();
    Angle = AngleOfEscapement(text.Escapement());
    Horizontal = text.HorizontalAlignment();
    Vertical = text.VerticalAlignment();
    const IKrtPoint p = text.Position();
    Easting = TORVUITool::CentiToText(p.x());
    Northing = TORVUITool::CentiToText(p.y());
}

// --- The tool ---

TTextTool::TTextTool(TToolMgr &mgr, uint8_t id) : TClickWaitTool(mgr, id) {}

TTextTool::~TTextTool() = default;

TToolBtn *TTextTool::TabButton(uint8_t id) const
{
    for (const QPointer<TToolBtn> &b : buttons_)
        if (b && b->Id == id)
            return b.data();
    return nullptr;
}

void TTextTool::SetButtonDown(uint8_t id, bool down)
{
    if (TToolBtn *b = TabButton(id))
        b->setChecked(down);
}

bool TTextTool::ButtonDown(uint8_t id) const
{
    const TToolBtn *b = TabButton(id);
    return b && b->isChecked();
}

bool TTextTool::GetState(uint8_t id, bool &owned)
{
    owned = (id >= kAddTextId && id <= kAlignBottomId) || id == kRelocateTextId;
    if (!owned)
        return TORVUITool::GetState(id, owned);
    switch (id) {
    case kAddTextId:
        return memo_ && !memo_->toPlainText().isEmpty() && map_;
    case kRelocateTextId:
        // A lone sign or point is no position: the button waits for one.
        return map_ && Settings().Position().has_value();
    default:
        return map_ != nullptr;
    }
}

void TTextTool::ToolClick(QObject *sender, uint8_t id, bool &handled)
{
    const bool owned = (id >= kAddTextId && id <= kAlignBottomId) || id == kRelocateTextId;
    if (!owned) {
        // Another tool's id disarms the tool and lets "Add Text to Map ..."
        // up; the tab's own id leaves a waiting placement as it is. The base
        // is asked only while nothing waits, as it would forget the latched
        // button without letting it up.
        if (id != id_)
            SetActive(false);
        if (active_)
            handled = id == id_;
        else
            TORVUITool::ToolClick(sender, id, handled);
        return;
    }
    // The tab's buttons keep a waiting placement and its latched button.
    handled = true;
    if (filling_ || !map_)
        return;
    switch (id) {
    case kBoldId:
    case kItalicId:
    case kUnderlineId:
        ApplyToSelection(TTextControl::Style);
        break;
    case 80:
    case 81:
    case 82:
    case 83:
    case 84:
    case 85: {
        // Two rows of three alignment buttons: one down in the clicked row.
        const uint8_t first = id < 83 ? 80 : 83;
        for (uint8_t b = first; b < first + 3; ++b)
            SetButtonDown(b, b == id);
        ApplyToSelection(id < 83 ? TTextControl::Horizontal : TTextControl::Vertical);
        break;
    }
    case kAddTextId:
        // The polyline command gives the drawing cursor; the click is ours.
        map_->SetCommand(ToolIdToCommand(kPolylineToolId));
        active_ = true;
        Latch(sender, true);
        break;
    case kRelocateTextId:
        RelocateText();
        break;
    default:
        break;
    }
}

void TTextTool::MapMouse(TPMap &map)
{
    TORVUITool::MapMouse(map);
    if (&map != map_)
        return;
    const TMouseEventArgs args = map.MouseArgs;
    if (active_ && args.EventId == kMouseLeftDown)
        PlaceText(args.X, args.Y);
    else if (args.EventId == kMouseRightDown)
        Unlatch();
}

void TTextTool::SelectionChanged(TPMap &map)
{
    if (!shown_ || !uiBuilt_ || &map != map_)
        return;
    IKrtObject text;
    if (map.SelectedCount() == 1 && map.SelectionHasType(otText)) {
        TMapEnumerator selected(map.GetSelected());
        text = selected.Next();
    }
    if (text && text.ObjectType() == otText && !map.IsSymbolText(text)) {
        LoadFromText(text);
        return;
    }
    filling_ = true;
    if (memo_)
        memo_->clear();
    if (easting_)
        easting_->clear();
    if (northing_)
        northing_->clear();
    filling_ = false;
    UpdateButtons();
}

void TTextTool::Refresh()
{
    if (RefreshTab() && map_)
        SelectionChanged(*map_);
}

void TTextTool::PlaceText(int32_t x, int32_t y)
{
    TPMap &map = *map_;
    // The deselection releases every tool: this one disarms.
    map.SetCommand(ToolIdToCommand(kDeselectToolId));
    active_ = false;
    Unlatch();
    const TTextSettings s = Settings();
    // A content box emptied while the click waited has nothing to write:
    // an empty text would be invisible on the map and found by nothing.
    if (s.Lines.empty())
        return;
    const IKrtText text = IKrtText::New();
    s.ApplyTo(text, TTextControl::None);
    const IKrtPoint p = IKrtPoint::New();
    p.Putx(x);
    p.Puty(y);
    text.PutPosition(p);
    text.PutText(s.Content());
    text.PutUseLayerColor(s.UseLayerColour);
    text.PutColor(s.Colour);
    map.AddText(text, IKrtObject());
}

void TTextTool::ApplyToSelection(TTextControl changed)
{
    if (!map_)
        return;
    const TTextSettings s = Settings();
    const std::vector<IKrtObject> texts = SelectedTexts(*map_);
    if (texts.empty())
        return;
    // The content box shows a text only when that text alone is selected,
    // not when it is the one text of a selected group.
    const bool one = map_->SelectedCount() == 1 && texts.size() == 1 && texts.front().IsSelected();
    if (changed == TTextControl::Memo && !one)
        return; // the content of several texts stays theirs
    // A symbol is not shown in the content box, which stays empty: the
    // box's text is not the symbol's and would wipe its character.
    const bool content = one && !map_->IsSymbolText(texts.front());
    if (changed == TTextControl::Memo && !content)
        return;
    // Settings the texts already have (a button already down) change
    // nothing and leave no step.
    InUndoStepIfChanged(*map_, kDrawTextStep, [&] {
        for (const IKrtObject &o : texts) {
            const IKrtText t = o.Text();
            if (content)
                t.PutText(TTextSettings::TrimEnd(s.Content()));
            s.ApplyTo(t, changed);
            o.PutText(t);
        }
    });
}

void TTextTool::RelocateText()
{
    if (!map_)
        return;
    const std::optional<std::pair<int32_t, int32_t>> to = Settings().Position();
    if (!to)
        return;
    TMapEnumerator selected(map_->GetSelected());
    const IKrtObject text = selected.Next();
    if (!text || text.ObjectType() != otText)
        return;
    const IKrtPoint at = text.Text().Position();
    const int64_t dx = int64_t(to->first) - at.x();
    const int64_t dy = int64_t(to->second) - at.y();
    // The position the text already has moves nothing: no step, and the
    // text keeps its place in the drawing order.
    if (dx == 0 && dy == 0)
        return;
    // A move that would take the text out of the coordinates is refused,
    // and the user told: the step is dropped with all it made, and the text
    // stays as it was.
    bool refused = false;
    const auto move = [&] {
        refused = !MoveKrtObjectBy(text, dx, dy);
        return !refused;
    };
    const auto tell = [&] {
        if (refused)
            ErrorMessage("The text cannot be moved there: it would leave the map's coordinate range.");
    };
    // An identifier label moves itself: a copy would be a plain text, and
    // the label's object would lose its label.
    if (text.Text().IsDerivedFromID()) {
        InUndoStepIf(*map_, kTextMoveStep, move);
        tell();
        return;
    }
    const std::string primary = text.PrimaryID(), secondary = text.SecondaryID();
    const int32_t group = text.hGroup();
    InUndoStepIf(*map_, kTextMoveStep, [&] {
        // The text moves first: a refused move has made nothing.
        if (!move())
            return false;
        const IKrtObject copy = map_->CopyObject(text);
        if (!copy)
            return true;
        // Only this text goes: the rest of the selection stays.
        map_->DeleteObject(text);
        if (!primary.empty())
            copy.PutPrimaryID(primary);
        if (!secondary.empty())
            copy.PutSecondaryID(secondary);
        if (group)
            map_->AddToGroupHandle(group, copy);
        copy.PutIsSelected(true);
        return true;
    });
    tell();
}

void TTextTool::LoadFromText(const IKrtObject &object)
{
    TTextSettings s;
    s.LoadFrom(object.Text());
    SetSettings(s);
    UpdateButtons();
}

void TTextTool::OnChange(TTextControl control)
{
    if (filling_)
        return;
    if (control == TTextControl::Memo || control == TTextControl::Easting ||
        control == TTextControl::Northing)
        UpdateButtons();
    if (control == TTextControl::Font && font_ && memo_) {
        QFont f = memo_->font();
        f.setFamily(font_->currentText());
        memo_->setFont(f);
        TfrmCharSet::ShowFor(Text1252(font_->currentText()), memo_.data());
    }
    if (control == TTextControl::Easting || control == TTextControl::Northing)
        return;
    ApplyToSelection(control);
}

void TTextTool::ColourClick()
{
    // A cancelled dialog changes nothing: the box's colour, which the
    // selected texts need not share, is not given to them.
    if (const std::optional<int32_t> chosen = ChooseColour(colourValue_)) {
        SetColour(*chosen);
        OnChange(TTextControl::Colour);
    }
    if (memo_)
        memo_->setFocus();
}

void TTextTool::LayerColourClick()
{
    if (colour_ && layerColour_)
        colour_->setVisible(!layerColour_->isChecked());
    OnChange(TTextControl::LayerColour);
}

void TTextTool::SetColour(int32_t colour)
{
    colourValue_ = colour;
    if (!colour_)
        return;
    const QColor c(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
    QPalette p = colour_->palette();
    p.setColor(QPalette::Base, c);
    colour_->setPalette(p);
    colour_->setAutoFillBackground(true);
}

TTextSettings TTextTool::Settings() const
{
    TTextSettings s;
    if (!uiBuilt_ || !memo_)
        return s;
    s.Lines = TTextSettings::SplitContent(Text1252(memo_->toPlainText()));
    if (memo_->toPlainText().isEmpty())
        s.Lines.clear();
    s.FontName = Text1252(font_->currentText());
    s.Size = size_->value();
    s.Colour = colourValue_;
    s.UseLayerColour = layerColour_->isChecked();
    for (int i = 0; i < 3; ++i)
        if (lockButtons_[size_t(i)] && lockButtons_[size_t(i)]->isChecked())
            s.LockTo = i;
    for (uint8_t b = 80; b <= 82; ++b)
        if (ButtonDown(b))
            s.Horizontal = Horizontal(b);
    for (uint8_t b = 83; b <= 85; ++b)
        if (ButtonDown(b))
            s.Vertical = Vertical(b);
    s.Bold = ButtonDown(kBoldId);
    s.Italic = ButtonDown(kItalicId);
    s.Underline = ButtonDown(kUnderlineId);
    s.Angle = angle_->value();
    s.Easting = Text1252(easting_->text());
    s.Northing = Text1252(northing_->text());
    return s;
}

void TTextTool::SetSettings(const TTextSettings &s)
{
    if (!uiBuilt_ || !memo_)
        return;
    const bool was = filling_;
    filling_ = true;
    memo_->setPlainText(FromWindows1252(s.Content()));
    const int index = font_->findText(FromWindows1252(s.FontName));
    font_->setCurrentIndex(index);
    size_->setValue(s.Size);
    if (s.LockTo >= 0 && s.LockTo < 3 && lockButtons_[size_t(s.LockTo)])
        lockButtons_[size_t(s.LockTo)]->setChecked(true);
    layerColour_->setChecked(s.UseLayerColour);
    colour_->setVisible(!s.UseLayerColour);
    SetColour(s.Colour);
    angle_->setValue(s.Angle);
    for (uint8_t b = 80; b <= 82; ++b)
        SetButtonDown(b, b == HorizontalButton(s.Horizontal));
    for (uint8_t b = 83; b <= 85; ++b)
        SetButtonDown(b, b == VerticalButton(s.Vertical));
    SetButtonDown(kBoldId, s.Bold);
    SetButtonDown(kItalicId, s.Italic);
    SetButtonDown(kUnderlineId, s.Underline);
    easting_->setText(FromWindows1252(s.Easting));
    northing_->setText(FromWindows1252(s.Northing));
    filling_ = was;
}

void TTextTool::BuildUI()
{
    TToolTab *tab = tab_.data();
    if (!tab)
        return;
    filling_ = true;
    // The boxes are made without a parent: placing them on the tab shows
    // them with what they hold, also on a tab already shown.
    TUIBuilder ui(tab);
    const int width = std::max(tab->width(), 220);
    auto *content = ui.AddBox(" Content ", 0, width, 96);
    memo_ = ui.New<QPlainTextEdit>(content, 0, 20, 0, 96 - 32);
    // Tab goes on to the next control, as in the tab's other boxes: a tab
    // character in a text on the map shows as nothing a user can read.
    memo_->setTabChangesFocus(true);

    auto *fontBox = ui.AddBox(" Font ", ui.Below(content) + 12, width, 80);
    font_ = new QComboBox;
    font_->addItems(QFontDatabase::families());
    // The face texts take by default, also where the font system knows it
    // only by a substitute.
    if (font_->findText("Arial") < 0)
        font_->insertItem(0, "Arial");
    font_->setCurrentIndex(font_->findText("Arial"));
    ui.Place(font_, fontBox, 0, 20, width - 84, 22);
    size_ = ui.New<QSpinBox>(fontBox, ui.RightOf(font_) + 4, 20, 44, 22);
    size_->setRange(1, 999);
    size_->setValue(8);
    colour_ = ui.New<QLineEdit>(fontBox, ui.RightOf(size_) + 4, 20, 20, 22);
    colour_->setReadOnly(true);
    SetColour(0);
    layerColour_ = ui.New<QCheckBox>(fontBox, 0, 48, 0, 22, "Use layer colour settings");

    auto *actions = ui.New<QWidget>(nullptr, 0, ui.Below(fontBox), width, 32);
    auto addButton = [&](uint8_t id, QWidget *parent, int left, int top, bool checkable) {
        auto *b = new TToolBtn;
        mgr_.SetButton(b, id);
        b->setCheckable(checkable);
        b->resize(23, 23);
        if (!b->icon().isNull())
            ui.Place(b, parent, left, top, 23, 23);
        else
            ui.Place(b, parent, left, top, std::max(23, b->sizeHint().width()), 23);
        buttons_.emplace_back(b);
        return b;
    };
    TToolBtn *add = addButton(kAddTextId, actions, 0, 4, false);
    add->move(width - add->width() - ui.Margin, 4);

    auto *style = ui.New<QFrame>(nullptr, 0, ui.Below(actions), width, 80);
    style->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    ui.New<QLabel>(style, ui.Margin, 4, 3 * 25, 18, "Alignment");
    ui.New<QLabel>(style, ui.Margin + 4 * 25, 4, 3 * 25, 18, "Style");
    for (uint8_t id = 80; id <= 82; ++id)
        addButton(id, style, ui.Margin + (id - 80) * 25, 24, true);
    for (uint8_t id = 83; id <= 85; ++id)
        addButton(id, style, ui.Margin + (id - 83) * 25, 50, true);
    for (uint8_t id = kBoldId; id <= kUnderlineId; ++id)
        addButton(id, style, ui.Margin + (id - kBoldId + 4) * 25, 24, true);
    SetButtonDown(81, true);
    SetButtonDown(84, true);

    lock_ = ui.AddBox(" Lock Size to ... ", ui.Below(style), width, 60);
    const char *locks[] = {"Page", "Map", "Screen"};
    for (int i = 0; i < 3; ++i) {
        auto *r = ui.New<QRadioButton>(lock_, ui.Margin + i * (width - 2 * ui.Margin) / 3, 24,
                                       (width - 2 * ui.Margin) / 3, 22, locks[i]);
        lockButtons_[size_t(i)] = r;
    }
    lockButtons_[1]->setChecked(true);

    auto *orientation = ui.AddBox(" Text Orientation ", ui.Below(lock_), width, 64);
    angle_ = ui.New<QSpinBox>(orientation, 0, 36, 56, 22);
    angle_->setRange(0, 360);
    angle_->setSingleStep(30);
    angle_->setValue(90);
    ui.AddCaption("Angle (geographic degrees)", angle_, true);

    auto *position = ui.AddBox(" Edit Position ", ui.Below(orientation), width, 96);
    easting_ = ui.New<QLineEdit>(position, 80, 20, width - 120, 22);
    ui.AddCaption("Easting", easting_, false);
    northing_ = ui.New<QLineEdit>(position, 80, 46, width - 120, 22);
    ui.AddCaption("Northing", northing_, false);
    TToolBtn *relocate = addButton(kRelocateTextId, position, 0, 70, false);
    relocate->move(width - relocate->width() - ui.Margin, 70);

    QObject::connect(memo_, &QPlainTextEdit::textChanged, tab, [this] { OnChange(TTextControl::Memo); });
    QObject::connect(size_, &QSpinBox::valueChanged, tab, [this] { OnChange(TTextControl::Size); });
    QObject::connect(angle_, &QSpinBox::valueChanged, tab, [this] { OnChange(TTextControl::Angle); });
    QObject::connect(easting_, &QLineEdit::textChanged, tab, [this] { OnChange(TTextControl::Easting); });
    QObject::connect(northing_, &QLineEdit::textChanged, tab, [this] { OnChange(TTextControl::Northing); });
    QObject::connect(font_, &QComboBox::currentIndexChanged, tab, [this] { OnChange(TTextControl::Font); });
    for (const QPointer<QRadioButton> &r : lockButtons_)
        QObject::connect(r, &QRadioButton::clicked, tab, [this] { OnChange(TTextControl::Lock); });
    QObject::connect(layerColour_, &QCheckBox::clicked, tab, [this] { LayerColourClick(); });
    new TColourClickFilter(colour_, [this] { ColourClick(); });

    TORVUITool::BuildUI();
    filling_ = false;
}

// --- Justify ---

bool TTextJustifyTool::Enabled() const { return map_ && SelectedTexts(*map_).size() > 1; }

void TTextJustifyTool::Run() { LineUp(); }

void TTextJustifyTool::LineUp()
{
    const std::vector<IKrtObject> texts = SelectedTexts(*map_);
    int32_t left = INT32_MAX;
    for (const IKrtObject &o : texts)
        left = std::min(left, o.Text().Position().x());
    if (texts.size() < 2)
        return;
    // Texts already lined up leave no step.
    InUndoStepIfChanged(*map_, kTextMoveStep, [&] {
        for (const IKrtObject &o : texts) {
            const IKrtText t = o.Text();
            const IKrtPoint p = t.Position();
            p.Putx(left);
            t.PutPosition(p);
            o.PutText(t);
        }
    });
}
