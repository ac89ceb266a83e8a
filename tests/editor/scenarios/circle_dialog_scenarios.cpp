// The control's circle tool, reached from a macro: a click on the map opens
// the Circle dialog with the stored radius and segments, OK draws the
// circle; the same command with that circle selected opens the dialog for
// it, and OK gives it its new vertices in one undo step.
#include "tests/editor/scenarios/macros_tab.h"

#include <QLineF>

#include <cmath>

namespace {

class CircleDialog : public MacrosTabScenario {
protected:
    // The dialog's edit boxes by their item ids.
    static QString Field(const ReadOut &r, const char *id)
    {
        const auto edit = r.DialogEdit(id);
        return edit ? edit->text : QString();
    }

    // The only polygon of the saved document: its vertices around the
    // centre, each at the radius (rounded to whole map units).
    static void ExpectCircle(const Document &doc, QPoint centre, int radius, size_t segments)
    {
        ASSERT_TRUE(doc.opened);
        ASSERT_EQ(doc.objects.size(), 1u);
        const DocumentObject &circle = doc.objects.front();
        ASSERT_EQ(circle.points.size(), segments);
        for (const QPoint &p : circle.points)
            EXPECT_NEAR(QLineF(centre, p).length(), radius, 1.5) << p.x() << "," << p.y();
        // The first vertex lies straight right of the centre.
        EXPECT_EQ(circle.points.front(), centre + QPoint(radius, 0));
    }

    // The open Circle dialog answered OK: one undo step draws the circle,
    // and the saved document holds it alone.
    void ConfirmCircle(const QString &file, QPoint centre, int radius, size_t segments)
    {
        AnswerDialog("OK");
        WaitFor("the circle dialog closed", [](const ReadOut &r) { return r.Dialogs().empty(); });
        DialogsExpected = false;
        ExpectUndo("Draw Polygon");
        SaveDocument(file);
        ExpectCircle(ReadDocument(file), centre, radius, segments);
    }
};

TEST_F(CircleDialog, ACircleIsDrawnThenRedefinedInOneUndoStep)
{
    const QString file = BlankDocument();
    Start({file});
    const ReadOut tab = OpenMacrosTab();
    const QString macro = Dir() + "/circle.mac";
    WriteMacro(macro, "ocx(75)\n"); // the control's circle tool
    LoadAndRunMacro(tab, macro);
    DialogsExpected = true;
    const ReadOut first = ClickOpeningDialog(Current().Map().center(), 1, "Circle");
    // First use: the stored defaults.
    EXPECT_EQ(Field(first, "173"), "100");
    EXPECT_EQ(Field(first, "178"), "10");
    bool read = false;
    const QPoint centre(Field(first, "171").toInt(&read), Field(first, "172").toInt());
    ASSERT_TRUE(read) << Field(first, "171").toStdString();
    TypeInto(first.DialogEdit("173")->rect.center(), "5000");
    TypeInto(first.DialogEdit("178")->rect.center(), "12");
    ConfirmCircle(file, centre, 5000, 12);

    // The new circle is selected: the same command opens the dialog for it,
    // with its centre, radius and number of vertices.
    LoadAndRunMacro(tab, macro, true);
    const ReadOut again = WaitForDialog("Circle");
    EXPECT_EQ(Field(again, "171"), QString::number(centre.x()));
    EXPECT_EQ(Field(again, "172"), QString::number(centre.y()));
    EXPECT_EQ(Field(again, "173"), "5000");
    EXPECT_EQ(Field(again, "178"), "12");
    TypeInto(again.DialogEdit("178")->rect.center(), "36");
    ConfirmCircle(file, centre, 5000, 36);

    // One step takes the redefinition back whole.
    ChooseMenu("Edit", "Undo Draw Polygon");
    ExpectUndo("Draw Polygon");
    SaveDocument(file);
    ExpectCircle(ReadDocument(file), centre, 5000, 12);
}

} // namespace
