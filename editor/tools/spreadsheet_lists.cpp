#include "editor/tools/spreadsheet_lists.h"

#include "editor/shell/map/krt_list.h"
#include "editor/shell/map/map_scopes.h"
#include "editor/shell/map/tpmap.h"
#include "editor/shell/support/csv_fields.h"
#include "editor/shell/support/global.h"
#include "editor/shell/support/messages.h"
#include "editor/shell/support/numbers.h"
#include "editor/shell/tools/tool_manager.h"

#include "platform/wait_cursor.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr double kAcresPerHectare = 2.471054;
// The document's area unit is its units of kind 4.
constexpr int32_t kAreaUnitKind = 4;
// The new descriptions' undo step ("Object Edit").
constexpr int32_t kAcresStep = 15;

// How many of each area unit (ids 16..31) make one square metre, as the
// control's unit table has them.
constexpr double kAreaUnitsPerSquareMetre[] = {
    100000000.0,
    1000000.0,
    10000.0,
    1.0,
    0.000001,
    1.0,
    1.0,
    1550.003100006,
    10.76391041671,
    1.195990046301,
    1.0,
    0.0000003861232717311,
    0.01,
    0.0001,
    0.0002471051630153,
    0.0001813565469713,
};
constexpr int32_t kFirstAreaUnit = 16;

constexpr const char *kConvertQuestion =
    "This tool will change the \"Description\" value of EVERY object that has a \"Description\" text "
    "label.\r\rThe new value will be the object's area in acres. The text label will also be updated.";

// Six upper-case hexadecimal digits of the colour as stored.
std::string HexColour(int32_t colour)
{
    char text[16];
    std::snprintf(text, sizeof text, "%06X", unsigned(colour) & 0xFFFFFFu);
    return text;
}

std::string FileOrScratch(const std::string &file) { return file.empty() ? ScratchFileName() : file; }

} // namespace

double HectaresPerAreaUnit(int32_t unit)
{
    const int32_t i = unit - kFirstAreaUnit;
    if (i < 0 || i >= int32_t(std::size(kAreaUnitsPerSquareMetre)))
        return 0;
    // One unit is 1 / factor square metres; a hectare is 10^4 of them.
    return 1.0 / (kAreaUnitsPerSquareMetre[i] * 10000.0);
}

std::string AcresText(double hectares) { return FormatFixed(hectares * kAcresPerHectare, 2); }

std::string ScratchFileName() { return Global().LocalDataFolder() + "Scratch.csv"; }

// --- Hectares to acres ---

void THaToAcreTool::Run() { Convert(); }

void THaToAcreTool::Convert()
{
    if (!map_)
        return;
    TIdents &idents = map_->Idents;
    idents.Build();
    if (!AskYesNoOnMap(kConvertQuestion))
        return;
    const double perUnit = HectaresPerAreaUnit(map_->GetUnits(kAreaUnitKind));
    if (perUnit <= 0) {
        ErrorMessage("The document's area unit is not known: no description was changed.");
        return;
    }
    const WaitCursor hourglass;
    // The control marks the document modified for each new description.
    // They are one step, which Undo takes back alone; descriptions that
    // already give the acres leave none.
    InUndoStepIfChanged(*map_, kAcresStep, [&] {
        for (int i = 0; i < idents.Count(); ++i) {
            const IKrtObject o = idents.GetItem(i);
            const int32_t label = o ? o.GetHSecondaryID() : 0;
            if (label < 1)
                continue;
            const std::string acres = AcresText(o.Area() * perUnit);
            if (o.SecondaryID() == acres)
                continue;
            o.PutSecondaryID(acres);
            if (const IKrtObject text = map_->GetObject(label))
                text.Repaint();
        }
    });
    mgr_.RefreshUITools();
}

// --- Layer list ---

void TLayerDataTool::Run() { ListLayers(); }

std::vector<std::string> TLayerDataTool::LayerLines() const
{
    std::vector<std::string> lines;
    if (!map_)
        return lines;
    ForEachObject(map_->Control().MapLayers(), [&](const IKrtObject &o) {
        const IKrtLayer layer = o.Layer();
        std::string name = layer.Name();
        std::replace(name.begin(), name.end(), ',', ' ');
        const IKrtGroup theme = layer.Theme();
        lines.push_back(CsvLine({name, std::to_string(layer.Number()), HexColour(layer.FillColor()),
                                 theme ? theme.Name() : std::string()}));
        return true;
    });
    return lines;
}

bool TLayerDataTool::ListLayers(const std::string &file)
{
    return WriteAndOpenCsvFile(FileOrScratch(file), LayerLines());
}

// --- Identifier list ---

void TIDListTool::Run() { ListIDs(); }

std::vector<std::string> TIDListTool::IDLines() const
{
    std::vector<std::string> lines;
    if (!map_)
        return lines;
    ForEachObject(map_->Control().MapObjects(), [&](const IKrtObject &o) {
        const std::string primary = o.PrimaryID();
        const std::string secondary = o.SecondaryID();
        if ((!primary.empty() || !secondary.empty()) && primary.rfind('_', 0) != 0)
            lines.push_back(CsvLine({primary, secondary}));
        return true;
    });
    return lines;
}

bool TIDListTool::ListIDs(const std::string &file)
{
    return WriteAndOpenCsvFile(FileOrScratch(file), IDLines());
}
