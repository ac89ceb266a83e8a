/*
 * Puts a DXF drawing's prepared items onto the map. Build gets the text factor from the page and
 * has Prepare run before Draw; Draw first has MakeLayers find or create the map layers, then adds
 * each layer's items as polygons, groups, symbols or texts. The made layers run parallel to
 * Layers, so one index serves both lists.
 */
#include "editor/exchange/dxf_drawing.h"

#include "editor/shell/map/tpmap.h"
#include "editor/shell/support/file_progress.h"

#include <QCoreApplication>
#include <QProgressBar>

#include <algorithm>

namespace {

constexpr int kLayerEvent = meContentChanged;
// The symbol font's filled dot.
constexpr char kPointCharacter = char(108);

} // namespace

// An entry stays null for a drawing layer without items, so no empty map layer is made for it, and
// also where the map gave no layer.
std::vector<IKrtObject> TDXFDrawing::MakeLayers(TPMap &map)
{
    std::vector<IKrtObject> made(Layers.size());
    // The event is held while layers are added and fired once by hand at the end; the catch ends
    // the hold too, so that an exception does not leave it in force.
    map.HoldEvent(kLayerEvent);
    try {
        // Rules go first, so the second loop only fills the entries they left null. A map layer
        // that already has the rule's number is used with its own style; only a new one gets the
        // rule's colours and lines.
        if (Rules) {
            for (const TDXFAliasLayer &rule : Rules->Rules) {
                const auto it = index_.find(DXFLayerKey(rule.Code));
                if (it == index_.end() || Layers[it->second].MapItems.empty())
                    continue;
                IKrtObject layer = map.GetLayerByNumber(rule.LayerNumber);
                if (!layer) {
                    layer = map.NewLayer(rule.LayerName, rule.LayerNumber);
                    if (layer) {
                        map.SetLayerLineStyle(layer, rule.LineStyle, 1, rule.LineColour, 1);
                        map.SetLayerFill(layer, rule.FillColour, 0, rule.NoFill ? 0 : 1);
                    }
                }
                made[it->second] = layer;
            }
        }
        for (size_t i = 0; i < Layers.size(); ++i) {
            if (made[i] || Layers[i].MapItems.empty())
                continue;
            // A leading underscore turns into a blank: "_ROADS" becomes " ROADS".
            std::string name = Layers[i].MapName;
            // A lone "_" keeps its underscore: a layer named by one blank is
            // one the layer list purges, with everything drawn on it.
            if (name.size() > 1 && name[0] == '_')
                name[0] = ' ';
            const IKrtObject layer = map.NewLayer(name, map.NextLayerNumber());
            if (layer) {
                map.SetLayerLineStyle(layer, 0, 1, DXFMapColour(Layers[i].Colour), 1);
                map.SetLayerFill(layer, 0, 0, 0);
            }
            made[i] = layer;
        }
    } catch (...) {
        map.HoldEvent(0);
        throw;
    }
    map.HoldEvent(0);
    map.FireEvent(kLayerEvent);
    return made;
}

// Returns the number of objects added, leaving out those the map did not make.
int TDXFDrawing::Draw(TPMap &map)
{
    const IKrtObject parking = map.GetLayerByNumber(kPenParkingLayer);
    const std::vector<IKrtObject> mapLayers = MakeLayers(map);
    size_t total = 0;
    for (const TDXFDrawingLayer &l : Layers)
        total += l.MapItems.size();
    int count = 0;
    TFontSpec font{"Arial", 8, 0};
    for (size_t i = 0; i < Layers.size(); ++i) {
        // Items whose layer could not be made go to the parking layer instead of being lost.
        const IKrtObject &layer = mapLayers[i] ? mapLayers[i] : parking;
        for (const TDXFMapItem &m : Layers[i].MapItems) {
            switch (m.Kind) {
            case TDXFItem::diOutline:
                if (map.AddPolyGeometry(m.Polys[0], layer))
                    ++count;
                break;
            case TDXFItem::diGroup: {
                if (m.Polys.empty())
                    break;
                const IKrtGroup named = IKrtGroup::New();
                named.PutName(m.GroupName);
                const IKrtObject group = map.AddObject(named);
                for (const TPoly &poly : m.Polys) {
                    // Without a group object the polygons are still drawn, just ungrouped. Each
                    // one counts, the group itself does not: a group of three adds 3.
                    const IKrtObject o = map.AddPolyGeometry(poly, layer);
                    if (o && group)
                        map.AddToGroup(o, group);
                    count += o ? 1 : 0;
                }
                break;
            }
            case TDXFItem::diPoint:
                if (map.NewSymbol(kPointCharacter, m.X, m.Y, 10, layer))
                    ++count;
                break;
            case TDXFItem::diText: {
                // One font serves all texts, so its size is set anew each time, and is at least 1.
                font.Size = std::max(1, m.Text.Size);
                const IKrtObject text = map.NewText(m.Text.Text, m.Text.X, m.Text.Y, &font, layer);
                if (text) {
                    map.SetTextStyle(text, 0, m.Text.Horizontal, m.Text.Vertical, m.Text.Degrees);
                    ++count;
                }
                break;
            }
            }
        }
        // Updated once per drawing layer, with events processed so that the bar can repaint during
        // the import.
        if (Progress && total > 0) {
            ShowProgress(Progress, count, int64_t(total));
            QCoreApplication::processEvents();
        }
    }
    return count;
}

bool TDXFDrawing::Build(TPMap &map, double scale, bool utf8Texts)
{
    const IKrtPage page = map.GetPage();
    // Without a page the factor is 0, and Prepare decides what to do with it. If it refuses, Draw
    // is not reached and no layer is made.
    const double factor = page ? TextFactor(page.IsPortrait(), page.Scale()) : 0;
    if (!Prepare(scale, factor, utf8Texts))
        return false;
    Draw(map);
    return true;
}
