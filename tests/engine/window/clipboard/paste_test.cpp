/*
 * Exercises pasting from the clipboard into a map window. Data gets there through the window's own
 * copy commands or from a second window, a paste is called, and then the objects, the undo
 * history, the modified mark and the reported reasons are checked. File and modal dialogs are
 * answered by hooks that outlive the call that sets them, so the fixture takes them down after a
 * test and the plain dialog tests clear them themselves. A refused paste is told in one of two
 * ways, in the FailureReport handed in or in the list of shown messages, and the tests check which
 * one is used. Flags and messages are often cleared just before a paste so that what is found
 * afterwards is its own doing.
 */
#include "clipboard_fixture.h"

#include "engine/kernel/failure_report.h"
#include "engine/view/raster/raster_object.h"
#include "engine/view/viewrecord/presentation_manager.h"
#include "engine/view/text/text_object.h"
#include "engine/window/clipboard/map_clip_data.h"
#include "engine/window/clipboard/paste_choice_dialog.h"
#include "engine/editing/window_level/window_view.h"
#include "platform/file_dialog.h"
#include "platform/gdi_objects.h"
#include "platform/modal_dialog.h"
#include "tests/editor/shell/support/file_helpers.h"

#include <QDialog>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <unistd.h>
#include <vector>

namespace {

// Adds to the clipboard window fixture the answers to the dialogs a paste may open. A test sets
// saveAs for the file dialog and calls answerPasteSpecial for the Paste Special dialog before it
// pastes; the putBitmap and putMapData helpers fill the clipboard from the other window, so the
// pasting window is not the owner of that data.
class ClipboardPaste : public ClipboardWindowTest {
protected:
    void SetUp() override
    {
        ClipboardWindowTest::SetUp();
        // The hook captures this and reads saveAs only when a dialog is asked for, so a test can
        // change the answer between two pastes. The hook it replaces is kept for TearDown.
        previousFile_ = SetFileDialogHook([this](const FileDialogRequest &r) {
            ++fileDialogs;
            // A pasted bitmap has to be written to a file, so the dialog asked for must be one for
            // saving.
            EXPECT_TRUE(r.flags & OFN_SAVE_FORM);
            return saveAs;
        });
    }
    void TearDown() override
    {
        // Both hooks go before the base fixture is taken down. The file hook points into this
        // object and would dangle in the next test, and answerPasteSpecial leaves its modal hook
        // installed.
        SetFileDialogHook(previousFile_);
        SetModalDialogHook({});
        ClipboardWindowTest::TearDown();
    }
    void putBitmap(int width, int height)
    {
        ASSERT_TRUE(OpenClipboard(other));
        EmptyClipboard();
        // The clipboard takes over the bitmap with this call, so it is not deleted here.
        SetClipboardData(CF_BITMAP, CreateBitmapOfSize(width, height));
        CloseClipboard();
    }
    void putMapData(const std::string &bytes)
    {
        ASSERT_TRUE(OpenClipboard(other));
        EmptyClipboard();
        const HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
        // The bytes go in unchanged, damaged ones too, since the reader is what has to judge them.
        // Once SetClipboardData has the block it belongs to the clipboard and must not be freed
        // here.
        std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
        GlobalUnlock(h);
        SetClipboardData(RegisterClipboardFormatA(kMapClipboardFormat), h);
        CloseClipboard();
    }
    // Paste Special answered by clicking the line and the option given.
    void answerPasteSpecial(const std::string &line, int option, int button = IDOK)
    {
        // Captured by value because the hook runs later, inside the paste call, when the arguments
        // of this function are gone.
        SetModalDialogHook([=](QDialog &dialog, int templateId) {
            EXPECT_EQ(templateId, PASTE_SPECIAL_TEMPLATE);
            auto *list = DialogItemAs<QListWidget>(&dialog, PASTE_SPECIAL_LIST);
            const auto found = list->findItems(QString::fromStdString(line), Qt::MatchExactly);
            // A line that is not offered leaves the selection as the dialog opened with it, so a
            // wrong caption shows up in the result of the test and not here.
            if (!found.isEmpty())
                list->setCurrentItem(found.front());
            // The option has to be clicked before the button, because the button ends the dialog
            // and its result is read right after.
            DialogItemAs<QRadioButton>(&dialog, option)->click();
            DialogItemAs<QPushButton>(&dialog, button)->click();
            return dialog.result();
        });
    }

