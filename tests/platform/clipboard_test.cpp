/*
 * The tests drive the Win32-style clipboard from one side and Qt's QClipboard from the other, with
 * Qt's side playing the part of another program. Data set by a window must appear in Qt under the
 * matching MIME type, and contents set through Qt must come back as global memory blocks or
 * bitmaps. The first fixture works with data handed over at once; the second announces formats
 * with a zero handle and renders them on WM_RENDERFORMAT. Block counts and render counts show that
 * data is freed and rendered just once. A final test checks the freeing at program exit in a child
 * process.
 */
#include "platform/clipboard.h"

#include "platform/gdi_objects.h"
#include "platform/global_memory.h"
#include "platform/message_box.h"
#include "platform/modal_dialog.h"
#include "platform/window.h"
#include "platform/window_messages.h"

#include <QClipboard>
#include <QDialog>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>
#include <QImage>
#include <QMimeData>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace {

// Copies exactly the bytes given and adds no terminator, so callers that make CF_TEXT append '\0'
// themselves. The block belongs to the caller until SetClipboardData accepts it.
HGLOBAL blockOf(const std::string &bytes)
{
    const HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, bytes.size());
    std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
    GlobalUnlock(h);
    return h;
}

// Takes the length from the block, not from a terminator, so zero bytes inside the data survive.
// The block stays allocated and with its owner.
std::string bytesOf(HGLOBAL h)
{
    const char *p = static_cast<const char *>(GlobalLock(h));
    std::string s(p, GlobalSize(h));
    GlobalUnlock(h);
    return s;
}

