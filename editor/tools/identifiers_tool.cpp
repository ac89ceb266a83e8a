#include "editor/tools/identifiers_tool.h"

#include "editor/shell/map/krt_list.h"
#include "editor/shell/map/tpmap.h"
#include "editor/shell/map/map_scopes.h"
#include "editor/shell/support/global.h"
#include "editor/shell/support/messages.h"
#include "editor/shell/support/text_routines.h"
#include "editor/shell/tools/krt_tool.h"
#include "editor/shell/tools/tool_manager.h"
#include "editor/shell/tools/ui_builder.h"
#include "editor/tools/tab_support.h"

#include "platform/collation.h"
#include "platform/text_codec.h"
#include "platform/wait_cursor.h"

#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <utility>

namespace {

constexpr uint8_t kDeselectId = 166;
constexpr uint8_t kDiscardId = 185;
constexpr uint8_t kViewSelectedId = 200;
constexpr uint8_t kUndoCommandId = 210;
constexpr uint8_t kRedoCommandId = 212;
constexpr uint8_t kDeselectObjectsId = 222;
constexpr int32_t kObjectEdit = 15;

// At most n characters of a document text: Windows-1252 spends one byte
// on each character.
std::string FirstChars(const std::string &text, int n) { return text.substr(0, size_t(n)); }

// The list's items (roles of each item: the object's handle, its
// identifier and its description).
constexpr int kHandleRole = Qt::UserRole;
constexpr int kPrimaryRole = Qt::UserRole + 1;
constexpr int kSecondaryRole = Qt::UserRole + 2;

// The identifier list draws its items itself.
class TIdentItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        TIdentifiersTool::DrawItem(painter, option, index);
    }
};

// An item of the sorted list: ordered as a sorted list box orders its
// items, by the word rules of the language without case ("a2" before "B1",
// "\xC9cole" among the names beginning with E), on the item's document text.
class TIdentListItem : public QListWidgetItem {
public:
    explicit TIdentListItem(const std::string &text) : QListWidgetItem(FromWindows1252(text)), key_(text) {}
    bool operator<(const QListWidgetItem &other) const override
    {
        const auto *item = dynamic_cast<const TIdentListItem *>(&other);
        const std::string otherKey = item ? item->key_ : ToWindows1252(other.text());
        return lstrcmpiA(key_.c_str(), otherKey.c_str()) < 0;
    }

private:
    std::string key_;
};

int BoxState(const QCheckBox *box)
{
    switch (box->checkState()) {
    case Qt::Checked:
        return 1;
    case Qt::PartiallyChecked:
        return 2;
    default:
        return 0;
    }
}

} // namespace

// --- The model ---

std::string TIdentEdits::Identifier(const std::string &typed)
{
    // Every leading "_" goes, not only the first: "A__B" with its "A"
    // deleted, or a pasted "__B", must not leave a private identifier.
    const size_t start = typed.find_first_not_of('_');
    return start == std::string::npos ? std::string() : FirstChars(typed.substr(start), kMaxIdentifier);
}

std::string TIdentEdits::Description(const std::string &typed) { return FirstChars(typed, kMaxDescription); }

int TIdentEdits::CheckState(const std::vector<bool> &shown)
{
    if (shown.empty())
        return 0;
    for (bool s : shown)
        if (s != shown.front())
            return 2;
    return shown.front() ? 1 : 0;
}

int TIdentEdits::Find(const std::vector<std::string> &items, const std::string &search)
{
    if (search.empty())
        return -1;
    // Any case of any letter: an accented identifier is found as typed in
    // the other case, and only by its own letter.
    const QString wanted = FromWindows1252(search);
    for (size_t i = 0; i < items.size(); ++i)
        if (FromWindows1252(items[i]).startsWith(wanted, Qt::CaseInsensitive))
            return int(i);
    return -1;
}

std::string TIdentEdits::AlreadyExists(const std::string &typed, const std::string &given)
{
    return "The identifier \"" + typed + "\" already exists.\r\r\"" + given + "\" has been used instead.";
}