    QTemporaryDir dir;
    // The path the file dialog answers with; without a value the dialog counts as cancelled.
    std::optional<std::string> saveAs;
    int fileDialogs = 0;

private:
    FileDialogHook previousFile_;
};

TEST_F(ClipboardPaste, NativeObjectsComeBackAtTheirCoordinatesAndCannotBeUndone)
{
    const std::vector<MAP_COORDPT> points{{100, 200}, {400, 200}, {400, 600}};
    const OBJHANDLE a = make(CLASS_POLYGON, points);
    select({a});
    ASSERT_EQ(DstrEditCopy(window, COPY_SELECTION), 1);
    ASSERT_EQ(DstrEditPaste(window), 1);
    const std::vector<OBJHANDLE> polygons = objectsOf(CLASS_POLYGON);
    ASSERT_EQ(polygons.size(), 2u);
    for (OBJHANDLE h : polygons) {
        const std::vector<MAP_COORDPT> got = pointsOf(h);
        ASSERT_EQ(got.size(), points.size());
        for (size_t i = 0; i < points.size(); ++i)
            EXPECT_TRUE(got[i].x == points[i].x && got[i].y == points[i].y) << i;
    }
    // Drawing the polygon left a step that could be undone, so a successful native paste clears
    // the whole history and does not merely add no step of its own.
    EXPECT_FALSE(Undo_HasUndoStep(kernel));
    EXPECT_TRUE(rec.flags & WNDRES_MODIFIED);
    EXPECT_EQ(renders[native], 1) << "the paste asked the window for its own data";
}

// The pastes report why (the command above shows it); the exported
// map_edit_Paste has no command above it and shows its reason itself.
TEST_F(ClipboardPaste, WithoutNativeDataOrWithTheClipboardHeldNothingIsPasted)
{
    std::vector<std::string> told;
    FailureReport f;
    // One report is used for all the calls, so this has to run after each paste, before the next
    // one writes over the text.
    const auto tell = [&] {
        EXPECT_EQ(f.caption, "Information !");
        EXPECT_EQ(f.style, UINT(MB_OK | MB_ICONINFORMATION));
        told.push_back(f.text);
    };
    EXPECT_EQ(DstrEditPaste(window, &f), 0);
    tell();
    // The other window keeps the clipboard open through the next four pastes, which is why each of
    // them is refused with the same sentence. Three leave it in the report and the fourth,
    // map_edit_Paste, shows it as a message.
    ASSERT_TRUE(OpenClipboard(other));
    EXPECT_EQ(DstrEditPaste(window, &f), 0);
    tell();
    EXPECT_EQ(Text_Paste(window, 0, {0, 0}, &f), 0);
    tell();
    EXPECT_EQ(Bitmap_Paste(window, 0, {0, 0}, &f), 0);
    tell();
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_EQ(map_edit_Paste(window, 0), 0);
    CloseClipboard();
    const std::string held = "Another window has the clipboard open.!\n";
    const std::vector<std::string> expected{"There are no any GORM Objects in clipboard!\n", held, held,
                                            held};
    EXPECT_EQ(told, expected);
    EXPECT_EQ(messages, std::vector<std::string>{held});
    EXPECT_TRUE(objectsOf(CLASS_TEXT).empty());
}

TEST_F(ClipboardPaste, DamagedNativeDataOrAMissingReaderPastesNothing)
{
    make(CLASS_POLYGON, {{0, 0}, {10, 0}, {10, 10}});
    ASSERT_TRUE(OpenClipboard(other));
    EmptyClipboard();
    const std::string junk = "O\x01\x00\x00not a map stream at all";
    const HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, junk.size());
    std::memcpy(GlobalLock(h), junk.data(), junk.size());
    GlobalUnlock(h);
    SetClipboardData(native, h);
    CloseClipboard();
    // Cleared after the drawing, so that a modified mark found later could only come from the
    // paste.
    rec.flags = 0;
    ASSERT_TRUE(Undo_HasUndoStep(kernel));
    // The result 1 says that native data was found, not that objects were made. The failure itself
    // is seen in the messages and in the unchanged polygon count.
    EXPECT_EQ(DstrEditPaste(window), 1) << "native data was there";
    EXPECT_EQ(objectsOf(CLASS_POLYGON).size(), 1u);
    ASSERT_FALSE(messages.empty());
    EXPECT_NE(messages.back().find("Nothing was pasted."), std::string::npos) << messages.back();
    // Nothing pasted: the drawing of the polygon can still be undone, and
    // closing the map asks nothing.
    EXPECT_TRUE(Undo_HasUndoStep(kernel));
    EXPECT_FALSE(rec.flags & WNDRES_MODIFIED);

