// The street gazetteer: which labels are street names, the bilingual swap,
// the layer the names come from, and a typed start of a name selecting it.
#include "tab_fixture.h"

#include "editor/shell/support/global.h"
#include "editor/tools/streets_tool.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QCoreApplication>
#include <QListWidget>

namespace {

TEST(StreetNamesTest, NamesAreAcceptedAndSwapped)
{
    const std::pair<const char *, bool> names[] = {
        {"Close", false},      {"Cycle Path", false}, {"Rd", false},           {"Park Rd", true},
        {"Mill Street", true}, {"Street", false},     {"STREET", false},       {"Track (um)", false},
        {"(track)", false},    {"Underpass", false},  {"Little Lane", true},   {"Lay-by", false},
        {"Heol", false},       {"Heol y Bont", true}, {"Recycled Way", false},
    };
    for (const auto &[name, street] : names)
        EXPECT_EQ(TStreetsTool::IsStreetName(name), street) << name;
    const std::pair<const char *, const char *> swaps[] = {
        {"High Street/Stryd Fawr", "Stryd Fawr/High Street"},
        {"Heol y Bont/Bridge Street", "Bridge Street/Heol y Bont"},
        {"Mill Street", "Mill Street"},
        {"Mill Street/", "Mill Street"},
        {"/Lone", "Lone/"},
        {"a/b/c", "b/c/a"},
    };
    for (const auto &[name, swapped] : swaps)
        EXPECT_EQ(TStreetsTool::SwapLanguages(name), swapped) << name;
    EXPECT_EQ(TStreetsTool::SwapLanguages("A/" + std::string(150, 'x')).size(), 99u + 2u);
}

class StreetsTest : public TabTest<TStreetsTool, kStreetsToolId> {
protected:
    void TearDown() override
    {
        Global().SetOption(kOptionReverseBilingualNames, false);
        TabTest::TearDown();
    }
    // Abbey Road, Mill Street and Milton Way on layer 10, listed; Mill
    // Street's label.
    IKrtObject ListThreeStreets()
    {
        const IKrtObject ten = map->NewLayer("Streets", 10);
        Text("Abbey Road", 100, 100, ten);
        const IKrtObject mill = Text("Mill Street", 500000, 500000, ten);
        Text("Milton Way", 900000, 100, ten);
        TheTool().Refresh();
        return mill;
    }
    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (const auto &[name, handle] : TheTool().StreetNames())
            names.push_back(name);
        return names;
    }
};

TEST_P(StreetsTest, NamesComeFromLayerTenElseLayerThousand)
{
    EXPECT_TRUE(Names().empty()) << "no street layer";
    const IKrtObject thousand = map->NewLayer("Names", 1000);
    Text("Mill Street", 100, 100, thousand);
    Text("  Park Rd  ", 200, 100, thousand);
    Text("Close", 300, 100, thousand);
    Poly({{0, 0}, {10, 0}, {10, 10}}, true, thousand);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Mill Street", "Park Rd"}));
    const IKrtObject ten = map->NewLayer("Streets", 10);
    Text("heol y Bont/Bridge Street", 100, 300, ten);
    Text("Abbey Road", 100, 400, ten);
    Text("Cycle Path", 100, 500, ten);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Abbey Road", "heol y Bont/Bridge Street"}));
    Global().SetOption(kOptionReverseBilingualNames, true);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Abbey Road", "Bridge Street/heol y Bont"}));
}

// The list orders names by their letters whatever their case and accents,
// as a sorted list does: a name beginning with an accented capital stands
// among the others of its letter, not after Z.
TEST_P(StreetsTest, NamesSortByTheirLettersWhateverTheirAccentsAndCase)
{
    const IKrtObject ten = map->NewLayer("Streets", 10);
    for (const char *name : {"Zion Road", "\xC9ire Road", "elm Street", "Oak Lane", "\xD3 Conaill Street",
                             "Eire Road", "Abbey Road"})
        Text(name, 100, 100, ten);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Abbey Road", "Eire Road", "\xC9ire Road", "elm Street",
                                                 "\xD3 Conaill Street", "Oak Lane", "Zion Road"}));
}

