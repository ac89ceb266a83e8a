// The engine's headers first: Qt's keyword macros (slots) would clash with
// their field names.
#include "page_set_fixture.h"

#include "engine/kernel/undo.h"
#include "engine/window/page_setup/page_setup_dialog.h"
#include "platform/message_box.h"
#include "platform/modal_dialog.h"
#include "platform/profile.h"
#include "tests/support/caption_fit.h"
#include "tests/support/dialog_help_support.h"
#include "tests/support/dialog_owner_support.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using B = PageSetupBox;

class PageSetupDialogTest : public PageSetTest {
protected:
    void SetUp() override
    {
        PageSetTest::SetUp();
        if (HasFatalFailure())
            return;
        // Centimetres with a decimal comma.
        WriteProfileStringA("intl", "iMeasure", "0");
        WriteProfileStringA("intl", "sDecimal", ",");
        setBlock(a4Custom());
        model = std::make_unique<PageSetupDialogModel>(&rec, makeSet(1, 1));
        model->Open();
    }
    void TearDown() override
    {
        model.reset();
        PageSetTest::TearDown();
    }

    void enter(B box, const std::string &text)
    {
        model->Type(box, text);
        model->Leave(box);
    }

    std::unique_ptr<PageSetupDialogModel> model;
};

TEST_F(PageSetupDialogTest, OpeningShowsTheValues)
{
    EXPECT_EQ(model->Text(B::LeftMargin), "1,27  cm");
    EXPECT_EQ(model->Text(B::PaperWidth), "21,00  cm");
    EXPECT_EQ(model->Text(B::PaperHeight), "29,70  cm");
    EXPECT_EQ(model->Text(B::XOrigin), model->PageSet().ConvToGormUI(model->PageSet().GetXOrigin()));
    EXPECT_FALSE(model->ApplyEnabled());
    EXPECT_TRUE(model->SizeBoxesEnabled()); // a custom size
    EXPECT_EQ(model->OrientationIndex(), 0);
    EXPECT_STREQ(model->OrientationIcon(), "ICO_PORT");
    ASSERT_EQ(model->PaperNames().size(), 1u);
    EXPECT_EQ(model->PaperNames()[0], "Custom Size...");
}

TEST_F(PageSetupDialogTest, RefusedValuesReappearAsTheyWere)
{
    struct Case {
        B box;
        const char *typed;
    } cases[] = {
        {B::LeftMargin, "30,00 cm"}, // wider than the paper
        {B::TopMargin, "-1 cm"},     {B::XExtension, "4"}, {B::PaperWidth, "0,4 cm"}, {B::ScaleMap, "0"},
    };
    for (const Case &c : cases) {
        const std::string before = model->Text(c.box);
        const VPSetup setup = model->PageSet().Setup();
        const PageRecord page = model->PageSet().Page();
        model->Type(c.box, c.typed);
        EXPECT_TRUE(model->Edited(c.box)) << c.typed;
        EXPECT_TRUE(model->ApplyEnabled()) << c.typed;
        model->Leave(c.box);
        EXPECT_EQ(model->Text(c.box), before) << c.typed;
        EXPECT_FALSE(model->Edited(c.box)) << c.typed;
        EXPECT_EQ(std::memcmp(&setup, &model->PageSet().Setup(), sizeof setup), 0) << c.typed;
        EXPECT_EQ(std::memcmp(&page, &model->PageSet().Page(), sizeof page), 0) << c.typed;
    }
}