    QTemporaryDir empty;
    // An empty folder as the modules folder makes the converter library impossible to find. The
    // variable belongs to the whole process, so it is removed right after the call.
    setenv("MAP_MODULES_DIR", empty.path().toLocal8Bit().constData(), 1);
    const size_t shownBefore = messages.size();
    FailureReport missing;
    EXPECT_EQ(GormObjects_Paste(window, 0, MAP_COORDPT{5, 5}, &missing), 0);
    unsetenv("MAP_MODULES_DIR");
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The next check compares the last eight characters, the length of the file name; the folder
    // between the two is left open.
    EXPECT_EQ(missing.text.rfind("No converter library loaded: ", 0), 0u) << missing.text;
    EXPECT_EQ(missing.text.substr(missing.text.size() - 8), "mpd5.cnv");
    EXPECT_EQ(missing.caption, "Gorm Import");
    EXPECT_EQ(messages.size(), shownBefore) << "the engine shows nothing itself";
    EXPECT_EQ(objectsOf(CLASS_POLYGON).size(), 1u);
}

// Paste Here makes nothing itself: it returns a code for what to paste, and the objects appear
// only with a later GormObjects_Paste that is given the clicked point.
TEST_F(ClipboardPaste, PasteHereAnswersWhatTheNextClickPastes)
{
    const OBJHANDLE a = make(CLASS_POLYGON, {{100, 200}, {400, 200}, {400, 600}});
    select({a});
    ASSERT_EQ(DstrEditCopy(window, COPY_SELECTION), 1);
    struct Case {
        const char *line;
        long code;
    };
    for (const Case &c : {Case{"GORM Object", PASTE_HERE_OBJECTS}, Case{"Text", PASTE_HERE_TEXT},
                          Case{"Bitmap", PASTE_HERE_BITMAP}}) {
        SCOPED_TRACE(c.line);
        answerPasteSpecial(c.line, PASTE_SPECIAL_PASTE_HERE);
        EXPECT_EQ(DstrEditPasteSpecial(window), c.code);
        EXPECT_EQ(objectsOf(CLASS_POLYGON).size(), 1u) << "nothing pasted yet";
    }
    // The click: the objects' top-left corner on the point.
    ASSERT_EQ(GormObjects_Paste(window, 0, MAP_COORDPT{1000, 2000}), 1);
    const std::vector<OBJHANDLE> polygons = objectsOf(CLASS_POLYGON);
    ASSERT_EQ(polygons.size(), 2u);
    // The pasted polygon is taken from the end of the list, after the one it was copied from. Its
    // left edge goes from 100 to 1000, a shift of 900, so the second point goes from 400 to 1300
    // and the width stays 300.
    const std::vector<MAP_COORDPT> moved = pointsOf(polygons.back());
    ASSERT_EQ(moved.size(), 3u);
    EXPECT_EQ(moved[0].x, 1000);
    EXPECT_EQ(moved[1].x - moved[0].x, 300);

    // The line and the Paste option are both chosen before Cancel is clicked, so this shows that
    // Cancel outweighs them.
    answerPasteSpecial("Text", PASTE_SPECIAL_PASTE, IDCANCEL);
    EXPECT_EQ(DstrEditPasteSpecial(window), PASTE_HERE_NONE);
    EXPECT_TRUE(objectsOf(CLASS_TEXT).empty());
}