class Clipboard : public ::testing::Test {
protected:
    void SetUp() override
    {
        window_ = CreateHeadlessWindow([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
        other_ = CreateHeadlessWindow([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
    }
    void TearDown() override
    {
        // A failed ASSERT leaves a test with the clipboard still open. Closing until the call is
        // refused keeps that from blocking the tests that follow.
        while (CloseClipboard()) {
        }
        DestroyWindow(window_);
        DestroyWindow(other_);
    }
    HWND window_ = 0, other_ = 0;
};

TEST_F(Clipboard, RegisteredFormatsHaveStableIds)
{
    const UINT link = RegisterClipboardFormatA("Test Link");
    EXPECT_GE(link, CF_FIRST_REGISTERED);
    // Names are matched without regard to case, so both spellings share one id.
    EXPECT_EQ(RegisterClipboardFormatA("TEST LINK"), link);
    EXPECT_NE(RegisterClipboardFormatA("Test Other"), link);
    EXPECT_EQ(RegisterClipboardFormatA(""), 0u);
}

TEST_F(Clipboard, OneHolderAtATimeAndBoundedRetry)
{
    ASSERT_TRUE(OpenClipboard(other_));
    EXPECT_FALSE(OpenClipboard(window_));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(OpenClipboardRetry(window_, 3, 5)) << "gives up after its attempts";
    // The limit is generous on purpose: it shows that the retry ends, not how long it takes.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    ASSERT_TRUE(CloseClipboard());
    EXPECT_TRUE(OpenClipboardRetry(window_, 3, 5));
    EXPECT_TRUE(CloseClipboard());
    EXPECT_FALSE(CloseClipboard()) << "already closed";
}

TEST_F(Clipboard, DataNeedsTheClipboardOpen)
{
    const HGLOBAL h = blockOf("x");
    EXPECT_EQ(SetClipboardData(CF_TEXT, h), 0u);
    // GlobalFree returns 0 on success, which shows that the refused call neither freed nor kept
    // the block.
    EXPECT_EQ(GlobalFree(h), 0u) << "a refused handle stays the caller's";
    EXPECT_FALSE(EmptyClipboard());
    EXPECT_EQ(GetClipboardData(CF_TEXT), 0u);
}

TEST_F(Clipboard, TextAndOwnFormatsArePublishedAndFreed)
{
    // Taken before either block is made, so the comparison at the end covers both the text and the
    // registered format.
    const size_t blocksBefore = GlobalBlockCount();
    const UINT link = RegisterClipboardFormatA("Test Link");
    ASSERT_TRUE(OpenClipboard(window_));
    ASSERT_TRUE(EmptyClipboard());
    EXPECT_EQ(GetClipboardOwner(), window_);
    // Seven characters plus the terminator; E9 is e-acute in Windows-1252.
    const HGLOBAL text = blockOf(std::string("Caf\xe9\tA\n", 7) + '\0');
    // The explicit length is needed because the second byte is zero and would end a string built
    // from the literal alone.
    const HGLOBAL data = blockOf(std::string("\x01\x00\x02", 3));
    EXPECT_EQ(SetClipboardData(CF_TEXT, text), text);
    EXPECT_EQ(SetClipboardData(link, data), data);
    // While the data is ours, the reader gets the very handle that was set, not a copy.
    EXPECT_EQ(GetClipboardData(CF_TEXT), text);
    ASSERT_TRUE(CloseClipboard());

    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_TRUE(IsClipboardFormatAvailable(link));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_BITMAP));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("Caf\u00e9\tA\n"))
        << "Windows-1252 text reaches Qt";

    ASSERT_TRUE(OpenClipboard(window_));
    EXPECT_EQ(bytesOf(GetClipboardData(link)), std::string("\x01\x00\x02", 3));
    ASSERT_TRUE(EmptyClipboard());
    ASSERT_TRUE(CloseClipboard());
    EXPECT_FALSE(IsClipboardFormatAvailable(link));
    EXPECT_EQ(GlobalBlockCount(), blocksBefore) << "emptying frees the data";
}

TEST_F(Clipboard, AnotherProgramsTextIsConvertedAndEndsOurOwnership)
{
    ASSERT_TRUE(OpenClipboard(window_));
    ASSERT_TRUE(EmptyClipboard());
    SetClipboardData(CF_TEXT, blockOf(std::string("ours") + '\0'));
    ASSERT_TRUE(CloseClipboard());
    EXPECT_EQ(GetClipboardOwner(), window_);

    // Setting text through Qt directly bypasses SetClipboardData, so it counts as contents from
    // outside and the owner drops to 0.
    QGuiApplication::clipboard()->setText(QString::fromUtf8("x\ty \u20ac"));
    EXPECT_EQ(GetClipboardOwner(), 0u);
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    ASSERT_TRUE(OpenClipboard(window_));
    const HGLOBAL h = GetClipboardData(CF_TEXT);
    ASSERT_NE(h, 0u);
    EXPECT_STREQ(static_cast<const char *>(GlobalLock(h)), "x\ty \x80") << "the euro sign in Windows-1252";
    GlobalUnlock(h);
    // The second read returns the handle of the first, so the caller must not free it.
    EXPECT_EQ(GetClipboardData(CF_TEXT), h) << "converted once";
    ASSERT_TRUE(CloseClipboard());
}

// A copy notes the sequence number; it tells later whether the clipboard
// still holds that copy: reading and announcing keep it, a new copy of ours
// or another program's contents change it.
TEST_F(Clipboard, SequenceNumberTellsWhetherTheContentsAreStillTheSame)
{
    ASSERT_TRUE(OpenClipboard(window_));
    ASSERT_TRUE(EmptyClipboard());
    SetClipboardData(CF_TEXT, blockOf(std::string("first") + '\0'));
    ASSERT_TRUE(CloseClipboard());
    const DWORD copied = GetClipboardSequenceNumber();

    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString("first"));
    ASSERT_TRUE(OpenClipboard(window_));
    EXPECT_NE(GetClipboardData(CF_TEXT), 0u);
    // A zero handle announces a format without data. It joins the existing contents because
    // EmptyClipboard was not called, and so the sequence number stays.
    SetClipboardData(RegisterClipboardFormatA("Test Later"), 0); // announced to the same contents
    ASSERT_TRUE(CloseClipboard());
    EXPECT_EQ(GetClipboardSequenceNumber(), copied) << "reading and adding a format keep the contents";

    ASSERT_TRUE(OpenClipboard(other_));
    // Emptying is enough to make new contents, even though no data follows.
    ASSERT_TRUE(EmptyClipboard());
    ASSERT_TRUE(CloseClipboard());
    const DWORD second = GetClipboardSequenceNumber();
    EXPECT_NE(second, copied) << "another window's copy";

