// The right button on a selected raster, as a person uses it. With no tool
// chosen the editor's right press deselects everything first, so nothing
// is left for the raster dialog and the press only clears the selection.
// With a tool chosen (a zoom, the pan, a figure to draw) the press lets the
// tool go and keeps the selection, and the map's own handling then finds
// the selected raster under the pointer and opens its dialog: a changed
// origin confirmed with Ok is in the saved document.
#include "tests/editor/scenarios/scenario.h"

#include "editor/shell/map/krt_control.h"
#include "editor/shell/map/tpmap.h"
#include "platform/profile.h"

#include <QImage>
#include <QRegularExpression>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr QRgb kRightPictureColour = qRgb(40, 150, 210);
// The raster, 400 m by 300 m, inside a frame of lines that sets the view.
const QRect kRightRaster(QPoint(60000, 40000), QPoint(100000, 70000));
const QRect kRightFrame(QPoint(0, 0), QPoint(160000, 110000));

class RightButton : public VelkastScenario {
protected:
    QRect MapArea() const { return Current().Map().adjusted(2, 2, -16, -16); }
    // Where the picture shows now.
    QRect Shown(const QString &name)
    {
        QRect shown;
        WaitForScreen(name, "the raster shown", [&](const QImage &shot) {
            shown = BoundsOf(shot, kRightPictureColour, MapArea());
            return shown.width() > 20 && shown.height() > 20;
        });
        return shown;
    }
    void SelectRaster(QPoint at)
    {
        Click(at);
        WaitFor("the raster selected", [](const ReadOut &r) { return r.Status(1).endsWith("(1)"); });
    }
    // A text in the middle of a frame of lines that sets the view; its
    // rotation in tenths of a degree.
    QString TextDocument(const QString &name, const char *words, int32_t escapement)
    {
        return MakeDocument(name, [&](TPMap &map) {
            const IKrtObject layer = AddRoadsLayer(map);
            AddFigure(map, layer, {kRightFrame.topLeft(), kRightFrame.topRight(), kRightFrame.bottomRight()},
                      false);
            const IKrtText t = IKrtText::New();
            t.PutText(words);
            const IKrtPoint p = IKrtPoint::New();
            p.Putx(kRightFrame.center().x());
            p.Puty(kRightFrame.center().y());
            t.PutPosition(p);
            t.PutFont(IStdFont::Of("Arial", 10));
            t.PutSize(10);
            t.PutEscapement(escapement);
            map.AddText(t, layer);
        });
    }
    // A box around the middle of the view selects the text and not the
    // lines; the map's area is returned.
    QRect SelectTheText()
    {
        const QRect map = Current().Map();
        Drag(QPoint(map.left() + map.width() / 4, map.top() + map.height() / 4),
             QPoint(map.right() - map.width() / 4, map.bottom() - map.height() / 4));
        WaitFor("the text selected", [](const ReadOut &r) { return r.Status(1).endsWith("(1)"); });
        return map;
    }
    // The pan tool chosen (its press and release move nothing), a double
    // click on the selected text opens its dialog.
    void OpenTheTextsDialog(const QRect &map)
    {
        ChooseTool("Drag map within window");
        DoubleClickOpeningDialog(map.center(), "Text Object Editor");
        DialogsExpected = true;
    }
    // The document opened, its text selected and the text's dialog open.
    void StartOnTheTextsDialog(const QString &file)
    {
        Start({file});
        OpenTheTextsDialog(SelectTheText());
    }
    // A document of one raster, saved: opened, its raster selected and its
    // dialog open, the keyboard in the X-Origin field. The file and its
    // bytes as saved.
    std::pair<QString, QByteArray> StartOnTheRastersDialog(const QString &name)
    {
        const QString file =
            RasterDocument(name, PicturePng(QString(name).replace(".mpd", ".png"), kRightPictureColour),
                           kRightRaster, kRightFrame);
        const QByteArray saved = FileBytes(file);
        EXPECT_FALSE(saved.isEmpty());
        Start({file});
        SelectRaster(Shown("opened").center());
        ChooseTool("Drag map within window");
        ClickOpeningDialog(Shown("selected").center(), 3, "Raster Object");
        DialogsExpected = true;
        WaitFor("the X-Origin field", [](const ReadOut &r) {
            return r.Line("focus").value(0) == "QLineEdit" && !r.FocusText().isEmpty();
        });
        return {file, saved};
    }
    // A text typed over the focused field of the one dialog open and
    // confirmed with Ok, which closes the dialog.
    void TypedAndConfirmed(const QString &typed)
    {
        Key("ctrl+a");
        Type(typed);
        WaitFor("the text typed", [&](const ReadOut &r) { return r.FocusText() == typed; });
        AnswerDialog("Ok");
        WaitFor("the dialog gone", [](const ReadOut &r) { return r.Dialogs().empty(); });
        DialogsExpected = false;
    }
    // A text typed over the focused field of the one dialog open and
    // confirmed with Enter is refused with a box (which has the keyboard:
    // Enter is its OK), and the keyboard is back in that field, the dialog
    // open.
    void TypedAndRefused(const QString &typed, const char *message)
    {
        Key("ctrl+a");
        Type(typed);
        WaitFor("the text typed", [&](const ReadOut &r) { return r.FocusText() == typed; });
        Key("Return");
        WaitForDialog(message);
        KeyboardTo("QMessageBox");
        Key("Return");
        WaitFor("the field again, the dialog open", [&](const ReadOut &r) {
            return r.Dialogs().size() == 1 && r.Line("focus").value(0) == "QLineEdit" &&
                   r.FocusText() == typed;
        });
    }
    // Escape closes the dialog open and leaves nothing behind: closing asks
    // nothing and the file keeps its bytes.
    void EscapeLeavesTheDocumentAsSaved(const QString &file, const QByteArray &saved)
    {
        Key("Escape");
        WaitFor("the dialog gone", [](const ReadOut &r) { return r.Dialogs().empty(); });
        DialogsExpected = false;
        EXPECT_FALSE(Quit()) << "closing asked to save a document nothing changed";
        EXPECT_EQ(FileBytes(file), saved);
    }
    // Tab pressed until the keyboard is in the raster dialog's scale field.
    void TabToTheScale(int tabs)
    {
        for (int i = 0; i < tabs; ++i)
            Key("Tab");
        WaitFor("the scale field", [](const ReadOut &r) {
            return r.Line("focus").value(0) == "QLineEdit" &&
                   QRegularExpression("^\\d+$").match(r.FocusText()).hasMatch();
        });
    }
    static QRect SavedPlace(const QString &file, const std::string &when)
    {
        const std::vector<SavedRaster> saved = SavedRasters(file);
        EXPECT_EQ(saved.size(), 1u) << when;
        return saved.empty() ? QRect() : saved[0].place;
    }
};

