/*
 * Routes commands and map events through one ordered list of tools that the manager owns. A click
 * goes down the list until a tool handles it and a state query until a tool owns the id, so order
 * decides between tools that answer for one id; map events and tab activations go to the whole
 * list. During clicks, queries and mouse or selection events a ControlException is caught and
 * logged per tool, so one failing tool does not stop the walk.
 */
#include "editor/shell/tools/tool_manager.h"

#include "editor/shell/catalogue/tool_catalogue.h"
#include "editor/shell/map/tpmap.h"
#include "editor/shell/tools/undo_redo_tools.h"
#include "editor/shell/support/global.h"

#include "platform/input_turns.h"
#include "platform/text_codec.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>

namespace {

// A failing control call inside a tool ends that tool's work; the log says
// which.
void TraceControlFailure(const char *operation, const ControlException &e)
{
    Global().TraceError(std::string("TToolMgr.") + operation + "() : " + e.what());
}

} // namespace

TORVTool *TToolList::Items(int index) const
{
    return index >= 0 && index < Count() ? tools_[size_t(index)].get() : nullptr;
}

TORVTool *TToolList::First()
{
    cursor_ = 0;
    return Items(cursor_);
}

TORVTool *TToolList::Next()
{
    // The cursor stops at Count(): with two tools it goes 0, 1, 2 and stays at 2, so calls past
    // the end keep returning null.
    if (cursor_ < Count())
        ++cursor_;
    return Items(cursor_);
}

TToolMgr::TToolMgr(TfrmButtons &buttons, std::span<const TToolEntry> order) : buttons_(buttons)
{
    // All members are initialised by now, so Make gets a usable manager, but FindTool sees only
    // the tools added so far.
    for (const TToolEntry &entry : order)
        tools_.Add(entry.Make(*this, entry.Id));
}

// Members go in reverse order, so connections_ ends the buttons' clicked connections before the
// tools are destroyed.
TToolMgr::~TToolMgr() = default;

void TToolMgr::SetMap(TPMap *map)
{
    map_ = map;
    for (int i = 0; i < tools_.Count(); ++i)
        tools_.Items(i)->SetMap(map);
    // Undo and Redo name the steps of this map, never those of the map
    // that was current before.
    ShowUndoRedoCaptions(map ? map->NextUndoCode : 0, map ? map->NextRedoCode : 0);
    // With no map both codes were 0, whose caption is empty, so the items show their bare prefix.
    // A map left behind keeps its subscriptions, which is why UndoRedoCaption compares the sender
    // with map_.
    if (!map)
        return;
    // Each is refused when the map has it already.
    map->Subscribe<&TToolMgr::MapMouse>(meMouse, this);
    map->Subscribe<&TToolMgr::SelectionChanged>(meSelectionChanged, this);
    map->Subscribe<&TToolMgr::CommandChanged>(meCommandChanged, this);
    map->OnUndoRedoCaption = [this](TPMap &sender, int32_t kind, int32_t code) {
        UndoRedoCaption(sender, kind, code);
    };
}

bool TToolMgr::ToolClick(QObject *sender, uint8_t id)
{
    // Every tool acts on the map it had when the command came. The trace
    // line lets pending events run; should another map become current then
    // (every tool is handed it), the command is taken and dropped rather
    // than turned onto that map.
    TPMap *const map = map_;
    Global().TraceNote("TToolMgr.ToolClick(" + buttons_.ToolCaption(id) + ")");
    if (map_ != map) {
        // The result is true because on false the main window would decide about the dropped
        // command itself.
        Global().TraceNote("+++ Ignored, the map changed : " + buttons_.ToolCaption(id) + " +++");
        return true;
    }
    bool handled = false;
    for (int i = 0; i < tools_.Count() && !handled; ++i) {
        try {
            tools_.Items(i)->ToolClick(sender, id, handled);
        } catch (const ControlException &e) {
            // handled keeps what the tool wrote before it threw: if already true the walk ends,
            // otherwise the next tool is offered the click.
            TraceControlFailure("ToolClick", e);
        }
    }
    return handled;
}

bool TToolMgr::GetState(uint8_t id)
{
    for (int i = 0; i < tools_.Count(); ++i) {
        bool owned = false;
        bool enabled = false;
        try {
            enabled = tools_.Items(i)->GetState(id, owned);
        } catch (const ControlException &e) {
            TraceControlFailure("GetState", e);
            enabled = false;
        }
        // A tool that set owned before it threw still ends the search, as disabled; one that threw
        // earlier leaves the id to the tools after it.
        if (owned)
            return enabled;
    }
    return false;
}

void TToolMgr::ButtonClick(QObject *sender)
{
    // A tool's button is input of its window like a tool bar button: a
    // click that comes while another is handled waits for it to end.
    const QPointer<QObject> button(sender);
    auto *widget = qobject_cast<QWidget *>(sender);
    // The click may run later than it came, so the guarded pointer is tested at that moment and a
    // button destroyed while waiting drops its click.
    HandleInputInTurn(widget ? widget->window() : nullptr, [this, button] {
        if (button)
            ToolClick(button, ToolIdOf(button));
    });
}

void TToolMgr::SetButton(TToolBtn *button, uint8_t id)
{
    if (!button)
        return;
    button->Id = id;
    const TToolData &data = buttons_.ToolData(id);
    if (data.Glyph.isNull()) {
        SetButtonGlyph(*button, QPixmap());
        button->setText(FromWindows1252(data.Caption));
    } else {
        SetButtonGlyph(*button, TfrmButtons::MakeButtonGlyph(data.Glyph));
    }
    button->setToolTip(FromWindows1252(data.Hint));
    // Without this a button given a second id would run ButtonClick twice per click. Naming
    // connections_ as receiver leaves connections made by others in place.
    QObject::disconnect(button, &QAbstractButton::clicked, &connections_, nullptr);
    QObject::connect(button, &QAbstractButton::clicked, &connections_,
                     [this, button] { ButtonClick(button); });
}

