// The raster dialog through its model on a 1000 x 500 pixel PNG raster:
// the fields as the dialog opens, the ties between width, height,
// resolution and scale, the visibility boxes, browsing for another file
// (and failing to), and EditRasterObject writing back only a confirmed
// copy, with the image table left as it was. The raster is made and opened
// as the window makes and opens it (map_raster_Create, the right button on
// a selected raster), so these tests run with the window's.
#include "tests/engine/window/window_functions_fixture.h"

#include "engine/kernel/raster_images.h"
#include "engine/kernel/selection_list.h"
#include "engine/kernel/undo.h"
#include "engine/view/raster/raster_object.h"
#include "engine/view/viewrecord/unit_text.h"
#include "engine/view/dialogs/raster_dialog.h"
#include "engine/view/viewrecord/view_transforms.h"
#include "engine/view/viewrecord/view_zoom.h"
#include "engine/editing/window_level/map_painting.h"
#include "engine/window/window_rasters.h"
#include "platform/file_dialog.h"
#include "platform/message_box.h"
#include "platform/modal_dialog.h"
#include "platform/profile.h"
#include "tests/support/comma_locale.h"
#include "tests/support/dialog_focus_support.h"
#include "tests/support/coord_rect_ops.h"
#include "tests/support/dialog_help_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