TEST_F(RightButton, WithAToolChosenTheRightButtonOpensTheSelectedRastersDialog)
{
    const QString file =
        RasterDocument("right.mpd", PicturePng("right.png", kRightPictureColour), kRightRaster, kRightFrame);
    Start({file});
    SelectRaster(Shown("opened").center());

    // No tool: the press deselects, and no dialog opens (one would fail the
    // wait at once).
    Click(Shown("selected").center(), 3);
    WaitFor("nothing selected", [](const ReadOut &r) { return !r.Status(1).contains('('); });

    // Each tool, chosen with the raster selected: the right press on the
    // raster opens its dialog; the west edge typed further east by a step
    // of its own is where Ok puts it.
    const struct {
        const char *tool;
        int east; // map units
    } cases[] = {{"Magnify view", 1000}, {"Drag map within window", 2000}, {"Draw a polygon", 3000}};
    int west = kRightRaster.left();
    SelectRaster(Shown("again").center());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tool);
        ChooseTool(c.tool);
        ClickOpeningDialog(Shown(QString("before ") + c.tool).center(), 3, "Raster Object");
        DialogsExpected = true;
        // The dialog opens with the keyboard in its first field, the west
        // edge.
        const ReadOut open = WaitFor("the X-Origin field", [](const ReadOut &r) {
            return r.Line("focus").value(0) == "QLineEdit" && !r.FocusText().isEmpty();
        });
        const QString shown = open.FocusText();
        const QRegularExpressionMatch number = QRegularExpression("^\\s*(-?\\d+)").match(shown);
        ASSERT_TRUE(number.hasMatch()) << shown.toStdString();
        EXPECT_EQ(number.captured(1).toInt(), west) << "the west edge, in the map's unit";
        TypedAndConfirmed(QString::number(west + c.east));
        // The tool went with the press; the raster is still selected.
        const ReadOut after = Current();
        EXPECT_TRUE(after.Status(1).endsWith("(1)")) << after.Status(1).toStdString();
        ASSERT_TRUE(after.Button(c.tool).has_value());
        EXPECT_FALSE(after.Button(c.tool)->checked) << "the tool's button let go";

        SaveDocument(file);
        west += c.east;
        const QRect saved = SavedPlace(file, c.tool);
        EXPECT_EQ(saved.left(), west);
        EXPECT_EQ(saved.width(), kRightRaster.width()) << "the width kept";
        EXPECT_EQ(saved.top(), kRightRaster.top()) << "the south edge kept";
    }
}

