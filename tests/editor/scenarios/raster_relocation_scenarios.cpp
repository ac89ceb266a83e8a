// A raster pointed at its moved file as a person does it: the raster
// clicked, File, Find Raster file..., the new file typed into the file
// dialog; the window shows the new picture, the Edit menu offers to undo
// the step, and Undo and Redo take the raster back to its old file and
// place and forward again, on the screen and in the saved document. A
// picture of a few kilobytes that states a size too large to load is
// refused at once, its size in the message, the raster left as it was.
#include "tests/editor/scenarios/scenario.h"
#include "tests/support/outside_data.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>

namespace {

// The old picture's colour and the moved one's, on the screen.
constexpr QRgb kOldPictureColour = qRgb(220, 60, 40);
constexpr QRgb kMovedPictureColour = qRgb(40, 90, 220);

// The raster, 400 m by 300 m, inside a frame of lines that sets the view.
const QRect kRelocatedRaster(QPoint(60000, 40000), QPoint(100000, 70000));
const QRect kRelocationFrame(QPoint(0, 0), QPoint(160000, 110000));

class RasterRelocation : public VelkastScenario {
protected:
    // The picture of that colour shown in the map window; its rectangle.
    QRect WaitForPicture(const QString &name, QRgb colour)
    {
        QRect shown;
        WaitForScreen(name, "the raster shown in its picture's colour", [&](const QImage &shot) {
            shown = BoundsOf(shot, colour, Current().Map().adjusted(2, 2, -16, -16));
            return shown.width() > 20 && shown.height() > 20;
        });
        return shown;
    }
};

TEST_F(RasterRelocation, ARasterPointedAtItsMovedFileIsUndoneAndRedoneAsOneStep)
{
    const QString old = PicturePng("old.png", kOldPictureColour);
    const QString moved = PicturePng("moved.png", kMovedPictureColour);
    const QString file = RasterDocument("relocation.mpd", old, kRelocatedRaster, kRelocationFrame);
    Start({file});
    const QRect shown = WaitForPicture("opened", kOldPictureColour);
    const std::vector<SavedRaster> start = SavedRasters(file);
    ASSERT_EQ(start.size(), 1u);
    ASSERT_EQ(start[0].file, old.toStdString());

    // The raster clicked, then pointed at the moved file.
    Click(shown.center());
    WaitFor("the raster selected", [](const ReadOut &r) { return r.Status(1).endsWith("(1)"); });
    DialogsExpected = true;
    ChooseMenu("File", "Find Raster file...");
    TypeIntoFileDialog("File &name", moved);
    WaitFor("the file dialog closed", [](const ReadOut &r) { return r.Dialogs().empty(); });
    DialogsExpected = false;
    WaitForPicture("relocated", kMovedPictureColour);
    ExpectUndo("Object Edit");
    SaveDocument(file);
    const std::vector<SavedRaster> relocated = SavedRasters(file);
    ASSERT_EQ(relocated.size(), 1u) << "the old object replaced, not kept beside the new one";
    EXPECT_EQ(relocated[0].file, moved.toStdString());

    // After a command: the picture of that colour shown, and the one raster
    // of the saved document.
    const auto shownAndSaved = [&](const QString &name, QRgb colour) {
        WaitForPicture(name, colour);
        SaveDocument(file);
        const std::vector<SavedRaster> saved = SavedRasters(file);
        EXPECT_EQ(saved.size(), 1u) << name.toStdString();
        return saved.empty() ? SavedRaster{} : saved[0];
    };
    // Undo: the old file in its old place.
    ChooseMenu("Edit", "Undo Object Edit");
    const SavedRaster undone = shownAndSaved("undone", kOldPictureColour);
    EXPECT_EQ(undone.file, old.toStdString());
    EXPECT_EQ(undone.place, start[0].place);

    // Redo: the moved file again, where the relocation put it.
    ChooseMenu("Edit", "Redo Object Edit");
    const SavedRaster redone = shownAndSaved("redone", kMovedPictureColour);
    EXPECT_EQ(redone.file, moved.toStdString());
    EXPECT_EQ(redone.place, relocated[0].place);
}

// The raster pointed at the file it already shows, through another spelling
// of its path: nothing to relocate. The raster keeps its place in the
// drawing order, no step is made, closing asks nothing and the document
// keeps its bytes.
TEST_F(RasterRelocation, ARasterPointedAtItsOwnFileLeavesTheDocumentAsSaved)
{
    const QString old = PicturePng("old.png", kOldPictureColour);
    const QString file = RasterDocument("same.mpd", old, kRelocatedRaster, kRelocationFrame);
    const QByteArray saved = FileBytes(file);
    Start({file});
    const QRect shown = WaitForPicture("opened", kOldPictureColour);
    Click(shown.center());
    WaitFor("the raster selected", [](const ReadOut &r) { return r.Status(1).endsWith("(1)"); });
    DialogsExpected = true;
    ChooseMenu("File", "Find Raster file...");
    const QFileInfo picture(old);
    TypeIntoFileDialog("File &name", picture.absolutePath() + "/./" + picture.fileName());
    WaitFor("the file dialog closed", [](const ReadOut &r) { return r.Dialogs().empty(); });
    DialogsExpected = false;
    WaitForPicture("kept", kOldPictureColour);
    EXPECT_FALSE(Quit()) << "closing asked to save a document nothing changed";
    EXPECT_EQ(FileBytes(file), saved);
}

// A document whose picture is gone, opened: the editor asks to search for
// it, the user picks the moved file, and the window shows it. That choice
// is the user's change of the document: closing asks to save it (the
// document's bytes untouched until then), where the opening would
// otherwise forget it and ask for the search again next time.
TEST_F(RasterRelocation, ARasterSearchedForAtOpeningIsAChangeClosingAsksToSave)
{
    const QString gone = PicturePng("gone.png", kOldPictureColour);
    const QString moved = PicturePng("found.png", kMovedPictureColour);
    const QString file = RasterDocument("search.mpd", gone, kRelocatedRaster, kRelocationFrame);
    ASSERT_TRUE(QFile::remove(gone));
    const QByteArray before = FileBytes(file);
    DialogsExpected = true;
    Start({file}, false);
    WaitForDialog("has been deleted, moved or renamed.");
    AnswerDialog("Yes");
    TypeIntoFileDialog("File &name", moved);
    WaitFor("the file dialog closed", [](const ReadOut &r) { return r.Dialogs().empty(); });
    DialogsExpected = false;
    WaitForPicture("found", kMovedPictureColour);
    EXPECT_TRUE(Quit()) << "closing asked nothing: the relocation would be lost";
    EXPECT_EQ(FileBytes(file), before);
}

// A document whose picture was moved beside it, opened: the editor finds
// the picture there on its own and puts a new raster of it in the old one's
// place. The raster's identifier, its description and their labels go
// with it, in the window and in the document saved afterwards.
TEST_F(RasterRelocation, ARasterFoundBesideItsDocumentKeepsItsIdentifiers)
{
    const QString old = PicturePng("beside.png", kOldPictureColour);
    const QString file = MakeDocument("beside.mpd", [&](TPMap &map) {
        const IKrtObject layer = AddRoadsLayer(map);
        const QRect &frame = kRelocationFrame;
        AddFigure(
            map, layer,
            {frame.topLeft(), frame.topRight(), frame.bottomRight(), frame.bottomLeft(), frame.topLeft()},
            false);
        const IKrtObject raster = AddPlacedRaster(map, layer, old, kRelocatedRaster);
        ASSERT_TRUE(raster);
        map.Idents.AssignID(raster, "R1", true);
        raster.SetSecondaryIDEx("Site plan", true);
    });
    const QString beside = QFileInfo(file).absolutePath() + "/beside.png";
    ASSERT_TRUE(QFile::rename(old, beside));
    Start({file});
    WaitForPicture("found beside the document", kOldPictureColour);
    SaveDocument(file);

    struct Found {
        std::string file, primary, secondary;
        int shown = 0;
    };
    std::vector<Found> rasters;
    int labels = 0;
    ASSERT_TRUE(ForEachObject(file, [&](TPMap &map, const IKrtObject &o) {
        if (o.ObjectType() == otText && o.Text().IsDerivedFromID())
            ++labels;
        if (o.ObjectType() != otRaster)
            return;
        rasters.push_back({o.Raster().FileName(), o.PrimaryID(), o.SecondaryID(),
                           int(bool(map.Idents.PrimaryLabel(o))) + int(bool(map.Idents.SecondaryLabel(o)))});
    }));
    ASSERT_EQ(rasters.size(), 1u) << "the old raster replaced, not kept beside the new one";
    EXPECT_EQ(rasters[0].file, beside.toStdString());
    EXPECT_EQ(rasters[0].primary, "R1");
    EXPECT_EQ(rasters[0].secondary, "Site plan");
    EXPECT_EQ(rasters[0].shown, 2) << "the labels went with the old raster";
    EXPECT_EQ(labels, 2) << "the old raster's labels stayed behind";
}

// The fuzzed grey PNG of 261 KB that states 16384 x 16384 pixels: 269 MB
// to load, past the converters' limit.
TEST_F(RasterRelocation, APictureTooLargeToLoadIsRefusedWithItsSize)
{
    const QString large = QString::fromStdString(OutsideData("fuzz-cases/png_grey8_16384x16384_261k.png"));
    if (large.isEmpty())
        GTEST_SKIP() << "the fuzz cases are not at hand";
    const QString old = PicturePng("old.png", kOldPictureColour);
    const QString file = RasterDocument("refusal.mpd", old, kRelocatedRaster, kRelocationFrame);
    Start({file});
    const QRect shown = WaitForPicture("opened", kOldPictureColour);
    Click(shown.center());
    WaitFor("the raster selected", [](const ReadOut &r) { return r.Status(1).endsWith("(1)"); });
    DialogsExpected = true;
    ChooseMenu("File", "Find Raster file...");
    TypeIntoFileDialog("File &name", large);
    const ReadOut refusal = WaitForDialog("loading it would take 269 MB");
    AnswerDialog("OK");
    WaitFor("the message closed", [](const ReadOut &r) { return r.Dialogs().empty(); });
    DialogsExpected = false;
    WaitForPicture("kept", kOldPictureColour);
    SaveDocument(file);
    const std::vector<SavedRaster> saved = SavedRasters(file);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].file, old.toStdString());
}

