// The "Layers" tab as a person uses it: the user's shortcuts for Layer Mode,
// Theme Mode and Range Mode pressed on a document with themes and three
// scale ranges; each mode's rows as painted on the screen match the rows
// the list reports (their number, the heading glyphs, the layers' swatch
// colours).
#include "tests/editor/scenarios/scenario.h"
#include "tests/support/map_groups.h"

#include "editor/shell/catalogue/tool_catalogue.h"
#include "editor/shell/map/tpmap.h"

#include <map>

namespace {

constexpr int kRowHeight = 15;

QRgb RgbOf(int32_t bgr) { return qRgb(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

class LayerModes : public VelkastScenario {
protected:
    // Ctrl+1, Ctrl+2 and Ctrl+3 for tools 152 to 154.
    void StoreModeShortcuts()
    {
        std::vector<std::pair<std::string, uint32_t>> keys;
        for (int mode = 1; mode <= 3; ++mode) {
            char name[8];
            std::snprintf(name, sizeof name, "K%03X", 2 * 256 + '0' + mode);
            keys.emplace_back(name, uint32_t(TfrmButtons::IndexOfTool(uint8_t(151 + mode))));
        }
        StoreShortcuts(keys);
    }

    // Whether the screen shows the reported rows: every layer row's swatch
    // in its line and fill colours, no swatch on a heading, heading rows of
    // one glyph painted alike, and nothing painted below the last row.
    static bool RowsShown(const QImage &shot, const ReadOut &r, std::string &why)
    {
        const QStringList area = r.Line("layers");
        const QPoint origin(area.value(1).toInt(), area.value(2).toInt());
        const int height = area.value(4).toInt();
        const auto rows = r.Lines("layerrow");
        std::map<int, QImage> glyphs;
        for (const QStringList &row : rows) {
            const int top = origin.y() + row.value(0).toInt() * kRowHeight;
            if (top + kRowHeight > origin.y() + height)
                break;
            const bool layer = row.value(1) == "layer";
            const QRgb line = shot.pixel(origin.x() + 32 + 3, top + 3) & 0xFFFFFF;
            const QRgb fill = shot.pixel(origin.x() + 32 + 8, top + 8) & 0xFFFFFF;
            if (layer) {
                if (line != (RgbOf(row.value(4).toInt()) & 0xFFFFFF) ||
                    fill != (RgbOf(row.value(5).toInt()) & 0xFFFFFF)) {
                    why = "the swatch of " + row.value(2).toStdString();
                    return false;
                }
            } else {
                const QImage glyph = shot.copy(origin.x(), top, 14, kRowHeight);
                auto [it, fresh] = glyphs.emplace(row.value(3).toInt(), glyph);
                if (!fresh && it->second != glyph) {
                    why = "the glyph of " + row.value(2).toStdString();
                    return false;
                }
            }
        }
        // Below the last row the list is empty.
        const int below = origin.y() + int(rows.size()) * kRowHeight + 3;
        if (below < origin.y() + height) {
            const QRgb background = shot.pixel(origin.x() + 60, origin.y() + height - 2);
            for (int x = origin.x() + 2; x < origin.x() + 60; ++x)
                if (shot.pixel(x, below) != background) {
                    why = "something below the last row";
                    return false;
                }
        }
        return true;
    }
};

TEST_F(LayerModes, EachModesRowsArePaintedAsTheListHasThem)
{
    StoreModeShortcuts();
    const QString file = MakeDocument("themes.mpd", [](TPMap &map) {
        struct Spec {
            const char *name;
            int32_t line, fill;
            int from, to; // scale denominators, 0 unbounded
            const char *theme;
        };
        const Spec specs[] = {
            {"Roads", 0x2040C0, 0x80C0F0, 0, 0, "Transport"},
            {"Rail", 0x404040, 0xB0B0B0, 0, 5000, "Transport"},
            {"Rivers", 0xC08020, 0xF0D090, 2500, 10000, "Water"},
            {"Lakes", 0xA06010, 0xE0C080, 2500, 10000, "Water"},
            {"Trees", 0x208020, 0x90E090, 0, 5000, nullptr},
        };
        std::map<std::string, IKrtObject> themes;
        for (const char *name : {"Transport", "Water"})
            themes[name] = AddThemeGroup(map, name);
        for (const Spec &s : specs) {
            const IKrtObject layer = map.NewLayer(s.name, 0);
            map.SetLayerLineStyle(layer, 0, 2, s.line, 1);
            map.SetLayerFill(layer, uint32_t(s.fill), 0, 1);
            const IKrtLayer l = layer.Layer();
            l.PutVisibleFromScale(s.from ? 1.0 / s.from : 0);
            l.PutVisibleToScale(s.to ? 1.0 / s.to : 0);
            layer.PutLayer(l);
            if (s.theme)
                map.AddLayerToTheme(themes[s.theme], layer);
        }
        map.SetActiveLayer(map.GetLayerByName("Roads"));
    });
    Start({file});
    const struct {
        const char *keys;
        int mode;
        const char *name;
        std::vector<QString> headings;
    } modes[] = {
        {"ctrl+2", 2, "themes", {"Root", "Transport", "Water"}},
        {"ctrl+3", 3, "ranges", {"1:1 - 1:5000", "1:2500 - 1:10000", "Visible at all Scales"}},
        {"ctrl+1", 1, "layers", {}},
    };
    for (const auto &m : modes) {
        // The map window has the keyboard, as after a click on it.
        Key(m.keys);
        // The list takes its new mode before it has built the mode's rows:
        // the rows count once headings show exactly where the mode has them.
        const ReadOut r = WaitFor(std::string("mode ") + m.name, [&](const ReadOut &out) {
            bool headed = false;
            for (const QStringList &row : out.Lines("layerrow"))
                headed = headed || row.value(1) == "heading";
            return out.Line("layers").value(0).toInt() == m.mode && !out.Lines("layerrow").empty() &&
                   headed == !m.headings.empty();
        });
        std::vector<QString> headings;
        int layers = 0;
        for (const QStringList &row : r.Lines("layerrow")) {
            if (row.value(1) == "heading")
                headings.push_back(row.value(2));
            else
                ++layers;
        }
        EXPECT_EQ(headings, m.headings) << m.name;
        if (m.mode == 1) {
            EXPECT_GE(layers, 5) << "every layer of the document is listed";
        }
        if (m.mode == 3) {
            EXPECT_EQ(layers, int(r.Lines("layerrow").size()) - 3) << "ranges start expanded";
        }
        std::string why;
        WaitForScreen(m.name, "the rows of the " + std::string(m.name) + " mode",
                      [&](const QImage &shot) { return RowsShown(shot, Current(), why); });
    }
}

} // namespace
