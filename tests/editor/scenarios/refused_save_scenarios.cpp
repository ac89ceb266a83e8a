// Saving where the document's file cannot be replaced: the user is told
// why, the map keeps its changes (closing asks again and stays open when
// that save fails too), and once the place is free Save writes them.
#include "tests/editor/scenarios/scenario.h"

#include "editor/shell/map/krt_control.h"

#include <QDir>
#include <QFileInfo>

namespace {

class RefusedSave : public VelkastScenario {};

TEST_F(RefusedSave, AFolderInTheDocumentsPlaceIsToldAndTheChangesStay)
{
    // A name the box must show in its own character set, not as UTF-8.
    const QString file = BlankDocument(QString::fromUtf8("caf\u00e9.mpd"));
    Start({file});
    DrawFigure("Draw a polygon",
               {MapPoint(150, 150), MapPoint(300, 150), MapPoint(300, 300), MapPoint(150, 300)});

    // Another program puts a folder where the document was.
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QDir().mkdir(file));
    const QStringList beside =
        QDir(QFileInfo(file).path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

    const auto toldWhy = [&](const ReadOut &r) {
        const QString text = r.Dialogs().front().text;
        EXPECT_TRUE(text.contains(QString::fromUtf8("caf\u00e9.mpd could not be saved.")))
            << text.toStdString();
        EXPECT_TRUE(text.contains("Is a directory")) << text.toStdString();
        EXPECT_TRUE(text.contains("the map stays open with its changes")) << text.toStdString();
        EXPECT_EQ(r.Cuts(), "") << "the box shows its text whole";
        Screenshot("told");
        AnswerDialog("OK");
        WaitFor("the box answered", [](const ReadOut &out) { return out.Dialogs().empty() && !out.Busy(); });
        EXPECT_TRUE(QFileInfo(file).isDir()) << "the folder is left as it was";
        EXPECT_TRUE(QDir(file).isEmpty());
        EXPECT_EQ(
            QDir(QFileInfo(file).path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            beside)
            << "no scratch file left beside it";
    };
    ChooseMenu("File", "Save");
    toldWhy(WaitForDialog("could not be saved"));

    // Closing asks to save; Yes fails the same way and the map stays.
    DialogsExpected = true;
    ChooseMenu("File", "Exit");
    WaitForDialog("has been updated");
    AnswerDialog("Yes");
    toldWhy(WaitForDialog("could not be saved"));
    DialogsExpected = false;
    ASSERT_EQ(Program().state(), QProcess::Running) << "the program stays with the unsaved map";

    // With the place free, Save writes the changes that were kept.
    ASSERT_TRUE(QDir().rmdir(file));
    SaveDocument(file);
    const Document saved = ReadDocument(file);
    ASSERT_TRUE(saved.opened);
    EXPECT_EQ(saved.Count(otPolygon), 1) << "the polygon drawn before the refusals";
    EXPECT_FALSE(Quit()) << "saved: closing asks nothing";
}

} // namespace