void TToolMgr::ReleaseAll()
{
    for (int i = 0; i < tools_.Count(); ++i)
        tools_.Items(i)->SetActive(false);
}

void TToolMgr::CommandChanged(TPMap &map)
{
    if (map.Command == mCmdDeselect || map.Command == mCmdDeselectTool)
        ReleaseAll();
}

void TToolMgr::MapMouse(TPMap &map)
{
    for (int i = 0; i < tools_.Count(); ++i) {
        try {
            tools_.Items(i)->MapMouse(map);
        } catch (const ControlException &e) {
            TraceControlFailure("MapMouse", e);
        }
    }
}

void TToolMgr::SelectionChanged(TPMap &map)
{
    for (int i = 0; i < tools_.Count(); ++i) {
        try {
            tools_.Items(i)->SelectionChanged(map);
        } catch (const ControlException &e) {
            TraceControlFailure("SelectionChanged", e);
        }
    }
}

bool TToolMgr::IsUITool(uint8_t id) const
{
    // Both tests belong in one loop: FindTool stops at the first tool with the id, which may be
    // one without controls.
    for (int i = 0; i < tools_.Count(); ++i)
        if (tools_.Items(i)->Id() == id && dynamic_cast<TORVUITool *>(tools_.Items(i)))
            return true;
    return false;
}

TToolTab *TToolMgr::AttachTab(uint8_t id, TToolTab *tab)
{
    if (!tab)
        return nullptr;
    bool attached = false;
    for (int i = 0; i < tools_.Count(); ++i) {
        auto *tool = dynamic_cast<TORVUITool *>(tools_.Items(i));
        if (tool && tool->Id() == id) {
            tool->SetTab(tab);
            attached = true;
        }
    }
    // A refused tab is left unchanged and unlisted.
    if (!attached)
        return nullptr;
    tab->Id = id;
    tab->Order = 99;
    tabs_.emplace_back(tab);
    return tab;
}

std::string TToolMgr::TabCaption(uint8_t id) const
{
    for (int i = 0; i < tools_.Count(); ++i)
        if (auto *tool = dynamic_cast<const TORVUITool *>(tools_.Items(i)); tool && tool->Id() == id)
            return tool->TabCaption();
    return buttons_.ToolCaption(id);
}

TToolTab *TToolMgr::FindTab(uint8_t id) const
{
    // Walking backwards lets the newest tab win; entries of destroyed tabs stay in the list as
    // null and are skipped.
    for (auto it = tabs_.rbegin(); it != tabs_.rend(); ++it)
        if (*it && (*it)->Id == id)
            return it->data();
    return nullptr;
}

void TToolMgr::ActivateUITools(uint8_t id)
{
    // Tools with another id are called too, since that is how they learn that they are no longer
    // shown.
    for (int i = 0; i < tools_.Count(); ++i)
        if (auto *tool = dynamic_cast<TORVUITool *>(tools_.Items(i)))
            tool->Activate(id);
}

void TToolMgr::RefreshUITools()
{
    for (int i = 0; i < tools_.Count(); ++i)
        if (auto *tool = dynamic_cast<TORVUITool *>(tools_.Items(i)))
            tool->RefreshIfActive();
}

TORVTool *TToolMgr::FindTool(uint8_t id) const
{
    for (int i = 0; i < tools_.Count(); ++i)
        if (tools_.Items(i)->Id() == id)
            return tools_.Items(i);
    return nullptr;
}

void TToolMgr::SetUndoItem(QAction *item)
{
    // The cast of a null result is null, so an order without this tool is simply ignored.
    if (auto *tool = dynamic_cast<TUndoRedoTool *>(FindTool(kUndoToolId)))
        tool->SetMenuItem(item);
}

void TToolMgr::SetRedoItem(QAction *item)
{
    if (auto *tool = dynamic_cast<TUndoRedoTool *>(FindTool(kRedoToolId)))
        tool->SetMenuItem(item);
}

void TToolMgr::UndoRedoCaption(TPMap &map, int32_t kind, int32_t code)
{
    // A map in another tab reports its own history; its tab shows it when it
    // becomes current.
    if (&map != map_)
        return;
    // Any other kind gives 0 and ends here, before the callback.
    const uint8_t id = kind == kNextUndoReport ? kUndoToolId : kind == kNextRedoReport ? kRedoToolId : 0;
    if (!id)
        return;
    if (auto *tool = dynamic_cast<TUndoRedoTool *>(FindTool(id)))
        tool->SetCaption(code);
    // The caption has to be set first, because the undo and redo tools judge Enabled by the length
    // of their item's text.
    if (OnUndoRedoChanged)
        OnUndoRedoChanged();
}

void TToolMgr::ShowUndoRedoCaptions(int32_t undoCode, int32_t redoCode)
{
    // OnUndoRedoChanged is not called here, so a host must update its commands itself after
    // SetMap.
    if (auto *tool = dynamic_cast<TUndoRedoTool *>(FindTool(kUndoToolId)))
        tool->SetCaption(undoCode);
    if (auto *tool = dynamic_cast<TUndoRedoTool *>(FindTool(kRedoToolId)))
        tool->SetCaption(redoCode);
}
