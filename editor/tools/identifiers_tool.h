// The Identifiers tab: the document's identified objects listed, the
// selected object given an identifier and a description, their labels shown
// or hidden for many objects at once, identified objects selected, found
// or stripped of their identifiers, and the font of identifier labels.
#pragma once

#include "editor/shell/map/krt_control.h"
#include "editor/shell/tools/tool_base.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QSpinBox>
#include <cstdint>
#include <string>
#include <vector>

class QPainter;

class TToolBtn;

inline constexpr uint8_t kIdentifiersToolId = 86;
inline constexpr uint8_t kApplyIdsId = 87;
inline constexpr uint8_t kCancelIdsId = 88;
inline constexpr uint8_t kSelectIdObjectsId = 89;
inline constexpr uint8_t kRemoveIdsId = 90;

// What the tab computes, free of widgets.
class TIdentEdits {
public:
    enum TPending : int {
        IdChanged = 1,
        DescriptionChanged = 2,
        IdLabelChanged = 4,
        DescriptionLabelChanged = 8
    };
    static constexpr int kMaxIdentifier = 12;
    static constexpr int kMaxDescription = 31;

    // The texts here are the document's, in Windows-1252.
    // A leading "_" dropped, then at most 12 characters.
    static std::string Identifier(const std::string &typed);
    // At most 31 characters.
    static std::string Description(const std::string &typed);
    // The state of a check box over items: 0 none, 1 all, 2 mixed (grey).
    static int CheckState(const std::vector<bool> &shown);
    // The first item whose text begins with the search text, in any case;
    // -1 for an empty search or none.
    static int Find(const std::vector<std::string> &items, const std::string &search);
    static std::string AlreadyExists(const std::string &typed, const std::string &given);
    static std::string RemoveQuestion(int count);
};

class TIdentifiersTool : public TORVUITool {
public:
    TIdentifiersTool(TToolMgr &mgr, uint8_t id);

    void SetMap(TPMap *map) override;
    void BuildUI() override;
    void Refresh() override;
    bool GetState(uint8_t id, bool &owned) override;
    void ToolClick(QObject *sender, uint8_t id, bool &handled) override;
    void SelectionChanged(TPMap &map) override;

    void Apply();
    // Who asks for the tab to show the selection again: the map (its
    // selection changed), the list (a click) or the tool (Cancel, a removal).
    enum class TShowSender { Map, List, Tool };
    void ShowCurrent(TShowSender sender);
    // One item of the identifier list, as the list draws it.
    static void DrawItem(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index);
    void LocateIDs();
    void RemoveIDs();
    void Search(const std::string &text);
    // The selected identifier labels take the size edit's size (the size
    // edit changed) or the font combo's face (the combo changed).
    void OnLabelFont(QObject *control);
    // The combo and the size edit take the font of the labels of the
    // listed object in the middle of the list.
    void LoadLabelFont();

    QLineEdit *IdEdit() const { return id_; }
    QLineEdit *DescriptionEdit() const { return description_; }
    QCheckBox *ShowId() const { return showId_; }
    QCheckBox *ShowDescription() const { return showDescription_; }
    QCheckBox *ByDescription() const { return byDescription_; }
    QListWidget *List() const { return list_; }
    QLineEdit *SearchEdit() const { return search_; }
    QComboBox *FontCombo() const { return font_; }
    QSpinBox *SizeEdit() const { return size_; }
    int Pending() const { return pending_; }

private:
    void FillList();
    void OnEdit(QObject *control);
    // The label preferences: what a new identifier's and description's
    // show boxes start as.
    void CoupleLabels(QObject *control, bool noId, bool noDescription);
    void OnMapClosed(TPMap &map);
    void OnCommandChanged(TPMap &map);
    IKrtObject ItemObject(const QListWidgetItem *item) const;
    std::vector<IKrtObject> SelectedItemObjects() const;

    QPointer<QLineEdit> id_;
    QPointer<QLineEdit> description_;
    QPointer<QCheckBox> showId_;
    QPointer<QCheckBox> showDescription_;
    QPointer<QComboBox> font_;
    QPointer<QSpinBox> size_;
    QPointer<QCheckBox> byDescription_;
    QPointer<QLineEdit> search_;
    QPointer<QListWidget> list_;
    IKrtObject current_;
    int labelPreferences_ = 3;
    int pending_ = 0;
    bool filling_ = false;
};