TEST_F(PageSetupDialogTest, AcceptedValuesAreShownAsThePageSetupHoldsThem)
{
    enter(B::XOrigin, "-500");
    EXPECT_EQ(model->Text(B::XOrigin), "-500  cm");
    enter(B::LeftMargin, "2,5");
    EXPECT_EQ(model->PageSet().GetLeftMargin(), 250);
    EXPECT_EQ(model->Text(B::LeftMargin), "2,50  cm");
    enter(B::PaperWidth, "30 cm");
    EXPECT_EQ(model->OrientationIndex(), 1); // 30 x 29,7 lies
    EXPECT_EQ(model->Text(B::PaperWidth), "30,00  cm");
    // Lengths whose hundredths binary fractions cannot hold stay as typed.
    enter(B::TopMargin, "2,01");
    EXPECT_EQ(model->PageSet().GetTopMargin(), 201);
    enter(B::RightMargin, "0,57  cm");
    EXPECT_EQ(model->Text(B::RightMargin), "0,57  cm");
}

TEST_F(PageSetupDialogTest, ScaleOneTo2500)
{
    model->Type(B::ScalePaper, "1");
    model->Leave(B::ScalePaper); // waits for the map side
    EXPECT_TRUE(model->Edited(B::ScalePaper));
    model->Type(B::ScaleMap, "2500");
    model->Leave(B::ScaleMap);
    EXPECT_EQ(model->PageSet().GetXExtension(), 52500); // 2100 x 2500 / 100
    EXPECT_EQ(model->PageSet().GetYExtension(), 74250);
    EXPECT_EQ(model->Text(B::ScalePaper), "1");
    EXPECT_EQ(model->Text(B::ScaleMap), "2500");
    EXPECT_EQ(model->Text(B::XExtension), "52500  cm");
    EXPECT_FALSE(model->Edited(B::ScalePaper));
}

TEST_F(PageSetupDialogTest, OrientationAndPaper)
{
    model->ChooseOrientation(1);
    EXPECT_EQ(model->OrientationIndex(), 1);
    EXPECT_STREQ(model->OrientationIcon(), "ICO_LAND");
    EXPECT_TRUE(model->ApplyEnabled());
    EXPECT_EQ(model->Text(B::PaperWidth), "29,70  cm");
    model->TurnPage();
    EXPECT_EQ(model->OrientationIndex(), 0);
    model->ChoosePaper(0);
    EXPECT_TRUE(model->SizeBoxesEnabled());
    model->ChoosePaper(5); // no such paper: nothing changes
    EXPECT_EQ(model->PaperIndex(), 0);
}

TEST_F(PageSetupDialogTest, ApplyThenCancelKeepsWhatWasApplied)
{
    Undo_Reset(rec.kernel);
    enter(B::XOrigin, "-700");
    model->ApplyNow();
    EXPECT_FALSE(model->ApplyEnabled());
    EXPECT_EQ(pageObject().origin.x, -700);
    // The page alone changed: one undo step of the page setup.
    EXPECT_EQ(Undo_CurrentStep(rec.kernel).code, UNDO_OP_PAGE_SETUP);
    EXPECT_NE(rec.flags & WNDRES_MODIFIED, 0);

    enter(B::YOrigin, "900");
    model.reset(); // Cancel: the dialog goes without applying
    EXPECT_EQ(pageObject().origin.x, -700);
    EXPECT_NE(pageObject().origin.y, 900);
}

TEST_F(PageSetupDialogTest, OkCommitsEveryEditedBox)
{
    model->Type(B::XOrigin, "-100");
    model->Type(B::BottomMargin, "3");
    model->Type(B::ScalePaper, "1");
    model->Type(B::ScaleMap, "200");
    model->Accept();
    const PageRecord p = pageObject();
    EXPECT_EQ(p.origin.x, -100);
    EXPECT_EQ(p.extension.x, 4200);
    VPSetup s = block();
    EXPECT_EQ(s.bottomMargin, 300);
}

