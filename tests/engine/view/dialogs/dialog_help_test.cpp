// The view's dialogs ask the map window for their help topic from their
// Help button and from F1, wherever the focus is in the dialog.
#include "projection_fixture.h"

#include "engine/view/dialogs/projection_wizard.h"
#include "tests/support/caption_fit.h"
#include "tests/support/dialog_help_support.h"
#include "tests/support/enter_button.h"
#include "tests/support/label_mnemonics.h"

#include <vector>

namespace {

class DialogHelpTest : public ProjectionDialogTest {
protected:
    static int helpTwice(QDialog &d, int helpId) { return PressHelpThenF1(d, helpId); }
};

TEST_F(DialogHelpTest, TheProjectionDialogsAskForTheirTopicFromHelpAndF1)
{
    constexpr int kHelp = 57670;
    struct Case {
        const char *name;
        std::map<int, std::function<int(QDialog &)>> pages; // by template
        LPARAM topic;
    };
    const std::vector<Case> cases = {
        {"Projections",
         {{CProjectionsDlg::kTemplateId, [](QDialog &d) { return helpTwice(d, kHelp); }}},
         102},
        {"Select Projection",
         {{CProjectionsDlg::kTemplateId, [](QDialog &d) { return click(d, 610); }},
          {CSelectProjectionDlg::kTemplateId, [](QDialog &d) { return helpTwice(d, kHelp); }}},
         139},
        {"Coordinate system",
         {{CProjectionsDlg::kTemplateId,
           [](QDialog &d) {
               DialogItemAs<QAbstractButton>(&d, 624)->click(); // the base system's picture
               return IDCANCEL;
           }},
          {140, [](QDialog &d) { return helpTwice(d, kHelp); }}},
         140},
    };
    for (const Case &c : cases) {
        const HelpTopicRecorder help(window);
        answers = c.pages;
        EXPECT_EQ(ProjMan_SelectProjection(view, window), 0) << c.name;
        EXPECT_EQ(help.topics, (std::vector<LPARAM>{c.topic, c.topic})) << c.name;
    }
}

// Enter, from where each projection dialog puts the focus, presses its OK.
TEST_F(DialogHelpTest, EnterInTheProjectionDialogsPressesOk)
{
    struct Case {
        const char *name;
        int dialog;
        std::map<int, std::function<int(QDialog &)>> pages; // those before it
    };
    const std::vector<Case> cases = {
        {"Projections", CProjectionsDlg::kTemplateId, {}},
        {"Select Projection",
         CSelectProjectionDlg::kTemplateId,
         {{CProjectionsDlg::kTemplateId, [](QDialog &d) { return click(d, 610); }}}},
        {"Coordinate system",
         140,
         {{CProjectionsDlg::kTemplateId,
           [](QDialog &d) {
               DialogItemAs<QAbstractButton>(&d, 624)->click(); // the base system's picture
               return IDCANCEL;
           }}}},
    };
    for (const Case &c : cases) {
        answers = c.pages;
        int pressed = -1;
        answers[c.dialog] = [&pressed](QDialog &d) {
            pressed = ItemEnterPresses(d);
            return IDCANCEL;
        };
        ProjMan_SelectProjection(view, window);
        EXPECT_EQ(pressed, IDOK) << c.name;
    }
}

TEST_F(DialogHelpTest, EveryPageOfTheProjectionWizardAsksForItsTopicFromHelpAndF1)
{
    constexpr int kHelp = 1072, kNew = 1194, kNext = 1227;
    const std::vector<std::pair<int, LPARAM>> pages = {
        {168, 1727}, {169, 1729}, {170, 1730}, {171, 1731}, {172, 1732}};
    for (const auto &[page, topic] : pages) {
        const HelpTopicRecorder help(window);
        answers.clear();
        // The pages before it go on with New and Next.
        answers[168] = [](QDialog &d) { return click(d, kNew); };
        for (int before = 169; before < page; ++before)
            answers[before] = [](QDialog &d) { return click(d, kNext); };
        answers[page] = [](QDialog &d) { return helpTwice(d, kHelp); };
        char name[128] = "";
        EXPECT_EQ(ProjectionWizard(window, name, 0), -1) << page;
        EXPECT_EQ(help.topics, (std::vector<LPARAM>{topic, topic})) << page;
    }
}

// Enter on every page of the projection wizard, from where the page puts the
// focus, presses its Finish: never "< Back", "New ..." or "Setup"; and
// every page shows its captions whole, without a printed "&".
TEST_F(DialogHelpTest, EnterOnEveryPageOfTheProjectionWizardPressesFinish)
{
    constexpr int kNew = 1194, kNext = 1227, kChoiceFinish = 1193, kStepFinish = 1231;
    const std::vector<std::pair<int, int>> pages = {
        {168, kChoiceFinish}, {169, kStepFinish}, {170, kStepFinish}, {171, kStepFinish}, {172, kStepFinish}};
    for (const auto &[page, finish] : pages) {
        answers.clear();
        answers[168] = [](QDialog &d) { return click(d, kNew); };
        for (int before = 169; before < page; ++before)
            answers[before] = [](QDialog &d) { return click(d, kNext); };
        int pressed = -1;
        QStringList cut, printing;
        answers[page] = [&](QDialog &d) {
            pressed = ItemEnterPresses(d);
            cut = CaptionsCutShort(d);
            printing = LabelsPrintingTheirAmpersand(d);
            return IDCANCEL;
        };
        char name[128] = "";
        EXPECT_EQ(ProjectionWizard(window, name, 0), -1) << page;
        EXPECT_EQ(pressed, finish) << page;
        EXPECT_TRUE(cut.isEmpty()) << page << ": " << cut.join(QStringLiteral(", ")).toStdString();
        EXPECT_TRUE(printing.isEmpty()) << page << ": " << printing.join(QStringLiteral(", ")).toStdString();
    }
}

} // namespace
