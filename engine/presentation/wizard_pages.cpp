/*
 * Runs the first two pages of the presentation wizard: a tree of existing presentations and
 * offered topics, then a row of picture buttons for the kind of presentation. PresentationWizard
 * hands PresWizardRun one object whose methods run the pages; the TopicsPage in it outlives each
 * showing, while the dialogs are built afresh. TopicsPage keeps what it knows about a tree item in
 * the item's data roles, so Fill must have run before Next, Delete or SetId can read them. Next
 * turns the selection into a presentation handle, creating a descriptor with columns when topic
 * columns are selected. Delete changes the document at once, as one undo step, and the page's
 * state then turns Next into Finish.
 */
#include "engine/presentation/wizard_pages.h"

#include "engine/kernel/failure_report.h"
#include "engine/kernel/graph_classes.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/map_notifications.h"
#include "engine/kernel/module_startup.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/references.h"
#include "engine/kernel/undo.h"
#include "engine/kernel/window_record.h"
#include "engine/presentation/data_links.h"
#include "engine/presentation/legend/legend.h"
#include "engine/presentation/multi_sel_tree.h"
#include "engine/presentation/pres_records.h"
#include "engine/presentation/pres_wizard.h"
#include "engine/presentation/sheet_topics.h"
#include "engine/presentation/topics_layout.h"
#include "platform/gdi_objects.h"
#include "platform/menu.h"
#include "platform/message_box.h"
#include "platform/modal_dialog.h"
#include "platform/popup_menu.h"
#include "platform/resources.h"
#include "platform/text_codec.h"
#include "platform/window.h"

#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QPixmap>
#include <QPushButton>
#include <QResizeEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cstring>

namespace {

// What a tree item remembers: its TOPIC_ kind, its image's index, the handle of a presentation,
// and the index into topics.topics. Only presentation items carry the handle, and only topics and
// their columns carry the topic index, so check the kind before reading either: toInt on a role
// that was not set gives 0, which looks like a valid index.
constexpr int kRoleKind = Qt::UserRole;
constexpr int kRoleImage = Qt::UserRole + 1;
constexpr int kRoleHandle = Qt::UserRole + 2;
constexpr int kRoleTopic = Qt::UserRole + 3;

// Indexed by the type minus PRES_DOTS, so the order has to follow the PRES_ types.
const char *const kKindNames[6] = {"Dot Density", "Ranges", "Pie Chart", "Scaled Symbols", "Text", "Grid"};

// The item's name without the detail Properties may have appended: "Income  -  towns" gives
// "Income". Names sent to sheets, stored in columns or looked up in a presentation go through
// here, as the lookups would otherwise fail while an item shows its detail.
std::string itemText(const QTreeWidgetItem *item)
{
    std::string t = ToWindows1252(item->text(0));
    if (const size_t at = t.find("  - "); at != std::string::npos)
        t.resize(at);
    return t;
}

// The index is stored even when no icon exists for it. Code such as SetId and Next tells the id
// column by this index, so the page works the same when the bitmap is missing.
void setImage(QTreeWidgetItem *item, int image)
{
    item->setData(0, kRoleImage, image);
    const std::vector<QIcon> &images = TopicsImages();
    item->setIcon(0, image >= 0 && size_t(image) < images.size() ? images[size_t(image)] : QIcon());
}

// The constructor appends the item as the parent's last child and the parent owns it. Fill adds
// columns in their topic's order, and Next and SetId count on that to turn a child's position into
// a column number.
QTreeWidgetItem *addItem(QTreeWidgetItem *parent, const std::string &text, int kind, int image)
{
    auto *item = new QTreeWidgetItem(parent, QStringList(FromWindows1252(text.c_str())));
    item->setData(0, kRoleKind, kind);
    setImage(item, image);
    return item;
}

QString pageText(unsigned id, const char *fallback) { return FromWindows1252(LoadStringMapOr(id, fallback)); }

QTreeWidgetItem *addRoot(QTreeWidget *tree, unsigned textId, const char *fallback)
{
    auto *root = new QTreeWidgetItem(tree, QStringList(pageText(textId, fallback)));
    root->setData(0, kRoleKind, TOPIC_ROOT);
    setImage(root, 6);
    return root;
}

// A missing bitmap gives a null image, whose width and height are 0; the loops that cut pictures
// from it then make none.
QImage loadBitmapImage(const char *name)
{
    const HBITMAP bitmap = LoadBitmapA(MapInstance(), name);
    if (!bitmap)
        return {};
    QImage image = GetBitmapImage(bitmap);
    DeleteObject(bitmap);
    return image;
}

bool anyPresentationOfType(OBJectKernel *kernel, OBJHANDLE list, uint16_t type)
{
    for (int32_t i = 0, n = P_Count(kernel, list); i < n; ++i)
        if (P_GetId(kernel, P_GetNth(kernel, list, i)) == type)
            return true;
    return false;
}

// A legend titled by a deleted column takes the name of the presentation's
// first column.
void retitleLegend(HWND window, OBJHANDLE presentation, const std::string &deleted)
{
    // Runs after the column is deleted, so column 0 below is the first of those left; Delete makes
    // sure that one is. Only the presentation's first legend is looked at, and a title that
    // differs from the deleted column's name stays as it is.
    OBJectKernel *kernel = PresKernelOf(window);
    const std::vector<OBJHANDLE> legends = PresReferenced(kernel, presentation, REF_PRES_LEGEND);
    LegendRecord r;
    if (legends.empty() || !LegendRead(kernel, legends.front(), &r) || LegendTitle(r) != deleted)
        return;
    char first[130] = {};
    C_GetName(kernel, C_GetNth(kernel, presentation, 0), first, sizeof first);
    LegendTitleSet(r, first);
    // The delete's undo step brings the title back with the column.
    Undo_ChangeObject(kernel, legends.front());
    LegendWrite(kernel, legends.front(), r);
}

} // namespace

