// The text dialog over several selected texts: what the first text's dialog
// confirms goes to every selected text, and the window shows each of them
// as it now is, also when the first text itself keeps its values. A new
// text's stored default size no text holds shows and places as 12 points.
#include "tests/editor/scenarios/macros_tab.h"

#include "editor/shell/map/krt_control.h"
#include "editor/shell/map/tpmap.h"
#include "platform/registry.h"

#include <QImage>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace {

// A frame of lines that sets the view, with a text near each side.
const QRect kTextsFrame(QPoint(0, 0), QPoint(160000, 110000));

class TextDialog : public VelkastScenario {
protected:
    // The two texts, "MMMMM" 24 pixels high and centred on their anchors:
    // the left one level, the right one turned a quarter.
    QString TwoTexts(const QString &name)
    {
        return MakeDocument(name, [](TPMap &map) {
            const IKrtObject layer = AddRoadsLayer(map);
            AddFigure(map, layer, {kTextsFrame.topLeft(), kTextsFrame.topRight(), kTextsFrame.bottomRight()},
                      false);
            const auto text = [&](int32_t x, int32_t escapement) {
                const IKrtText t = IKrtText::New();
                t.PutText("MMMMM");
                const IKrtPoint p = IKrtPoint::New();
                p.Putx(x);
                p.Puty(kTextsFrame.center().y());
                t.PutPosition(p);
                t.PutFont(IStdFont::Of("Arial", 24));
                t.PutSize(24);
                t.PutLockTo(2); // pixels on the screen
                t.PutHorizontalAlignment(1);
                t.PutVerticalAlignment(1);
                t.PutEscapement(escapement);
                map.AddText(t, layer);
            };
            text(kTextsFrame.width() / 8, 0);
            text(kTextsFrame.width() * 7 / 8, 900);
        });
    }
    // The left and right quarters of the map, short of the frame's lines.
    std::pair<QRect, QRect> Sides() const
    {
        const QRect map = Current().Map();
        const int w = map.width() / 4, h = map.height();
        return {QRect(map.left() + w / 8, map.top() + h / 8, w, h * 3 / 4),
                QRect(map.right() - w / 8 - w, map.top() + h / 8, w, h * 3 / 4)};
    }
    // Whether what is drawn in the area (all that differs from its corner's
    // colour: the text and its selection marks) is wider than high.
    static std::optional<bool> Level(const QImage &shot, const QRect &area)
    {
        const QRgb ground = shot.pixel(area.topLeft());
        QRect drawn;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (shot.pixel(x, y) != ground)
                    drawn |= QRect(x, y, 1, 1);
        if (drawn.width() < 20 && drawn.height() < 20)
            return std::nullopt; // nothing drawn there yet
        return drawn.width() > drawn.height();
    }
};

// Both texts selected, the first one's orientation confirmed as its dialog
// shows it: the other text turns to the first's rotation, and the window
// shows it turned (it kept showing the text as it was, since the first text
// did not change and nothing else painted the other one again).
TEST_F(TextDialog, ARotationGivenToEverySelectedTextIsShown)
{
    const QString file = TwoTexts("two_texts.mpd");
    Start({file});
    WaitForScreen("opened", "one text level, the other turned", [&](const QImage &shot) {
        const auto [left, right] = Sides();
        return Level(shot, left) == true && Level(shot, right) == false;
    });

    // A box around both texts (the frame's lines stay outside it) selects
    // them; the pan tool chosen, a double click opens the first one's
    // dialog.
    const QRect map = Current().Map();
    Drag(QPoint(map.left() + map.width() / 20, map.top() + map.height() / 8),
         QPoint(map.right() - map.width() / 20, map.bottom() - map.height() / 8));
    WaitFor("both texts selected", [](const ReadOut &r) { return r.Status(1).endsWith("(2)"); });
    ChooseTool("Drag map within window");
    DoubleClickOpeningDialog(map.center(), "Text Object Editor");
    DialogsExpected = true;
    AnswerDialog("Orientation...");
    WaitForDialog("Text Orientation");
    Key("Return"); // its OK, the degrees as shown
    WaitFor("the orientation confirmed", [](const ReadOut &r) { return r.Dialogs().size() == 1; });
    AnswerDialog("OK");
    WaitFor("the text dialog closed", [](const ReadOut &r) { return r.Dialogs().empty(); });
    DialogsExpected = false;

    // Whichever text the dialog was for, the other one now lies as it does.
    WaitForScreen("turned alike", "both texts shown at one rotation", [&](const QImage &shot) {
        const auto [left, right] = Sides();
        const std::optional<bool> a = Level(shot, left), b = Level(shot, right);
        return a && b && *a == *b;
    });
    SaveDocument(file);
    std::vector<int32_t> rotations;
    ForEachObject(file, [&rotations](TPMap &, const IKrtObject &o) {
        if (o.ObjectType() == otText)
            rotations.push_back(o.Text().Escapement());
    });
    ASSERT_EQ(rotations.size(), 2u);
    EXPECT_EQ(rotations[0], rotations[1]);
}

class NewTextDefaults : public MacrosTabScenario {};

// A settings file that holds a new text's size as 0 points (written by hand
// or by another program): the dialog of the control's text tool shows 12
// points, and the text placed has them.
TEST_F(NewTextDefaults, AStoredSizeNoTextHoldsGivesTwelvePoints)
{
    HKEY key = 0;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\KRT\\Gorm 8.0\\Text", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const DWORD stored = 0;
    ASSERT_EQ(
        RegSetValueExA(key, "Size", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&stored), sizeof stored),
        ERROR_SUCCESS);
    RegCloseKey(key);

    const QString file = BlankDocument("sized.mpd");
    Start({file});
    const ReadOut tab = OpenMacrosTab();
    const QString macro = Dir() + "/text.mac";
    WriteMacro(macro, "ocx(23)\n"); // the control's text tool
    LoadAndRunMacro(tab, macro);
    const ReadOut shown = ClickOpeningDialog(Current().Map().center(), 1, "Text Object Editor");
    DialogsExpected = true;
    const std::vector<ReadOut::Dialog> dialogs = shown.Dialogs();
    const auto editor = std::find_if(dialogs.begin(), dialogs.end(), [](const ReadOut::Dialog &d) {
        return d.title.contains("Text Object Editor");
    });
    ASSERT_NE(editor, dialogs.end());
    EXPECT_TRUE(editor->text.contains("Arial 12 pt")) << editor->text.toStdString();
    KeyboardTo("QDialog", "Text Object Editor");
    Type("Sized");
    AnswerDialog("OK");
    WaitFor("the text dialog closed", [](const ReadOut &r) { return r.Dialogs().empty(); });
    DialogsExpected = false;

    SaveDocument(file);
    std::vector<int32_t> sizes;
    ForEachObject(file, [&sizes](TPMap &, const IKrtObject &o) {
        if (o.ObjectType() == otText)
            sizes.push_back(o.Text().Size());
    });
    EXPECT_EQ(sizes, std::vector<int32_t>{12});
}

} // namespace
