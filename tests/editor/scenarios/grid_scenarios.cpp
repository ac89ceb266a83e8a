// Grid systems in the editor: on a National Grid document the pointer's
// latitude and longitude in degrees, minutes and seconds and its grid
// reference show in the status bar; the grid-system dialog comes from the
// Options menu with Cancel, and for a document without grid (when the user
// asked to choose one) without; OK stores the default grid, Cancel nothing.
#include "tests/editor/scenarios/scenario.h"

#include "editor/shell/geo/cartesian.h"
#include "editor/shell/geo/geo_lib.h"
#include "editor/shell/geo/geodesy.h"
#include "editor/shell/map/tpmap.h"
#include "editor/shell/support/global.h"
#include "platform/registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace {

constexpr const char *kSettings = "Software\\Vorn Technology\\ORVPro\\Settings";

class GridSystems : public VelkastScenario {
protected:
    // The option bits the program starts with.
    static void StoreOptions(std::initializer_list<int> bits)
    {
        DWORD options = 0;
        for (int bit : bits)
            options |= DWORD(1) << bit;
        HKEY key = 0;
        ASSERT_EQ(
            RegCreateKeyExA(HKEY_CURRENT_USER, kSettings, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
        RegSetValueExA(key, "Options", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&options),
                       sizeof options);
        RegCloseKey(key);
    }
    // "Default Grid ID" as the program left it in the registry's files (-1
    // when it has none).
    static int32_t StoredDefaultGrid()
    {
        RereadRegistry();
        HKEY key = 0;
        DWORD value = 0, size = sizeof value, type = 0;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, kSettings, 0, KEY_READ, &key) != ERROR_SUCCESS)
            return -1;
        const LONG read =
            RegQueryValueExA(key, "Default Grid ID", nullptr, &type, reinterpret_cast<BYTE *>(&value), &size);
        RegCloseKey(key);
        return read == ERROR_SUCCESS && type == REG_DWORD ? int32_t(value) : -1;
    }
    // A map in centimetres with a filled square of 1 km whose centre is
    // (cx, cy) map units; on the National Grid when asked.
    QString SquareDocument(const QString &name, int32_t cx, int32_t cy, bool nationalGrid)
    {
        return MakeDocument(name, [=](TPMap &map) {
            map.Control().UnitsSet(1, 3);
            map.Control().UnitsSet(2, 3);
            if (nationalGrid)
                map.SetGridSystem(kGridOSGB);
            const IKrtObject layer = AddRoadsLayer(map);
            constexpr int32_t h = 50000;
            AddFigure(map, layer, {{cx - h, cy - h}, {cx + h, cy - h}, {cx + h, cy + h}, {cx - h, cy + h}},
                      true);
        });
    }
    // Clicks a radio button of the dialog by its text.
    void ChooseRadio(const QString &text)
    {
        const ReadOut r = WaitFor("the button " + text.toStdString(),
                                  [&](const ReadOut &now) { return now.DialogButton(text).has_value(); });
        Click(r.DialogButton(text)->rect.center());
    }
};

TEST_F(GridSystems, ThePointerShowsItsDegreesAndGridReferenceOnANationalGridMap)
{
    // TQ 3055 8055: the square's centre, well inside its 100-m reference.
    constexpr int32_t cx = 53055000, cy = 18055000;
    const QString file = SquareDocument("london.mpd", cx, cy, true);
    StoreOptions({kOptionShowGridReference, kOptionShowLatLong, kOptionDegreesMinutesSeconds});
    Start({file});
    const QRect map = Current().Map();
    // The pointer goes to the square's centre: the square shown whole, its
    // fill as high as it is wide.
    const QRect fill =
        BoundsOf(WaitForScreen("opened", "the square",
                               [&](const QImage &shot) {
                                   const QRect b = BoundsOf(shot, kFill, map);
                                   return b.width() > 100 && std::abs(b.width() - b.height()) <= 2;
                               }),
                 kFill, map);
    MoveTo(fill.center());
    const ReadOut r = WaitForStatus(8, [](const QString &text) { return !text.isEmpty(); });
    EXPECT_EQ(r.Status(8), "TQ305805");
    const QString pointer = r.Status(3);
    ASSERT_TRUE(pointer.startsWith(QString::fromUtf8("N51\u00B0 "))) << pointer.toStdString();
    const qsizetype colon = pointer.indexOf(" : ");
    ASSERT_GT(colon, 0) << pointer.toStdString();
    ASSERT_TRUE(pointer.mid(colon + 3).startsWith(QString::fromUtf8("W0\u00B0 "))) << pointer.toStdString();
    // The degrees read back lead to the square's centre, within the pixels
    // of the pointer.
    const double lat = ParseDegrees(pointer.left(colon).toLatin1().toStdString());
    const double lon = ParseDegrees(pointer.mid(colon + 3).toLatin1().toStdString());
    TGeoLib geo;
    double e = 0, n = 0;
    ASSERT_TRUE(geo.LatLonToGrid(kGridOSGB, lon, lat, e, n)) << pointer.toStdString();
    const double metresPerPixel = 1000.0 / fill.width();
    EXPECT_NEAR(e, cx / 100.0, 4 * metresPerPixel + 1) << pointer.toStdString();
    EXPECT_NEAR(n, cy / 100.0, 4 * metresPerPixel + 1) << pointer.toStdString();
}