// The controls are children of the dialog, which destroys them with itself.
TopicsPageDialog::TopicsPageDialog(int treeId, const QString &nextText)
{
    tree = WithItemId(new QTreeWidget(this), treeId);
    help = WithItemId(new QPushButton(QStringLiteral("&Help"), this), kHelpButtonId);
    cancel = WithItemId(new QPushButton(QStringLiteral("Cancel"), this), IDCANCEL);
    next = WithItemId(new QPushButton(nextText, this), WIZ_NEXT);
    setMinimumSize(TopicsPageMinimumSize(cancel->sizeHint()));
}

void TopicsPageDialog::LayOut()
{
    // The size hint of Cancel serves all three buttons, so changing the text of Next to Finish
    // does not move or resize anything.
    const TopicsGeometry g = TopicsPageGeometry(size(), cancel->sizeHint());
    tree->setGeometry(g.tree);
    help->setGeometry(g.buttons[0]);
    cancel->setGeometry(g.buttons[1]);
    next->setGeometry(g.buttons[2]);
}

void TopicsPageDialog::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    LayOut();
}

// ENTER in the tree does nothing: the page has no OK, and no other button
// answers for one (the first of them, Help, would otherwise); a focused
// button still takes its ENTER.
void TopicsPageDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    // Other keys keep the dialog's usual handling; Escape, for one, still closes the page.
    QDialog::keyPressEvent(event);
}

// For a dialog of 360 by 320 and a button of 80 by 24, the row's top is 320 - 10 - 24 = 286, the
// buttons start at 10, 100 and 190, and the tree is 360 wide and 276 high.
TopicsGeometry TopicsPageGeometry(QSize dialog, QSize button)
{
    // A dialog below the minimum is laid out as if it had the minimum size, so the tree keeps a
    // height of at least 30 and no rectangle turns negative.
    const QSize size = dialog.expandedTo(TopicsPageMinimumSize(button));
    TopicsGeometry g;
    const int top = size.height() - 10 - button.height();
    for (int k = 0; k < 3; ++k)
        g.buttons[size_t(k)] = QRect(QPoint(10 + k * (button.width() + 10), top), button);
    g.tree = QRect(0, 0, size.width(), top - 10);
    return g;
}

// The 40 are the four gaps of 10 around and between three buttons. The 50 are 10 below the row, 10
// above it and 30 left for the tree.
QSize TopicsPageMinimumSize(QSize button) { return {3 * button.width() + 40, button.height() + 50}; }

const std::vector<QIcon> &TopicsImages()
{
    // Cut once, on the first call, and kept for the life of the process. Pixmaps need the GUI
    // application to exist, so don't call this before it does.
    static const std::vector<QIcon> images = [] {
        std::vector<QIcon> out;
        const QImage strip = loadBitmapImage(kTopicsImages);
        // A last piece narrower than a full image is dropped, and a strip that is too low gives no
        // images at all.
        for (int x = 0; x + kTopicsImageSize <= strip.width() && strip.height() >= kTopicsImageSize;
             x += kTopicsImageSize) {
            QPixmap piece = QPixmap::fromImage(strip.copy(x, 0, kTopicsImageSize, kTopicsImageSize));
            // White pixels become transparent.
            piece.setMask(piece.createMaskFromColor(Qt::white));
            out.emplace_back(piece);
        }
        return out;
    }();
    return images;
}