// A horizontal resolution so fine that the raster would pass the largest
// map coordinate is refused with a box as the keyboard leaves the field;
// the box gone, the field shows the resolution still in force, not the
// refused one, and Escape leaves the document as it was.
TEST_F(RightButton, ARefusedResolutionGivesWayToTheOneInForce)
{
    const auto [file, saved] = StartOnTheRastersDialog("fine.mpd");
    // X-Origin, Y-Origin, Width, Hight, the three boxes, then the resolution.
    for (int i = 0; i < 7; ++i)
        Key("Tab");
    const QString opened =
        WaitFor("the horizontal resolution", [](const ReadOut &r) {
            return r.Line("focus").value(0) == "QLineEdit" && r.FocusText().endsWith(" dpi");
        }).FocusText();
    // A resolution of its own (near 100 dpi: the width it gives is whole),
    // so that the field is told from the vertical one, which keeps
    // the raster's.
    Key("ctrl+a");
    Type("100");
    WaitFor("100 typed", [](const ReadOut &r) { return r.FocusText() == "100"; });
    Key("Tab");
    const QString vertical = WaitFor("the vertical resolution", [&](const ReadOut &r) {
                                 return r.FocusText().endsWith(" dpi");
                             }).FocusText();
    Key("shift+Tab");
    const QString inForce = WaitFor("the horizontal resolution in force", [&](const ReadOut &r) {
                                return r.FocusText().endsWith(" dpi") && r.FocusText() != vertical;
                            }).FocusText();
    ASSERT_NE(inForce, opened);

    const QString refused = "0.000000001";
    Key("ctrl+a");
    Type(refused);
    WaitFor("the resolution typed", [&](const ReadOut &r) { return r.FocusText() == refused; });
    Key("Tab");
    WaitForDialog("The raster would reach past the largest map coordinate");
    KeyboardTo("QMessageBox");
    Key("Return");
    WaitFor("the raster dialog alone, on the vertical resolution",
            [&](const ReadOut &r) { return r.Dialogs().size() == 1 && r.FocusText() == vertical; });
    Key("shift+Tab");
    const ReadOut back = WaitFor("the horizontal resolution again", [&](const ReadOut &r) {
        return r.Line("focus").value(0) == "QLineEdit" && r.FocusText() != vertical;
    });
    EXPECT_EQ(back.FocusText().toStdString(), inForce.toStdString());
    EscapeLeavesTheDocumentAsSaved(file, saved);
}

// A text has no dialog on the right button; its dialog opens on a double
// click. With no tool the double click's deselection comes first, so a
// tool is chosen (the pan: its press and release move nothing), the text
// selected before; the double click lets the tool go and opens the text's
// dialog, whose changed words Ok stores.
TEST_F(RightButton, WithTheMapPannedByHandADoubleClickOpensTheSelectedTextsDialog)
{
    const QString file = TextDocument("text.mpd", "Before", 0);
    StartOnTheTextsDialog(file);
    WaitFor("the text field", [](const ReadOut &r) { return r.Line("focus").value(0) == "QPlainTextEdit"; });
    Key("ctrl+a");
    Type("After");
    AnswerDialog("OK");
    WaitFor("the dialog gone", [](const ReadOut &r) { return r.Dialogs().empty(); });
    DialogsExpected = false;

    SaveDocument(file);
    std::vector<std::string> texts;
    ASSERT_TRUE(ForEachObject(file, [&texts](TPMap &, const IKrtObject &o) {
        if (o.ObjectType() == otText)
            texts.push_back(o.Text().Text());
    }));
    EXPECT_EQ(texts, std::vector<std::string>{"After"});
}

} // namespace

