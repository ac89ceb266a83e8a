// File, Page Setup in the editor: the Options dialog's page set-up changes
// what the user changed and leaves the page's other values as the document
// had them, checked in the saved document. The settings and export dialogs
// show their texts whole.
#include "tests/editor/scenarios/scenario.h"

#include "editor/shell/map/tpmap.h"

#include <QWidget>

namespace {

class PageSetup : public VelkastScenario {
protected:
    struct SavedPage {
        bool opened = false;
        double scale = 0;
        bool portrait = true;
    };
    static SavedPage PageOf(const QString &file)
    {
        QWidget tab;
        TPMap map(&tab);
        SavedPage saved;
        if (!map.Open(file.toStdString()))
            return saved;
        const IKrtPage page = map.GetPage();
        saved.opened = true;
        saved.scale = page.Scale();
        saved.portrait = page.IsPortrait();
        return saved;
    }
};

TEST_F(PageSetup, TurningThePageKeepsAScaleOffTheTens)
{
    // The dialog shows the scale to the nearest 10 (1:1250); the page turned
    // to landscape keeps its own 1:1254.
    const QString file = MakeDocument("plan.mpd", [](TPMap &map) {
        AddRoadsLayer(map);
        const IKrtPage page = map.GetPage();
        page.PutIsPortrait(true);
        page.PutScale(1254);
        map.SetPage(page);
    });
    ASSERT_EQ(PageOf(file).scale, 1254);
    Start({file});
    DialogsExpected = true;
    ChooseMenu("File", "Page Setup");
    const ReadOut r = WaitForDialog("Orvane Options");
    ASSERT_TRUE(r.DialogButton("Landscape").has_value());
    // The button takes clicks on its circle and its caption.
    const QRect landscape = r.DialogButton("Landscape")->rect;
    const int64_t released = r.Releases();
    Click(QPoint(landscape.left() + 8, landscape.center().y()));
    WaitFor("the click taken", [&](const ReadOut &now) { return now.Releases() > released; });
    AnswerDialog("Ok");
    DialogsExpected = false;
    WaitFor("the dialog gone", [](const ReadOut &now) { return now.Dialogs().empty(); });
    SaveDocument(file);
    const SavedPage saved = PageOf(file);
    ASSERT_TRUE(saved.opened);
    EXPECT_FALSE(saved.portrait) << "the change asked for";
    // The control keeps a turned page's scale to its own precision.
    EXPECT_NEAR(saved.scale, 1254, 0.5) << "the scale left as shown";
}

// The settings and export dialogs show their texts whole (the read-out's
// "cut" lines name any label, box or button whose text has no room).
TEST_F(PageSetup, SettingsAndExportDialogsShowTheirTextsWhole)
{
    const QString file = BlankDocument();
    Start({file});
    DialogsExpected = true;
    const struct {
        const char *menu, *item, *dialog, *close;
        bool submenu; // an item of File, Export
    } dialogs[] = {
        {"Options", "Options", "Orvane Options", "Ok", false},
        {"File", "Page Setup", "Orvane Options", "Ok", false},
        {"Options", "Grid System", "Default Cartesian Grid System", "Cancel", false},
        {"File", "Export DXF file", "Export DXF ...", "Cancel", true},
        {"File", "Export Shapefile", "Export Shapefile", "Cancel", true},
        {"File", "Export Raster", "Export data to Raster file ...", "Cancel", true},
    };
    for (const auto &d : dialogs) {
        SCOPED_TRACE(d.dialog);
        if (d.submenu) {
            OpenMenu(d.menu);
            ClickItem("Export");
            const QString item = d.item;
            WaitFor("the Export submenu", [&](const ReadOut &r) { return r.Item(item).has_value(); });
            ClickItem(item);
        } else {
            ChooseMenu(d.menu, d.item);
        }
        const ReadOut shown = WaitForDialog(d.dialog);
        EXPECT_EQ(shown.Cuts(), "");
        AnswerDialog(d.close);
        WaitFor("the dialog closed", [](const ReadOut &r) { return r.Dialogs().empty(); });
    }
    DialogsExpected = false;
}

} // namespace