// A click so far out that the objects would reach past the end of the
// coordinates pastes nothing and says so; up to the very end they go, also
// when the click lies more than 32 bits away from where they were copied.
TEST_F(ClipboardPaste, PasteHerePastTheCoordinatesEndIsRefusedWithTheMapUnchanged)
{
    // 300 wide and 400 high, and 2000 wide across x = 0; the top-left
    // corner goes to the click.
    const OBJHANDLE narrow = make(CLASS_POLYGON, {{100, 200}, {400, 200}, {400, 600}});
    const OBJHANDLE wide = make(CLASS_POLYGON, {{-1000, 200}, {1000, 200}, {1000, 600}});
    rec.flags = 0;
    struct Case {
        const char *what;
        OBJHANDLE copied;
        MAP_COORDPT click;
    };
    // Three ways past the end. The narrow polygon with its left edge at INT32_MAX - 299 would end
    // at INT32_MAX + 1. With its top at INT32_MIN + 399 and a height of 400 its bottom would be at
    // INT32_MIN - 1. The wide one has to move from -1000 to INT32_MAX - 500, a shift of INT32_MAX
    // + 500 that does not fit in 32 bits, so a wrapped shift would hide the overrun.
    for (const Case &c : {Case{"right edge past the end", narrow, {INT32_MAX - 299, 1000}},
                          Case{"bottom edge past the start, 32 bits away", narrow, {0, INT32_MIN + 399}},
                          Case{"right edge past the end, 32 bits away", wide, {INT32_MAX - 500, 1000}}}) {
        SCOPED_TRACE(c.what);
        select({c.copied});
        ASSERT_EQ(DstrEditCopy(window, COPY_SELECTION), 1);
        messages.clear();
        FailureReport failure;
        GormObjects_Paste(window, 0, c.click, &failure);
        EXPECT_EQ(messages, std::vector<std::string>{"Placed at that point, the objects would reach past the "
                                                     "end of the map's coordinates. Nothing was pasted."});
        EXPECT_EQ(objectsOf(CLASS_POLYGON), (std::vector<OBJHANDLE>{narrow, wide}));
        EXPECT_TRUE(Undo_HasUndoStep(kernel)) << "the history stays";
        EXPECT_EQ(rec.flags & WNDRES_MODIFIED, 0);
    }
    select({narrow});
    ASSERT_EQ(DstrEditCopy(window, COPY_SELECTION), 1);
    messages.clear();
    // The last point that still fits. The top goes from 600 to INT32_MIN + 400, a shift of
    // INT32_MIN - 200 that needs more than 32 bits although every resulting coordinate fits: the
    // bottom, 200, lands exactly on INT32_MIN and the right edge on INT32_MAX.
    ASSERT_EQ(GormObjects_Paste(window, 0, MAP_COORDPT{INT32_MAX - 300, INT32_MIN + 400}), 1);
    EXPECT_TRUE(messages.empty()) << messages.front();
    const std::vector<OBJHANDLE> polygons = objectsOf(CLASS_POLYGON);
    ASSERT_EQ(polygons.size(), 3u);
    const std::vector<MAP_COORDPT> moved = pointsOf(polygons.back());
    ASSERT_EQ(moved.size(), 3u);
    EXPECT_EQ(moved[0].x, INT32_MAX - 300);
    EXPECT_EQ(moved[1].x, INT32_MAX);
    EXPECT_EQ(moved[0].y, INT32_MIN);
    EXPECT_EQ(moved[2].y, INT32_MIN + 400);
}

// An empty clipboard text makes no text object, which would show nothing.
TEST_F(ClipboardPaste, AnEmptyTextIsRefused)
{
    putText(other, "");
    rec.flags = 0;
    // Text_Paste is told by its second argument whether the caller already has the clipboard open.
    // With 1 the test opens it before and closes it after, and the refusal must be the same both
    // ways.
    for (int clipboardOpen : {0, 1}) {
        SCOPED_TRACE(clipboardOpen);
        if (clipboardOpen)
            ASSERT_TRUE(OpenClipboard(window));
        FailureReport failure;
        EXPECT_EQ(Text_Paste(window, clipboardOpen, MAP_COORDPT{50, 60}, &failure), 0);
        if (clipboardOpen)
            CloseClipboard();
        EXPECT_EQ(failure.text, "Clipboard was changed. There is no text!\n");
        EXPECT_EQ(failure.caption, "Information !");
        EXPECT_TRUE(objectsOf(CLASS_TEXT).empty());
        EXPECT_FALSE(Undo_HasUndoStep(kernel));
        EXPECT_EQ(rec.flags & WNDRES_MODIFIED, 0);
    }
}

TEST_F(ClipboardPaste, TextBecomesATextObjectOfItsFirstTwentyCharacters)
{
    putText(other, "abcdefghijklmnopqrstuvwxyz0123");
    ASSERT_EQ(Text_Paste(window, 0, MAP_COORDPT{50, 60}), 1);
    const std::vector<OBJHANDLE> texts = objectsOf(CLASS_TEXT);
    ASSERT_EQ(texts.size(), 1u);
    char text[64] = {};
    TextObjectTextGet(kernel, texts[0], text, sizeof text);
    // The letter t is the twentieth, so the ten characters after it are cut off.
    EXPECT_STREQ(text, "abcdefghijklmnopqrst");
    EXPECT_EQ(Undo_CurrentStep(kernel).code, 301);

    // Paste Special "Paste": at the view's corner, at once.
    answerPasteSpecial("Text", PASTE_SPECIAL_PASTE);
    EXPECT_EQ(DstrEditPasteSpecial(window), PASTE_HERE_NONE);
    EXPECT_EQ(objectsOf(CLASS_TEXT).size(), 2u);

    // Here the clipboard holds no text format at all, unlike the empty text above, and the reason
    // given is the same.
    ASSERT_TRUE(OpenClipboard(other));
    EmptyClipboard();
    CloseClipboard();
    messages.clear();
    FailureReport failure;
    EXPECT_EQ(Text_Paste(window, 0, MAP_COORDPT{0, 0}, &failure), 0);
    EXPECT_EQ(failure.text, "Clipboard was changed. There is no text!\n");
    EXPECT_TRUE(messages.empty());
}