namespace {

// The orientation dialog shows a text's rotation in whole degrees; Ok on
// the degrees as shown keeps the text's own tenths (45.9 degrees stay
// 45.9), and degrees typed over them are what the saved text then holds.
TEST_F(RightButton, TheOrientationConfirmedAsShownKeepsTheTextsTenths)
{
    const QString file = TextDocument("turned.mpd", "Turned", 459);
    const auto savedRotation = [](const QString &saved) {
        std::vector<int32_t> rotations;
        EXPECT_TRUE(ForEachObject(saved, [&rotations](TPMap &, const IKrtObject &o) {
            if (o.ObjectType() == otText)
                rotations.push_back(o.Text().Escapement());
        }));
        return rotations;
    };
    ASSERT_EQ(savedRotation(file), std::vector<int32_t>{459});
    Start({file});
    const QRect map = SelectTheText();

    const struct {
        const char *typed; // null: Ok on the degrees as shown
        int32_t rotation;
    } cases[] = {{nullptr, 459}, {"30", 300}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed ? c.typed : "as shown");
        OpenTheTextsDialog(map);
        AnswerDialog("Orientation...");
        const ReadOut orientation = WaitFor("the escapement field", [](const ReadOut &r) {
            return r.Line("focus").value(0) == "QLineEdit" && !r.FocusText().isEmpty();
        });
        EXPECT_EQ(orientation.FocusText(), "45") << "whole degrees";
        if (c.typed) {
            Key("ctrl+a");
            Type(c.typed);
            WaitFor("the degrees typed", [&](const ReadOut &r) { return r.FocusText() == c.typed; });
        }
        // Enter is the orientation dialog's Ok; the text dialog stays.
        Key("Return");
        WaitFor("the orientation dialog gone", [](const ReadOut &r) { return r.Dialogs().size() == 1; });
        AnswerDialog("OK");
        WaitFor("the dialog gone", [](const ReadOut &r) { return r.Dialogs().empty(); });
        DialogsExpected = false;
        SaveDocument(file);
        EXPECT_EQ(savedRotation(file), std::vector<int32_t>{c.rotation});
    }
}

} // namespace

namespace {

// The text dialog's Font dialog confirmed without a choice, then the text
// dialog confirmed: the text keeps its face (one the system may lack, shown
// as another) and its size, so closing asks nothing and the file keeps its
// bytes.
TEST_F(RightButton, TheFontConfirmedAsShownLeavesTheDocumentAsSaved)
{
    const QString file = TextDocument("font.mpd", "Kept", 0);
    const QByteArray saved = FileBytes(file);
    ASSERT_FALSE(saved.isEmpty());
    StartOnTheTextsDialog(file);
    AnswerDialog("Font...");
    const ReadOut font = WaitFor("the font dialog", [](const ReadOut &r) { return r.Dialogs().size() == 2; });
    // The font dialog's OK: its buttons come after the text dialog's.
    const auto fontOk = [](const ReadOut &r) {
        std::optional<QRect> ok;
        for (const QStringList &line : r.Lines("dbutton"))
            if (line.value(0) == "OK")
                ok = QRect(line.value(1).toInt(), line.value(2).toInt(), line.value(3).toInt(),
                           line.value(4).toInt());
        return ok;
    };
    std::optional<QRect> ok = fontOk(font);
    ASSERT_TRUE(ok.has_value()) << font.Text().toStdString();
    // The dialog may still be placed or laid out after it shows: the
    // pointer follows the button until the program sees it there.
    while (Current().Mouse() != ok->center()) {
        MoveTo(ok->center());
        const ReadOut seen = WaitFor("the pointer on the font dialog's OK", [&](const ReadOut &r) {
            const std::optional<QRect> now = fontOk(r);
            return r.Mouse() == ok->center() || !now || *now != *ok;
        });
        ok = fontOk(seen);
        ASSERT_TRUE(ok.has_value()) << "the font dialog went before its OK was pressed";
    }
    Click(ok->center());
    WaitFor("the font dialog gone", [](const ReadOut &r) { return r.Dialogs().size() == 1; });
    AnswerDialog("OK");
    WaitFor("the dialog gone", [](const ReadOut &r) { return r.Dialogs().empty(); });
    DialogsExpected = false;
    EXPECT_FALSE(Quit()) << "closing asked to save a document nothing changed";
    EXPECT_EQ(FileBytes(file), saved);
}

} // namespace