class RasterDialogTest : public WindowFunctionsTest {
protected:
    void SetUp() override
    {
        WindowFunctionsTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(dir.isValid());
        rec.displayView->projection.baseUnit = 4; // metres
        rec.displayView->projection.transformedUnit = 4;
        QImage image(1000, 500, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        wide = (dir.path() + "/wide.png").toStdString();
        ASSERT_TRUE(image.save(QString::fromStdString(wide), "PNG"));
        // 1000 pixels over 2032 metres at 1:10000 are 125 dpi.
        map_raster_Create(window, &raster, wide.c_str(), "PNG", 0, 0, 2032, 1016, 10000, 0, 0, 1, 1, 0);
        ASSERT_NE(raster, 0u);
        SetMessageBoxHook([this](const MessageBoxRequest &r) {
            boxes.push_back(r.text);
            return IDOK;
        });
    }
    void TearDown() override
    {
        SetMessageBoxHook({});
        SetModalDialogHook({});
        WindowFunctionsTest::TearDown();
    }

    // The dialog's temporary copy, as EditRasterObject makes it.
    OBJHANDLE copyOf(OBJHANDLE h)
    {
        OBJHANDLE c = 0;
        EXPECT_EQ(RasterObjectCopy(kernel, &c, h), 1);
        return c;
    }
    RasterObjectData data(OBJHANDLE h) { return RasterRecordLoad(RasterObjectLock(kernel, h)); }
    static std::string metres(int32_t v)
    {
        char text[200] = {};
        PM_UnitValueToText(4, v, text);
        return text;
    }

    QTemporaryDir dir;
    std::string wide;
    OBJHANDLE raster = 0;
    // The model's failures, with the dialog's boxes.
    std::vector<std::string> boxes;
    ReportAsk ask = [this](const FailureReport &report) {
        boxes.push_back(report.text);
        return IDOK;
    };
};

TEST_F(RasterDialogTest, OpensWithThePlacementResolutionAndScale)
{
    const OBJHANDLE copy = copyOf(raster);
    RasterDialogModel model(window, copy, ask);
    ASSERT_TRUE(model.valid());
    EXPECT_TRUE(model.ready());
    EXPECT_EQ(model.text(IDC_RASTERDLG_X), metres(0));
    EXPECT_EQ(model.text(IDC_RASTERDLG_WIDTH), metres(2032));
    EXPECT_EQ(model.text(IDC_RASTERDLG_HEIGHT), metres(1016));
    EXPECT_EQ(model.text(IDC_RASTERDLG_RES_X), "125.00 dpi");
    EXPECT_EQ(model.text(IDC_RASTERDLG_RES_Y), "125.00 dpi");
    EXPECT_EQ(model.text(IDC_RASTERDLG_SCALE), "10000");
    EXPECT_EQ(model.text(IDC_RASTERDLG_FILE), wide);
    EXPECT_TRUE(model.checked(IDC_RASTERDLG_FRAME));
    EXPECT_TRUE(model.checked(IDC_RASTERDLG_IMAGE));
    EXPECT_FALSE(model.checked(IDC_RASTERDLG_CLIPPING));
    EXPECT_TRUE(model.imageControlsEnabled());
    OBJectDelete(kernel, copy);
}

// The placement is stored in the map's base unit: under a projection whose
// world unit differs, the dialog still shows and reads the stored values.
TEST_F(RasterDialogTest, ThePlacementIsShownInTheMapsBaseUnit)
{
    rec.displayView->projection.baseUnit = 3; // centimetres
    const OBJHANDLE copy = copyOf(raster);
    RasterDialogModel model(window, copy, ask);
    ASSERT_TRUE(model.valid());
    char centimetres[200] = {};
    PM_UnitValueToText(3, 2032, centimetres);
    EXPECT_EQ(model.text(IDC_RASTERDLG_WIDTH), centimetres);
    EXPECT_NE(model.text(IDC_RASTERDLG_WIDTH), metres(2032));
    // 1000 pixels over 20.32 metres at 1:10000.
    EXPECT_EQ(model.text(IDC_RASTERDLG_RES_X), "12500.00 dpi");
    OBJectDelete(kernel, copy);
}

TEST_F(RasterDialogTest, EditedFieldsRecomputeTheTiedOnes)
{
    struct Case {
        const char *what;
        int id;
        std::string value;
        std::string width, resX, resY;
        int32_t right;
    };
    const Case cases[] = {
        {"a width of half", IDC_RASTERDLG_WIDTH, "1016", metres(1016), "250.00 dpi", "125.00 dpi", 1016},
        {"a resolution of twice", IDC_RASTERDLG_RES_X, "250 dpi", metres(1016), "250.00 dpi", "125.00 dpi",
         1016},
        // A resolution that cannot be used falls back to the rectangle's.
        {"resolution 0", IDC_RASTERDLG_RES_X, "0", metres(2032), "125.00 dpi", "125.00 dpi", 2032},
        {"width -5", IDC_RASTERDLG_WIDTH, "-5", metres(2032), "125.00 dpi", "125.00 dpi", 2032},
        // The resolution holds at the new scale: the map width halves.
        {"scale 5000", IDC_RASTERDLG_SCALE, "5000", metres(1016), "125.00 dpi", "125.00 dpi", 1016},
        {"scale 0 changes nothing", IDC_RASTERDLG_SCALE, "0", metres(2032), "125.00 dpi", "125.00 dpi", 2032},
        // A width as the field shows it, with the unit's name.
        {"width 1016 m", IDC_RASTERDLG_WIDTH, metres(1016), metres(1016), "250.00 dpi", "125.00 dpi", 1016},
        // A slip is left as typed for OK to refuse, not read as its leading 1.
        {"width 1O16", IDC_RASTERDLG_WIDTH, "1O16", "1O16", "125.00 dpi", "125.00 dpi", 2032},
        // A scale slip changes nothing, not read as its leading 5 or 50.
        {"scale 5OOO", IDC_RASTERDLG_SCALE, "5OOO", metres(2032), "125.00 dpi", "125.00 dpi", 2032},
        {"scale 50,00", IDC_RASTERDLG_SCALE, "50,00", metres(2032), "125.00 dpi", "125.00 dpi", 2032},
        {"scale 5000.5", IDC_RASTERDLG_SCALE, "5000.5", metres(2032), "125.00 dpi", "125.00 dpi", 2032},
        // Past the largest scale the raster keeps: not taken as that largest.
        {"scale 2147483648", IDC_RASTERDLG_SCALE, "2147483648", metres(2032), "125.00 dpi", "125.00 dpi",
         2032},
        // A resolution slip cannot be used, not read as its leading 25 or 2.
        {"resolution 25O dpi", IDC_RASTERDLG_RES_X, "25O dpi", metres(2032), "125.00 dpi", "125.00 dpi",
         2032},
        {"resolution 2,5", IDC_RASTERDLG_RES_X, "2,5", metres(2032), "125.00 dpi", "125.00 dpi", 2032},
        {"resolution 250 dots", IDC_RASTERDLG_RES_X, "250 dots", metres(2032), "125.00 dpi", "125.00 dpi",
         2032},
        // As typed without the unit, or with blanks around it, it is used.
        {"resolution 250dpi", IDC_RASTERDLG_RES_X, " 250dpi ", metres(1016), "250.00 dpi", "125.00 dpi",
         1016},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const OBJHANDLE copy = copyOf(raster);
        RasterDialogModel model(window, copy, ask);
        model.setText(c.id, c.value);
        model.EditFocusLost(c.id, true);
        EXPECT_TRUE(model.ready());
        EXPECT_EQ(model.text(IDC_RASTERDLG_WIDTH), c.width);
        EXPECT_EQ(model.text(IDC_RASTERDLG_RES_X), c.resX);
        EXPECT_EQ(model.text(IDC_RASTERDLG_RES_Y), c.resY);
        EXPECT_EQ(data(copy).bound.x2, c.right);
        // The raster itself is untouched while the dialog runs.
        EXPECT_EQ(data(raster).bound.x2, 2032);
        OBJectDelete(kernel, copy);
    }
    // A field left without an edit recomputes nothing.
    const OBJHANDLE copy = copyOf(raster);
    RasterDialogModel model(window, copy, ask);
    model.setText(IDC_RASTERDLG_WIDTH, "10");
    model.EditFocusLost(IDC_RASTERDLG_WIDTH, false);
    EXPECT_EQ(data(copy).bound.x2, 2032);
    OBJectDelete(kernel, copy);
}

// A resolution so fine, or a scale so large, that the raster would reach
// past the largest map coordinate is refused with a word: the axis keeps
// the copy's size and the resolution it gives, the other axis is taken.
TEST_F(RasterDialogTest, ARasterReachingPastTheLargestCoordinateIsRefused)
{
    const std::string beyond =
        "The raster would reach past the largest map coordinate: move its origin or make it smaller.";
    struct Case {
        const char *what;
        int32_t left; // the copy's left edge
        int id;
        std::string value;
        std::string resX, resY;
        int32_t width, height; // the copy's after
        bool refused;
    };
    const Case cases[] = {
        // 1000 pixels at 0.0001 dpi would span 2540 km.
        {"a fine horizontal resolution", 0, IDC_RASTERDLG_RES_X, "0.0001 dpi", "125.00 dpi", "125.00 dpi",
         2032, 1016, true},
        {"a fine vertical one", 0, IDC_RASTERDLG_RES_Y, "0.00001", "125.00 dpi", "125.00 dpi", 2032, 1016,
         true},
        // The same resolution is taken where the raster still ends inside.
        {"a fine one that still fits", 0, IDC_RASTERDLG_RES_X, "0.001 dpi", "0.00 dpi", "125.00 dpi",
         254000000, 1016, false},
        // Near the end of the range a scale 2000 times larger passes it
        // across, not up: the width stays, so its resolution grows with the
        // scale, and the height grows at the resolution it had.
        {"a large scale near the end", INT32_MAX - 500000, IDC_RASTERDLG_SCALE, "20000000", "250000.00 dpi",
         "125.00 dpi", 2032, 2032000, true},
        {"a scale that fits there", INT32_MAX - 500000, IDC_RASTERDLG_SCALE, "20000", "125.00 dpi",
         "125.00 dpi", 4064, 2032, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const OBJHANDLE copy = copyOf(raster);
        RasterObjectData placed = data(copy);
        placed.bound = _COORDRECT{c.left, 0, c.left + 2032, 1016};
        RasterRecordStore(RasterObjectLock(kernel, copy), placed);
        RasterDialogModel model(window, copy, ask);
        boxes.clear();
        model.setText(c.id, c.value);
        model.EditFocusLost(c.id, true);
        EXPECT_TRUE(model.ready());
        if (c.refused) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0], beyond);
        } else {
            EXPECT_TRUE(boxes.empty());
        }
        const _COORDRECT after = data(copy).bound;
        EXPECT_EQ(after.x1, c.left);
        EXPECT_EQ(int64_t(after.x2) - after.x1, c.width);
        EXPECT_EQ(int64_t(after.y2) - after.y1, c.height);
        EXPECT_EQ(model.text(IDC_RASTERDLG_WIDTH), metres(c.width));
        EXPECT_EQ(model.text(IDC_RASTERDLG_RES_X), c.resX);
        EXPECT_EQ(model.text(IDC_RASTERDLG_RES_Y), c.resY);
        OBJectDelete(kernel, copy);
    }
}