// A document whose raster names its picture with a path of 128 bytes, the
// whole file-name field and no byte for the end (as a damaged or foreign
// document may hold it): the window shows the picture, the path read as the
// field holds it and not run on into the format name behind it.
TEST_F(RasterRelocation, APicturePathFillingItsWholeFieldIsShown)
{
    constexpr qsizetype kField = 128;
    const QString old = PicturePng("old.png", kOldPictureColour);
    const QString file = RasterDocument("full.mpd", old, kRelocatedRaster, kRelocationFrame);
    const QString folder = QFileInfo(old).absolutePath() + "/";
    ASSERT_LT(folder.size() + 8, kField);
    const QString full = folder + QString(kField - folder.size() - 4, QLatin1Char('f')) + ".png";
    ASSERT_EQ(full.toLocal8Bit().size(), kField);
    ASSERT_TRUE(QFile::copy(old, full));
    ASSERT_TRUE(QFile::remove(old)); // only the long path names the picture

    QByteArray bytes = FileBytes(file);
    const QByteArray stored = old.toLocal8Bit() + '\0';
    const qsizetype at = bytes.indexOf(stored);
    ASSERT_GE(at, 0);
    ASSERT_EQ(bytes.indexOf(stored, at + 1), -1) << "the path stands once, in the raster's field";
    bytes.replace(at, kField, full.toLocal8Bit());
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(out.write(bytes), bytes.size());
    out.close();

    Start({file});
    WaitForPicture("opened", kOldPictureColour);
}

} // namespace