// A typing slip is no value: leaving the box keeps the text and changes
// nothing, Apply and OK refuse it by name and nothing reaches the window;
// the same boxes take what is written as they show it.
TEST_F(PageSetupDialogTest, SlipsAreRefusedAndWellFormedValuesTaken)
{
    struct Slip {
        B box;
        const char *typed;
        const char *named;
    } slips[] = {
        {B::ScaleMap, "1O000", "map side of the scale"}, // letter O: not 1:1
        {B::ScalePaper, "1l", "paper side of the scale"},
        {B::ScaleMap, "1:10000", "map side of the scale"},
        {B::XOrigin, "5OO", "X origin"},
        {B::YOrigin, "500 km", "Y origin"}, // not the unit the box shows
        {B::XExtension, "4200x", "X extension"},
        {B::YExtension, "", "Y extension"},
        {B::LeftMargin, "2,5 cn", "left margin"},
        {B::TopMargin, "1..5", "top margin"},
        {B::RightMargin, "abc", "right margin"},
        {B::BottomMargin, "1,5,0", "bottom margin"},
        {B::PaperWidth, "2l cm", "paper width"},
        {B::PaperHeight, "29,7 mm", "paper height"},
    };
    for (const Slip &c : slips) {
        SCOPED_TRACE(c.typed);
        model = std::make_unique<PageSetupDialogModel>(&rec, makeSet(1, 1));
        model->Open();
        const VPSetup windowSetup = block();
        const PageRecord windowPage = pageObject();
        VPSetup setup = model->PageSet().Setup();
        PageRecord page = model->PageSet().Page();
        model->Type(c.box, c.typed);
        model->Leave(c.box);
        model->Leave(B::ScaleMap); // the scale commits here
        EXPECT_EQ(model->Text(c.box), c.typed);
        EXPECT_TRUE(model->Edited(c.box));
        EXPECT_EQ(std::memcmp(&setup, &model->PageSet().Setup(), sizeof setup), 0);
        EXPECT_EQ(std::memcmp(&page, &model->PageSet().Page(), sizeof page), 0);
        // Another box committed meanwhile leaves the slip as typed.
        enter(c.box == B::TopMargin ? B::BottomMargin : B::TopMargin, "2 cm");
        EXPECT_EQ(model->Text(c.box), c.typed);
        ASSERT_EQ(model->Slip(), c.box);
        EXPECT_NE(PageSetupDialogModel::SlipMessage(c.box).find(c.named), std::string::npos);

        setup = model->PageSet().Setup();
        page = model->PageSet().Page();
        EXPECT_FALSE(model->ApplyNow());
        EXPECT_FALSE(model->Accept());
        EXPECT_EQ(model->Text(c.box), c.typed);
        EXPECT_EQ(std::memcmp(&setup, &model->PageSet().Setup(), sizeof setup), 0);
        EXPECT_EQ(std::memcmp(&page, &model->PageSet().Page(), sizeof page), 0);
        const VPSetup windowSetupAfter = block();
        const PageRecord windowPageAfter = pageObject();
        EXPECT_EQ(std::memcmp(&windowSetup, &windowSetupAfter, sizeof windowSetup), 0);
        EXPECT_EQ(std::memcmp(&windowPage, &windowPageAfter, sizeof windowPage), 0);
    }

    // The scale as typed (on the 21 cm paper), both sides committed together.
    model = std::make_unique<PageSetupDialogModel>(&rec, makeSet(1, 1));
    model->Open();
    model->Type(B::ScalePaper, "1");
    model->Type(B::ScaleMap, " 10000 ");
    EXPECT_TRUE(model->ApplyNow());
    EXPECT_EQ(model->PageSet().GetScaleMap(), 10000);
    EXPECT_EQ(pageObject().extension.x, 210000); // 21 cm at 1:10000

    struct Taken {
        B box;
        const char *typed;
        LONG (CPageSet::*get)() const;
        LONG expected;
    } taken[] = {
        {B::XOrigin, " -500  cm ", &CPageSet::GetXOrigin, -500}, // as the box shows it
        {B::YOrigin, "+700", &CPageSet::GetYOrigin, 700},
        {B::LeftMargin, "2,5 cm", &CPageSet::GetLeftMargin, 250},
        {B::TopMargin, "1\"", &CPageSet::GetTopMargin, 254},
        {B::RightMargin, "1.5", &CPageSet::GetRightMargin, 150},
        {B::PaperWidth, " 25  cm", &CPageSet::GetPageXLenght, 2500},
    };
    for (const Taken &c : taken) {
        SCOPED_TRACE(c.typed);
        model = std::make_unique<PageSetupDialogModel>(&rec, makeSet(1, 1));
        model->Open();
        enter(c.box, c.typed);
        EXPECT_FALSE(model->Slip());
        EXPECT_EQ((model->PageSet().*c.get)(), c.expected);
        EXPECT_TRUE(model->Accept());
    }
}

