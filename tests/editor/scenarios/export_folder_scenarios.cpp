// File, Export, Export MIF/MID to a name in a folder that does not exist:
// the export's file dialog says so and stays open with the name in its box,
// and the name put right is written.
#include "tests/editor/scenarios/scenario.h"

#include <QDir>
#include <QFileInfo>

namespace {

class ExportFolder : public VelkastScenario {};

TEST_F(ExportFolder, ANameInAMissingFolderIsRefusedAndTheDialogStaysOpen)
{
    const QString file = BlankDocument();
    Start({file});
    const QString missing = Dir() + "/no such folder/out.mif";
    const QString mif = Dir() + "/out.mif";
    ChooseExport("Export MIF/MID", missing);
    const ReadOut told = WaitForDialog("does not exist");
    bool namesTheFolder = false;
    for (const ReadOut::Dialog &d : told.Dialogs())
        namesTheFolder = namesTheFolder || d.text.contains(Dir() + "/no such folder");
    EXPECT_TRUE(namesTheFolder) << "the box names the missing folder";
    AnswerDialog("OK");
    // Back in the file dialog, the name still in its box for correcting.
    WaitFor("the name box again", [&](const ReadOut &r) {
        return r.FocusText() == missing && r.Line("focus").value(0) == "QLineEdit";
    });
    Key("ctrl+a");
    Type(mif);
    WaitFor("the name put right", [&](const ReadOut &r) { return r.FocusText() == mif; });
    Key("Return");
    WaitUntil("the MIF file written",
              [&] { return QFileInfo(mif).size() > 0 && Current().Dialogs().empty(); });
    DialogsExpected = false;
    EXPECT_FALSE(QDir(Dir() + "/no such folder").exists()) << "no folder is made on the way";
}

} // namespace