TEST_P(StreetsTest, TypingTheStartOfANameSelectsItAndZoomsThere)
{
    const IKrtObject mill = ListThreeStreets();
    ASSERT_EQ(TheTool().List()->count(), 3);
    const TPoint before = map->ViewCentre();
    TheTool().SearchEdit()->setText("mI");
    Q_EMIT TheTool().SearchEdit()->textEdited("mI");
    ASSERT_NE(TheTool().List()->currentItem(), nullptr);
    EXPECT_EQ(TheTool().List()->currentItem()->text().toStdString(), "Mill Street");
    EXPECT_EQ(TheTool().List()->currentItem()->data(Qt::UserRole).toInt(), mill.hObject());
    const TPoint after = map->ViewCentre();
    EXPECT_NE(std::make_pair(after.x, after.y), std::make_pair(before.x, before.y))
        << "the map zoomed to the label";
    // The user moves the view elsewhere; a text that finds no name leaves
    // it there and keeps the chosen name.
    const IKrtObject elsewhere = Text("Far Away", 1500000, 1500000, map->NewLayer("Notes", 200));
    map->ZoomToObject(elsewhere, 3);
    const TPoint moved = map->ViewCentre();
    ASSERT_NE(std::make_pair(moved.x, moved.y), std::make_pair(after.x, after.y));
    for (const char *typed : {"zz", "", "mix"}) {
        EXPECT_FALSE(TheTool().Search(typed)) << typed;
        const TPoint now = map->ViewCentre();
        EXPECT_EQ(std::make_pair(now.x, now.y), std::make_pair(moved.x, moved.y)) << typed;
    }
    EXPECT_EQ(TheTool().List()->currentItem()->text().toStdString(), "Mill Street");
}

// A name whose label was deleted after the list was filled moves the view
// nowhere (the deleted object's bounds lie off the map) and leaves the
// list; the names still on the map are found as before.
TEST_P(StreetsTest, ANameWhoseLabelWentLeavesTheViewAndTheList)
{
    const IKrtObject mill = ListThreeStreets();
    ASSERT_EQ(TheTool().List()->count(), 3);
    ASSERT_TRUE(map->DeleteObject(mill));
    const TPoint before = map->ViewCentre();
    EXPECT_TRUE(TheTool().Search("mi"));
    const TPoint after = map->ViewCentre();
    EXPECT_EQ(std::make_pair(after.x, after.y), std::make_pair(before.x, before.y));
    QCoreApplication::sendPostedEvents(TheTool().List(), QEvent::MetaCall);
    std::vector<std::string> listed;
    for (int i = 0; i < TheTool().List()->count(); ++i)
        listed.push_back(TheTool().List()->item(i)->text().toStdString());
    EXPECT_EQ(listed, (std::vector<std::string>{"Abbey Road", "Milton Way"}));
    EXPECT_TRUE(TheTool().Search("mi"));
    EXPECT_EQ(TheTool().List()->currentItem()->text().toStdString(), "Milton Way");
    const TPoint milton = map->ViewCentre();
    EXPECT_NE(std::make_pair(milton.x, milton.y), std::make_pair(before.x, before.y))
        << "zoomed to Milton Way";
}

// The list's click handler also runs when a name is chosen with the keys:
// each name reached with Down or Up is zoomed to.
TEST_P(StreetsTest, ANameChosenWithTheKeysIsZoomedTo)
{
    const IKrtObject ten = map->NewLayer("Streets", 10);
    Text("Abbey Road", 100000, 100000, ten);
    Text("Mill Street", 500000, 500000, ten);
    Text("Milton Way", 900000, 100000, ten);
    TheTool().Refresh();
    QListWidget *list = TheTool().List();
    ASSERT_EQ(list->count(), 3);
    const auto press = [&](int key) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(list, &event);
        const TPoint centre = map->ViewCentre();
        return std::make_pair(centre.x, centre.y);
    };
    const TPoint start = map->ViewCentre();
    std::pair<int32_t, int32_t> last(start.x, start.y);
    const std::pair<int, const char *> steps[] = {{Qt::Key_Down, "Abbey Road"},
                                                  {Qt::Key_Down, "Mill Street"},
                                                  {Qt::Key_Down, "Milton Way"},
                                                  {Qt::Key_Up, "Mill Street"}};
    for (const auto &[key, name] : steps) {
        const std::pair<int32_t, int32_t> centre = press(key);
        ASSERT_NE(list->currentItem(), nullptr) << name;
        EXPECT_EQ(list->currentItem()->text().toStdString(), name);
        EXPECT_NE(centre, last) << "the map zoomed to " << name;
        last = centre;
    }
}

