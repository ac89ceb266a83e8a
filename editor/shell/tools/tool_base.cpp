/*
 * Holds the behaviour the editor's tools share: which map a tool works on, which button it holds
 * down, and how its tab page is built and refreshed. A click arrives with an id; a tool claims it
 * through the handled flag, and a map command then runs if there is a map. Map switches that come
 * while a command span is open wait until the last span closes. Tab tools build their controls on
 * first activation, and later activations just refresh them and the enabled state of their
 * buttons. The conversions at the end turn hundredths into text and back.
 */
#include "editor/shell/tools/tool_base.h"

#include "editor/shell/catalogue/tool_catalogue.h"
#include "editor/shell/map/tpmap.h"
#include "editor/shell/support/global.h"
#include "editor/shell/support/messages.h"
#include "editor/shell/support/text_routines.h"
#include "editor/shell/tools/tool_manager.h"
#include "editor/shell/tools/ui_builder.h"

#include <QCoreApplication>
#include <QResizeEvent>
#include <algorithm>
#include <cstdlib>
#include <exception>

TORVTool::TORVTool(TToolMgr &mgr, uint8_t id) : mgr_(mgr), id_(id) {}

TORVTool::~TORVTool() = default;

void TORVTool::SetMap(TPMap *map) { map_ = map; }

TORVTool::TCommandSpan::~TCommandSpan()
{
    // Spans nest, so only the outermost one delivers the held switch. A held null map counts as a
    // switch too, and the slot is emptied before SetMap runs.
    if (--tool_.commandSpans_ == 0 && tool_.heldMap_) {
        TPMap *const map = *tool_.heldMap_;
        tool_.heldMap_.reset();
        tool_.SetMap(map);
    }
}

bool TORVTool::HoldMapSwitch(TPMap *map)
{
    // True means the switch is parked and SetMap will follow later; a second switch in the same
    // span replaces the first.
    if (commandSpans_ == 0)
        return false;
    heldMap_ = map;
    return true;
}

bool TORVTool::GetState(uint8_t id, bool &owned)
{
    // Owning an id and being enabled are separate answers: the base claims its id but reports it
    // disabled.
    owned = id == id_;
    return false;
}

void TORVTool::ToolClick(QObject *sender, uint8_t id, bool &handled)
{
    handled = id == id_;
    auto *button = handled ? dynamic_cast<TToolBtn *>(sender) : nullptr;
    if (button) {
        button_ = button;
        holdsButton_ = true;
    } else {
        // The button is dropped without being released, unlike in Unlatch, so its latched look is
        // not touched here.
        ForgetButton();
    }
}

bool TMapCommandTool::GetState(uint8_t id, bool &owned)
{
    owned = id == id_;
    return owned && Enabled();
}

void TMapCommandTool::ToolClick(QObject *sender, uint8_t id, bool &handled)
{
    TORVTool::ToolClick(sender, id, handled);
    // Without a map the click still counts as handled, but nothing runs.
    if (handled && map_)
        Run();
}

void TORVTool::MapMouse(TPMap &map)
{
    if (map.MouseArgs.EventId == kMouseRightDown)
        Unlatch();
}

void TORVTool::SelectionChanged(TPMap &) {}

void TORVTool::SetActive(bool flag)
{
    active_ = flag;
    if (!flag)
        Unlatch();
}

void TORVTool::Latch(QObject *sender, bool state)
{
    auto *button = dynamic_cast<TToolBtn *>(sender);
    // Clicking the held button again skips the release, so it does not flicker up and down.
    if (holdsButton_ && button_.data() != button)
        Unlatch();
    if (!button) {
        ForgetButton();
        return;
    }
    button_ = button;
    holdsButton_ = true;
    button->SetLatched(state);
}

void TORVTool::Unlatch()
{
    if (!holdsButton_)
        return;
    TToolBtn *button = button_.data();
    // Forgotten before the release, so a nested Unlatch finds nothing held and returns. A held
    // button that has since been destroyed ends in the trace below.
    ForgetButton();
    bool released = false;
    if (button) {
        try {
            button->SetLatched(false);
            released = true;
        } catch (const std::exception &) {
        }
    }
    if (!released)
        Global().TraceError("Unable to unlatch <TToolBtn>");
}

bool TORVTool::AskYesNoOnMap(const std::string &question)
{
    TPMap *const asked = map_;
    const bool yes = AskYesNo(question);
    // The map can change while the question is open; a yes meant for the old map must not act on
    // the new one.
    if (yes && map_ != asked) {
        Global().TraceNote("+++ Answer dropped, the map changed during the question +++");
        return false;
    }
    return yes;
}

void TORVTool::ForgetButton()
{
    button_.clear();
    holdsButton_ = false;
}

void TToolTab::Stretch(QWidget *control, int bottom)
{
    if (control)
        stretched_.emplace_back(control, bottom);
}

