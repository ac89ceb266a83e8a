// One-click tools on a document's identifiers and layers: descriptions
// rewritten as areas in acres, and the layers or the identifiers listed in
// a comma-separated scratch file that the desktop opens in a spreadsheet.
#pragma once

#include "editor/shell/tools/tool_base.h"

#include <cstdint>
#include <string>
#include <vector>

inline constexpr uint8_t kHaToAcreToolId = 49;
inline constexpr uint8_t kIDListToolId = 91;
inline constexpr uint8_t kLayerDataToolId = 164;

// Hectares in one of the area unit (ids 16..31); 0 for any other id.
double HectaresPerAreaUnit(int32_t unit);
// An area in acres as a description: two decimals, a point whatever the
// locale.
std::string AcresText(double hectares);

// Where the lists go: "Scratch.csv" in the local data folder.
std::string ScratchFileName();

// Each object with a shown description gets its area in acres as its
// description, after a Yes to the question.
class THaToAcreTool : public TMapCommandTool {
public:
    explicit THaToAcreTool(TToolMgr &mgr, uint8_t id = kHaToAcreToolId) : TMapCommandTool(mgr, id) {}
    bool Enabled() const override { return true; }
    void Run() override;
    void Convert();
};

// The layers, one line each: name, number, fill colour, theme.
class TLayerDataTool : public TMapCommandTool {
public:
    explicit TLayerDataTool(TToolMgr &mgr, uint8_t id = kLayerDataToolId) : TMapCommandTool(mgr, id) {}
    bool Enabled() const override { return true; }
    void Run() override;
    // The lines of the list.
    std::vector<std::string> LayerLines() const;
    // Writes the list to the file (the scratch file when empty) and opens
    // it; false, after a message, when it cannot be written.
    bool ListLayers(const std::string &file = {});
};

// The objects' identifiers and descriptions, one line each; private
// identifiers (beginning with "_") are left out.
class TIDListTool : public TMapCommandTool {
public:
    explicit TIDListTool(TToolMgr &mgr, uint8_t id = kIDListToolId) : TMapCommandTool(mgr, id) {}
    bool Enabled() const override { return true; }
    void Run() override;
    std::vector<std::string> IDLines() const;
    bool ListIDs(const std::string &file = {});
};
