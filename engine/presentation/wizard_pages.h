// The first two pages of the presentation wizard: the topics page (which
// columns of which source, or which existing presentation) and the kind
// page (which kind of presentation), and PresentationWizard, which walks
// them and the kinds' own pages. Each page runs through RunModalDialog, so
// a hook can work its controls (found by their numbers) without showing
// it.
#pragma once

#include "engine/map_export.h"
#include "engine/kernel/kernel_types.h"
#include "engine/presentation/spreadsheet_link.h"
#include "platform/types.h"

#include <functional>
#include <string>
#include <vector>

class QPoint;
class QTreeWidget;
class QTreeWidgetItem;

inline constexpr int kTopicsTemplate = 1067;
inline constexpr int kKindTemplate = 1068;
inline constexpr int kTopicsTree = 1070;
// The kind page's picture buttons: type + 48.
inline constexpr int kKindButtonOffset = 48;
// The topics page's menu (a resource holding one popup) and its commands.
inline constexpr unsigned kTopicsMenu = 1164;
inline constexpr int kTopicsMenuDelete = 1165;
inline constexpr int kTopicsMenuSetId = 1166;
inline constexpr int kTopicsMenuProperties = 1167;
inline constexpr int kHelpButtonId = 1072;
// The kind page's pictures (six stacked from the top, in the order of the
// types) and the topics tree's 16 x 16 images side by side (white the
// background).
inline constexpr char kKindPictures[] = "1069";
inline constexpr char kTopicsImages[] = "1100";
inline constexpr int kTopicsImageSize = 16;

// Strings of the pages.
inline constexpr unsigned kStrCurrentPresentations = 726;
inline constexpr unsigned kStrAvailableTopics = 727;
inline constexpr unsigned kStrSecondRanges = 770;
inline constexpr unsigned kStrNext = 771;
inline constexpr unsigned kStrFinish = 772;

inline constexpr char kSecondRangesText[] =
    "You have one presentation of this type. \n \nCreating a second may hide the first.";

// Item kinds of the topics tree (the items' data).
enum TopicsItemKind { TOPIC_ROOT = 0, TOPIC_PRESENTATION = 1, TOPIC_PRES_COLUMN = 2, TOPIC_COLUMN = 3 };

// The topics page's state over its tree, kept for one wizard run.
class TopicsPage {
public:
    explicit TopicsPage(HWND window);

    // Fills the tree: "Current Presentations" from the map's list and
    // "Available Topics" from the topics (collected once).
    void Fill(QTreeWidget *tree, OBJHANDLE current);
    // Next: the descriptor to continue with (0: none; kind 2 items end the
    // page with none); false when nothing is selected.
    bool Next(const std::vector<QTreeWidgetItem *> &selected, OBJHANDLE *descr);
    // Delete of the selected presentations and presentation columns, as
    // one undo step; true when something was deleted.
    bool Delete(const std::vector<QTreeWidgetItem *> &selected);
    // Makes the topic column the topic's identifier column (a data sheet is
    // told too).
    void SetId(QTreeWidgetItem *item);
    // Shows or hides a column's details after its name ("  -  " and the
    // topic it reads from).
    void Properties(QTreeWidgetItem *item);
    static bool ShowsDetails(const QTreeWidgetItem *item);
    // The item's image (an index into TopicsImages).
    static int ImageOf(const QTreeWidgetItem *item);
    // The commands the item's popup menu (1164) offers, in its order, and
    // whether Properties is checked; runs the one picked.
    void PopupMenu(QTreeWidgetItem *item, const QPoint &global, const std::function<void()> &deleteSelected);

    int state = 0; // 0 nothing chosen, 1 something chosen, 2 deleted
    PresTopicList topics;

private:
    void collect();
    bool collected_ = false;
    HWND window_;
};

extern "C" {

// Runs the topics page: 1071 Next (with *descr), 2 Cancel.
int PresTopicsPageRun(HWND window, TopicsPage *page, OBJHANDLE *descr);
// Runs the kind page: 1071, 1, 1073 or 2, with the chosen type.
int PresKindPageRun(HWND window, OBJHANDLE descr, uint16_t *type);
MAP_EXPORT int PresentationWizard(HWND window);

} // extern "C"
