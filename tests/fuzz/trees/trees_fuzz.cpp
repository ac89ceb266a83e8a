// libFuzzer target of the tree survey files the editor reads, by kind:
//   0  a survey template: it loads or is refused, and a loaded one holds
//      its properties first and values of at most 99 characters;
//   1  a tree survey file: refused with the message, or its sample read,
//      its columns chosen as a layout would choose them and every record
//      read with each value inside its field's range;
//   2  "Tree Legends.txt": its templates each start with their TITLE line
//      and hold no empty line; each is drawn on a map of the fake control
//      (TREES_FAKE_CONTROL names its library), which leaves the drawing
//      flag down, no map event held, every drawn object on a legend layer,
//      and one undo step that gives the document back as it was.
#include "editor/exchange/survey_defn.h"
#include "editor/tools/tree_import.h"
#include "editor/tools/tree_legend.h"
#include "tests/fuzz/fuzz_support.h"

#include <QTemporaryDir>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#if TREES_FUZZ_KIND == 2
#include "editor/shell/map/tpmap.h"
#include "editor/shell/tools/krt_tool.h"
#include "tests/editor/fake_control/fake_control_ids.h"
#include "tests/fuzz/fuzz_servers.h"

#include <QApplication>
#include <QWidget>

#include <memory>
#endif

#ifndef TREES_FUZZ_KIND
#define TREES_FUZZ_KIND 0
#endif

namespace {

void Template(const std::string &path)
{
    TSurveyDefn defn;
    if (!defn.LoadFromFile(path))
        return;
    check(defn.Count() >= 1);
    check(defn.Title().size() <= 99);
    std::string title;
    TSurveyDefn::ReadTitle(path, title);
    check(title.size() <= 99);
}

void Survey(const std::string &path, uint8_t choice)
{
    TTreeImportModel model;
    if (!model.ScanFile(path)) {
        check(!model.Error().empty());
        return;
    }
    check(model.Delimiter() == '\t' || model.Delimiter() == ';' || model.Delimiter() == ',');
    // Columns from the first byte's bits, as a remembered layout or drops
    // would give them.
    for (int field = 0; field < kTreeFieldCount; ++field)
        model.SetColumn(field, (choice + field * 3) % (model.ColumnCount() + 2));
    model.BS2005 = choice & 1;
    model.UseDiameter = choice & 2;
    // A layout naming a column past the file is refused when read back.
    bool inside = true;
    for (int field = 0; field < kTreeFieldCount; ++field)
        inside = inside && model.Column(field) <= model.ColumnCount();
    const std::string setup = model.SaveSetup();
    check(setup.empty() || setup.size() == 26);
    if (!setup.empty())
        check(model.ApplyUserSetup(setup) == inside);
    TTreeSurvey survey;
    if (!model.CheckColumns().empty())
        return;
    model.ImportData(survey);
    check(model.SkippedLines() >= 0 && survey.Count() + model.SkippedLines() == model.RecordLines());
    check(model.SkippedMessage().empty() == (model.SkippedLines() == 0));
    for (int i = 0; i < survey.Count(); ++i) {
        const TTreeData &t = *survey.Tree(i);
        check(t.Category >= 0 && t.Category <= 4);
        check(t.Height >= 0 && t.Height <= 80);
        check(t.Stems == 0 || (t.Stems >= 1 && t.Stems <= 20));
        check(t.StemDiameter >= 0 && t.StemDiameter <= 22361);
        check(t.Easting >= -1e11 && t.Easting <= 1e11 && t.Northing >= -1e11 && t.Northing <= 1e11);
        for (int d = 0; d < 4; ++d)
            check(t.Radius(d) >= 0 && t.Radius(d) <= 10000);
    }
}

#if TREES_FUZZ_KIND == 2
const std::filesystem::path &Base()
{
    static const std::filesystem::path base = FuzzFolder("treelegend_fuzz");
    return base;
}

// The document as the fake control saves it.
std::string Saved(TPMap &map)
{
    const std::string path = (Base() / "legend.krt").string();
    check(map.Save(path));
    std::ifstream in(path, std::ios::binary);
    std::string bytes(std::istreambuf_iterator<char>(in), {});
    // The time of day of the save ("hh:mm:ss : Version") is left out.
    if (const size_t at = bytes.find(" : Version"); at != std::string::npos && at >= 8)
        bytes.replace(at - 8, 8, "hh:mm:ss");
    return bytes;
}

// Draws the template on the map, then takes the drawing back.
void DrawAndUndo(TPMap &map, const std::vector<std::string> &lines)
{
    static TTreeRandom random(1);
    TTreeLegend legend;
    legend.Map = &map;
    legend.Random = &random;
    legend.Heading = "Trees";
    legend.Extract();
    const std::string before = Saved(map);
    const int drawn = legend.Draw(lines);
    check(!legend.Drawing());
    check(map.Registry.Held == meNone);
    check(drawn >= 0 && size_t(drawn) == legend.Objects().size());
    // Drawn, or refused for want of a SIZE line before anything is done.
    check(legend.Layers().size() == 9 || (drawn == 0 && !legend.Error.empty()));
    for (const IKrtObject &o : legend.Objects()) {
        const IKrtObject layer = map.GetObject(o.hLayer());
        check(bool(layer));
        const int32_t type = layer.Layer().Number() - kTreeLayerBase;
        check(type >= tlBox && type <= tlText);
    }
    map.SetCommand(ToolIdToCommand(210)); // Undo
    check(Saved(map) == before);
}
#endif

void Legends(const std::string &path)
{
    std::vector<TTreeLegendTemplate> templates;
    if (!ReadTreeLegendTemplates(path, templates))
        return;
    for (const TTreeLegendTemplate &t : templates) {
        check(!t.Lines.empty());
        check(t.Lines.front().find('=') != std::string::npos);
        for (const std::string &line : t.Lines)
            check(!line.empty());
    }
#if TREES_FUZZ_KIND == 2
    static QWidget tab;
    static std::unique_ptr<TPMap> map;
    if (!map) {
        map = std::make_unique<TPMap>(&tab, kFakeMapClsid);
        map->SetPageScale(1250);
    }
    // A few templates of each input: drawing time stays bounded.
    for (size_t i = 0; i < templates.size() && i < 4; ++i)
        DrawAndUndo(*map, templates[i].Lines);
#endif
}

} // namespace

#if TREES_FUZZ_KIND == 2
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QApplication app(*argc, *argv);
    RegisterServerModule(Base(), TREES_FAKE_CONTROL);
    return 0;
}
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir folder;
    const std::string path = folder.path().toStdString() + "/input.txt";
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char *>(data), std::streamsize(size));
#if TREES_FUZZ_KIND == 0
    Template(path);
#elif TREES_FUZZ_KIND == 1
    Survey(path, size ? data[0] : 0);
#else
    Legends(path);
#endif
    return 0;
}