std::vector<QImage> StackedPictures(const char *bitmap, int count)
{
    const QImage all = loadBitmapImage(bitmap);
    std::vector<QImage> out;
    // The division rounds down and the rows left over at the bottom are not used: 190 rows for 6
    // pictures give 31 each and leave 4. A count of 0, or fewer rows than pictures, gives an empty
    // list.
    const int h = count > 0 ? all.height() / count : 0;
    for (int k = 0; h > 0 && k < count; ++k)
        out.push_back(all.copy(0, k * h, all.width(), h));
    return out;
}

// The count comes from the range of types, so picture k belongs to type PRES_DOTS + k.
std::vector<QImage> KindPictures() { return StackedPictures(kKindPictures, PRES_GRID - PRES_DOTS + 1); }

TopicsPage::TopicsPage(HWND window) : window_(window) {}

void TopicsPage::collect()
{
    // The topics are read once per page object. Fill runs again after a deletion and whenever the
    // page is shown again; reading anew would add the clipboard's topic a second time and lose the
    // id columns SetId has stored.
    if (collected_)
        return;
    collected_ = true;
    ReadSheetTopics(window_, &topics);
    ReadLinkTopic(&topics);
}

int TopicsPage::ImageOf(const QTreeWidgetItem *item) { return item ? item->data(0, kRoleImage).toInt() : -1; }

// Rebuilds the whole tree and selects the presentation given as current; 0 selects none. Clearing
// destroys the old items, so no item pointer taken before this call may be used after it.
void TopicsPage::Fill(QTreeWidget *tree, OBJHANDLE current)
{
    collect();
    OBJectKernel *kernel = PresKernelOf(window_);
    tree->clear();
    auto *presentations = addRoot(tree, kStrCurrentPresentations, "Current Presentations");
    auto *available = addRoot(tree, kStrAvailableTopics, "Available Topics");
    const OBJHANDLE list = GetRootOBJect(window_, CLASS_PRESLIST);
    for (int32_t i = 0, n = P_Count(kernel, list); i < n; ++i) {
        const OBJHANDLE d = P_GetNth(kernel, list, i);
        char name[130] = {};
        P_GetName(kernel, d, name, sizeof name);
        // The first images of the strip are the presentation types in order, so the type minus
        // PRES_DOTS is the index; the two roots use 6 and plain topic columns 7.
        auto *p = addItem(presentations, name, TOPIC_PRESENTATION, int(P_GetId(kernel, d)) - PRES_DOTS);
        p->setData(0, kRoleHandle, uint32_t(d));
        if (d == current)
            tree->setCurrentItem(p);
        for (int32_t c = 0, m = C_Count(kernel, d); c < m; ++c) {
            const OBJHANDLE col = C_GetNth(kernel, d, c);
            char cname[130] = {};
            C_GetName(kernel, col, cname, sizeof cname);
            // No handle is stored for a column: Delete and Properties find it again by its name
            // within the parent's presentation.
            addItem(p, cname, TOPIC_PRES_COLUMN, 8 + P_GetLinkType(kernel, col));
        }
    }
    for (size_t t = 0; t < topics.topics.size(); ++t) {
        const PresTopic &topic = topics.topics[t];
        // The window is tested first, so a data sheet keeps image 8 even if its title is
        // "Clipboard" or contains "Excel".
        const int image = topic.sheet                                     ? 8
                          : topic.name == "Clipboard"                     ? 10
                          : topic.name.find("Excel") != std::string::npos ? 9
                                                                          : 8;
        // A topic has the same kind as the two roots: it gets no popup menu and cannot be chosen
        // itself, only its columns can.
        auto *ti = addItem(available, topic.name, TOPIC_ROOT, image);
        ti->setData(0, kRoleTopic, int(t));
        // The column names, a line each; a line break after the last ends it.
        QStringList names =
            FromWindows1252(std::string_view(topic.columnNames.data(), topic.columnNames.size())).split('\n');
        // "A", "B" with a line feed after each split into "A", "B" and an empty piece, which goes.
        // The split keeps empty pieces, so the list has at least one entry for back(), and an
        // empty name in the middle still holds its column's place.
        if (names.back().isEmpty())
            names.removeLast();
        int k = 0;
        for (const QString &col : names) {
            // Image 11 marks the id column. With firstColumn 3 and idColumn 4 it falls on the
            // second child, k = 1.
            auto *ci = addItem(ti, ToWindows1252(col), TOPIC_COLUMN,
                               topic.firstColumn + k == topic.idColumn ? 11 : 7);
            ci->setData(0, kRoleTopic, int(t));
            ++k;
        }
        // A topic that is the only one is shown opened.
        if (topics.topics.size() == 1)
            ti->setExpanded(true);
    }
    presentations->setExpanded(true);
    available->setExpanded(true);
}

