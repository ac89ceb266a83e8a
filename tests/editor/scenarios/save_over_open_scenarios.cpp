// Save As onto a document that is being edited elsewhere: the map opened a
// second time (read-only) is not written over the first tab's document,
// whose lock stays with it; the user is told why and keeps the changes.
#include "tests/editor/scenarios/scenario.h"

#include "editor/shell/map/krt_control.h"

#include <QFile>
#include <QFileInfo>

namespace {

class SaveOverOpen : public VelkastScenario {};

QByteArray Bytes(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST_F(SaveOverOpen, TheReadOnlySecondTabIsNotSavedOverTheFirstTabsDocument)
{
    const QString file = BlankDocument();
    const QString lock = Dir() + "/documents/blank.lck";
    Start({file});
    DialogsExpected = true;
    ChooseMenu("File", "Open Map");
    TypeIntoFileDialog("Open", file);
    WaitForDialog("This file is already open or is in a read-only folder.");
    AnswerDialog("OK");
    WaitFor("the second tab",
            [](const ReadOut &r) { return r.TabCount() == 2 && r.Dialogs().empty() && !r.Busy(); });
    DialogsExpected = false;
    DrawFigure("Draw a polygon", {MapPoint(200, 200), MapPoint(400, 200), MapPoint(400, 400)});
    const QByteArray document = Bytes(file);
    ASSERT_FALSE(document.isEmpty());
    ASSERT_TRUE(QFileInfo::exists(lock));

    // Save As under the name the first tab has open, confirming the
    // dialog's own question about replacing the file.
    DialogsExpected = true;
    ChooseMenu("File", "Save As");
    TypeIntoFileDialog("File &name", file);
    WaitForDialog("already exists");
    AnswerDialog("Yes");
    const ReadOut told = WaitForDialog("could not be saved");
    const QString text = told.Dialogs().front().text;
    EXPECT_TRUE(text.contains("blank.mpd could not be saved.")) << text.toStdString();
    EXPECT_TRUE(text.contains("open in another map or another editor")) << text.toStdString();
    EXPECT_TRUE(text.contains("the map stays open with its changes")) << text.toStdString();
    EXPECT_EQ(told.Cuts(), "") << "the box shows its text whole";
    Screenshot("refused");
    AnswerDialog("OK");
    WaitFor("the box answered", [](const ReadOut &r) { return r.Dialogs().empty() && !r.Busy(); });
    DialogsExpected = false;

    EXPECT_EQ(Bytes(file), document) << "the first tab's document is as it was";
    EXPECT_TRUE(QFileInfo::exists(lock)) << "its lock stays";
    const ReadOut r = Current();
    EXPECT_EQ(r.TabCount(), 2);
    EXPECT_EQ(r.TabTip(r.CurrentTab()), file);

    // The changes are still to be saved: closing asks about them.
    EXPECT_TRUE(Quit());
}

} // namespace