TEST_F(GridSystems, TheGridCommandOffersCancelAndOkStoresTheDefaultGrid)
{
    const QString file = SquareDocument("site.mpd", 500000, 500000, true);
    Start({file});
    ASSERT_EQ(StoredDefaultGrid(), -1);
    DialogsExpected = true; // the menu item's click brings the dialog

    ChooseMenu("Options", "Grid System");
    ReadOut r = WaitForDialog("Default Cartesian Grid System");
    EXPECT_TRUE(r.DialogButton("Cancel").has_value());
    ChooseRadio("Irish Transverse Mercator (2001)");
    AnswerDialog("Cancel");
    EXPECT_EQ(StoredDefaultGrid(), -1) << "Cancel stores nothing";

    ChooseMenu("Options", "Grid System");
    WaitForDialog("Default Cartesian Grid System");
    ChooseRadio("Irish Transverse Mercator (2001)");
    AnswerDialog("OK");
    DialogsExpected = false;
    WaitFor("the dialog gone", [](const ReadOut &now) { return now.Dialogs().empty(); });
    WaitUntil("the default grid stored", [] { return StoredDefaultGrid() != -1; });
    EXPECT_EQ(StoredDefaultGrid(), kGridITM);
}

// A registry whose file cannot be written (a folder stands in its place):
// OK tells that the chosen grid will be gone at the next start, instead of
// closing as if it were stored.
TEST_F(GridSystems, AGridTheRegistryCannotSaveIsTold)
{
    const QString file = SquareDocument("site.mpd", 500000, 500000, true);
    Start({file});
    const QString registryFile = Dir() + "/registry/HKEY_CURRENT_USER.reg";
    ASSERT_TRUE(QFileInfo(registryFile).isFile());
    ASSERT_TRUE(QFile::remove(registryFile));
    ASSERT_TRUE(QDir().mkpath(registryFile));
    DialogsExpected = true;
    ChooseMenu("Options", "Grid System");
    WaitForDialog("Default Cartesian Grid System");
    ChooseRadio("Irish Transverse Mercator (2001)");
    AnswerDialog("OK");
    // The grid dialog has closed: the box stands alone.
    const ReadOut told = WaitFor("the box alone", [](const ReadOut &now) {
        return now.Dialogs().size() == 1 && now.Dialogs()[0].text.contains(kGridNotSaved);
    });
    ASSERT_EQ(told.Dialogs()[0].title, "Error");
    AnswerDialog("OK");
    WaitFor("the box gone", [](const ReadOut &now) { return now.Dialogs().empty(); });
    DialogsExpected = false;
    ASSERT_TRUE(QDir(registryFile).removeRecursively());
    EXPECT_FALSE(Quit()) << "closing asked to save a document nobody changed";
}

TEST_F(GridSystems, ADocumentWithoutGridAsksForOneWithoutCancel)
{
    const QString file = SquareDocument("drawing.mpd", 500000, 500000, false);
    StoreOptions({kOptionChooseGridSystem});
    DialogsExpected = true;
    Start({file}, false);
    const ReadOut r = WaitForDialog("Choose Cartesian Grid System");
    EXPECT_FALSE(r.DialogButton("Cancel").has_value());
    ChooseRadio("UTM (Universal Transverse Mercator)");
    AnswerDialog("OK");
    DialogsExpected = false;
    WaitFor("the map painted", [](const ReadOut &now) { return now.Painted() && now.Dialogs().empty(); });
    WaitUntil("the default grid stored", [] { return StoredDefaultGrid() != -1; });
    EXPECT_EQ(StoredDefaultGrid(), 30) << "UTM with the zone shown first";
}

TEST_F(GridSystems, AGridReferenceAppliedInTheOptionsShowsWhileTheDialogIsOpen)
{
    constexpr int32_t cx = 53055000, cy = 18055000; // TQ 3055 8055
    const QString file = SquareDocument("london.mpd", cx, cy, true);
    StoreOptions({}); // no grid reference in the status bar
    Start({file});
    const QRect map = Current().Map();
    const QRect fill =
        BoundsOf(WaitForScreen("opened", "the square",
                               [&](const QImage &shot) {
                                   const QRect b = BoundsOf(shot, kFill, map);
                                   return b.width() > 100 && std::abs(b.width() - b.height()) <= 2;
                               }),
                 kFill, map);
    MoveTo(fill.center());
    WaitForStatus(3, [](const QString &text) { return text.startsWith("OSGB"); });
    EXPECT_EQ(Current().Status(8), "");

    DialogsExpected = true;
    ChooseMenu("Options", "Options");
    const QString box = "Show OS Grid Reference of pointer position in status bar.";
    const ReadOut r = WaitForDialog("Orvane Options");
    ASSERT_TRUE(r.DialogButton(box).has_value());
    const QRect tick = r.DialogButton(box)->rect;
    const int64_t released = r.Releases();
    Click(QPoint(tick.left() + 8, tick.center().y()));
    WaitFor("the click taken", [&](const ReadOut &now) { return now.Releases() > released; });
    const ReadOut ticked = Current();
    ASSERT_TRUE(ticked.DialogButton("Apply").has_value());
    Click(ticked.DialogButton("Apply")->rect.center());
    // Applied, the dialog still open: the pointer's reference shows.
    const ReadOut applied = WaitForStatus(8, [](const QString &text) { return !text.isEmpty(); });
    EXPECT_EQ(applied.Status(8), "TQ305805");
    EXPECT_FALSE(applied.Dialogs().empty()) << "the dialog is still open";
    AnswerDialog("Ok");
    DialogsExpected = false;
    WaitFor("the dialog gone", [](const ReadOut &now) { return now.Dialogs().empty(); });
}

} // namespace