// Turns the selection into the wizard's presentation. The first selected item of a fitting kind
// decides: a presentation is handed on as it is, while a topic column starts a new descriptor that
// takes every selected topic column, whichever topic it belongs to. False means nothing fitting
// was selected, and descr is then left alone.
bool TopicsPage::Next(const std::vector<QTreeWidgetItem *> &selected, OBJHANDLE *descr)
{
    OBJectKernel *kernel = PresKernelOf(window_);
    const QTreeWidgetItem *first = nullptr;
    for (const QTreeWidgetItem *item : selected)
        if (const int kind = item->data(0, kRoleKind).toInt();
            kind >= TOPIC_PRESENTATION && kind <= TOPIC_COLUMN) {
            first = item;
            break;
        }
    if (!first || !kernel)
        return false;
    switch (first->data(0, kRoleKind).toInt()) {
    case TOPIC_PRESENTATION:
        *descr = OBJHANDLE(first->data(0, kRoleHandle).toUInt());
        return true;
    case TOPIC_PRES_COLUMN:
        *descr = 0;
        return true;
    default:
        break;
    }
    // The new presentation is named after the first selected column and has no type yet; the kind
    // page asks for that.
    const OBJHANDLE d = CreatePresDescr(kernel, PRES_NONE, itemText(first).c_str());
    for (const QTreeWidgetItem *item : selected) {
        if (item->data(0, kRoleKind).toInt() != TOPIC_COLUMN)
            continue;
        const int t = item->data(0, kRoleTopic).toInt();
        if (t < 0 || size_t(t) >= topics.topics.size())
            continue;
        const PresTopic &topic = topics.topics[size_t(t)];
        const QTreeWidgetItem *parent = item->parent();
        const int position = parent->indexOfChild(const_cast<QTreeWidgetItem *>(item));
        const std::string name = itemText(item);
        // Starts one past the topic's last column, which stands for no id column: firstColumn 2
        // with three columns gives 5. The loop replaces it when a child carries the id image.
        int32_t key = topic.firstColumn + parent->childCount();
        for (int k = 0; k < parent->childCount(); ++k)
            if (ImageOf(parent->child(k)) == 11) {
                key = topic.firstColumn + k;
                if (topic.sheet) {
                    const std::string keyName = itemText(parent->child(k));
                    // A sheet is asked for its own number of the column by name, and for its
                    // current id column if it answers -1. Topics without a window use the position
                    // in the tree.
                    key =
                        int32_t(SendMessageA(topic.sheet, SHEET_COLUMN_OF_NAME, 0, LPARAM(keyName.c_str())));
                    if (key == -1)
                        key = int32_t(SendMessageA(topic.sheet, SHEET_ID_COLUMN, 0, 0));
                }
            }
        // Must agree with what word and value hold below, as their meaning depends on the link
        // type.
        const uint16_t link = topic.sheet                                     ? LINK_SHEET
                              : topic.name.find("Excel") != std::string::npos ? LINK_DDE
                                                                              : LINK_CLIPBOARD;
        // For a sheet this is its window. For a spreadsheet range it packs the last row in the
        // upper 16 bits and the first row in the lower ones: rows 2 to 10 give 10 * 65536 + 2 =
        // 655362. It stays 0 for whole columns and for the clipboard.
        int32_t word = 0;
        int32_t value = topic.firstColumn + position;
        if (link == LINK_SHEET) {
            word = int32_t(topic.sheet);
            value = int32_t(SendMessageA(topic.sheet, SHEET_COLUMN_OF_NAME, 0, LPARAM(name.c_str())));
        } else if (link == LINK_DDE && topic.firstRow != 0) {
            word = int32_t(uint32_t(topic.lastRow) << 16 | uint32_t(topic.firstRow));
        }
        const OBJHANDLE c = CreatePresCol(kernel, d);
        FillPresCol(kernel, c, value, name.c_str(), word, link, topic.detail.c_str(), key);
    }
    *descr = d;
    return true;
}