    QGuiApplication::clipboard()->setText("another program's");
    const DWORD foreign = GetClipboardSequenceNumber();
    EXPECT_NE(foreign, second) << "another program's contents";
    // The foreign change is counted when it happens or is noticed, and asking again does not count
    // it a second time.
    EXPECT_EQ(GetClipboardSequenceNumber(), foreign) << "seen once";

    // Data set over another program's contents makes new contents of ours.
    ASSERT_TRUE(OpenClipboard(window_));
    // There is no EmptyClipboard before this, so the change of number comes from the data
    // replacing foreign contents.
    SetClipboardData(CF_TEXT, blockOf(std::string("ours again") + '\0'));
    ASSERT_TRUE(CloseClipboard());
    EXPECT_NE(GetClipboardSequenceNumber(), foreign);
}

TEST_F(Clipboard, RichTextTravelsUnderItsCommonType)
{
    const UINT rtf = RegisterClipboardFormatA("Rich Text Format");
    // QClipboard takes ownership of the QMimeData in setMimeData, so it is not deleted here.
    auto *mime = new QMimeData;
    mime->setData("text/rtf", QByteArray("{\\rtf1 other}"));
    QGuiApplication::clipboard()->setMimeData(mime);
    EXPECT_TRUE(IsClipboardFormatAvailable(rtf));
    ASSERT_TRUE(OpenClipboard(window_));
    const HGLOBAL theirs = GetClipboardData(rtf);
    ASSERT_NE(theirs, 0u);
    EXPECT_EQ(bytesOf(theirs), "{\\rtf1 other}");

    ASSERT_TRUE(EmptyClipboard());
    SetClipboardData(rtf, blockOf("{\\rtf1 ours}"));
    ASSERT_TRUE(CloseClipboard());
    EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->data("text/rtf"), QByteArray("{\\rtf1 ours}"));
    // Emptied so that the rich text does not remain for later tests.
    ASSERT_TRUE(OpenClipboard(window_));
    EmptyClipboard();
    CloseClipboard();
}

TEST_F(Clipboard, BitmapsBothWays)
{
    const HBITMAP bitmap = CreateBitmapOfSize(7, 5);
    ASSERT_TRUE(OpenClipboard(window_));
    ASSERT_TRUE(EmptyClipboard());
    // On success the bitmap belongs to the clipboard; the test never deletes it.
    EXPECT_EQ(SetClipboardData(CF_BITMAP, bitmap), bitmap);
    ASSERT_TRUE(CloseClipboard());
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(7, 5));

    QImage image(3, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QGuiApplication::clipboard()->setImage(image);
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_BITMAP));
    EXPECT_EQ(GetObjectType(bitmap), 0u) << "our bitmap went with our contents";
    ASSERT_TRUE(OpenClipboard(window_));
    const HBITMAP pasted = GetClipboardData(CF_BITMAP);
    ASSERT_NE(pasted, 0u);
    EXPECT_EQ(GetBitmapImage(pasted).size(), QSize(3, 4));
    EXPECT_EQ(GetBitmapImage(pasted).pixel(1, 1), QColor(Qt::red).rgb());
    ASSERT_TRUE(CloseClipboard());
}

TEST(ClipboardFormats, PredefinedIdsAndTheirMimeTypes)
{
    struct Case {
        UINT format;
        UINT id;
        const char *mime;
    };
    // The ids are written out as numbers because they are fixed by the Win32 interface; a changed
    // constant fails here.
    const Case cases[] = {
        {CF_TEXT, 1, "text/plain"},
        {CF_BITMAP, 2, "application/x-qt-image"},
        {CF_METAFILEPICT, 3, "application/x-map-cf-3"},
        {CF_ENHMETAFILE, 14, "image/svg+xml"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.format, c.id);
        EXPECT_EQ(ClipboardMimeType(c.format), c.mime);
    }
    // A registered name becomes part of the MIME type with its spaces percent-encoded, while the
    // dot stays as it is.
    EXPECT_EQ(ClipboardMimeType(RegisterClipboardFormatA("KRT Gorm 5.0")),
              "application/x-map-format-KRT%20Gorm%205.0");
    // The rich text name gets its common type in any letter case, in place of the encoded form.
    EXPECT_EQ(ClipboardMimeType(RegisterClipboardFormatA("rich text format")), "text/rtf");
    EXPECT_EQ(ClipboardMimeType(0), "");
    EXPECT_EQ(ClipboardMimeType(0xFFF0), "") << "never registered";
}