namespace {

// In the text dialog's text field Tab goes on to the x field, as in a
// dialog's other fields, and leaves no tab character in the text: the
// words typed before it are what the saved text holds.
TEST_F(RightButton, TabInTheTextFieldGoesOnToTheXField)
{
    const QString file = TextDocument("tabbed.mpd", "Before", 0);
    StartOnTheTextsDialog(file);
    WaitFor("the text field", [](const ReadOut &r) { return r.Line("focus").value(0) == "QPlainTextEdit"; });
    Key("ctrl+a");
    Type("After");
    Key("Tab");
    const ReadOut x = WaitFor("the x field", [](const ReadOut &r) {
        return r.Line("focus").value(0) == "QLineEdit" && !r.FocusText().isEmpty();
    });
    EXPECT_EQ(x.FocusText(), QString::number(kRightFrame.center().x()));
    AnswerDialog("OK");
    WaitFor("the dialog gone", [](const ReadOut &r) { return r.Dialogs().empty(); });
    DialogsExpected = false;

    SaveDocument(file);
    std::vector<std::string> texts;
    ASSERT_TRUE(ForEachObject(file, [&texts](TPMap &, const IKrtObject &o) {
        if (o.ObjectType() == otText)
            texts.push_back(o.Text().Text());
    }));
    EXPECT_EQ(texts, std::vector<std::string>{"After"});
}

// Two texts of different alignments selected: in the dialog of the first,
// its alignment chosen again in the "Horizontal:" list (reached with Tab,
// the list opened and its shown entry taken with Enter) and Ok give that
// alignment to both.
TEST_F(RightButton, TheShownAlignmentChosenAgainGoesToEverySelectedText)
{
    const QString file = MakeDocument("aligned.mpd", [](TPMap &map) {
        const IKrtObject layer = AddRoadsLayer(map);
        AddFigure(map, layer, {kRightFrame.topLeft(), kRightFrame.topRight(), kRightFrame.bottomRight()},
                  false);
        const struct {
            const char *words;
            int dx, alignment; // left of the middle, right of it; left, right
        } texts[] = {{"West", -12000, 0}, {"East", 12000, 2}};
        for (const auto &w : texts) {
            const IKrtText t = IKrtText::New();
            t.PutText(w.words);
            const IKrtPoint p = IKrtPoint::New();
            p.Putx(kRightFrame.center().x() + w.dx);
            p.Puty(kRightFrame.center().y());
            t.PutPosition(p);
            t.PutFont(IStdFont::Of("Arial", 10));
            t.PutSize(10);
            t.PutHorizontalAlignment(w.alignment);
            map.AddText(t, layer);
        }
    });
    const auto savedAlignments = [](const QString &saved) {
        std::vector<int32_t> alignments;
        EXPECT_TRUE(ForEachObject(saved, [&alignments](TPMap &, const IKrtObject &o) {
            if (o.ObjectType() == otText)
                alignments.push_back(o.Text().HorizontalAlignment());
        }));
        return alignments;
    };
    const std::vector<int32_t> before = savedAlignments(file);
    ASSERT_EQ(before.size(), 2u);
    ASSERT_NE(before[0], before[1]);
    Start({file});
    const QRect map = Current().Map();
    Drag(QPoint(map.left() + map.width() / 4, map.top() + map.height() / 4),
         QPoint(map.right() - map.width() / 4, map.bottom() - map.height() / 4));
    WaitFor("both texts selected", [](const ReadOut &r) { return r.Status(1).endsWith("(2)"); });

    OpenTheTextsDialog(map);
    WaitFor("the text field", [](const ReadOut &r) { return r.Line("focus").value(0) == "QPlainTextEdit"; });
    // The text, x, y, the five buttons beside them and Help, then the list.
    for (int i = 0; i < 9; ++i)
        Key("Tab");
    const ReadOut list = WaitFor("the Horizontal: list",
                                 [](const ReadOut &r) { return r.Line("focus").value(0) == "QComboBox"; });
    const QString shown = list.FocusText();
    // Each key is taken before the next is sent: the entries are open when
    // Enter comes.
    Key("alt+Down");
    Key("Return");
    AnswerDialog("OK");
    WaitFor("the dialog gone", [](const ReadOut &r) { return r.Dialogs().empty(); });
    DialogsExpected = false;

    SaveDocument(file);
    const std::vector<int32_t> after = savedAlignments(file);
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0], after[1]) << "shown: " << shown.toStdString();
}

} // namespace

