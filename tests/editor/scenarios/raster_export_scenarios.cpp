// A map exported as an image as a person does it: File, Export, Export
// Raster, the format and the width chosen in the dialog, the file typed into
// the save dialog. A width the dialog refuses is said and nothing is
// written; the width it takes is the image's, the map is drawn in it, and
// the settings the converters read are left where they read them.
#include "tests/editor/scenarios/scenario.h"

#include "editor/shell/map/tpmap.h"

#include "platform/registry.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>

namespace {

class RasterExport : public VelkastScenario {
protected:
    void ChooseRadio(const QString &text)
    {
        const ReadOut r = WaitFor("the button " + text.toStdString(),
                                  [&](const ReadOut &now) { return now.DialogButton(text).has_value(); });
        // A radio button takes clicks on its mark and caption only, not
        // on the rest of the row its box gives it.
        const QRect button = r.DialogButton(text)->rect;
        Click({button.left() + 8, button.center().y()});
    }
    void TypeWidth(const QString &width)
    {
        const ReadOut r = WaitFor("the width box",
                                  [](const ReadOut &now) { return now.DialogEdit("txtWidth").has_value(); });
        TypeInto(r.DialogEdit("txtWidth")->rect.center(), width);
    }
    // An integer the program left under the converters' export key of the
    // format (-1 when there is none).
    static int32_t StoredExportValue(const char *format, const char *name)
    {
        RereadRegistry();
        const std::string path = std::string("Software\\KRT\\GORM 8.0\\Converters\\Exports\\") + format;
        HKEY key = 0;
        DWORD value = 0, size = sizeof value, type = 0;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
            return -1;
        const LONG read =
            RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE *>(&value), &size);
        RegCloseKey(key);
        return read == ERROR_SUCCESS && type == REG_DWORD ? int32_t(value) : -1;
    }
};

TEST_F(RasterExport, APngOfTheWidthTypedAfterAWidthRefused)
{
    const QString file = MakeDocument("plan.mpd", [](TPMap &map) {
        map.Control().UnitsSet(1, 3);
        map.Control().UnitsSet(2, 3);
        map.SetGridSystem(61);
        const IKrtObject layer = AddRoadsLayer(map);
        AddFigure(map, layer,
                  {{53000000, 18000000}, {53100000, 18000000}, {53100000, 18050000}, {53000000, 18050000}},
                  true);
    });
    QDir(Dir()).mkpath("data");
    const QString png = Dir() + "/data/plan.png";
    Start({file});

    ChooseFileSubmenuItem("Export", "Export Raster ...");
    WaitForDialog("Export data to Raster file ...");
    ChooseRadio("PNG (*.png) file");
    // A width of 100 is refused with its reason, and no file is asked for.
    TypeWidth("100");
    AnswerDialog("Export");
    WaitForDialog("\"Width\" value must be a whole number greater than 100.");
    AnswerDialog("OK");
    const ReadOut back = WaitFor("the export dialog alone again", [](const ReadOut &r) {
        return r.Dialogs().size() == 1 && r.Dialogs()[0].title == "Export data to Raster file ...";
    });
    EXPECT_EQ(back.DialogEdit("txtWidth")->text, "100");
    EXPECT_FALSE(QFileInfo::exists(png));

    TypeWidth("640");
    AnswerDialog("Export");
    TypeIntoFileDialog("File &name", png);
    WaitFor("the export done", [](const ReadOut &r) { return r.Dialogs().empty(); });
    DialogsExpected = false;

    ASSERT_TRUE(QFileInfo::exists(png));
    const QImage image(png);
    ASSERT_FALSE(image.isNull()) << png.toStdString();
    EXPECT_EQ(image.width(), 640);
    // The rectangle of the map fills a good share of the image in its
    // layer's colour.
    int filled = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            filled += (image.pixel(x, y) & 0xFFFFFF) == (kFill & 0xFFFFFF);
    EXPECT_GT(filled, image.width() * image.height() / 4);
    const QString info = RunTool("gdalinfo", {png});
    EXPECT_TRUE(info.contains("Size is 640,")) << info.toStdString();

    // The width and the items are left for the converters under the DIB key
    // and again under PNG's.
    for (const char *format : {"DIB", "PNG"}) {
        EXPECT_EQ(StoredExportValue(format, "Size of exported bitmap"), 640) << format;
        EXPECT_EQ(StoredExportValue(format, "Export all objects"), 0) << format;
    }
    EXPECT_FALSE(Quit()) << "an export does not change the map";
}

} // namespace