// Through the widgets: OK with a slip in the map scale box names the box,
// keeps the dialog open on it with its text selected, and applies nothing.
TEST_F(PageSetupDialogTest, OkRefusesASlipInTheDialog)
{
    model.reset();
    const PageRecord before = pageObject();
    std::vector<MessageBoxRequest> asked;
    const MessageBoxHook previousBox = SetMessageBoxHook([&asked](const MessageBoxRequest &r) {
        asked.push_back(r);
        return IDOK;
    });
    const ModalDialogHook previous = SetModalDialogHook([&](QDialog &dialog, int) {
        auto *map = DialogItemAs<QLineEdit>(&dialog, 116);
        auto *ok = DialogItemAs<QPushButton>(&dialog, IDOK);
        if (!map || !ok)
            return IDCANCEL;
        dialog.show();
        map->setFocus();
        map->selectAll();
        QTest::keyClicks(map, "1O000");
        Q_EMIT map->editingFinished(); // the box is left
        EXPECT_EQ(map->text(), "1O000");
        QTest::mouseClick(ok, Qt::LeftButton);
        EXPECT_EQ(dialog.result(), 0) << "the dialog stays";
        EXPECT_EQ(dialog.focusWidget(), map);
        EXPECT_EQ(map->selectedText(), "1O000");
        return IDCANCEL;
    });
    EXPECT_EQ(RunPageSetupDialog(window, 1), IDCANCEL);
    SetModalDialogHook(previous);
    SetMessageBoxHook(previousBox);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].caption, "Page Setup");
    EXPECT_NE(asked[0].text.find("map side of the scale"), std::string::npos) << asked[0].text;
    const PageRecord after = pageObject();
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
}

// The widgets over the model, shown modally under the offscreen platform.
TEST_F(PageSetupDialogTest, TheDialogOpensAndCloses)
{
    model.reset();
    int seen = 0;
    const ModalDialogHook previous = SetModalDialogHook([&](QDialog &dialog, int templateId) {
        seen = templateId;
        EXPECT_EQ(dialog.windowTitle(), "Page Setup");
        auto *papers = DialogItemAs<QComboBox>(&dialog, 100);
        EXPECT_TRUE(papers && papers->count() == 1);
        auto *apply = DialogItemAs<QPushButton>(&dialog, 1247);
        EXPECT_TRUE(apply && !apply->isEnabled());
        auto *icon = DialogItemAs<QPushButton>(&dialog, 114);
        EXPECT_TRUE(icon && !icon->icon().isNull()) << "ICO_PORT from the resources";
        auto *width = DialogItemAs<QLineEdit>(&dialog, 119);
        EXPECT_TRUE(width && width->isEnabled());
        EXPECT_EQ(width ? width->text().toStdString() : "", "21,00  cm");

        auto *map = DialogItemAs<QLineEdit>(&dialog, 116);
        if (!map || !apply || !icon)
            return IDCANCEL;
        map->setText("250");
        Q_EMIT map->textEdited("250");
        EXPECT_TRUE(apply->isEnabled());
        Q_EMIT map->editingFinished();
        EXPECT_EQ(DialogItemAs<QLineEdit>(&dialog, 139)->text().toStdString(), "5250  cm");
        DialogItemAs<QRadioButton>(&dialog, 103)->click();
        EXPECT_EQ(icon->property("iconName").toString(), "ICO_LAND");
        apply->click();
        return IDCANCEL;
    });
    EXPECT_EQ(RunPageSetupDialog(window, 1), IDCANCEL);
    SetModalDialogHook(previous);
    EXPECT_EQ(seen, PAGE_SETUP_TEMPLATE);
    EXPECT_EQ(block().orientation, VP_ORIENT_LANDSCAPE);
    EXPECT_EQ(pageObject().extension.y, 5250);
    EXPECT_EQ(RunPageSetupDialog(0, 1), 0);
}