TEST_P(StreetsTest, NamesKeepTheirWindowsCharacters)
{
    // Labels are Windows-1252: 0x92 is the typographic apostrophe, 0xE2 a
    // circumflexed a.
    const IKrtObject ten = map->NewLayer("Streets", 10);
    const IKrtObject marys = Text("St Mary\x92s Road", 100, 100, ten);
    const IKrtObject bran = Text("Heol y Br\xE2n", 200, 100, ten);
    const IKrtObject sraid = Text("Sr\xE1id Mh\xF3r", 300, 100, ten);
    TheTool().Refresh();
    ASSERT_EQ(TheTool().List()->count(), 3);
    EXPECT_EQ(TheTool().List()->item(0)->text(), QString::fromUtf8("Heol y Br\u00e2n"));
    EXPECT_EQ(TheTool().List()->item(2)->text(), QString::fromUtf8("St Mary\u2019s Road"));
    // The start of a name is found in either case of every letter, those
    // beyond ASCII too, and only by its own letter.
    const struct {
        const char *typed; // UTF-8, as the edit holds it
        const IKrtObject *found;
    } searches[] = {
        {"st mary\u2019s", &marys}, {"HEOL Y BR\u00c2", &bran},      {"heol y br\u00e2n", &bran},
        {"SR\u00c1ID", &sraid},     {"sr\u00e1id mh\u00d3", &sraid}, {"heol y bra", nullptr},
        {"sraid", nullptr},
    };
    for (const auto &c : searches) {
        SCOPED_TRACE(c.typed);
        TheTool().List()->setCurrentRow(-1);
        const QString typed = QString::fromUtf8(c.typed);
        TheTool().SearchEdit()->setText(typed);
        Q_EMIT TheTool().SearchEdit()->textEdited(typed);
        if (!c.found) {
            EXPECT_EQ(TheTool().List()->currentItem(), nullptr);
            continue;
        }
        ASSERT_NE(TheTool().List()->currentItem(), nullptr);
        EXPECT_EQ(TheTool().List()->currentItem()->data(Qt::UserRole).toInt(), c.found->hObject());
    }
}

TEST_P(StreetsTest, TheSearchCaptionShowsWholeLeftOfTheEdit)
{
    QLabel *caption = nullptr;
    for (QLabel *label : tab->findChildren<QLabel *>())
        if (label->text() == "Street :")
            caption = label;
    ASSERT_NE(caption, nullptr);
    const QLineEdit *edit = TheTool().SearchEdit();
    ASSERT_EQ(caption->parentWidget(), edit->parentWidget());
    EXPECT_GE(caption->width(), caption->sizeHint().width()) << "room for the whole text";
    EXPECT_GE(caption->x(), 0);
    EXPECT_LE(caption->x() + caption->width(), edit->x()) << "left of the edit";
}

TEST_P(StreetsTest, TheListFollowsTheTabsSize)
{
    const QWidget *panel = TheTool().List()->parentWidget();
    const int top = panel->y();
    tab->show();
    for (const QSize size : {QSize(300, 900), QSize(240, 400), QSize(260, top + 20)}) {
        tab->resize(size);
        EXPECT_EQ(panel->geometry(), QRect(0, top, size.width(), size.height() - top - 8)) << size.height();
    }
}

INSTANTIATE_TEST_SUITE_P(Controls, StreetsTest, ::testing::ValuesIn(ControlKinds()), KindName);

} // namespace
