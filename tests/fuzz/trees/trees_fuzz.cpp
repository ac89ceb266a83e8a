// libFuzzer target of the tree survey files the editor reads, by kind:
//   0  a survey template: it loads or is refused, and a loaded one holds
//      its properties first and values of at most 99 characters;
//   1  a tree survey file: refused with the message, or its sample read,
//      its columns chosen as a layout would choose them and every record
//      read with each value inside its field's range;
//   2  "Tree Legends.txt": its templates each start with their TITLE line
//      and hold no empty line.
#include "editor/exchange/survey_defn.h"
#include "editor/tools/tree_import.h"
#include "editor/tools/tree_legend.h"

#include <QTemporaryDir>

#include <cstdint>
#include <fstream>
#include <string>

#ifndef TREES_FUZZ_KIND
#define TREES_FUZZ_KIND 0
#endif

namespace {

void check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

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
}

} // namespace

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