TEST(PasteScale, TheDenominatorFollowsThePageScale)
{
    struct Case {
        double scale;
        int32_t n;
    };
    // A small scale gives its reciprocal: 0.001 gives 1000 and 0.0004 gives 2500. Zero and the
    // negative scale give 1, so the result can still be used as a denominator.
    for (const Case &c : {Case{0.001, 1000}, Case{0, 1}, Case{5, 10000}, Case{-2, 1}, Case{0.0004, 2500}})
        EXPECT_EQ(PasteScaleDenominator(c.scale), c.n) << c.scale;
}

TEST_F(ClipboardPaste, ABitmapBecomesARasterOfItsSavedFile)
{
    ASSERT_EQ(map_page_Set(window, nullptr, -1, -1, 0, 0, nullptr, nullptr, 0.001), 1);
    putBitmap(400, 200);
    // Given without an extension on purpose: the paste has to add .bmp itself, and the raster must
    // refer to the completed name.
    saveAs = dir.path().toStdString() + "/pasted";
    ASSERT_EQ(Bitmap_Paste(window, 0, MAP_COORDPT{1000, 5000}), 1);
    EXPECT_EQ(fileDialogs, 1);
    const std::string file = *saveAs + ".bmp";
    EXPECT_TRUE(std::filesystem::is_regular_file(file));
    const std::vector<OBJHANDLE> rasters = objectsOf(CLASS_BITMAP);
    ASSERT_EQ(rasters.size(), 1u);
    const char *p = OBJectLock(kernel, rasters[0]);
    const auto &data = *reinterpret_cast<const RasterObjectData *>(p);
    EXPECT_STREQ(data.formatName, "DIB");
    EXPECT_EQ(std::string(data.fileName), file);
    double pageScale = 0;
    map_page_Get(window, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &pageScale);
    // The scale is read back from the page, not assumed, and turned into the denominator the
    // raster should carry. The expected width and height are then worked out from the 400 by 200
    // pixels with that same denominator.
    const int32_t n = PasteScaleDenominator(pageScale);
    EXPECT_EQ(data.scale, n);
    const int unit = rec.displayView->projection.transformedUnit;
    const int32_t width = truncToInt32(ResOrDim(unit, 400, 200.0, 1, n));
    const int32_t height = truncToInt32(ResOrDim(unit, 200, 200.0, 1, n));
    _COORDRECT bound{};
    SendOBJectMessage(kernel, 0, rasters[0], 0, GRM_GETBOUNDRECT, 0, LPARAM(&bound));
    EXPECT_EQ(bound.x1, 1000);
    // Subtracted in 64 bits so that the difference of two 32-bit coordinates cannot overflow.
    EXPECT_EQ(int64_t(bound.x2) - bound.x1, width);
    // The larger y is the top. Taking the maximum keeps the check independent of which of the two
    // the bounding rectangle stores first.
    EXPECT_EQ(std::max(bound.y1, bound.y2), 5000) << "the top-left corner on the point";
    EXPECT_EQ(std::abs(int64_t(bound.y2) - bound.y1), height);
    EXPECT_EQ(Undo_CurrentStep(kernel).code, 302);
}

// A bitmap pasted where its raster would reach past the largest coordinate
// makes no raster: the user is told why, the file written for it goes
// again, and neither a step nor a modified mark is left.
TEST_F(ClipboardPaste, ABitmapPastTheCoordinatesEndIsToldAndLeavesNoFile)
{
    ASSERT_EQ(map_page_Set(window, nullptr, -1, -1, 0, 0, nullptr, nullptr, 0.001), 1);
    putBitmap(400, 200);
    saveAs = dir.path().toStdString() + "/past";
    // Setting up the page may already have marked the map as modified, so only that bit is cleared
    // and the other flags stay as they are.
    rec.flags &= uint16_t(~WNDRES_MODIFIED);
    FailureReport failure;
    // Only 10 units are left to the right of this point, far less than the raster needs.
    EXPECT_EQ(Bitmap_Paste(window, 0, MAP_COORDPT{INT32_MAX - 10, 5000}, &failure), 0);
    EXPECT_EQ(failure.text,
              "The bitmap cannot be pasted.\nThe raster would reach past the largest map coordinate");
    EXPECT_EQ(failure.caption, "Information !");
    EXPECT_FALSE(std::filesystem::exists(*saveAs + ".bmp"));
    EXPECT_TRUE(objectsOf(CLASS_BITMAP).empty());
    EXPECT_FALSE(Undo_HasUndoStep(kernel));
    EXPECT_EQ(rec.flags & WNDRES_MODIFIED, 0);
}