std::string TIdentEdits::RemoveQuestion(int count)
{
    // The removal is one undo step: the old warning that it cannot be
    // undone no longer holds.
    return "Are you sure that you want to remove the identifier" +
           (count == 1 ? std::string(" for this object?")
                       : "s for these " + std::to_string(count) + " objects?");
}

// --- The tool ---

void TIdentifiersTool::DrawItem(QPainter *painter, const QStyleOptionViewItem &option,
                                const QModelIndex &index)
{
    // Light green behind odd items, the window colour behind even ones,
    // blue behind selected ones; the identifier at the left edge and the
    // description 80 pixels to its right.
    const bool selected = option.state & QStyle::State_Selected;
    const QColor back = selected          ? QColor(96, 96, 255)
                        : index.row() % 2 ? QColor(224, 255, 224)
                                          : option.palette.color(QPalette::Base);
    painter->save();
    painter->fillRect(option.rect, back);
    painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    const QRect r = option.rect.adjusted(2, 0, 0, 0);
    painter->drawText(r, Qt::AlignLeft | Qt::AlignVCenter, index.data(kPrimaryRole).toString());
    painter->drawText(r.adjusted(80, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                      index.data(kSecondaryRole).toString());
    painter->restore();
}

TIdentifiersTool::TIdentifiersTool(TToolMgr &mgr, uint8_t id) : TORVUITool(mgr, id) {}

void TIdentifiersTool::SetMap(TPMap *map)
{
    TORVUITool::SetMap(map);
    if (map) {
        map->Subscribe<&TIdentifiersTool::OnCommandChanged>(meCommandChanged, this);
        map->Subscribe<&TIdentifiersTool::OnMapClosed>(meClosing, this);
    }
}

void TIdentifiersTool::BuildUI()
{
    TToolTab *tab = tab_.data();
    if (!tab)
        return;
    filling_ = true;
    TUIBuilder ui(tab);
    const int width = std::max(tab->width(), 220);
    auto *box = ui.AddBox(" Current Selection ", 0, width, 190);
    id_ = ui.Add<QLineEdit>("edtIdentifier", box, 0, 36, 84, 22);
    ui.AddCaption("Identifier", id_, true);
    const int buttonWidth = (width - TUIBuilder::RightOf(id_) - 24) / 2;
    AddButton(ui, kApplyIdsId, box, TUIBuilder::RightOf(id_) + 8, 34, buttonWidth);
    AddButton(ui, kCancelIdsId, box, TUIBuilder::RightOf(id_) + 16 + buttonWidth, 34, buttonWidth);
    description_ = ui.Add<QLineEdit>("edtDescription", box, 0, 84, 0, 22);
    ui.AddCaption("Description", description_, true);
    showId_ = ui.New<QCheckBox>(box, 0, 110, 0, 20, "Show Identifier on map");
    showDescription_ = ui.New<QCheckBox>(box, 0, 130, 0, 20, "Show Description on map");
    // The two notes wrap where the tab is narrower than they are long, one
    // below the other, and the box grows to hold them.
    int top = 152;
    for (const char *text :
         {" Identifiers      : Maximum 12 characters", " Descriptions  : Maximum 31 characters"}) {
        auto *info = ui.New<QLabel>(box, 0, top, 0, 16, text);
        info->setStyleSheet("background: #ffffe1");
        info->setWordWrap(true);
        info->resize(info->width(), std::max(16, info->heightForWidth(info->width())));
        top = TUIBuilder::Below(info);
    }
    box->resize(box->width(), std::max(box->height(), top + 6));

    auto *fontPanel = ui.New<QWidget>(nullptr, 0, ui.Below(box), width, 32);
    font_ = ui.New<QComboBox>(fontPanel, 0, 4, width - 64, 22);
    font_->addItems(QFontDatabase::families());
    font_->setCurrentIndex(std::max(0, font_->findText("Arial")));
    size_ = ui.New<QSpinBox>(fontPanel, TUIBuilder::RightOf(font_) + 4, 4, 44, 22);
    size_->setRange(1, 144);
    size_->setValue(8);

    auto *buttons = ui.New<QWidget>(nullptr, 0, ui.Below(fontPanel), width, 28);
    AddButton(ui, kSelectIdObjectsId, buttons, 4, 2, width / 2 - 8);
    AddButton(ui, kRemoveIdsId, buttons, width / 2 + 4, 2, width / 2 - 8);
    byDescription_ =
        ui.New<QCheckBox>(nullptr, 0, ui.Below(buttons) + 4, width, 20, "Order identifiers by Description");
    search_ = ui.Add<QLineEdit>("edtSearch", nullptr, 0, ui.Below(byDescription_) + 20, width, 22);
    ui.AddCaption("Search", search_, true);
    list_ = ui.Add<QListWidget>("lstIdentifiers", nullptr, 0, ui.Below(search_) + 4, width,
                                std::max(100, tab->height() - ui.Below(search_) - 8));
    // The list is anchored on every side: it follows the tab's size.
    tab->Stretch(list_, 8);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setSortingEnabled(true);
    list_->setUniformItemSizes(true);
    list_->setItemDelegate(new TIdentItemDelegate(list_));

    QObject::connect(id_, &QLineEdit::textEdited, id_, [this] { OnEdit(id_); });
    QObject::connect(description_, &QLineEdit::textEdited, description_, [this] { OnEdit(description_); });
    QObject::connect(showId_, &QCheckBox::clicked, showId_, [this] { OnEdit(showId_); });
    QObject::connect(showDescription_, &QCheckBox::clicked, showDescription_,
                     [this] { OnEdit(showDescription_); });
    QObject::connect(list_, &QListWidget::itemSelectionChanged, list_, [this] {
        if (!filling_)
            ShowCurrent(TShowSender::List);
    });
    // A click on the item already chosen shows it again too, in place of
    // edits not applied.
    new TClickChoice(list_, [this] {
        if (!filling_)
            ShowCurrent(TShowSender::List);
    });
    QObject::connect(search_, &QLineEdit::textEdited, search_,
                     [this](const QString &t) { Search(ToWindows1252(t)); });
    QObject::connect(byDescription_, &QCheckBox::toggled, byDescription_, [this] { FillList(); });
    QObject::connect(size_, &QSpinBox::valueChanged, size_, [this] {
        if (!filling_)
            OnLabelFont(size_);
    });
    QObject::connect(font_, &QComboBox::currentIndexChanged, font_, [this] {
        if (!filling_)
            OnLabelFont(font_);
    });
    filling_ = false;
    TORVUITool::BuildUI();
}

void TIdentifiersTool::Refresh()
{
    if (!RefreshTab() || !uiBuilt_ || !map_)
        return;
    const TTraceSteps trace("TIdentifiersTool.Refresh()");
    // Indexing a large document's identifiers takes a while.
    const WaitCursor wait;
    map_->Idents.Build();
    FillList();
    ShowCurrent(TShowSender::Map);
    LoadLabelFont();
    pending_ = 0;
    UpdateButtons();
}

void TIdentifiersTool::FillList()
{
    if (!list_ || !map_)
        return;
    filling_ = true;
    const int top = list_->verticalScrollBar() ? list_->verticalScrollBar()->value() : 0;
    list_->clear();
    const bool byDescription = byDescription_ && byDescription_->isChecked();
    TIdents &idents = map_->Idents;
    for (int i = 0; i < idents.Count(); ++i) {
        const IKrtObject o = idents.GetItem(i);
        if (!o)
            continue;
        std::string primary;
        try {
            primary = o.PrimaryID();
        } catch (const ControlException &) {
            continue; // an object deleted since the index was built
        }
        if (primary.empty() || (primary[0] == '_' && !Global().DebugMode()))
            continue;
        const std::string secondary = o.SecondaryID();
        auto *item = new TIdentListItem(byDescription ? secondary : primary);
        item->setData(kHandleRole, o.hObject());
        item->setData(kPrimaryRole, FromWindows1252(primary));
        item->setData(kSecondaryRole, FromWindows1252(secondary));
        list_->addItem(item);
    }
    if (list_->verticalScrollBar())
        list_->verticalScrollBar()->setValue(top);
    filling_ = false;
}

bool TIdentifiersTool::GetState(uint8_t id, bool &owned)
{
    if (id < kApplyIdsId || id > kRemoveIdsId)
        return TORVUITool::GetState(id, owned);
    owned = true;
    if (!shown_ || !uiBuilt_ || !map_)
        return false;
    if (id == kApplyIdsId || id == kCancelIdsId)
        return pending_ != 0;
    return !list_->selectedItems().isEmpty();
}

void TIdentifiersTool::ToolClick(QObject *sender, uint8_t id, bool &handled)
{
    if (id < kApplyIdsId || id > kRemoveIdsId) {
        TORVUITool::ToolClick(sender, id, handled);
        return;
    }
    handled = true;
    if (!map_ || !uiBuilt_)
        return;
    switch (id) {
    case kApplyIdsId:
        Apply();
        break;
    case kCancelIdsId:
        ShowCurrent(TShowSender::Tool);
        break;
    case kSelectIdObjectsId:
        LocateIDs();
        break;
    default:
        RemoveIDs();
        break;
    }
}

void TIdentifiersTool::SelectionChanged(TPMap &map)
{
    if (&map == map_ && shown_ && uiBuilt_)
        ShowCurrent(TShowSender::Map);
}

IKrtObject TIdentifiersTool::ItemObject(const QListWidgetItem *item) const
{
    return item && map_ ? map_->GetObject(item->data(kHandleRole).toInt()) : IKrtObject();
}

std::vector<IKrtObject> TIdentifiersTool::SelectedItemObjects() const
{
    std::vector<IKrtObject> objects;
    for (int i = 0; i < list_->count(); ++i)
        if (list_->item(i)->isSelected())
            if (const IKrtObject o = ItemObject(list_->item(i)))
                objects.push_back(o);
    return objects;
}

void TIdentifiersTool::ShowCurrent(TShowSender sender)
{
    if (!map_)
        return;
    // The trace names the asker's class.
    const bool fromMap = sender == TShowSender::Map;
    const char *asker = fromMap                       ? "TPMap"
                        : sender == TShowSender::List ? QListWidget::staticMetaObject.className()
                                                      : "TIdentifiersTool";
    Global().TraceText(std::string("TIdentifiersTool.SelectionChanged(") + asker + ")");
    filling_ = true;
    const bool byDescription = byDescription_ && byDescription_->isChecked();
    if (fromMap) {
        if (list_)
            list_->clearSelection();
        current_ = IKrtObject();
        const std::vector<IKrtObject> selected = ObjectsOf(map_->GetSelected());
        if (selected.size() == 1)
            current_ = selected.front();
        if (list_)
            for (const IKrtObject &o : selected) {
                const QString text = FromWindows1252(byDescription ? o.SecondaryID() : o.PrimaryID());
                if (text.isEmpty())
                    continue;
                for (QListWidgetItem *item : list_->findItems(text, Qt::MatchExactly))
                    if (item->data(kHandleRole).toInt() == o.hObject())
                        item->setSelected(true);
            }
    }
    if (!uiBuilt_) {
        filling_ = false;
        return;
    }
    for (QLineEdit *e : {id_.data(), description_.data()}) {
        e->clear();
        e->setReadOnly(true);
        TUIBuilder::ButtonFace(e);
    }
    // A grey state belongs to the list items that showed it: a box left
    // three-state would grey itself on the user's clicks for one object,
    // and a box unticked, ticked and unticked again would end ticked.
    showId_->setTristate(false);
    showDescription_->setTristate(false);
    const QList<QListWidgetItem *> items = list_->selectedItems();
    auto editable = [this] {
        for (QLineEdit *e : {id_.data(), description_.data()}) {
            e->setReadOnly(false);
            TUIBuilder::ButtonFace(e, false);
        }
    };
    if (map_->SelectedCount() == 1 && items.isEmpty()) {
        // The edits open for the object selected on the map: a list item
        // chosen and let go since must not take what is typed for it.
        const std::vector<IKrtObject> selected = ObjectsOf(map_->GetSelected());
        current_ = selected.size() == 1 ? selected.front() : IKrtObject();
        editable();
        showId_->setCheckState(Qt::Unchecked);
        showDescription_->setCheckState(Qt::Unchecked);
    }
    if (items.size() == 1) {
        current_ = ItemObject(items.front());
        if (current_) {
            id_->setText(FromWindows1252(current_.PrimaryID()));
            description_->setText(FromWindows1252(current_.SecondaryID()));
        }
        editable();
    }
    std::vector<bool> primary, secondary;
    {
        const WaitCursor wait;
        for (const IKrtObject &o : SelectedItemObjects()) {
            primary.push_back(o.GetHPrimaryID() > 0);
            secondary.push_back(o.GetHSecondaryID() > 0);
        }
    }
    if (!primary.empty()) {
        const Qt::CheckState states[] = {Qt::Unchecked, Qt::Checked, Qt::PartiallyChecked};
        showId_->setTristate(TIdentEdits::CheckState(primary) == 2);
        showDescription_->setTristate(TIdentEdits::CheckState(secondary) == 2);
        showId_->setCheckState(states[TIdentEdits::CheckState(primary)]);
        showDescription_->setCheckState(states[TIdentEdits::CheckState(secondary)]);
    }
    pending_ = 0;
    filling_ = false;
    UpdateButtons();
}

void TIdentifiersTool::OnEdit(QObject *control)
{
    if (filling_)
        return;
    const bool noId = current_ && current_.PrimaryID().empty();
    const bool noDescription = current_ && current_.SecondaryID().empty();
    // The box's text as its rule cleans it, the caret kept where it can be:
    // at the same character, so that characters taken from the front (an
    // identifier's leading "_") do not move it past the next one typed.
    const auto clean = [](QLineEdit *box, std::string (*rule)(const std::string &), char dropped) {
        const std::string typed = ToWindows1252(box->text());
        const std::string cleaned = rule(typed);
        if (cleaned != typed) {
            const int front = dropped ? int(std::min(typed.find_first_not_of(dropped), typed.size())) : 0;
            const int caret = std::max(0, box->cursorPosition() - front);
            box->setText(FromWindows1252(cleaned));
            box->setCursorPosition(std::min(caret, int(box->text().size())));
        }
    };
    if (control == id_) {
        clean(id_, TIdentEdits::Identifier, '_');
        pending_ |= TIdentEdits::IdChanged;
    } else if (control == description_) {
        clean(description_, TIdentEdits::Description, 0);
        pending_ |= TIdentEdits::DescriptionChanged;
    } else if (control == showId_) {
        pending_ |= TIdentEdits::IdLabelChanged;
    } else if (control == showDescription_) {
        pending_ |= TIdentEdits::DescriptionLabelChanged;
    }
    CoupleLabels(control, noId, noDescription);
    UpdateButtons();
}

void TIdentifiersTool::CoupleLabels(QObject *control, bool noId, bool noDescription)
{
    // While an object has no identifier (description) yet, typing one shows
    // its label as the user last chose, and ticking the box beside a typed
    // one is that choice.
    if (control == id_ && noId)
        showId_->setChecked(labelPreferences_ & 1);
    else if (control == description_ && noDescription)
        showDescription_->setChecked(labelPreferences_ & 2);
    else if (control == showId_ && noId && !id_->text().isEmpty())
        labelPreferences_ = (labelPreferences_ & ~1) | (showId_->isChecked() ? 1 : 0);
    else if (control == showDescription_ && noDescription && !description_->text().isEmpty())
        labelPreferences_ = (labelPreferences_ & ~2) | (showDescription_->isChecked() ? 2 : 0);
}

void TIdentifiersTool::Apply()
{
    char bits[8];
    std::snprintf(bits, sizeof bits, "%02X", pending_ & 0xFF);
    Global().TraceEntry(std::string("TIdentifiersTool.Apply($") + bits + ")");
    Global().TraceText("ID Texts = \"" + ToWindows1252(id_->text()) + "\"/\"" +
                       ToWindows1252(description_->text()) + "\"");
    Global().TraceText("Label states = " + std::to_string(BoxState(showId_)) + "/" +
                       std::to_string(BoxState(showDescription_)));
    // Labels made from now on take the tab's font.
    TellIfSettingsNotStored(StoreTextFont(ToWindows1252(font_->currentText()), size_->value()));
    bool refill = false;
    // Edits that change nothing (an identifier typed as it was, labels
    // shown or hidden as they are) leave no step.
    InUndoStepIfChanged(*map_, kObjectEdit, [&] {
        if ((pending_ & TIdentEdits::IdChanged) && current_) {
            const std::string typed = ToWindows1252(id_->text());
            if (!typed.empty()) {
                const bool free = map_->Idents.AssignID(current_, typed, showId_->isChecked());
                if (!free)
                    InfoMessage(TIdentEdits::AlreadyExists(typed, current_.PrimaryID()));
                refill = true;
            }
        }
        if ((pending_ & TIdentEdits::DescriptionChanged) && current_) {
            if (map_->Idents.SetDescription(current_, ToWindows1252(description_->text()),
                                            showDescription_->isChecked()))
                refill = true;
            else
                ErrorMessage("A Description cannot be added unless the object has an Identifier.");
        }
        if ((pending_ & ~(TIdentEdits::IdLabelChanged | TIdentEdits::DescriptionLabelChanged)) == 0) {
            const std::vector<IKrtObject> objects = SelectedItemObjects();
            Global().TraceText("Batch objects = " + std::to_string(objects.size()));
            const WaitCursor wait;
            // A label already as the box asks, in the tab's font and size
            // (or with no text to show), is left alone: made again it would
            // lose the place the user gave it, and the document would change
            // for nothing. A shown label in another font is made again in
            // the tab's.
            const std::string fontName = ToWindows1252(font_->currentText());
            const int32_t fontSize = size_->value();
            const auto modeFor = [&](int wanted, const IKrtObject &label, const std::string &text) {
                if (wanted == 2 || text.empty())
                    return 2;
                if ((wanted == 1) != bool(label))
                    return wanted;
                if (wanted == 0)
                    return 2;
                const TPMap::TFontSpec font = map_->GetTextFont(label);
                return font.Name == fontName && font.Size == fontSize ? 2 : wanted;
            };
            bool relabelled = false;
            for (const IKrtObject &o : objects) {
                if (!o)
                    continue;
                const auto [shownPrimary, shownSecondary] = map_->GetIdentifierTexts(o);
                const int primary = modeFor(BoxState(showId_), shownPrimary, o.PrimaryID());
                const int secondary = modeFor(BoxState(showDescription_), shownSecondary, o.SecondaryID());
                if (primary == 2 && secondary == 2)
                    continue;
                map_->Idents.ShowLabels({o}, primary, secondary);
                relabelled = true;
            }
            // Labels made or removed change the document: closing it asks
            // to save them.
            if (relabelled)
                map_->SetModified(true);
        }
    });
    const bool removeAll = (pending_ & TIdentEdits::IdChanged) && id_->text().isEmpty();
    if (refill) {
        Global().TraceText("Refreshing ID Listbox");
        map_->Idents.Build();
        FillList();
        // The step above left the document marked when an identifier or a
        // description changed; one typed as it was marks nothing.
    }
    pending_ = 0;
    if (removeAll)
        RemoveIDs();
    map_->SetCommand(ToolIdToCommand(kDeselectId));
    UpdateButtons();
    Global().TraceExit("TIdentifiersTool.Apply()");
}

void TIdentifiersTool::LocateIDs()
{
    const TTraceSteps trace("TIdentifiersTool.LocateIDs()");
    const std::vector<IKrtObject> objects = SelectedItemObjects();
    Global().TraceNote(std::to_string(objects.size()) + " objects");
    {
        const THeldEvent held(*map_, meSelectionChanged, true);
        map_->SetCommand(ToolIdToCommand(kDeselectObjectsId));
        for (const IKrtObject &o : objects)
            o.PutIsSelected(true);
        map_->UpdateSelectionTypes();
    }
    UpdateButtons();
}

void TIdentifiersTool::RemoveIDs()
{
    const TTraceSteps trace("TIdentifiersTool.RemoveIDs()");
    const int n = int(list_->selectedItems().size());
    if (n > 0 && AskYesNoOnMap(TIdentEdits::RemoveQuestion(n))) {
        filling_ = true;
        // An item can name an object deleted since the list was filled (by
        // a tool's own step, which the list does not hear of): its
        // identifiers cannot be written, and a removal of nothing but such
        // items leaves no step and the document's mark as it was.
        try {
            // The control marks the document only for identifiers it clears.
            InUndoStepIfChanged(*map_, kObjectEdit, [&] {
                for (int i = list_->count() - 1; i >= 0; --i) {
                    QListWidgetItem *item = list_->item(i);
                    if (!item->isSelected())
                        continue;
                    Global().TraceText("Removing IDs for " + ToWindows1252(item->text()));
                    if (const IKrtObject o = ItemObject(item)) {
                        o.PutPrimaryID("");
                        o.PutSecondaryID("");
                    }
                    delete list_->takeItem(i);
                }
            });
        } catch (...) {
            filling_ = false;
            throw;
        }
        filling_ = false;
        map_->Idents.Build();
    }
    ShowCurrent(TShowSender::Tool);
}

void TIdentifiersTool::Search(const std::string &text)
{
    if (!list_ || !map_)
        return;
    std::vector<std::string> items;
    for (int i = 0; i < list_->count(); ++i)
        items.push_back(ToWindows1252(list_->item(i)->text()));
    const int found = TIdentEdits::Find(items, text);
    if (found < 0)
        return;
    list_->clearSelection();
    map_->SetCommand(ToolIdToCommand(kDeselectId));
    list_->item(found)->setSelected(true);
    if (const IKrtObject o = ItemObject(list_->item(found))) {
        o.PutIsSelected(true);
        map_->UpdateSelectionTypes();
    }
    map_->SetCommand(ToolIdToCommand(kViewSelectedId));
}

void TIdentifiersTool::OnLabelFont(QObject *control)
{
    if (!map_ || !font_ || !size_)
        return;
    std::vector<IKrtObject> labels;
    TMapEnumerator e(map_->GetSelected());
    for (IKrtObject o = e.Next(); o; o = e.Next())
        if (o.ObjectType() == otText && o.Text().IsDerivedFromID())
            labels.push_back(o);
    if (labels.empty())
        return;
    // Labels already in that font and size leave no step.
    InUndoStepIfChanged(*map_, kObjectEdit, [&] {
        for (const IKrtObject &o : labels) {
            const IKrtText t = o.Text();
            if (control == size_) {
                t.PutSize(size_->value());
            } else {
                const IStdFont f = t.Font();
                f.PutName(ToWindows1252(font_->currentText()));
                t.PutFont(f);
            }
            o.PutText(t);
        }
    });
}

void TIdentifiersTool::LoadLabelFont()
{
    if (!list_ || !font_ || !size_ || !map_ || list_->count() == 0)
        return;
    const IKrtObject o = ItemObject(list_->item(list_->count() / 2));
    if (!o)
        return;
    const auto [primary, secondary] = map_->GetIdentifierTexts(o);
    const IKrtObject label = primary ? primary : secondary;
    if (!label)
        return;
    const TPMap::TFontSpec font = map_->GetTextFont(label);
    const bool filling = std::exchange(filling_, true);
    const int at = font_->findText(FromWindows1252(font.Name));
    if (at >= 0)
        font_->setCurrentIndex(at);
    size_->setValue(font.Size);
    filling_ = filling;
}

void TIdentifiersTool::OnMapClosed(TPMap &map)
{
    if (&map == map_ && list_)
        list_->clear();
}

void TIdentifiersTool::OnCommandChanged(TPMap &map)
{
    if (&map != map_ || !uiBuilt_)
        return;
    // Redo as Undo: a deletion or an identifier done again changes the list.
    if (map.Command == ToolIdToCommand(kDiscardId) || map.Command == ToolIdToCommand(kUndoCommandId) ||
        map.Command == ToolIdToCommand(kRedoCommandId))
        RefreshIfActive();
}