namespace {

// Escape in the text dialog's Font dialog is its Cancel: the Font dialog
// closes and the text dialog stays, with the keyboard in the font lists as
// the Font dialog opens. Enter there is its OK.
TEST_F(RightButton, EscapeAndEnterInTheFontDialogAreItsCancelAndOk)
{
    const QString file = TextDocument("keys.mpd", "Keys", 0);
    const QByteArray saved = FileBytes(file);
    StartOnTheTextsDialog(file);
    for (const char *key : {"Escape", "Return"}) {
        SCOPED_TRACE(key);
        AnswerDialog("Font...");
        WaitFor("the font dialog", [](const ReadOut &r) { return r.Dialogs().size() == 2; });
        Key(key);
        const ReadOut left = WaitFor("the font dialog gone, the text dialog left", [](const ReadOut &r) {
            return r.Dialogs().size() == 1 && r.DialogButton("Cancel").has_value();
        });
        // The pointer onto the text dialog, seen there: the dialog takes
        // input again before its button is clicked.
        MoveTo(left.DialogButton("Cancel")->rect.center());
    }
    AnswerDialog("Cancel");
    WaitFor("the dialog gone", [](const ReadOut &r) { return r.Dialogs().empty(); });
    DialogsExpected = false;
    EXPECT_FALSE(Quit()) << "closing asked to save a document nothing changed";
    EXPECT_EQ(FileBytes(file), saved);
}

} // namespace

namespace {

// The raster dialog with its width and scale typed over and then left with
// Escape (the keyboard still in the scale field) changes nothing: closing
// asks nothing and the file keeps its bytes.
TEST_F(RightButton, EscapeInTheRasterDialogLeavesTheDocumentAsSaved)
{
    const auto [file, saved] = StartOnTheRastersDialog("kept.mpd");
    // X, Y, then the width: typed over; Tab on to the height (the width is
    // read as it is left), then the scale field, typed over too.
    Key("Tab");
    Key("Tab");
    Key("ctrl+a");
    Type("12345");
    WaitFor("the width typed", [](const ReadOut &r) { return r.FocusText() == "12345"; });
    TabToTheScale(7);
    Key("ctrl+a");
    Type("2500");
    WaitFor("the scale typed", [](const ReadOut &r) { return r.FocusText() == "2500"; });
    EscapeLeavesTheDocumentAsSaved(file, saved);
}

} // namespace

namespace {

// A scale past the largest the raster keeps (2147483647), confirmed with
// Enter, is refused with its own message and the keyboard back in the scale
// field, not stored cut to that largest; Escape then leaves the document as
// saved: closing asks nothing and the file keeps its bytes.
TEST_F(RightButton, AScalePastTheLargestIsRefusedInTheRasterDialog)
{
    const auto [file, saved] = StartOnTheRastersDialog("large.mpd");
    TabToTheScale(9);
    TypedAndRefused("3000000000", "The raster scale must be at most 2147483647");
    EscapeLeavesTheDocumentAsSaved(file, saved);
}

} // namespace