// A printer that names its papers beyond ASCII (in Unicode, as a driver
// does): the page set-up keeps the names as the document's texts,
// Windows-1252, and the dialog's paper list shows them as the printer wrote
// them.
class AccentedPapersTest : public PageSetTest {
protected:
    std::vector<FakePrinter> printers() const override
    {
        FakePrinter p;
        p.device = "Bureau";
        p.port = "/dev/null";
        p.paperCodes = {DMPAPER_A4, 11}; // A4 and A5
        p.paperNames = {"A4 (210 \u00d7 297 mm)", "A5 l\u00e9ger"};
        p.paperSizes = {{2100, 2970}, {1480, 2100}};
        p.isDefault = true;
        p.paperSize = DMPAPER_A4;
        return {p};
    }
};

TEST_F(AccentedPapersTest, PaperNamesBeyondAsciiAreShownAndStoredWhole)
{
    EXPECT_STREQ(block().paperName, "A4 (210 \xd7 297 mm)") << "the new window's page, in Windows-1252";
    std::vector<std::string> shown; // UTF-8
    const ModalDialogHook previous = SetModalDialogHook([&shown](QDialog &dialog, int) {
        auto *papers = DialogItemAs<QComboBox>(&dialog, 100);
        for (int i = 0; papers && i < papers->count(); ++i)
            shown.push_back(papers->itemText(i).toStdString());
        return IDCANCEL;
    });
    RunPageSetupDialog(window, 0);
    SetModalDialogHook(previous);
    EXPECT_EQ(shown, (std::vector<std::string>{"A4 (210 \u00d7 297 mm)", "A5 l\u00e9ger", "Custom Size..."}));
}

// The dialog stands over the map window that it sets up, as its owner.
TEST_F(PageSetupDialogTest, TheDialogIsOwnedByTheMapWindow)
{
    model.reset();
    EXPECT_TRUE(DialogOwnedByMapWindow(window, [&] { RunPageSetupDialog(window, 1); }));
}

// Tab walks the fields and buttons in the order they are laid out: the
// orientation icon after Help, Apply last. The two orientation buttons are
// one stop, at the one checked.
TEST_F(PageSetupDialogTest, TabFollowsTheLayout)
{
    model.reset();
    std::vector<int> portrait, landscape;
    const ModalDialogHook previous = SetModalDialogHook([&](QDialog &dialog, int) {
        const auto stops = [&dialog] {
            std::vector<int> order;
            for (QWidget *w = dialog.nextInFocusChain(); w && w != &dialog; w = w->nextInFocusChain())
                if ((w->focusPolicy() & Qt::TabFocus) && w->parentWidget() == &dialog)
                    order.push_back(w->objectName().toInt());
            return order;
        };
        portrait = stops();
        DialogItemAs<QRadioButton>(&dialog, 103)->click();
        landscape = stops();
        return IDCANCEL;
    });
    RunPageSetupDialog(window, 1);
    SetModalDialogHook(previous);
    const auto expected = [](int orientation) {
        return std::vector<int>{100, 119, 120, 126, 132,  131,      133,  orientation, 115, 116,
                                138, 137, 139, 123, IDOK, IDCANCEL, 1072, 114,         1247};
    };
    EXPECT_EQ(portrait, expected(102));
    EXPECT_EQ(landscape, expected(103));
}