// An owner that renders on request and counts the requests by format.
class DelayedClipboard : public ::testing::Test {
protected:
    // The native format is registered before the owner window exists because the handler compares
    // against its id. Setting each format with a zero handle promises it for later, and that call
    // returns 0 even when the announcement is taken. Closing the clipboard leaves owner_ as the
    // owner that gets the render requests.
    void SetUp() override
    {
        native_ = RegisterClipboardFormatA("Test Native");
        owner_ = CreateHeadlessWindow([this](HWND, UINT msg, WPARAM w, LPARAM) -> LRESULT {
            if (msg != WM_RENDERFORMAT)
                return 0;
            const UINT format = UINT(w);
            // Counted before the data is set, so a repeated request shows even if its data were
            // refused.
            ++renders_[format];
            if (format == CF_TEXT)
                SetClipboardData(CF_TEXT, blockOf(std::string("Rendered \xe9") + '\0'));
            else if (format == CF_BITMAP)
                SetClipboardData(CF_BITMAP, CreateBitmapOfSize(6, 4));
            else if (format == native_)
                SetClipboardData(native_, blockOf(std::string("\x00\x01native", 8)));
            // Tries to empty the clipboard from inside a request, after the requested data has
            // been set.
            if (emptyWhileRendering_)
                emptiedWhileRendering_ = EmptyClipboard();
            return 0;
        });
        reader_ = CreateHeadlessWindow([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
        ASSERT_TRUE(OpenClipboard(owner_));
        ASSERT_TRUE(EmptyClipboard());
        for (UINT format : {native_, CF_TEXT, CF_BITMAP})
            EXPECT_EQ(SetClipboardData(format, 0), 0u);
        ASSERT_TRUE(CloseClipboard());
    }
    void TearDown() override
    {
        while (CloseClipboard()) {
        }
        // One test destroys the owner itself, hence the check. Destroying it here can still send
        // render requests for formats not yet rendered, and the handler writes to renders_, so the
        // window has to go while the fixture is alive.
        if (IsWindow(owner_))
            DestroyWindow(owner_);
        DestroyWindow(reader_);
        ASSERT_TRUE(OpenClipboard(reader_));
        EmptyClipboard();
        CloseClipboard();
    }
    // Sums over all formats. Reading renders_[format] for a format never requested adds a zero
    // entry, which leaves the sum unchanged.
    int rendered() const
    {
        int n = 0;
        for (auto [format, count] : renders_)
            n += count;
        return n;
    }
    // Asks through Qt's MIME data, the way requests from outside arrive, unlike GetClipboardData,
    // which is the program's own paste. A request that is not served gives an empty array.
    QByteArray qtData(const char *mime) const { return QGuiApplication::clipboard()->mimeData()->data(mime); }

    UINT native_ = 0;
    HWND owner_ = 0, reader_ = 0;
    std::map<UINT, int> renders_;
    bool emptyWhileRendering_ = false;
    // Starts as TRUE so that finding it FALSE later proves both that the handler ran and that
    // EmptyClipboard was refused.
    BOOL emptiedWhileRendering_ = TRUE;
};

TEST_F(DelayedClipboard, AnnouncedFormatsRenderOnceWhenAsked)
{
    for (UINT format : {native_, CF_TEXT, CF_BITMAP})
        EXPECT_TRUE(IsClipboardFormatAvailable(format));
    const QStringList formats = QGuiApplication::clipboard()->mimeData()->formats();
    EXPECT_TRUE(formats.contains("text/plain"));
    EXPECT_TRUE(formats.contains("application/x-qt-image"));
    EXPECT_TRUE(formats.contains("application/x-map-format-Test%20Native"));
    EXPECT_EQ(rendered(), 0) << "listing the formats renders nothing";

    // The first call makes the owner render; the second finds the data already there, so the count
    // for text stays at 1.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("Rendered \u00e9"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("Rendered \u00e9"));
    EXPECT_EQ(renders_[CF_TEXT], 1) << "the rendered data stays";
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(6, 4));

    ASSERT_TRUE(OpenClipboard(reader_));
    const HGLOBAL native = GetClipboardData(native_);
    ASSERT_NE(native, 0u) << "a request of this process is sent at once";
    EXPECT_EQ(bytesOf(native), std::string("\x00\x01native", 8));
    EXPECT_EQ(GetClipboardData(CF_ENHMETAFILE), 0u) << "not announced";
    ASSERT_TRUE(CloseClipboard());
    // One render each for text, bitmap and the native format. The request for the format that was
    // not announced reached nobody.
    EXPECT_EQ(rendered(), 3);
    EXPECT_EQ(GetClipboardOwner(), owner_);
}

TEST_F(DelayedClipboard, RequestsDuringOperationsAndNestedLoopsRenderNothing)
{
    {
        // Requests from Qt's side go unanswered while this object lives, and the block ends with
        // the scope.
        const ClipboardRenderBlock operation;
        EXPECT_TRUE(qtData("text/plain").isEmpty());
    }
    // The hook runs inside RunModalDialog, so the request falls while a modal dialog is active.
    SetModalDialogHook([&](QDialog &, int) {
        EXPECT_TRUE(qtData("application/x-map-format-Test%20Native").isEmpty());
        return IDOK;
    });
    QDialog dialog;
    RunModalDialog(dialog, 1);
    // The hook refers to this test object, so it is removed before the test ends and cannot be
    // called from a later one.
    SetModalDialogHook({});
    // A loop inside the plain event loop, as a dialog's exec would run.
    QEventLoop outer;
    QTimer::singleShot(0, &outer, [&] {
        // The request is made two loops deep: outer runs the first timer, whose callback runs
        // inner. Both loops quit from within so that exec returns.
        QEventLoop inner;
        QTimer::singleShot(0, &inner, [&] {
            EXPECT_TRUE(qtData("text/plain").isEmpty());
            inner.quit();
        });
        inner.exec();
        outer.quit();
    });
    outer.exec();
    EXPECT_EQ(rendered(), 0);

    // The plain event loop serves the request.
    QTimer::singleShot(0, &outer, [&] {
        // The same request at a loop depth of one is served. The refused ones before it did not
        // use up the announcement, and the E9 byte arrives as the UTF-8 pair C3 A9.
        EXPECT_EQ(qtData("text/plain"), QByteArray("Rendered \xc3\xa9"));
        outer.quit();
    });
    outer.exec();
    EXPECT_EQ(rendered(), 1);
    {
        const ClipboardRenderBlock operation;
        ASSERT_TRUE(OpenClipboard(reader_));
        EXPECT_NE(GetClipboardData(native_), 0u) << "the program's own paste still renders";
        ASSERT_TRUE(CloseClipboard());
    }
}

TEST_F(DelayedClipboard, TheRendererTakesOnlyWhatWasAskedAndKeepsTheContents)
{
    emptyWhileRendering_ = true;
    ASSERT_TRUE(OpenClipboard(reader_));
    EXPECT_NE(GetClipboardData(CF_TEXT), 0u);
    EXPECT_FALSE(emptiedWhileRendering_);
    // The 0 returned here proves nothing, since a successful announcement returns 0 as well; the
    // availability check that follows tells whether it was taken.
    EXPECT_EQ(SetClipboardData(CF_ENHMETAFILE, 0), 0u);
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_ENHMETAFILE)) << "only the owner announces";
    ASSERT_TRUE(CloseClipboard());
    // The refused EmptyClipboard left the other announced formats in place.
    EXPECT_TRUE(IsClipboardFormatAvailable(native_));
    // Data set outside a request while the clipboard is closed is refused.
    const HGLOBAL stray = blockOf("x");
    EXPECT_EQ(SetClipboardData(native_, stray), 0u);
    // Refused data still belongs to the caller, as with the first fixture.
    GlobalFree(stray);
}