TEST_F(ClipboardPaste, ACancelledOrUnwritableSaveMakesNothing)
{
    putBitmap(40, 20);
    saveAs.reset();
    // Filled beforehand so that the check after the cancel proves the paste empties an old report.
    // Otherwise the caller would show a reason that belongs to an earlier call.
    FailureReport failure{"before", std::nullopt, MB_OK};
    EXPECT_EQ(Bitmap_Paste(window, 0, MAP_COORDPT{0, 0}, &failure), 1) << "cancelled";
    EXPECT_FALSE(failure) << "a cancel has nothing to tell";
    saveAs = dir.path().toStdString() + "/no/such/folder/x.bmp";
    EXPECT_EQ(Bitmap_Paste(window, 0, MAP_COORDPT{0, 0}), 1)
        << "a folder that is not there counts as cancelled";
    std::filesystem::create_directory(dir.path().toStdString() + "/locked");
    // The folder can be read and entered but not written. Root is not held back by such
    // permissions, so this case is left out when the test runs as root.
    std::filesystem::permissions(dir.path().toStdString() + "/locked",
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    saveAs = dir.path().toStdString() + "/locked/x.bmp";
    const bool root = ::geteuid() == 0;
    if (!root) {
        EXPECT_EQ(Bitmap_Paste(window, 0, MAP_COORDPT{0, 0}, &failure), 0);
        EXPECT_EQ(failure.text, "ERROR CREATE BMP FILE.!\n");
    }
    saveAs = dir.path().toStdString() + "/folder.bmp"; // a folder is no file to write
    std::filesystem::create_directory(*saveAs);
    EXPECT_EQ(Bitmap_Paste(window, 0, MAP_COORDPT{0, 0}, &failure), 0);
    EXPECT_EQ(failure.text, "ERROR CREATE BMP FILE.!\n");
    // A disk that fills while the file is written: no file, and the user is
    // told as for a file that cannot be created.
    const std::string full = dir.path().toStdString() + "/full.bmp";
    saveAs = full;
    // The step before ended with the same text, so without this reset a paste that reported
    // nothing would still pass.
    failure = {};
    {
        // The limit is held in a block of its own so that it ends before anything else is checked
        // or written.
        const FileSizeLimit limit(64);
        EXPECT_EQ(Bitmap_Paste(window, 0, MAP_COORDPT{0, 0}, &failure), 0);
    }
    EXPECT_EQ(failure.text, "ERROR CREATE BMP FILE.!\n");
    EXPECT_FALSE(std::filesystem::exists(full));
    EXPECT_EQ(failure.caption, "Information !");
    EXPECT_EQ(failure.style, UINT(MB_OK | MB_ICONEXCLAMATION));
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(objectsOf(CLASS_BITMAP).empty());
    EXPECT_FALSE(Undo_HasUndoStep(kernel));
}

TEST(PasteSpecialModelTest, OffersWhatIsThereAndChoosesByCaption)
{
    PasteSpecialModel model;
    EXPECT_TRUE(model.Lines().empty()) << "a metafile alone is not offered";
    model.metafileAvailable = model.bitmapAvailable = model.objectsAvailable = model.textAvailable = true;
    // The metafile is available here too and still gets no line. The order is fixed, whatever
    // order the flags were set in.
    EXPECT_EQ(model.Lines(), (std::vector<std::string>{"Bitmap", "GORM Object", "Text"}));
    EXPECT_EQ(model.pasteNow, 1);
    model.ClickPasteHere();
    EXPECT_EQ(model.pasteNow, 0);
    EXPECT_EQ(model.optionsRadio, 1);
    model.ClickPaste();
    EXPECT_EQ(model.pasteNow, 1);
    EXPECT_EQ(model.optionsRadio, 0);
    // Choose goes by the caption as text, so these strings must match the model's letter for
    // letter. An empty caption stands for no selection and gives None.
    const std::pair<const char *, int> choices[] = {{"Bitmap", PasteSpecialModel::Bitmap},
                                                    {"Enhaced Metafile", PasteSpecialModel::Metafile},
                                                    {"GORM Object", PasteSpecialModel::Objects},
                                                    {"Text", PasteSpecialModel::Text},
                                                    {"", PasteSpecialModel::None}};
    for (auto [line, kind] : choices) {
        model.Choose(line);
        EXPECT_EQ(model.pasteKind, kind) << line;
    }
    model.Cancel();
    EXPECT_EQ(model.pasteKind, PasteSpecialModel::None);
}

TEST(PasteSpecialDialogTest, OpensAndClosesWithoutAPerson)
{
    SetModalDialogHook({});
    PasteSpecialModel model;
    model.textAvailable = true;
    // With no hook to answer it the dialog must come back as cancelled and not wait for input, or
    // an unattended run would hang here.
    EXPECT_EQ(RunPasteSpecialDialog(0, model), IDCANCEL);
    EXPECT_EQ(model.pasteKind, PasteSpecialModel::None);
    // Shown and closed by a double click on its one line.
    SetModalDialogHook([](QDialog &dialog, int) {
        dialog.show();
        auto *list = DialogItemAs<QListWidget>(&dialog, PASTE_SPECIAL_LIST);
        EXPECT_EQ(list->count(), 1);
        // The signal is sent directly, so no mouse position is involved. A double click both
        // chooses the line and accepts the dialog, which the IDOK and the Text kind below show.
        Q_EMIT list->itemDoubleClicked(list->item(0));
        return dialog.result();
    });
    EXPECT_EQ(RunPasteSpecialDialog(0, model), IDOK);
    EXPECT_EQ(model.pasteKind, PasteSpecialModel::Text);
    // "Paste" and "Paste Here" are one Tab stop, at the one checked.
    for (const int radio : {0, 1}) {
        model.optionsRadio = radio;
        std::vector<bool> stops;
        SetModalDialogHook([&stops](QDialog &dialog, int) {
            for (const int id : {PASTE_SPECIAL_PASTE, PASTE_SPECIAL_PASTE_HERE})
                stops.push_back(DialogItem(&dialog, id)->focusPolicy() & Qt::TabFocus);
            return IDCANCEL;
        });
        RunPasteSpecialDialog(0, model);
        // With radio 0 the stops are true, false and with radio 1 false, true: only the checked
        // button can be reached with Tab.
        EXPECT_EQ(stops, (std::vector<bool>{radio == 0, radio == 1})) << radio;
    }
    // The last hook refers to a vector that is gone by now, and a plain test has no TearDown to
    // remove it.
    SetModalDialogHook({});
}

// OK (here pressed with Enter, the default button) pastes the line shown
// selected; a line whose selection the user took off with Ctrl and a click
// stays current but is no choice, so nothing is pasted.
TEST(PasteSpecialDialogTest, OkPastesTheLineShownSelected)
{
    struct Case {
        const char *what;
        // The row to click, or -1 to leave the list as it opened.
        int clickRow;
        bool withCtrl;
        int expected;
    };
    const Case cases[] = {
        {"the first line, as opened", -1, false, PasteSpecialModel::Bitmap},
        {"the second line clicked", 1, false, PasteSpecialModel::Text},
        {"the selected first line Ctrl-clicked off", 0, true, PasteSpecialModel::None},
    };
    for (const Case &c : cases) {
        PasteSpecialModel model;
        model.bitmapAvailable = model.textAvailable = true;
        std::vector<bool> shownSelected;
        SetModalDialogHook([&c, &shownSelected](QDialog &dialog, int) {
            // The list must really be on screen before the click, because the click position comes
            // from the laid out rectangle of the item.
            dialog.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
            auto *list = DialogItemAs<QListWidget>(&dialog, PASTE_SPECIAL_LIST);
            list->setFocus();
            if (c.clickRow >= 0)
                QTest::mouseClick(list->viewport(), Qt::LeftButton,
                                  c.withCtrl ? Qt::ControlModifier : Qt::NoModifier,
                                  list->visualItemRect(list->item(c.clickRow)).center());
            // Noted before Return is pressed, as this is the state the user sees when deciding.
            for (int i = 0; i < list->count(); ++i)
                shownSelected.push_back(list->item(i)->isSelected());
            QTest::keyClick(list, Qt::Key_Return);
            return dialog.result();
        });
        EXPECT_EQ(RunPasteSpecialDialog(0, model), IDOK) << c.what;
        EXPECT_EQ(model.pasteKind, c.expected) << c.what;
        const bool anySelected = std::count(shownSelected.begin(), shownSelected.end(), true) > 0;
        // Ties the two sides together: something is pasted exactly when some line is shown as
        // selected. The dialog still returns IDOK in the last case, so a caller has to look at
        // pasteKind as well.
        EXPECT_EQ(anySelected, c.expected != PasteSpecialModel::None) << c.what;
    }
    SetModalDialogHook({});
}

TEST_F(ClipboardPaste, MapDataTravelsThroughTheOlderCopyAndPaste)
{
    const std::vector<MAP_COORDPT> points{{10, 20}, {30, 40}, {50, 20}};
    const OBJHANDLE a = make(CLASS_POLYLINE, points);
    select({a});
    ASSERT_EQ(map_edit_Copy(window, nullptr, 0, 0), 1);
    EXPECT_EQ(rec.copyCommand, 0);
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_BITMAP)) << "no renderer answers for it";
    EXPECT_EQ(readText().substr(0, 18), "ObjClass:Polyline;");
    ASSERT_EQ(map_edit_Paste(window, 1), 1);
    const std::vector<OBJHANDLE> lines = objectsOf(CLASS_POLYLINE);
    ASSERT_EQ(lines.size(), 2u);
    const std::vector<MAP_COORDPT> got = pointsOf(lines.back());
    ASSERT_EQ(got.size(), points.size());
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_TRUE(got[i].x == points[i].x && got[i].y == points[i].y);
    EXPECT_FALSE(Undo_HasUndoStep(kernel));

    // An object given twice is copied once: the data pastes, as one object,
    // and the text describes the object itself.
    const OBJHANDLE twice[] = {a, a};
    // The same handle is passed twice. Two polylines exist before the paste and three after it,
    // where a doubled record would have made four or been refused as a repeated key.
    ASSERT_EQ(map_edit_Copy(window, twice, 2, 0), 1);
    EXPECT_EQ(readText().substr(0, 18), "ObjClass:Polyline;");
    ASSERT_EQ(map_edit_Paste(window, 1), 1);
    EXPECT_EQ(objectsOf(CLASS_POLYLINE).size(), 3u);
    EXPECT_TRUE(messages.empty());
}