namespace {

// In the text dialog a position typed with a slip ("12x") is refused by
// Enter with a message, and the keyboard is back in that field; Escape then
// closes the dialog and leaves nothing behind: closing asks nothing and the
// file keeps its bytes. The dialog's texts, and those of its Orientation
// and Font dialogs, show whole.
TEST_F(RightButton, ASlipInThePositionIsRefusedAndEscapeLeavesTheDocumentAsSaved)
{
    const QString file = TextDocument("slip.mpd", "Kept", 0);
    const QByteArray saved = FileBytes(file);
    ASSERT_FALSE(saved.isEmpty());
    StartOnTheTextsDialog(file);
    const ReadOut open = WaitFor(
        "the text field", [](const ReadOut &r) { return r.Line("focus").value(0) == "QPlainTextEdit"; });
    EXPECT_EQ(open.Cuts(), "") << "texts of the text dialog cut";
    for (const char *helper : {"Orientation...", "Font..."}) {
        SCOPED_TRACE(helper);
        AnswerDialog(helper);
        // Judged as the user first sees it: shown where the window manager
        // put it, its layout done.
        const ReadOut shown = WaitFor("the helper dialog shown", [](const ReadOut &r) {
            const std::vector<ReadOut::Dialog> dialogs = r.Dialogs();
            return dialogs.size() == 2 && std::all_of(dialogs.begin(), dialogs.end(),
                                                      [](const ReadOut::Dialog &d) { return d.exposed; });
        });
        EXPECT_EQ(shown.Cuts(), "") << "texts of the helper dialog cut";
        Key("Escape");
        const ReadOut left = WaitFor("the helper gone, the text dialog left", [](const ReadOut &r) {
            return r.Dialogs().size() == 1 && r.DialogButton("Cancel").has_value();
        });
        MoveTo(left.DialogButton("Cancel")->rect.center());
    }

    // Back into the text field by its label's mnemonic, then on to x.
    Key("alt+e");
    WaitFor("the text field", [](const ReadOut &r) { return r.Line("focus").value(0) == "QPlainTextEdit"; });
    Key("Tab");
    const QString x = QString::number(kRightFrame.center().x());
    WaitFor("the x field",
            [&](const ReadOut &r) { return r.Line("focus").value(0) == "QLineEdit" && r.FocusText() == x; });
    TypedAndRefused("12x", "The position must be a whole number");
    EscapeLeavesTheDocumentAsSaved(file, saved);
}

} // namespace

namespace {

// A map kept in hundredths of a second under a system decimal comma: the
// raster dialog shows the west edge with the comma, and a west edge typed
// with a comma in its seconds is taken whole, to the hundredth, into the
// saved document.
TEST_F(RightButton, AnAngleTypedWithTheSystemsDecimalCommaIsTakenWhole)
{
    ASSERT_TRUE(WriteProfileStringA("intl", "sDecimal", ","));
    const QString png = PicturePng("comma.png", kRightPictureColour);
    // The unit is set last: the raster is placed in the map's units as the
    // other documents place it.
    const QString file = MakeDocument("comma.mpd", [&](TPMap &map) {
        const IKrtObject layer = AddRoadsLayer(map);
        AddFigure(map, layer,
                  {kRightFrame.topLeft(), kRightFrame.topRight(), kRightFrame.bottomRight(),
                   kRightFrame.bottomLeft(), kRightFrame.topLeft()},
                  false);
        AddPlacedRaster(map, layer, png, kRightRaster);
        map.Control().UnitsSet(1, 7);
    });
    Start({file});
    SelectRaster(Shown("opened").center());
    ChooseTool("Drag map within window");
    ClickOpeningDialog(Shown("selected").center(), 3, "Raster Object");
    DialogsExpected = true;
    const ReadOut open = WaitFor("the X-Origin field", [](const ReadOut &r) {
        return r.Line("focus").value(0) == "QLineEdit" && !r.FocusText().isEmpty();
    });
    const QString shown = open.FocusText();
    EXPECT_TRUE(shown.contains(',') && !shown.contains('.')) << shown.toStdString();
    // 0 degrees, 10 minutes and half a second: 60050 hundredths of a second.
    TypedAndConfirmed("0 10'0,5");
    SaveDocument(file);
    const QRect saved = SavedPlace(file, "typed with a comma");
    EXPECT_EQ(saved.left(), 60050);
    EXPECT_EQ(saved.width(), kRightRaster.width()) << "the width kept";
}

} // namespace
