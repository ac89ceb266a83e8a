// The page moved as a person moves it: centred on the view, picked by its
// corner and dragged with the object-move tool. Its outline follows the
// drag, the move is one undo step, and closing asks to save it.
#include "tests/editor/scenarios/scenario.h"

#include "editor/shell/map/krt_control.h"
#include "editor/shell/map/tpmap.h"

#include <QFile>

#include <functional>

namespace {

class PageMove : public VelkastScenario {};

TEST_F(PageMove, ThePagePickedByItsCornerMovesWithTheDrag)
{
    const QString file = BlankDocument();
    Start({file});
    ClickButton("Move Page centre to view centre");
    ExpectUndo("Fit to Page");
    SaveDocument(file);
    const QRect map = Current().Map().adjusted(2, 2, -16, -16);
    // The page's frame and its printable area are drawn in black.
    const QRgb black = qRgb(0, 0, 0);
    QRect page;
    WaitForScreen("centred", "the page outline", [&](const QImage &shot) {
        page = BoundsOf(shot, black, map);
        return page.width() > 40 && page.height() > 40 && page.left() > map.left() + 100;
    });
    // The page is picked by its handles: its upper right corner.
    const QPoint corner = page.topRight();
    Click(corner);
    WaitFor("the page selected", [](const ReadOut &r) { return r.Status(1).endsWith("(1)"); });
    ChooseTool("Move Object");
    // Along the row: the frame stays in view.
    const QPoint by(-80, 0);
    Drag(corner, corner + by);
    ExpectUndo("Move");
    QRect moved;
    // Selected, the page is drawn in the selection's look.
    WaitForScreen("moved", "the page outline moved", [&](const QImage &shot) {
        moved = BoundsOf(shot, kSelection, map);
        return std::abs(moved.left() - (page.left() + by.x())) <= 2 &&
               std::abs(moved.right() - (page.right() + by.x())) <= 2;
    });
    EXPECT_NEAR(moved.width(), page.width(), 2);
    EXPECT_NEAR(moved.height(), page.height(), 2);
    Screenshot("moved");
    EXPECT_TRUE(Quit()) << "closing asked to save the moved page";
}

// A document whose page lies past the end of the plane, or has no
// extension (a damaged file), opens with its page brought back whole:
// closing asks to save that repair, and the file stays as it was until the
// user says so.
TEST_F(PageMove, APageRepairedOnOpeningIsAChangeClosingAsksToSave)
{
    // Bytes found nowhere else in the file: the page's origin, which its
    // record keeps twice (its rectangle's corner, and the origin followed
    // by the extension).
    constexpr int32_t kOriginX = 1234567, kOriginY = 7654321;
    const auto word = [](int32_t v) { return QByteArray(reinterpret_cast<const char *>(&v), sizeof v); };
    const QByteArray origin = word(kOriginX) + word(kOriginY);
    struct Case {
        const char *what;
        std::function<void(QByteArray &)> damage;
    };
    const Case cases[] = {
        {"past the end", [&](QByteArray &b) { b.replace(word(kOriginX), word(INT32_MAX - 10)); }},
        {"without an extension",
         [&](QByteArray &b) { b.replace(b.lastIndexOf(origin) + origin.size(), 8, QByteArray(8, '\0')); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = MakeDocument("damaged.mpd", [](TPMap &map) {
            const IKrtPage page = map.GetPage();
            page.PutOriginX(kOriginX);
            page.PutOriginY(kOriginY);
            map.SetPage(page);
        });
        QByteArray bytes = FileBytes(file);
        ASSERT_TRUE(bytes.contains(origin)) << "the page's origin in the file";
        const QByteArray sound = bytes;
        c.damage(bytes);
        ASSERT_NE(bytes, sound);
        {
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(out.write(bytes), bytes.size());
        }
        Start({file});
        EXPECT_TRUE(Quit()) << "closing asked nothing: the repair would be lost";
        EXPECT_EQ(FileBytes(file), bytes);
    }
}

} // namespace
