// The view's dialogs ask the map window for their help topic from their
// Help button and from F1, wherever the focus is in the dialog.
#include "projection_fixture.h"

#include "engine/view/dialogs/projection_wizard.h"
#include "tests/support/dialog_help_support.h"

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

} // namespace
