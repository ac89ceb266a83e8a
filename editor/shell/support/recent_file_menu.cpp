/*
 * Keeps a list of recent files and mirrors it in a menu. Load, Add and Remove change files_ and
 * then call UpdateMenu, which makes items_ match: the item at an index shows the file at that
 * index. Add leaves the registry alone until Save is called, while Remove saves by itself. The key
 * must be set before Load, Save or Remove.
 */
#include "editor/shell/support/recent_file_menu.h"

#include "editor/shell/support/file_routines.h"

#include <QAction>
#include <QFile>
#include <QMenu>

#include <algorithm>

TRecentFileMenu::TRecentFileMenu(QMenu *parent, int itemsBelow)
    : parent_(parent), itemsBelow_(std::max(0, itemsBelow))
{
}

void TRecentFileMenu::Load()
{
    files_.clear();
    // Empty values are skipped, so gaps close up: with "File0" and "File2" filled, they become
    // indexes 0 and 1.
    for (int i = 0; i < maxFiles_; ++i) {
        const std::string file = link_.GetString("File" + std::to_string(i), "");
        if (!file.empty())
            files_.push_back(file);
    }
    if (!files_.empty())
        UpdateMenu();
}

void TRecentFileMenu::UpdateMenu()
{
    if (!parent_ || files_.empty())
        return;
    // The first of the items that stay below.
    auto firstBelow = [this]() -> QAction * {
        // Looked up afresh on each call, since inserting actions changes the menu's list. A null
        // result makes insertAction append at the end.
        const QList<QAction *> actions = parent_->actions();
        const int count = std::min<int>(itemsBelow_, int(actions.size()));
        return count > 0 ? actions[actions.size() - count] : nullptr;
    };
    if (QAction *below = firstBelow(); below && !below->isSeparator()) {
        QAction *separator = new QAction(parent_);
        separator->setSeparator(true);
        parent_->insertAction(below, separator);
        // The separator now counts as an item below, so files go above it and the next update
        // finds it and adds no second one. With one item below, the count becomes 2.
        ++itemsBelow_;
    }
    while (items_.size() < files_.size()) {
        QAction *item = new QAction(parent_);
        // The handler captures this object, so it must outlive the menu's items.
        QObject::connect(item, &QAction::triggered, item, [this, item] {
            if (onClick_)
                onClick_(item);
        });
        parent_->insertAction(firstBelow(), item);
        items_.push_back(item);
    }
    for (size_t i = 0; i < files_.size(); ++i) {
        // Paths are in the file system's bytes, as the file dialogs give
        // them; '&' would otherwise mark a shortcut letter.
        QString caption =
            ShortenShownPath(QFile::decodeName(QByteArray::fromStdString(files_[i])), captionWidth_);
        items_[i]->setText(caption.replace('&', QStringLiteral("&&")));
        items_[i]->setVisible(true);
    }
    // Spare items are hidden and kept for reuse when the list grows again.
    for (size_t i = files_.size(); i < items_.size(); ++i)
        items_[i]->setVisible(false);
}

void TRecentFileMenu::Add(const std::string &file)
{
    if (file.empty())
        return;
    auto it = std::find(files_.begin(), files_.end(), file);
    if (it != files_.end()) {
        // Moves the listed file to the front and keeps the others in order: a, b, c with c added
        // gives c, a, b.
        std::rotate(files_.begin(), it, it + 1);
    } else {
        files_.insert(files_.begin(), file);
        if (int(files_.size()) > maxFiles_)
            files_.pop_back();
    }
    UpdateMenu();
}

void TRecentFileMenu::Save() const
{
    for (size_t i = 0; i < files_.size(); ++i)
        link_.WriteString("File" + std::to_string(i), files_[i]);
}

std::string TRecentFileMenu::GetFile(int index) const
{
    return index >= 0 && size_t(index) < files_.size() ? files_[size_t(index)] : std::string();
}

std::string TRecentFileMenu::FileOfItem(const QAction *item) const
{
    const auto it = std::find(items_.begin(), items_.end(), item);
    const size_t index = size_t(it - items_.begin());
    // A hidden spare item has an index past files_ and gives an empty string.
    return it != items_.end() && index < files_.size() ? files_[index] : std::string();
}

bool TRecentFileMenu::Remove(const std::string &file)
{
    const auto it = std::find(files_.begin(), files_.end(), file);
    if (it == files_.end())
        return false;
    const size_t index = size_t(it - files_.begin());
    files_.erase(it);
    // The item is deleted here because UpdateMenu returns early on an empty list and would leave
    // the last one showing. Pointers to it taken from Items() become invalid.
    if (index < items_.size()) {
        delete items_[index];
        items_.erase(items_.begin() + std::ptrdiff_t(index));
    }
    Save();
    // Save has rewritten the shortened list, which leaves the old last value behind. Removing one
    // of three files writes "File0" and "File1", then deletes "File2".
    link_.DeleteValue("File" + std::to_string(files_.size()));
    UpdateMenu();
    return true;
}