// Where LC_NUMERIC wants a decimal comma the resolutions are shown and read
// with a point, as everywhere else.
TEST_F(RasterDialogTest, ResolutionsKeepTheirPointUnderACommaLocale)
{
    CommaLocale german;
    if (!german.active())
        GTEST_SKIP() << kNoCommaLocale;
    const OBJHANDLE copy = copyOf(raster);
    RasterDialogModel model(window, copy, ask);
    EXPECT_EQ(model.text(IDC_RASTERDLG_RES_X), "125.00 dpi");
    model.setText(IDC_RASTERDLG_RES_X, "250.00 dpi");
    model.EditFocusLost(IDC_RASTERDLG_RES_X, true);
    EXPECT_EQ(model.text(IDC_RASTERDLG_RES_X), "250.00 dpi");
    EXPECT_EQ(model.text(IDC_RASTERDLG_WIDTH), metres(1016));
    model.setText(IDC_RASTERDLG_RES_Y, "62.5 dpi");
    model.EditFocusLost(IDC_RASTERDLG_RES_Y, true);
    EXPECT_EQ(model.text(IDC_RASTERDLG_RES_Y), "62.50 dpi");
    EXPECT_EQ(RasterDpiText(0.125), "0.12 dpi"); // the exact binary value rounds to even
    OBJectDelete(kernel, copy);
}

// OK without a change keeps the placement to the unit: a map kept in an
// angle unit shows the placement in degrees, minutes and hundredths of a
// second, which is coarser than thousandths of a second (unit 8) and,
// through the double's own rounding, can fall one unit short in the
// others; a field left as it was shown gives back its exact value. A field
// edited is read from its text.
TEST_F(RasterDialogTest, OkWithoutAChangeKeepsThePlacementExact)
{
    struct Case {
        int unit;
        _COORDRECT bound;
    };
    const Case cases[] = {
        {8, {12345678, -45045045, 12345678 + 1234567, -45045045 + 617283}},
        {7, {4504500, 1801250, 4504500 + 3600, 1801250 + 1800}},
        {6, {450450, 180125, 450450 + 3601, 180125 + 1799}},
        {4, {-1234567, 7654321, -1234567 + 2032, 7654321 + 1016}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.unit);
        rec.displayView->projection.baseUnit = c.unit;
        const OBJHANDLE copy = copyOf(raster);
        _COORDRECT placed = c.bound;
        SendOBJectMessage(kernel, 0, copy, 0, GRM_SETBOUNDRECT, 0, LPARAM(&placed));
        {
            RasterDialogModel model(window, copy, ask);
            ASSERT_TRUE(model.valid());
            EXPECT_EQ(model.Ok(), 1);
        }
        const _COORDRECT kept = data(copy).bound;
        EXPECT_EQ(kept.x1, c.bound.x1);
        EXPECT_EQ(kept.y1, c.bound.y1);
        EXPECT_EQ(kept.x2, c.bound.x2);
        EXPECT_EQ(kept.y2, c.bound.y2);

        // A field typed over is read from what was typed.
        char typed[200] = {};
        PM_UnitValueToText(c.unit, 3600000, typed);
        {
            RasterDialogModel model(window, copy, ask);
            model.setText(IDC_RASTERDLG_X, typed);
            EXPECT_EQ(model.Ok(), 1);
        }
        EXPECT_EQ(data(copy).bound.x1, 3600000);
        EXPECT_EQ(data(copy).bound.y1, c.bound.y1);
        OBJectDelete(kernel, copy);
    }
}

// Under a system decimal comma a map kept in an angle unit shows its
// placement with the comma, and a typed second with a comma is taken whole,
// also while the engine's number cache still holds the point.
TEST_F(RasterDialogTest, AnglesTakeTheSystemsDecimalComma)
{
    ASSERT_TRUE(WriteProfileStringA("intl", "sDecimal", ","));
    rec.displayView->projection.baseUnit = 7; // hundredths of a second
    const OBJHANDLE copy = copyOf(raster);
    _COORDRECT placed{4504500, 1801250, 4504500 + 3600, 1801250 + 1800};
    SendOBJectMessage(kernel, 0, copy, 0, GRM_SETBOUNDRECT, 0, LPARAM(&placed));
    {
        RasterDialogModel model(window, copy, ask);
        ASSERT_TRUE(model.valid());
        // 45 seconds as the double falls: 44 and 99 hundredths.
        EXPECT_EQ(model.text(IDC_RASTERDLG_X), "12\xB0"
                                               "30'44,99\"");
        model.setText(IDC_RASTERDLG_X, "12\xB0"
                                       "30'45,5\"");
        EXPECT_EQ(model.Ok(), 1);
    }
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(data(copy).bound.x1, 4504550);
    OBJectDelete(kernel, copy);
    WriteProfileStringA("intl", "sDecimal", nullptr);
}