// Builds one record of the map format as the reader expects it: the head as it lies in memory,
// with the length of the data, and the data right behind it.
std::string record(uint32_t key, uint16_t cls, const std::string &data)
{
    MapClipRecordHead head{key, uint32_t(data.size()), cls, 0};
    return std::string(reinterpret_cast<const char *>(&head), sizeof head) + data;
}

// The number of records that opens the block, four bytes in the machine's own order.
std::string count(uint32_t n) { return std::string(reinterpret_cast<const char *>(&n), 4); }

TEST_F(ClipboardPaste, DamagedMapDataIsRefusedWithTheMapUnchanged)
{
    make(CLASS_POLYLINE, {{1, 1}, {2, 2}});
    // The fixed part and 16 bytes more, room for two points of two 32-bit coordinates each.
    const std::string polyline(PS_FIXED_SIZE + 16, '\0');
    const std::string good = record(7, CLASS_POLYLINE, polyline);
    // A head that claims 1000 bytes of data, more than the block holds after it.
    MapClipRecordHead past{7, 1000, CLASS_POLYLINE, 0};
    struct Case {
        const char *name;
        std::string bytes;
    };
    // Each block breaks one rule. The count must be above zero and match the records that follow,
    // a size must stay inside the block, the class must be one that can be pasted with its fixed
    // data complete, nothing may follow the last record, and no key may come twice.
    const Case cases[] = {
        {"empty", ""},
        {"zero count", count(0)},
        {"huge count", count(0xFFFFFFFF) + good},
        {"count past the block", count(2) + good},
        {"size past the block",
         count(1) + std::string(reinterpret_cast<const char *>(&past), sizeof past) + polyline},
        {"unknown class", count(1) + record(7, 0x4020, polyline)},
        {"a layer", count(1) + record(7, CLASS_LAYER, std::string(200, '\0'))},
        {"short of its fixed data", count(1) + record(7, CLASS_POLYLINE, std::string(8, '\0'))},
        {"bytes after the last", count(1) + good + "x"},
        {"a key twice", count(2) + good + good},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<MapClipRecord> records;
        std::string why;
        // The reader is tried alone first, then the same bytes go through the clipboard, where the
        // refusal must show exactly one message and leave the map as it was.
        EXPECT_FALSE(MapClipRead(c.bytes.data(), c.bytes.size(), &records, &why));
        EXPECT_TRUE(records.empty()) << "all or nothing";
        EXPECT_FALSE(why.empty());
        putMapData(c.bytes);
        messages.clear();
        EXPECT_EQ(map_edit_Paste(window, 1), 0);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].rfind("The map data on the clipboard cannot be pasted.", 0), 0u) << messages[0];
        EXPECT_EQ(objectsOf(CLASS_POLYLINE).size(), 1u);
        EXPECT_TRUE(Undo_HasUndoStep(kernel)) << "the history is untouched";
    }
    // A point count beyond the data is cut to it.
    std::string overlong = polyline;
    const uint32_t many = 1000;
    // The count field now says 1000 while the data still has room for two points. Unlike the cases
    // above this is not refused: the paste succeeds and the new polyline has the two points that
    // are there.
    std::memcpy(overlong.data() + PS_COUNT, &many, 4);
    putMapData(count(1) + record(9, CLASS_POLYLINE, overlong));
    ASSERT_EQ(map_edit_Paste(window, 0), 1);
    const std::vector<OBJHANDLE> lines = objectsOf(CLASS_POLYLINE);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(pointsOf(lines.back()).size(), 2u);
}

} // namespace