TEST_F(DelayedClipboard, TheOwnerRendersEverythingOnceWhenItCloses)
{
    // Text is rendered before the owner goes, so destroying the window has only the bitmap and the
    // native format left to request. Each count ends at 1.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("Rendered \u00e9"));
    DestroyWindow(owner_);
    EXPECT_EQ(renders_[CF_TEXT], 1);
    EXPECT_EQ(renders_[CF_BITMAP], 1);
    EXPECT_EQ(renders_[native_], 1);
    EXPECT_EQ(GetClipboardOwner(), 0u);
    // The data outlives its owner: the owner is 0 by now, but Qt still reads what was rendered.
    // The length of 8 keeps the leading zero byte.
    EXPECT_EQ(qtData("application/x-map-format-Test%20Native"), QByteArray("\x00\x01native", 8));
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(6, 4));
    EXPECT_EQ(rendered(), 3) << "nothing asks the closed owner again";
}

TEST_F(DelayedClipboard, AnotherProgramTakingTheClipboardEndsTheAnnouncement)
{
    QGuiApplication::clipboard()->setText("theirs");
    EXPECT_EQ(GetClipboardOwner(), 0u);
    // Foreign text drops every promise, so the handler gets no request for the native format
    // afterwards.
    EXPECT_FALSE(IsClipboardFormatAvailable(native_));
    ASSERT_TRUE(OpenClipboard(reader_));
    EXPECT_EQ(GetClipboardData(native_), 0u);
    EXPECT_EQ(SetClipboardData(native_, 0), 0u) << "no owner to answer for it";
    ASSERT_TRUE(CloseClipboard());
    EXPECT_EQ(rendered(), 0);
}