TEST_F(RasterDialogTest, FrameOrImageStaysTicked)
{
    const OBJHANDLE copy = copyOf(raster);
    RasterDialogModel model(window, copy, ask);
    model.setChecked(IDC_RASTERDLG_IMAGE, false);
    model.ClickVisibility(IDC_RASTERDLG_IMAGE);
    EXPECT_TRUE(model.checked(IDC_RASTERDLG_FRAME));
    model.setChecked(IDC_RASTERDLG_FRAME, false);
    model.ClickVisibility(IDC_RASTERDLG_FRAME);
    EXPECT_TRUE(model.checked(IDC_RASTERDLG_IMAGE));
    EXPECT_FALSE(model.checked(IDC_RASTERDLG_FRAME));
    model.setChecked(IDC_RASTERDLG_IMAGE, false);
    model.ClickVisibility(IDC_RASTERDLG_FRAME);
    EXPECT_TRUE(model.checked(IDC_RASTERDLG_IMAGE));
    OBJectDelete(kernel, copy);
}

TEST_F(RasterDialogTest, BrowseBringsTheHeaderOrKeepsThePreviousFile)
{
    const OBJHANDLE copy = copyOf(raster);
    RasterObjectFreeImages(kernel, copy);
    RasterDialogModel model(window, copy, ask);
    EXPECT_FALSE(model.imageControlsEnabled());
    EXPECT_EQ(model.text(IDC_RASTERDLG_RES_X), "");

    // Cancelled: nothing, no message.
    std::string filter;
    EXPECT_EQ(model.Browse([&](const RasterBrowseRequest &r) -> std::optional<std::string> {
        filter = r.filter;
        EXPECT_EQ(r.title, "Browse raster file");
        EXPECT_EQ(r.initialPath, wide);
        return std::nullopt;
    }),
              0);
    EXPECT_NE(filter.find("*.png|"), std::string::npos) << filter;
    EXPECT_EQ(filter.find("*.mpd"), std::string::npos) << "document converters are no raster converters";
    EXPECT_TRUE(boxes.empty());

    // A damaged file: the message, the previous file kept.
    const std::string damaged = (dir.path() + "/damaged.png").toStdString();
    FILE *f = std::fopen(damaged.c_str(), "wb");
    std::fputs("\x89PNG\r\n\x1a\n broken", f);
    std::fclose(f);
    EXPECT_EQ(model.Browse([&](const RasterBrowseRequest &) { return std::optional(damaged); }), 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Could not open browsed file.");
    EXPECT_EQ(model.text(IDC_RASTERDLG_FILE), wide);
    EXPECT_FALSE(model.imageControlsEnabled());

    // Another image: its header gives the resolutions over the rectangle.
    QImage tall(500, 1000, QImage::Format_RGB32);
    tall.fill(Qt::red);
    const std::string tallPath = (dir.path() + "/tall.png").toStdString();
    ASSERT_TRUE(tall.save(QString::fromStdString(tallPath), "PNG"));
    EXPECT_NE(model.Browse([&](const RasterBrowseRequest &) { return std::optional(tallPath); }), 0);
    EXPECT_TRUE(model.imageControlsEnabled());
    EXPECT_EQ(model.text(IDC_RASTERDLG_FILE), tallPath);
    EXPECT_EQ(model.text(IDC_RASTERDLG_RES_X), "62.50 dpi");
    EXPECT_EQ(model.text(IDC_RASTERDLG_RES_Y), "250.00 dpi");
    EXPECT_EQ(std::string(data(copy).fileName), tallPath);
    EXPECT_EQ(std::string(data(copy).formatName), "PNG");
    EXPECT_EQ(RasterObjectPixelBlock(kernel, copy), 0u) << "browsing reads the header only";
    EXPECT_EQ(boxes.size(), 1u);
    OBJectDelete(kernel, copy);
}

class EditRasterObjectTest : public RasterDialogTest {
protected:
    // Runs EditRasterObject with a hook that edits the dialog's fields.
    int edit(const std::function<void(QDialog &)> &fill, int answer)
    {
        SetModalDialogHook([&](QDialog &dialog, int) {
            EXPECT_EQ(dialog.objectName(), "RASTERDLG");
            fill(dialog);
            return answer;
        });
        return EditRasterObject(window, raster);
    }
    static void set(QDialog &d, int id, const char *text)
    {
        auto *e = DialogItemAs<QLineEdit>(&d, id);
        ASSERT_NE(e, nullptr);
        e->setText(QString::fromLatin1(text));
        e->setModified(true);
    }
};

TEST_F(EditRasterObjectTest, WritesBackOnlyAConfirmedCopy)
{
    const size_t images = RasterImageCount(kernel);
    rec.flags &= ~WNDRES_MODIFIED;
    EXPECT_EQ(edit([](QDialog &d) { set(d, IDC_RASTERDLG_X, "100"); }, IDCANCEL), 0);
    EXPECT_EQ(data(raster).bound.x1, 0);
    EXPECT_EQ(rec.flags & WNDRES_MODIFIED, 0);
    EXPECT_EQ(RasterImageCount(kernel), images);

    EXPECT_EQ(edit(
                  [](QDialog &d) {
                      set(d, IDC_RASTERDLG_X, "100");
                      set(d, IDC_RASTERDLG_WIDTH, "1016");
                  },
                  IDOK),
              1);
    const RasterObjectData moved = data(raster);
    EXPECT_EQ(moved.bound.x1, 100);
    EXPECT_EQ(moved.bound.x2, 1116);
    EXPECT_EQ(moved.bound.y2, 1016);
    EXPECT_NE(rec.flags & WNDRES_MODIFIED, 0);
    EXPECT_NE(RasterObjectPixelBlock(kernel, raster), 0u) << "the same file keeps its images";
    EXPECT_EQ(RasterImageCount(kernel), images);
}

TEST_F(EditRasterObjectTest, ABrowsedFileReplacesTheImages)
{
    QImage tall(500, 1000, QImage::Format_RGB32);
    tall.fill(Qt::red);
    const std::string tallPath = (dir.path() + "/tall.png").toStdString();
    ASSERT_TRUE(tall.save(QString::fromStdString(tallPath), "PNG"));
    const size_t images = RasterImageCount(kernel);
    rec.flags &= ~WNDRES_MODIFIED;
    SetFileDialogHook([&](const FileDialogRequest &r) {
        EXPECT_EQ(r.title, "Browse raster file");
        return std::optional(tallPath);
    });
    EXPECT_EQ(edit([](QDialog &d) { DialogItemAs<QPushButton>(&d, IDC_RASTERDLG_BROWSE)->click(); }, IDOK),
              1);
    SetFileDialogHook({});
    EXPECT_EQ(std::string(data(raster).fileName), tallPath);
    EXPECT_NE(rec.flags & WNDRES_MODIFIED, 0);
    int32_t w = 0, h = 0;
    ASSERT_TRUE(RasterObjectPixelSize(kernel, raster, &w, &h));
    EXPECT_EQ(w, 500);
    EXPECT_EQ(h, 1000);
    EXPECT_EQ(RasterObjectPixelBlock(kernel, raster), 0u) << "the pixels load at the next drawing";
    // The old header and pixels went; the new header stayed.
    EXPECT_EQ(RasterImageCount(kernel), images - 1);
}

TEST_F(EditRasterObjectTest, WithoutAnImageTheImageControlsWaitForABrowse)
{
    RasterObjectFreeImages(kernel, raster);
    ASSERT_EQ(RasterObjectHeaderBlock(kernel, raster), 0u);
    QImage tall(500, 1000, QImage::Format_RGB32);
    tall.fill(Qt::red);
    const std::string tallPath = (dir.path() + "/tall.png").toStdString();
    ASSERT_TRUE(tall.save(QString::fromStdString(tallPath), "PNG"));
    DWORD browseFlags = 0;
    SetFileDialogHook([&](const FileDialogRequest &r) {
        browseFlags = r.flags;
        return std::optional(tallPath);
    });
    // The resolutions and what is shown of the image need an image; the
    // placement and the scale do not.
    const int imageControls[] = {
        IDC_RASTERDLG_RES_X,       IDC_RASTERDLG_RES_Y,        IDC_RASTERDLG_FRAME,
        IDC_RASTERDLG_IMAGE,       IDC_RASTERDLG_VISUAL_GROUP, IDC_RASTERDLG_RES_GROUP,
        IDC_RASTERDLG_RES_X_LABEL, IDC_RASTERDLG_RES_Y_LABEL,  IDC_RASTERDLG_CLIPPING};
    const auto enabledStates = [&](QDialog &d) {
        std::vector<bool> states;
        for (const int id : imageControls) {
            const QWidget *w = DialogItemAs<QWidget>(&d, id);
            EXPECT_NE(w, nullptr) << id;
            states.push_back(w && w->isEnabled());
        }
        return states;
    };
    const auto text = [](QDialog &d, int id) { return DialogItemAs<QLineEdit>(&d, id)->text(); };
    EXPECT_EQ(edit(
                  [&](QDialog &d) {
                      EXPECT_EQ(enabledStates(d), std::vector<bool>(std::size(imageControls), false));
                      EXPECT_TRUE(DialogItemAs<QWidget>(&d, IDC_RASTERDLG_WIDTH)->isEnabled());
                      EXPECT_TRUE(DialogItemAs<QWidget>(&d, IDC_RASTERDLG_SCALE)->isEnabled());
                      EXPECT_EQ(text(d, IDC_RASTERDLG_RES_X), "");
                      EXPECT_EQ(text(d, IDC_RASTERDLG_RES_Y), "");
                      DialogItemAs<QPushButton>(&d, IDC_RASTERDLG_BROWSE)->click();
                      EXPECT_EQ(enabledStates(d), std::vector<bool>(std::size(imageControls), true));
                      EXPECT_EQ(text(d, IDC_RASTERDLG_RES_X), "62.50 dpi");
                      EXPECT_EQ(text(d, IDC_RASTERDLG_RES_Y), "250.00 dpi");
                      EXPECT_EQ(text(d, IDC_RASTERDLG_FILE).toStdString(), tallPath);
                  },
                  IDOK),
              1);
    SetFileDialogHook({});
    EXPECT_EQ(browseFlags & (OFN_FILEMUSTEXIST | OFN_HIDEREADONLY),
              DWORD(OFN_FILEMUSTEXIST | OFN_HIDEREADONLY));
    EXPECT_EQ(std::string(data(raster).fileName), tallPath);
    int32_t w = 0, h = 0;
    ASSERT_TRUE(RasterObjectPixelSize(kernel, raster, &w, &h));
    EXPECT_EQ(w, 500);
    EXPECT_EQ(h, 1000);
}

TEST_F(EditRasterObjectTest, AFileNamedBeyondAsciiIsShownAndBrowsedFromByItsLetters)
{
    // Paths are kept in the file system's bytes, not as Windows-1252 text:
    // the field shows the name's letters and Browse starts from the file.
    const QString named = dir.path() + QStringLiteral("/Größe Straße.png");
    ASSERT_TRUE(QFile::copy(QString::fromStdString(wide), named));
    const std::string path = QFile::encodeName(named).toStdString();
    OBJHANDLE other = 0;
    map_raster_Create(window, &other, path.c_str(), "PNG", 0, 0, 2032, 1016, 10000, 0, 0, 1, 1, 0);
    ASSERT_NE(other, 0u);
    raster = other;
    QString shown;
    std::string initial;
    SetFileDialogHook([&](const FileDialogRequest &r) {
        initial = r.initialPath;
        return std::optional<std::string>();
    });
    EXPECT_EQ(edit(
                  [&](QDialog &d) {
                      shown = DialogItemAs<QLineEdit>(&d, IDC_RASTERDLG_FILE)->text();
                      DialogItemAs<QPushButton>(&d, IDC_RASTERDLG_BROWSE)->click();
                  },
                  IDOK),
              1);
    SetFileDialogHook({});
    EXPECT_EQ(shown.toStdString(), named.toStdString()) << "the letters, not the UTF-8 bytes as Windows-1252";
    EXPECT_EQ(initial, path);
    EXPECT_EQ(std::string(data(raster).fileName), path) << "confirming keeps the file";
}

TEST_F(EditRasterObjectTest, AnyStoredFieldChangedMarksTheMapModified)
{
    // Confirmed unchanged: nothing to save.
    rec.flags &= ~WNDRES_MODIFIED;
    EXPECT_EQ(edit([](QDialog &) {}, IDOK), 1);
    EXPECT_EQ(rec.flags & WNDRES_MODIFIED, 0);

    // Each field the map file keeps, changed alone, makes closing ask.
    const struct {
        const char *what;
        std::function<void(QDialog &)> fill;
        std::function<bool(const RasterObjectData &)> changed;
    } cases[] = {
        {"frame", [](QDialog &d) { DialogItemAs<QCheckBox>(&d, IDC_RASTERDLG_FRAME)->click(); },
         [](const RasterObjectData &r) { return r.frameVisible == 0; }},
        {"clipping", [](QDialog &d) { DialogItemAs<QCheckBox>(&d, IDC_RASTERDLG_CLIPPING)->click(); },
         [](const RasterObjectData &r) { return r.clippingMode != 0; }},
        {"scale", [](QDialog &d) { set(d, IDC_RASTERDLG_SCALE, "5000"); },
         [](const RasterObjectData &r) { return r.scale == 5000; }},
    };
    for (const auto &c : cases) {
        rec.flags &= ~WNDRES_MODIFIED;
        EXPECT_EQ(edit(c.fill, IDOK), 1) << c.what;
        EXPECT_TRUE(c.changed(data(raster))) << c.what;
        EXPECT_NE(rec.flags & WNDRES_MODIFIED, 0) << c.what;
    }

    // Hiding the image lets its pixels go, and is a change too.
    rec.flags &= ~WNDRES_MODIFIED;
    EXPECT_EQ(edit(
                  [](QDialog &d) {
                      DialogItemAs<QCheckBox>(&d, IDC_RASTERDLG_IMAGE)->click();
                      EXPECT_TRUE(DialogItemAs<QCheckBox>(&d, IDC_RASTERDLG_FRAME)->isChecked());
                  },
                  IDOK),
              1);
    EXPECT_EQ(data(raster).imageVisible, 0);
    EXPECT_EQ(RasterObjectPixelBlock(kernel, raster), 0u);
    EXPECT_NE(rec.flags & WNDRES_MODIFIED, 0);
}

// A scale that is no whole number above 0 (a slip such as "5OOO" is none,
// not its leading digits) would leave the raster without a resolution or
// set one never asked for, and one past 2147483647 (however long) cannot be
// kept in the raster's 32 bits and would be stored cut: OK refuses either
// with its message and keeps the dialog open on the scale field; corrected,
// OK takes it (the largest too). Whatever ends the dialog, such a scale is
// never stored.
TEST_F(EditRasterObjectTest, OkRefusesAScaleThatIsNotAbove0OrTooLarge)
{
    const std::string notAbove0 = "The raster scale must be > 0",
                      tooLarge = "The raster scale must be at most 2147483647";
    const struct {
        const char *typed;
        const std::string &box;
        const char *corrected;
        int32_t stored;
    } cases[] = {
        {"0", notAbove0, "5000", 5000},
        {"-5000", notAbove0, "5000", 5000},
        {"abc", notAbove0, "5000", 5000},
        {"", notAbove0, "5000", 5000},
        {"5OOO", notAbove0, "5000", 5000},
        {"12x", notAbove0, "5000", 5000},
        {"50,00", notAbove0, "5000", 5000},
        {"5000.5", notAbove0, "5000", 5000},
        {"5 000", notAbove0, "5000", 5000},
        {"2147483648", tooLarge, "2147483647", INT32_MAX},
        {"3000000000", tooLarge, "2147483647", INT32_MAX},
        {" +99999999999999999999999 ", tooLarge, "2147483647", INT32_MAX},
    };
    for (const auto &c : cases) {
        const char *typed = c.typed;
        boxes.clear();
        bool stayed = false, onScale = false;
        EXPECT_EQ(edit(
                      [&](QDialog &d) {
                          d.show();
                          EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
                          set(d, IDC_RASTERDLG_SCALE, typed);
                          DialogItemAs<QPushButton>(&d, IDOK)->click();
                          stayed = d.result() != IDOK;
                          onScale = d.focusWidget() == DialogItem(&d, IDC_RASTERDLG_SCALE);
                          set(d, IDC_RASTERDLG_SCALE, c.corrected);
                          DialogItemAs<QPushButton>(&d, IDOK)->click();
                      },
                      IDOK),
                  1)
            << typed;
        EXPECT_TRUE(stayed) << typed;
        EXPECT_TRUE(onScale) << typed;
        EXPECT_EQ(boxes, std::vector<std::string>{c.box}) << typed;
        EXPECT_EQ(data(raster).scale, c.stored) << typed;

        // Ended without the OK button's check, the raster keeps its scale.
        EXPECT_EQ(edit([&](QDialog &d) { set(d, IDC_RASTERDLG_SCALE, typed); }, IDOK), 1) << typed;
        EXPECT_EQ(data(raster).scale, c.stored) << typed;
        ASSERT_NE(RasterObjectLock(kernel, raster), nullptr);
        // The largest scale at the same resolution made the raster larger:
        // the next case starts from the raster as it was made.
        RasterObjectData back = data(raster);
        back.scale = 10000;
        back.bound = _COORDRECT{0, 0, 2032, 1016};
        RasterRecordStore(RasterObjectLock(kernel, raster), back);
    }
}

// A placement typed with a slip (a letter for a digit, another unit's name,
// nothing at all) or a width or height not above 0 is no placement: OK
// refuses it with a message and stays on that field; corrected, OK takes
// it. Whatever ends the dialog, such a field leaves the placement as it was.
TEST_F(EditRasterObjectTest, OkRefusesAPlacementThatIsNoWholeNumberOfTheMapsUnit)
{
    struct Case {
        int unit;
        int id;
        const char *typed;
        bool taken;
        bool beyond = false; // the far edge past the largest coordinate
    };
    const Case cases[] = {
        // The width of 2032 from these origins reaches past 2147483647.
        {4, IDC_RASTERDLG_X, "2147483000", false, true},
        {4, IDC_RASTERDLG_Y, "2147482700", false, true},
        {4, IDC_RASTERDLG_WIDTH, "2147483647", true},
        {4, IDC_RASTERDLG_X, "1O0", false},
        {4, IDC_RASTERDLG_X, "abc", false},
        {4, IDC_RASTERDLG_X, "", false},
        {4, IDC_RASTERDLG_X, "2 km", false},
        {4, IDC_RASTERDLG_X, "99999999999", false},
        {4, IDC_RASTERDLG_Y, "12.5", false},
        {4, IDC_RASTERDLG_WIDTH, "0", false},
        {4, IDC_RASTERDLG_WIDTH, "-5", false},
        {4, IDC_RASTERDLG_HEIGHT, "1O16", false},
        {6, IDC_RASTERDLG_X,
         "0\xB0"
         "3O'0.00\"",
         false},
        {4, IDC_RASTERDLG_X, "-100", true},
        {4, IDC_RASTERDLG_X, " 100 m ", true},
        {4, IDC_RASTERDLG_WIDTH, "1016  m", true},
        {6, IDC_RASTERDLG_X,
         "-0\xB0"
         "30'0.00\"",
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " in field " + std::to_string(c.id));
        rec.displayView->projection.baseUnit = c.unit;
        RasterObjectData placed = data(raster);
        placed.bound = _COORDRECT{0, 0, 2032, 1016};
        RasterRecordStore(RasterObjectLock(kernel, raster), placed);
        boxes.clear();
        bool stayed = false, onField = false;
        EXPECT_EQ(edit(
                      [&](QDialog &d) {
                          d.show();
                          EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
                          set(d, c.id, c.typed);
                          DialogItemAs<QPushButton>(&d, IDOK)->click();
                          stayed = d.result() != IDOK;
                          onField = d.focusWidget() == DialogItem(&d, c.id);
                      },
                      IDOK),
                  1);
        const _COORDRECT after = data(raster).bound;
        if (c.taken) {
            EXPECT_FALSE(stayed);
            EXPECT_TRUE(boxes.empty());
            char typedText[200] = {};
            std::strncpy(typedText, c.typed, sizeof typedText - 1);
            int32_t value = 0;
            PM_TextToUnitValue(c.unit, &value, typedText);
            EXPECT_EQ(c.id == IDC_RASTERDLG_X ? after.x1 : after.x2 - after.x1, value);
        } else {
            EXPECT_TRUE(stayed);
            EXPECT_TRUE(onField);
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0], c.beyond ? "The raster would reach past the largest map coordinate: move its "
                                           "origin or make it smaller."
                                         : "The origin, width and height must be whole numbers in the map's "
                                           "unit, the width and height above 0.");
            // The hook ended the dialog past the refusal: nothing moved.
            EXPECT_EQ(after.x1, 0);
            EXPECT_EQ(after.y1, 0);
            EXPECT_EQ(after.x2, 2032);
            EXPECT_EQ(after.y2, 1016);
        }
    }
}

