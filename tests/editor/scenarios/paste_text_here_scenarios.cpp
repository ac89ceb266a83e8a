// The map control's Paste Special dialog as a person reaches it in the
// editor: a macro of the Macros tab gives the control's command. Another
// program's text chosen with "Paste Here" waits for a click on the map and
// becomes a text object of its first 20 characters where the map was
// clicked.
#include "tests/editor/scenarios/macros_tab.h"

#include "editor/shell/map/krt_control.h"
#include "editor/shell/map/tpmap.h"

#include <string>
#include <vector>

namespace {

class PasteSpecial : public MacrosTabScenario {};

TEST_F(PasteSpecial, TextPastedHereLiesWhereTheMapWasClicked)
{
    const QString file = BlankDocument();
    Start({file});
    DrawFigure("Draw a polygon", {MapPoint(200, 200), MapPoint(400, 200), MapPoint(400, 400)});
    Deselect();
    SetClipboardText("Text of another program, longer than twenty");

    const ReadOut tab = OpenMacrosTab();
    const QString macro = Dir() + "/paste_special.mac";
    WriteMacro(macro, "ocx(49)\n");
    LoadAndRunMacro(tab, macro, true);
    const ReadOut dialog = WaitForDialog("Paste Special");
    EXPECT_EQ(dialog.DialogListRows(1141), QStringList{"Text"}) << "only what the clipboard holds";
    const int64_t released = dialog.Releases();
    // On its round mark: the button takes clicks on the mark and its caption.
    const QRect here = dialog.DialogButton("Paste Here")->rect;
    Click(QPoint(here.left() + here.height() / 2, here.center().y()));
    WaitFor("the click on Paste Here taken",
            [released](const ReadOut &r) { return r.Releases() > released; });
    AnswerDialog("OK");
    WaitFor("the dialog closed", [](const ReadOut &r) { return r.Dialogs().empty(); });
    DialogsExpected = false;

    // Inside the triangle drawn, away from its corners.
    Click(MapPoint(330, 250));
    ExpectUndo("Paste Text");
    SaveDocument(file);

    std::vector<std::string> texts;
    QPoint at;
    QRect triangle;
    ASSERT_TRUE(ForEachObject(file, [&](TPMap &, const IKrtObject &o) {
        if (o.ObjectType() == otText && !o.Text().IsDerivedFromID()) {
            texts.push_back(o.Text().Text());
            at = QPoint(o.Text().Position().x(), o.Text().Position().y());
        }
    }));
    const Document saved = ReadDocument(file);
    for (const DocumentObject &o : saved.objects)
        if (o.type == otPolygon)
            triangle = o.bounds;
    EXPECT_EQ(texts, std::vector<std::string>{"Text of another prog"});
    ASSERT_FALSE(triangle.isNull());
    EXPECT_TRUE(triangle.contains(at))
        << "the text at (" << at.x() << ", " << at.y() << "), the triangle drawn around the click from ("
        << triangle.left() << ", " << triangle.top() << ") to (" << triangle.right() << ", "
        << triangle.bottom() << ")";
}

} // namespace