// Deletes the selected presentations and presentation columns, passing over items of other kinds.
// The tree still shows the old state afterwards, so a caller that gets true has to call Fill.
bool TopicsPage::Delete(const std::vector<QTreeWidgetItem *> &selected)
{
    OBJectKernel *kernel = PresKernelOf(window_);
    if (!kernel)
        return false;
    const OBJHANDLE list = GetRootOBJect(window_, CLASS_PRESLIST);
    bool deleted = false;
    for (const QTreeWidgetItem *item : selected) {
        const int kind = item->data(0, kRoleKind).toInt();
        if (kind == TOPIC_PRESENTATION) {
            const OBJHANDLE d = OBJHANDLE(item->data(0, kRoleHandle).toUInt());
            // The handle dates from when the tree was filled, so it must still name a presentation
            // of this document before it is deleted.
            if (GetOBJectClassID(kernel, d) == CLASS_PRESDESCR && IsOBJectInDocument(kernel, d) &&
                DeletePresentation(kernel, d))
                deleted = true;
        } else if (kind == TOPIC_PRES_COLUMN && item->parent()) {
            const OBJHANDLE d = OBJHANDLE(item->parent()->data(0, kRoleHandle).toUInt());
            // A presentation keeps its last column.
            if (C_Count(kernel, d) < 2)
                continue;
            const std::string name = itemText(item);
            if (const OBJHANDLE c = FindColName(kernel, d, name.c_str())) {
                // The actualize below rewrites the presentation's block and
                // objects by the columns left: their copies go into the
                // deletion's step first, so that undoing it gives each
                // object its own columns' values back.
                Undo_ChangeObject(kernel, d);
                for (const OBJHANDLE p : PresReferenced(kernel, d, REF_PRES_RESULT))
                    Undo_ChangeObject(kernel, p);
                DeletePresentation(kernel, c);
                // After the deletion, so that the legend takes the name of a column that is left,
                // and before the undo step is closed, so that the title change belongs to it.
                retitleLegend(window_, d, name);
                FailureReport failure;
                ActualizePresentation(window_, d, &failure);
                ShowFailure(window_, failure);
                deleted = true;
            }
        }
    }
    // Nothing was deleted: no undo step is made, the document is not marked as changed and the
    // page keeps its state.
    if (!deleted)
        return false;
    // The layer goes with the last presentation, in the same undo step;
    // one that still holds objects the user put there stays, as they would
    // be left on no layer, out of sight.
    if (P_Count(kernel, list) == 0)
        if (const OBJHANDLE layer = PresLayerOf(window_);
            layer && GetNumberOfReferencesFrom(kernel, layer, REF_LAYER_MEMBER) == 0)
            Undo_DeleteOBJect(kernel, layer);
    // Called once, after the loop and the layer, so a single undo brings back everything this call
    // removed.
    Undo_SetNewStep(window_, kernel, kUndoPresentationDelete);
    // A deletion is a change of the document: closing it asks to save.
    if (_WNDRES *rec = GetWndRes(window_))
        rec->flags |= WNDRES_MODIFIED;
    // State 2 makes the dialog's Next button finish the wizard instead of asking for a selection.
    state = 2;
    return true;
}

// Makes a topic column the id column. Items of another kind and the column that is the id column
// already are left alone.
void TopicsPage::SetId(QTreeWidgetItem *item)
{
    if (!item || item->data(0, kRoleKind).toInt() != TOPIC_COLUMN || ImageOf(item) != 7)
        return;
    QTreeWidgetItem *parent = item->parent();
    // Every sibling goes back to the plain image first, so a topic has at most one id column; Next
    // relies on that when it looks for image 11.
    for (int k = 0; k < parent->childCount(); ++k)
        setImage(parent->child(k), 7);
    setImage(item, 11);
    const int t = item->data(0, kRoleTopic).toInt();
    if (t < 0 || size_t(t) >= topics.topics.size())
        return;
    PresTopic &topic = topics.topics[size_t(t)];
    const int position = parent->indexOfChild(item);
    // Kept in the topic as well as in the image, so that the mark survives the next Fill.
    topic.idColumn = topic.firstColumn + position;
    if (topic.sheet)
        SendMessageA(topic.sheet, SHEET_SET_ID_COLUMN, WPARAM(position), 0);
}