// The program ends while the clipboard holds data its owner rendered when it
// was destroyed (kept there for other programs): the clipboard frees it as
// it goes. The child counts the memory blocks after the clipboard has gone
// and before the block table goes, and exits with 0 only when none is left
// of what the clipboard held.
size_t blocksBeforeTheClipboard = 0;

// An atexit handler takes no arguments, so the starting count is kept in a global. _Exit ends the
// process at once with its own code, replacing the 0 given to exit; 3 means that blocks were left.
void ExitWithTheBlocksLeft() { std::_Exit(GlobalBlockCount() == blocksBeforeTheClipboard ? 0 : 3); }

void CopyRenderedByAClosingOwnerThenExit()
{
    // The block table stands before the handler is registered and the
    // clipboard is made after it: the handler runs after the clipboard is
    // destroyed and before the table is.
    blocksBeforeTheClipboard = GlobalBlockCount();
    // exit runs atexit handlers and the destructors of static objects in reverse order of
    // registration and construction, which is why this call has to stand between the first use of
    // the block table and the first use of the clipboard.
    std::atexit(ExitWithTheBlocksLeft);
    const HWND owner = CreateHeadlessWindow([](HWND, UINT msg, WPARAM w, LPARAM) -> LRESULT {
        if (msg == WM_RENDERFORMAT && UINT(w) == CF_TEXT)
            SetClipboardData(CF_TEXT, blockOf(std::string("kept for others") + '\0'));
        if (msg == WM_RENDERFORMAT && UINT(w) == CF_ENHMETAFILE)
            SetClipboardData(CF_ENHMETAFILE, blockOf("<svg/>"));
        return 0;
    });
    // The codes tell the failures apart: 4 for a clipboard that could not be taken, 5 for formats
    // not rendered, 3 for blocks left over.
    if (!OpenClipboard(owner) || !EmptyClipboard())
        std::_Exit(4);
    SetClipboardData(CF_TEXT, 0);
    SetClipboardData(CF_ENHMETAFILE, 0);
    CloseClipboard();
    DestroyWindow(owner);
    // One block per announced format: each starts with no memory and gets its block while the
    // owner is being destroyed.
    if (GlobalBlockCount() != blocksBeforeTheClipboard + 2)
        std::_Exit(5); // the closing owner rendered both
    // Calls exit, not _Exit, because the static destructors must run for the clipboard to free its
    // data.
    std::exit(0);
}

TEST(ClipboardAtExit, WhatTheClosedOwnerLeftIsFreedWhenTheProgramEnds)
{
    // The threadsafe style starts the test program anew for the child and runs only this test
    // there. A plain fork would inherit a clipboard already made by earlier tests, and the handler
    // would then run before its destruction, not after.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(CopyRenderedByAClosingOwnerThenExit(), ::testing::ExitedWithCode(0), "");
}

} // namespace
