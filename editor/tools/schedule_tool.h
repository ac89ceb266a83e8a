// The "Schedule" tab: the land parcels of chosen layers (polygons with an
// identifier, found on parcel layers or through their labels on label
// layers) listed with chosen columns and their total area, written as a
// comma-separated file for the spreadsheet or saved where the user says.
#pragma once

#include "editor/shell/map/krt_control.h"
#include "editor/shell/tools/tool_base.h"

#include <QPointer>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QTreeWidget;

inline constexpr uint8_t kScheduleToolId = 126;
inline constexpr uint8_t kScheduleOpenId = 127;
inline constexpr uint8_t kScheduleFileId = 128;

struct TScheduleRow {
    std::string parcel;
    std::vector<std::string> cells;
};

class TScheduleTool : public TORVUITool {
public:
    static constexpr const char *kColumnNames[4] = {"Layer", "Description", "Area", "OS Tile"};

    explicit TScheduleTool(TToolMgr &mgr, uint8_t id = kScheduleToolId) : TORVUITool(mgr, id) {}
    bool GetState(uint8_t id, bool &owned) override;
    void ToolClick(QObject *sender, uint8_t id, bool &handled) override;
    void BuildUI() override;
    std::string TabCaption() const override { return "Schedule"; }
    void Refresh() override;

    // 0: parcels on the chosen layers; 1: parcels whose labels are on them.
    void ApplyRule(int rule);
    int Rule() const { return rule_; }
    // The layers offered for the rule, by name, with their handles.
    std::vector<std::pair<std::string, int32_t>> OfferedLayers() const;
    void SelectLayers(const std::vector<int32_t> &handles);
    // The ticked columns from the check boxes, stored as "ScheduleCols";
    // false when the registry could not keep them.
    bool SetColumns();
    void Build();

    // The captions: "Parcel" and the ticked columns.
    const std::vector<std::string> &Columns() const { return columns_; }
    const std::vector<TScheduleRow> &Rows() const { return rows_; }
    double Total() const { return total_; }
    std::string TotalText() const;
    // The caption line and one line per row.
    std::vector<std::string> CsvLines() const;
    bool OpenInSpreadsheet(const std::string &file = {});
    bool ExportCSV();

    QCheckBox *ColumnBox(int i) const { return columnBoxes_[size_t(i)]; }
    QTreeWidget *ScheduleView() const { return schedule_; }
    QListWidget *LayerBox() const { return layers_; }
    QLabel *LayerCaption() const { return layerCaption_; }
    // The listing rule's buttons: 0 "Parcel Layer", 1 "Label Layer".
    QRadioButton *RuleButton(int rule) const { return rule == 1 ? labelRule_ : parcelRule_; }

private:
    void AddParcel(const IKrtObject &polygon);
    IKrtObject FindIdentifiedTwin(const IKrtObject &polygon) const;
    // The chosen layers in the order the layer list shows them.
    std::vector<int32_t> InListOrder(const std::vector<int32_t> &handles) const;

    int rule_ = 0;
    std::vector<IKrtObject> identified_;
    std::vector<int32_t> chosen_;
    std::vector<std::string> columns_{"Parcel"};
    std::vector<TScheduleRow> rows_;
    double total_ = 0;
    std::array<QPointer<QCheckBox>, 4> columnBoxes_;
    QPointer<QRadioButton> parcelRule_;
    QPointer<QRadioButton> labelRule_;
    QPointer<QLabel> layerCaption_;
    QPointer<QListWidget> layers_;
    QPointer<QLineEdit> unit_;
    QPointer<QTreeWidget> schedule_;
    QPointer<QLabel> totalBox_;
};