void TopicsPage::PopupMenu(QTreeWidgetItem *item, const QPoint &global,
                           const std::function<void()> &deleteSelected)
{
    // A click beside the items counts as a root and opens no menu.
    const int kind = item ? item->data(0, kRoleKind).toInt() : TOPIC_ROOT;
    if (kind == TOPIC_ROOT)
        return;
    const HMENU bar = LoadMenuA(MapInstance(), kTopicsMenu);
    const HMENU popup = GetSubMenu(bar, 0);
    if (!popup) {
        DestroyMenu(bar);
        return;
    }
    // One menu resource serves all kinds, and the commands that do not apply are removed: a
    // presentation loses the id and properties commands, a presentation's column the id command,
    // and a topic's column the delete command.
    if (kind == TOPIC_PRESENTATION) {
        DeleteMenu(popup, kTopicsMenuSetId, MF_BYCOMMAND);
        DeleteMenu(popup, kTopicsMenuProperties, MF_BYCOMMAND);
    } else if (kind == TOPIC_PRES_COLUMN) {
        DeleteMenu(popup, kTopicsMenuSetId, MF_BYCOMMAND);
    } else {
        DeleteMenu(popup, kTopicsMenuDelete, MF_BYCOMMAND);
    }
    CheckMenuItem(popup, kTopicsMenuProperties,
                  MF_BYCOMMAND | (ShowsDetails(item) ? MF_CHECKED : MF_UNCHECKED));
    // TPM_RETURNCMD makes the call return the chosen command's id, or 0 when the menu is
    // dismissed, instead of sending it to a window.
    const UINT picked =
        UINT(TrackPopupMenu(popup, TPM_RETURNCMD | TPM_RIGHTBUTTON, global.x(), global.y(), 0));
    // Only the commands the menu offered count.
    const bool offered = GetMenuState(popup, picked, MF_BYCOMMAND) != 0xFFFFFFFF;
    // Only now, after the state was asked for: the popup belongs to the bar and is destroyed with
    // it.
    DestroyMenu(bar);
    if (!offered)
        return;
    switch (picked) {
    case kTopicsMenuDelete:
        // A successful deletion refills the tree and so destroys the item; nothing may use it
        // after this call.
        deleteSelected();
        break;
    case kTopicsMenuSetId:
        SetId(item);
        break;
    case kTopicsMenuProperties:
        Properties(item);
        break;
    default:
        break;
    }
}

// The text itself is the only record of whether the detail is shown; there is no separate flag to
// keep in step.
bool TopicsPage::ShowsDetails(const QTreeWidgetItem *item)
{
    return item && item->text(0).contains(QStringLiteral("  - "));
}

// Switches the detail of a column on or off: "Income" becomes "Income  -  " and the topic's
// detail, and the next call cuts it back to "Income".
void TopicsPage::Properties(QTreeWidgetItem *item)
{
    if (!item)
        return;
    const int kind = item->data(0, kRoleKind).toInt();
    if (kind != TOPIC_PRES_COLUMN && kind != TOPIC_COLUMN)
        return;
    const std::string name = itemText(item);
    if (ShowsDetails(item)) {
        item->setText(0, FromWindows1252(name.c_str()));
        return;
    }
    std::string detail;
    if (kind == TOPIC_PRES_COLUMN && item->parent()) {
        OBJectKernel *kernel = PresKernelOf(window_);
        const OBJHANDLE d = OBJHANDLE(item->parent()->data(0, kRoleHandle).toUInt());
        PresColumnRecord r;
        // The length is bounded by the field's size, as a topic that fills it may have no
        // terminating zero. When the column cannot be read, the detail stays empty.
        if (PresColumnRead(kernel, FindColName(kernel, d, name.c_str()), &r))
            detail.assign(r.topic, strnlen(r.topic, sizeof r.topic));
    } else {
        const int t = item->data(0, kRoleTopic).toInt();
        if (t >= 0 && size_t(t) < topics.topics.size())
            detail = topics.topics[size_t(t)].detail;
    }
    // The separator must begin with the two blanks, hyphen and blank that itemText and
    // ShowsDetails search for. It is added even for an empty detail, so the next call still
    // switches it off.
    item->setText(0, FromWindows1252((name + "  -  " + detail).c_str()));
}