// Typed into the width field and confirmed with Enter: the field loses the
// focus to OK on the way, which recomputes the tied fields, and the slip
// still reaches OK's refusal instead of being read as its leading 1.
TEST_F(EditRasterObjectTest, ASlipConfirmedWithEnterIsRefused)
{
    bool stayed = false, onWidth = false;
    QString left;
    EXPECT_EQ(edit(
                  [&](QDialog &d) {
                      d.show();
                      d.activateWindow();
                      EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
                      auto *width = DialogItemAs<QLineEdit>(&d, IDC_RASTERDLG_WIDTH);
                      width->setFocus();
                      width->selectAll();
                      QTest::keyClicks(width, "1O16");
                      QTest::keyClick(width, Qt::Key_Return);
                      stayed = d.result() != IDOK;
                      onWidth = d.focusWidget() == width;
                      left = width->text();
                  },
                  IDCANCEL),
              0);
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(onWidth);
    EXPECT_EQ(left, "1O16");
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(data(raster).bound.x2, 2032);
}

// A resolution refused with a box leaves its field showing the resolution
// still in force. The box takes the focus as it opens, so the field the Tab
// went to loses it while the refused one is still being handled.
TEST_F(EditRasterObjectTest, ARefusedResolutionShowsTheOneInForce)
{
    const struct {
        int typedIn;
        const char *typed;
    } cases[] = {{IDC_RASTERDLG_RES_X, "0.0001 dpi"}, {IDC_RASTERDLG_RES_Y, "0.00001"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        boxes.clear();
        QString resX, resY;
        bool focusTaken = false;
        edit(
            [&](QDialog &d) {
                d.show();
                d.activateWindow();
                ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
                SetMessageBoxHook([&](const MessageBoxRequest &r) {
                    boxes.push_back(r.text);
                    if (QWidget *focused = QApplication::focusWidget(); focused && !focusTaken) {
                        focusTaken = true;
                        QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
                        QCoreApplication::sendEvent(focused, &out);
                    }
                    return IDOK;
                });
                auto *field = DialogItemAs<QLineEdit>(&d, c.typedIn);
                field->setFocus();
                field->selectAll();
                QTest::keyClicks(field, c.typed);
                QTest::keyClick(field, Qt::Key_Tab);
                resX = DialogItemAs<QLineEdit>(&d, IDC_RASTERDLG_RES_X)->text();
                resY = DialogItemAs<QLineEdit>(&d, IDC_RASTERDLG_RES_Y)->text();
            },
            IDCANCEL);
        EXPECT_TRUE(focusTaken);
        EXPECT_EQ(boxes.size(), 1u);
        EXPECT_EQ(resX, "125.00 dpi");
        EXPECT_EQ(resY, "125.00 dpi");
        EXPECT_EQ(data(raster).bound, (MAP_COORDRECT{0, 0, 2032, 1016}));
    }
}

TEST_F(EditRasterObjectTest, TheRightButtonOnASelectedRasterOpensIt)
{
    int opened = 0;
    SetModalDialogHook([&](QDialog &dialog, int) {
        EXPECT_EQ(dialog.objectName(), "RASTERDLG");
        ++opened;
        return IDCANCEL;
    });
    SetClientSize(window, 400, 300);
    PM_OnWndSize(rec.displayView, window, 0, nullptr);
    MAP_COORDRECT world{0, 0, 2032, 1016};
    ASSERT_NE(PM_SetWorldRect(rec.displayView, window, &world, 0), 0);
    POINT inside{};
    const MAP_COORDPT middle{1016, 508};
    PM_MapToWindow(rec.displayView, &middle, &inside, 1);
    EXPECT_EQ(OnDstrRBD(window, inside), 1);
    EXPECT_EQ(opened, 0) << "not selected";
    SetSelection(window, &raster, 1, 0, 0);
    EXPECT_EQ(OnDstrRBD(window, inside), 1);
    EXPECT_EQ(opened, 1);
}

TEST_F(EditRasterObjectTest, HelpAndF1AskForTheDialogsTopic)
{
    EXPECT_EQ(HelpTopicsAsked(window, IDC_RASTERDLG_HELP, IDC_RASTERDLG_X,
                              [&] { EXPECT_EQ(EditRasterObject(window, raster), 0); }),
              (std::vector<LPARAM>{RASTERDLG_HELP_TOPIC, RASTERDLG_HELP_TOPIC}));
}

TEST_F(EditRasterObjectTest, RefusesWhatIsNoRasterOfALiveWindow)
{
    const OBJHANDLE line = make(CLASS_POLYLINE, layer);
    EXPECT_EQ(EditRasterObject(window, line), 0);
    EXPECT_EQ(EditRasterObject(window, 0), 0);
    EXPECT_EQ(EditRasterObject(0, raster), 0);
    EXPECT_EQ(EditRasterObject(HWND(0x7fffff), raster), 0);
}

// A raster the user discarded stays in the store, hidden, for its undo: the
// dialog does not open on it, nothing of it changes and the map is not
// marked, so undoing the discard brings it back as it was.
TEST_F(EditRasterObjectTest, LeavesADiscardedRasterAsItWas)
{
    const RasterObjectData kept = data(raster);
    ASSERT_EQ(Undo_DeleteOBJect(kernel, raster), 1);
    ASSERT_EQ(Undo_SetNewStep(window, kernel, UNDO_OP_DELETE), 1);
    rec.flags &= ~WNDRES_MODIFIED;
    bool opened = false;
    EXPECT_EQ(edit(
                  [&](QDialog &d) {
                      opened = true;
                      set(d, IDC_RASTERDLG_X, "100");
                      set(d, IDC_RASTERDLG_SCALE, "5000");
                  },
                  IDOK),
              0);
    EXPECT_FALSE(opened);
    EXPECT_EQ(rec.flags & WNDRES_MODIFIED, 0);
    ASSERT_EQ(Undo_Undo(kernel), 1);
    const RasterObjectData back = data(raster);
    EXPECT_EQ(back.bound.x1, kept.bound.x1);
    EXPECT_EQ(back.bound.x2, kept.bound.x2);
    EXPECT_EQ(back.scale, kept.scale);
    // Back in the map it opens again.
    EXPECT_EQ(edit([&](QDialog &) { opened = true; }, IDCANCEL), 0);
    EXPECT_TRUE(opened);
}

} // namespace

namespace {

// Tab walks the dialog as it is laid out, from the X-Origin field it opens
// in: the placement row by row, the boxes, the resolutions, the scale, the
// file and its Browse, then the buttons.
TEST_F(EditRasterObjectTest, TabFollowsTheLayout)
{
    std::vector<int> ring;
    edit([&](QDialog &d) { ring = TabRingFromFocus(d); }, IDCANCEL);
    EXPECT_EQ(ring, (std::vector<int>{IDC_RASTERDLG_X, IDC_RASTERDLG_Y, IDC_RASTERDLG_WIDTH,
                                      IDC_RASTERDLG_HEIGHT, IDC_RASTERDLG_FRAME, IDC_RASTERDLG_IMAGE,
                                      IDC_RASTERDLG_CLIPPING, IDC_RASTERDLG_RES_X, IDC_RASTERDLG_RES_Y,
                                      IDC_RASTERDLG_SCALE, IDC_RASTERDLG_FILE, IDC_RASTERDLG_BROWSE, IDOK,
                                      IDCANCEL, IDC_RASTERDLG_HELP}));
}

} // namespace