void TToolTab::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The bottom value is the gap left under the control: on a tab 300 high, a control at y 40
    // with bottom 10 becomes 250 high. Negative sizes are cut to 0.
    for (const auto &[control, bottom] : stretched_)
        if (control)
            control->resize(std::max(width() - control->x(), 0),
                            std::max(height() - control->y() - bottom, 0));
}

void TORVUITool::BuildUI()
{
    QCoreApplication::processEvents();
    // Activate relies on this flag to build once, and it is set only after the pending messages
    // have run.
    uiBuilt_ = true;
}

void TORVUITool::Refresh()
{
    if (!uiBuilt_)
        ErrorMessage("System Error : \rAttempt to refresh unconstructed UI.");
}

std::string TORVUITool::TabCaption() const { return mgr_.Buttons().ToolCaption(id_); }

bool TORVUITool::RefreshTab()
{
    if (!uiBuilt_ && !tab_)
        return false;
    TORVUITool::Refresh();
    return true;
}

void TORVUITool::Activate(uint8_t id)
{
    shown_ = id == id_;
    // Building lets pending messages run: a second click on the tool then
    // finds the building under way, which ends with the refresh; building
    // again would put a second set of controls on the tab.
    if (!shown_ || building_)
        return;
    if (!uiBuilt_) {
        building_ = true;
        try {
            BuildUI();
        } catch (...) {
            // Cleared on failure as well, or the tool could never be built again.
            building_ = false;
            throw;
        }
        building_ = false;
    }
    Refresh();
    UpdateButtons();
}

void TORVUITool::RefreshIfActive()
{
    if (shown_ && uiBuilt_)
        Refresh();
}

void TORVUITool::UpdateButtonStates(QWidget *control)
{
    if (!control)
        return;
    const QList<QWidget *> children = control->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    // Only widgets without children are tested as buttons; containers are just walked through.
    if (children.isEmpty()) {
        if (auto *button = dynamic_cast<TToolBtn *>(control)) {
            bool owned = false;
            button->setEnabled(GetState(button->Id, owned));
        }
        return;
    }
    for (QWidget *child : children)
        UpdateButtonStates(child);
}

void TORVUITool::UpdateButtons()
{
    if (tab_ && shown_)
        UpdateButtonStates(tab_.data());
}

TToolBtn *TORVUITool::AddButton(TUIBuilder &ui, uint8_t id, QWidget *parent, int left, int top, int width)
{
    auto *b = new TToolBtn;
    mgr_.SetButton(b, id);
    ui.Place(b, parent, left, top, width, 25);
    return b;
}

std::string TORVUITool::CentiToText(int32_t n)
{
    // Widened first because the magnitude of INT32_MIN does not fit 32 bits. Example: -5 gives
    // whole 0 and cents 5, hence "-0.05".
    const int64_t magnitude = std::llabs(int64_t(n));
    const int64_t cents = magnitude % 100;
    return std::string(n < 0 ? "-" : "") + std::to_string(magnitude / 100) + (cents < 10 ? ".0" : ".") +
           std::to_string(cents);
}

std::optional<int32_t> TORVUITool::TextToCenti(const std::string &text)
{
    const std::string s = TrimWhite(text, " \t");
    if (s.empty())
        return std::nullopt;

    size_t i = 0;
    const bool negative = s[0] == '-';
    if (s[0] == '-' || s[0] == '+')
        i = 1;
    int64_t whole = 0;
    int digits = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, ++digits) {
        whole = whole * 10 + (s[i] - '0');
        if (whole > 100000000) // far beyond the 32-bit range once times 100
            return std::nullopt;
    }
    // Two decimals into the value, the rest only for the rounding.
    int64_t value = whole * 100;
    int rest = 0; // 0: nothing after the second decimal, 1: below a half, 2: a half, 3: above
    if (i < s.size() && s[i] == '.') {
        ++i;
        for (int place = 0; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, ++place, ++digits) {
            const int d = s[i] - '0';
            if (place == 0)
                value += 10 * d;
            else if (place == 1)
                value += d;
            else if (place == 2)
                rest = d > 5 ? 3 : d == 5 ? 2 : d > 0 ? 1 : 0;
            else if (d > 0 && rest == 0)
                rest = 1;
            else if (d > 0 && rest == 2)
                rest = 3;
        }
    }
    // Rejects trailing characters and text without a digit, such as "-" or "."; ".5" gives 50 and
    // "5." gives 500.
    if (i != s.size() || digits == 0)
        return std::nullopt;
    // Exact halves go to the even neighbour: "1.005" stays 100, "1.015" becomes 102, while
    // "1.0051" is above the half and becomes 101. The sign is applied afterwards, so negatives
    // round the same way.
    if (rest == 3 || (rest == 2 && value % 2 == 1))
        ++value;
    if (negative)
        value = -value;
    if (value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return int32_t(value);
}