// The controls stand where the template puts them, in dialog units of the
// dialog's font, and every caption is shown whole.
TEST_F(PageSetupDialogTest, NoCaptionIsCutShort)
{
    model.reset();
    QStringList cut{QStringLiteral("<the dialog did not open>")};
    const ModalDialogHook previous = SetModalDialogHook([&](QDialog &dialog, int) {
        cut = CaptionsCutShort(dialog);
        return IDCANCEL;
    });
    RunPageSetupDialog(window, 1);
    SetModalDialogHook(previous);
    EXPECT_TRUE(cut.isEmpty()) << cut.join(", ").toStdString();
}

// The buttons with a caption (push and radio buttons) have at least the room
// the style draws them in, across and down: placed by the template's dialog
// units alone, the radios were lower than their mark and the push buttons
// narrower than the style's least width, which the editor shows cut.
TEST_F(PageSetupDialogTest, ButtonsHaveTheRoomTheStyleDrawsThemIn)
{
    model.reset();
    QStringList cramped{QStringLiteral("<the dialog did not open>")};
    const ModalDialogHook previous = SetModalDialogHook([&](QDialog &dialog, int) {
        cramped.clear();
        for (const QAbstractButton *b : dialog.findChildren<QAbstractButton *>()) {
            const QSize needed = b->sizeHint().expandedTo(b->minimumSizeHint());
            if (!b->text().isEmpty() && (b->width() < needed.width() || b->height() < needed.height()))
                cramped << QStringLiteral("%1 (%2x%3 of %4x%5)")
                               .arg(b->text())
                               .arg(b->width())
                               .arg(b->height())
                               .arg(needed.width())
                               .arg(needed.height());
        }
        return IDCANCEL;
    });
    RunPageSetupDialog(window, 1);
    SetModalDialogHook(previous);
    EXPECT_TRUE(cramped.isEmpty()) << cramped.join(", ").toStdString();
}

// The orientation icon is an owner-drawn button: with the keyboard on it,
// Enter (either key) is OK's and leaves the orientation as it is; the space
// bar presses it and turns the page.
TEST_F(PageSetupDialogTest, EnterOnTheOrientationIconIsOk)
{
    model.reset();
    struct Case {
        Qt::Key key;
        int result;
        const char *icon;
        int32_t orientation;
    } const cases[] = {
        {Qt::Key_Return, IDOK, "ICO_PORT", VP_ORIENT_PORTRAIT},
        {Qt::Key_Enter, IDOK, "ICO_PORT", VP_ORIENT_PORTRAIT},
        {Qt::Key_Space, IDCANCEL, "ICO_LAND", VP_ORIENT_PORTRAIT},
    };
    for (const Case &c : cases) {
        QString icon;
        const ModalDialogHook previous = SetModalDialogHook([&](QDialog &dialog, int) {
            dialog.show();
            QApplication::setActiveWindow(&dialog);
            QWidget *button = DialogItem(&dialog, 114);
            button->setFocus();
            QTest::keyClick(button, c.key);
            icon = button->property("iconName").toString();
            return dialog.isVisible() ? IDCANCEL : dialog.result();
        });
        EXPECT_EQ(RunPageSetupDialog(window, 1), c.result) << c.key;
        SetModalDialogHook(previous);
        EXPECT_EQ(icon.toStdString(), c.icon) << c.key;
        EXPECT_EQ(block().orientation, c.orientation) << c.key;
    }
}

// Help: the button and F1 in a field both ask the map window for topic 163.
TEST_F(PageSetupDialogTest, HelpFromTheButtonAndFromF1)
{
    model.reset();
    const std::vector<LPARAM> topics =
        HelpTopicsAsked(window, 1072, 138, [&] { RunPageSetupDialog(window, 1); });
    EXPECT_EQ(topics, (std::vector<LPARAM>{163, 163}));
}

} // namespace