extern "C" {

// On entry descr holds the current presentation or 0. It is written only when Next accepts a
// selection, so cancelling leaves it unchanged.
int PresTopicsPageRun(HWND window, TopicsPage *page, OBJHANDLE *descr)
{
    if (!page || !descr)
        return WIZ_CANCEL;
    TopicsPageDialog dialog(kTopicsTree, pageText(kStrNext, "Next"));
    dialog.setWindowTitle(QStringLiteral("Presentation Wizard - Which Topics ?"));
    QTreeWidget *tree = dialog.tree;
    QPushButton *help = dialog.help, *cancel = dialog.cancel, *next = dialog.next;
    tree->setHeaderHidden(true);
    tree->setIconSize(QSize(kTopicsImageSize, kTopicsImageSize));
    // Declared after the dialog, so it is destroyed before the tree it works on.
    CMultiSelTreeCtrl multi(tree);
    dialog.resize(dialog.minimumSize().expandedTo(QSize(360, 320)));
    dialog.LayOut();
    // The page object is used again when the user comes back, so its state starts over: 0 is
    // nothing chosen, 1 something chosen, 2 something deleted.
    page->state = 0;
    page->Fill(tree, *descr);
    // A current presentation is enough to go on without a click.
    next->setEnabled(*descr != 0);
    auto chosen = [&] {
        for (QTreeWidgetItem *item : multi.SelectedItems()) {
            const int kind = item->data(0, kRoleKind).toInt();
            if (kind == TOPIC_PRESENTATION || kind == TOPIC_COLUMN)
                return true;
        }
        return false;
    };
    multi.onLeftClick = [&] {
        if (chosen()) {
            next->setEnabled(true);
            next->setText(pageText(kStrNext, "Next"));
            // A choice made after a deletion replaces state 2, so the button reads Next again and
            // leads on to the next page.
            page->state = 1;
        } else if (page->state != 2) {
            // Reached only when nothing was deleted; after a deletion, Finish stays enabled with
            // an empty selection.
            next->setEnabled(false);
            page->state = 0;
        }
    };
    auto deleteSelected = [&] {
        if (page->Delete(multi.SelectedItems())) {
            // Filled without a current presentation, as the one given on entry may be among those
            // just deleted.
            page->Fill(tree, 0);
            next->setEnabled(true);
            next->setText(pageText(kStrFinish, "Finish"));
        }
    };
    multi.onDeleteKey = deleteSelected;
    multi.onRightClick = [&](QTreeWidgetItem *item, QPoint at) {
        page->PopupMenu(item, tree->viewport()->mapToGlobal(at), deleteSelected);
    };
    QObject::connect(next, &QPushButton::clicked, &dialog, [&] {
        // The deletion is already in the document, so finishing here only has to end the wizard.
        if (page->state == 2) {
            dialog.done(WIZ_CANCEL);
            return;
        }
        // A separate variable, so that a refused selection does not overwrite the current
        // presentation, with which the branch below goes on.
        OBJHANDLE d = 0;
        if (page->Next(multi.SelectedItems(), &d)) {
            *descr = d;
            dialog.done(WIZ_NEXT);
        } else if (*descr) {
            dialog.done(WIZ_NEXT);
        }
    });
    QObject::connect(cancel, &QPushButton::clicked, &dialog, [&dialog] { dialog.done(IDCANCEL); });
    QObject::connect(help, &QPushButton::clicked, &dialog, [window] { GormF1Help(window, kTopicsTemplate); });
    // F1, the help command, asks for the page's help wherever the focus is.
    HelpOnF1(&dialog, help);
    // The page takes the whole stored rectangle, where a screen shows it.
    RECT stored;
    if (WizardRectGet(&stored) && QGuiApplication::screenAt(QPoint(stored.left, stored.top)))
        dialog.setGeometry(QRect(QPoint(stored.left, stored.top),
                                 QSize(stored.right - stored.left, stored.bottom - stored.top)));
    const int r = RunModalDialog(dialog, kTopicsTemplate, window);
    // Any result but Next, such as Cancel or Escape, ends as WIZ_CANCEL.
    return r == WIZ_NEXT ? WIZ_NEXT : WIZ_CANCEL;
}

// Shows the kind buttons with the descriptor's present type chosen and returns the button that
// closed the page. The type is written for every result, cancelling included, so the caller must
// look at the result before using it.
int PresKindPageRun(HWND window, OBJHANDLE descr, uint16_t *type)
{
    OBJectKernel *kernel = PresKernelOf(window);
    if (!kernel || !type)
        return WIZ_CANCEL;
    uint16_t chosen = P_GetId(kernel, descr);
    // The chosen type is used as an index into the buttons below, so a value outside the range
    // starts at the first kind.
    if (chosen < PRES_DOTS || chosen > PRES_GRID)
        chosen = PRES_DOTS;
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Presentation Wizard - Which Presentation ?"));
    auto *layout = new QVBoxLayout(&dialog);
    auto *pictures = new QHBoxLayout;
    std::vector<QPushButton *> kinds;
    const std::vector<QImage> images = KindPictures();
    for (uint16_t t = PRES_DOTS; t <= PRES_GRID; ++t) {
        const size_t k = size_t(t - PRES_DOTS);
        auto *b = new QPushButton(&dialog);
        b->setToolTip(FromWindows1252(kKindNames[k]));
        b->setAccessibleName(b->toolTip());
        // Without a picture the button shows the kind's name instead.
        if (k < images.size()) {
            b->setIcon(QIcon(QPixmap::fromImage(images[k])));
            b->setIconSize(images[k].size());
        } else {
            b->setText(b->toolTip());
        }
        SetDialogItemId(b, t + kKindButtonOffset);
        b->setCheckable(true);
        // ENTER on a picture finishes the page with its kind (Finish
        // answers the dialog's OK); the focus has already chosen the kind.
        b->setAutoDefault(false);
        kinds.push_back(b);
        pictures->addWidget(b);
    }
    // Makes the checked buttons match chosen, so that exactly one is down.
    auto show = [&] {
        for (size_t k = 0; k < kinds.size(); ++k)
            kinds[k]->setChecked(PRES_DOTS + k == chosen);
    };
    // A button that gets the focus (by a click or the keyboard) chooses its
    // kind.
    FocusChooses focus;
    focus.chose = [&](QObject *watched) {
        for (size_t k = 0; k < kinds.size(); ++k)
            if (kinds[k] == watched)
                chosen = uint16_t(PRES_DOTS + k);
        show();
    };
    for (size_t k = 0; k < kinds.size(); ++k) {
        kinds[k]->installEventFilter(&focus);
        // A click on a checkable button toggles it, so clicking the chosen kind again would
        // release it; show() presses it again. The index is captured by value because it changes
        // with the loop, the rest by reference because it outlives the modal run.
        QObject::connect(kinds[k], &QPushButton::clicked, &dialog, [&, k] {
            chosen = uint16_t(PRES_DOTS + k);
            show();
        });
    }
    show();
    kinds[size_t(chosen - PRES_DOTS)]->setFocus();
    layout->addLayout(pictures);
    auto *row = new QHBoxLayout;
    const struct {
        const char *text;
        int id;
    } buttons[] = {{"&Help", kHelpButtonId},
                   {"Cancel", IDCANCEL},
                   {"< Back", WIZ_BACK},
                   {"Next >", WIZ_NEXT},
                   {"Finish", WIZ_FINISH}};
    const OBJHANDLE list = GetRootOBJect(window, CLASS_PRESLIST);
    for (const auto &b : buttons) {
        auto *button = WithItemId(new QPushButton(FromWindows1252(b.text), &dialog), b.id);
        row->addWidget(button);
        const int id = b.id;
        QObject::connect(button, &QPushButton::clicked, &dialog, [&, id] {
            if (id == kHelpButtonId) {
                GormF1Help(window, kKindTemplate);
                return;
            }
            // A second ranges presentation only brings a message; the page closes with the pressed
            // button all the same. Back and Cancel do not ask.
            if ((id == WIZ_NEXT || id == WIZ_FINISH) && chosen == PRES_RANGES &&
                anyPresentationOfType(kernel, list, PRES_RANGES))
                MessageBoxA(window, LoadStringMapOr(kStrSecondRanges, kSecondRangesText).c_str(), "",
                            MB_OK | MB_ICONEXCLAMATION);
            dialog.done(id);
        });
    }
    layout->addLayout(row);
    DialogItemAs<QPushButton>(&dialog, WIZ_FINISH)->setDefault(true);
    WizardHelpKey(dialog, window, kKindTemplate);
    WizardWindowPlace(&dialog);
    const int r = RunModalDialog(dialog, kKindTemplate, window);
    *type = chosen;
    // Only the three page buttons pass through; Cancel and Escape both become WIZ_CANCEL.
    return r == WIZ_NEXT || r == WIZ_FINISH || r == WIZ_BACK ? r : WIZ_CANCEL;
}

// Returns 0 only when the window has no kernel; 1 says that the wizard ran, even if the user
// cancelled it.
int PresentationWizard(HWND window)
{
    if (!PresKernelOf(window))
        return 0;
    // Ties the page functions to the wizard's interface. The one TopicsPage lives as long as the
    // wizard, so going back to the first page finds the same topics and id columns.
    class Pages : public PresWizardPages {
    public:
        explicit Pages(HWND w) : window(w), topics(w) {}
        int Topics(OBJHANDLE *d) override { return PresTopicsPageRun(window, &topics, d); }
        int Kind(OBJHANDLE d, uint16_t *t) override { return PresKindPageRun(window, d, t); }
        int KindPage(OBJHANDLE d) override { return PresKindWizard(window, d); }
        HWND window;
        TopicsPage topics;
    } pages(window);
    PresWizardRun(window, pages);
    return 1;
}

} // extern "C"
