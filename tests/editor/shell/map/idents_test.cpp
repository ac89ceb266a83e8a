// The identifier index of a document and the problem log of a batch, on the
// fake and the real control.
#include "map_fixture.h"
#include "../support/file_helpers.h"

#include "editor/shell/map/idents.h"
#include "editor/shell/support/shell_routines.h"
#include "platform/message_box.h"

#include <QDir>

#include <fstream>
#include <iterator>
#include <set>

namespace {

// Answers the questions in turn from a list (Yes once the list is used up)
// and keeps their texts.
class Answers {
public:
    // The hook's lambda holds this object's address, so the object must stay where it was built
    // for as long as the hook is set. That is why the tests keep it as a local variable.
    explicit Answers(std::vector<int> answers = {}) : answers_(std::move(answers))
    {
        old_ = SetMessageBoxHook([this](const MessageBoxRequest &r) {
            texts.push_back(r.text);
            // The position moves on only while the list lasts, so Answers({IDNO}) says No once and
            // Yes from then on.
            return next_ < answers_.size() ? answers_[next_++] : IDYES;
        });
    }
    // Putting back the hook found at the start means that nested or successive Answers must end in
    // the reverse order of their making, as scopes do.
    ~Answers() { SetMessageBoxHook(old_); }
    std::vector<std::string> texts;

private:
    std::vector<int> answers_;
    size_t next_ = 0;
    MessageBoxHook old_;
};

// The fixture puts identifiers on the map in two ways: directly on an object, which leaves the
// index unaware of them, or through map->Idents. The tests use the difference to see whether an
// answer came from the index or from the map itself.
class Idents : public MapTest {
protected:
    IKrtObject Line(int32_t at)
    {
        const IKrtObject o = Poly({{at, 0}, {at + 100, 100}}, true);
        EXPECT_TRUE(o);
        return o;
    }
    // The identifier is written straight to the object, past the index and its checks. This is how
    // duplicates and identifiers unknown to the index are made.
    IKrtObject LineWithId(int32_t at, const std::string &id)
    {
        const IKrtObject o = Line(at);
        o.PutPrimaryID(id);
        return o;
    }
    // A multiset keeps equal identifiers apart, so a duplicate left on the map shows as an extra
    // entry. Text objects are left out, and so are objects without an identifier.
    std::multiset<std::string> MapIds()
    {
        std::multiset<std::string> ids;
        TMapEnumerator e(map->Control().MapObjects());
        while (const IKrtObject o = e.Next())
            if (!o.PrimaryID().empty() && o.ObjectType() != otText)
                ids.insert(o.PrimaryID());
        return ids;
    }
};

TEST_P(Idents, UniqueSuffixesRunThroughDigitsThenLettersThenTwoCharacters)
{
    TIdents &idents = map->Idents;
    const std::string id = "ABCDEFGHIJKL"; // 12 characters
    idents.AddToIndex(id, IKrtObject());
    struct Case {
        int taken; // suffixes taken before the call, in their order
        std::string expected;
    };
    // There is no zero among the suffixes, so 35 of them have one character: nine digits and 26
    // letters.
    std::vector<std::string> order;
    for (char c : std::string("123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"))
        order.push_back("ABCDEFGHIJ/" + std::string(1, c));
    // The result stays within 12 characters, so the base gives way to the suffix: one character
    // leaves 10 of the base (10 + 1 + 1), two leave 9 (9 + 1 + 2). With 9 taken the digits are
    // used up and A follows; with 35 taken the first pair is 11.
    for (const Case &c : {Case{0, "ABCDEFGHIJ/1"}, Case{1, "ABCDEFGHIJ/2"}, Case{9, "ABCDEFGHIJ/A"},
                          Case{35, "ABCDEFGHI/11"}}) {
        // A new index for each case keeps the suffixes taken in one case from counting in the
        // next.
        TIdents fresh(*map);
        fresh.AddToIndex(id, IKrtObject());
        for (int i = 0; i < c.taken; ++i)
            fresh.AddToIndex(order[size_t(i)], IKrtObject());
        EXPECT_EQ(fresh.UniqueID(id), c.expected) << c.taken << " taken";
        EXPECT_EQ(fresh.UniqueID(id).size(), 12u);
    }
    // Look-ups ignore case; a free identifier comes back as it is.
    EXPECT_EQ(idents.UniqueID("abcdefghijkl"), "abcdefghij/1");
    EXPECT_EQ(idents.UniqueID("Free"), "Free");
    // A short identifier keeps all of itself before its suffix.
    idents.AddToIndex("Oak", IKrtObject());
    // "OAK/1" has 5 characters, so nothing is cut. The result keeps the spelling that was asked
    // for, not the "Oak" held in the index.
    EXPECT_EQ(idents.UniqueID("OAK"), "OAK/1");
}

// Look-ups ignore the case of every letter, those beyond ASCII too, read as
// Windows-1252 (\x8A and \x9A are one letter in two cases there).
TEST_P(Idents, LookUpsIgnoreTheCaseOfEveryLetter)
{
    // The index gets held, and UniqueID is called with asked. Where the two match but for case,
    // expected is asked with "/1" behind it; otherwise it is asked unchanged.
    struct Case {
        const char *held;
        const char *asked;
        const char *expected;
    };
    // In a new row, mind the letter after a hex escape: C++ reads on through all hex digits, so an
    // escape followed directly by a to f or a digit would become another character.
    const Case cases[] = {
        {"\xC9tang", "\xE9TANG", "\xE9TANG/1"},
        {"\x8Aum", "\x9AUM", "\x9AUM/1"},
        {"Gro\xDF", "GRO\xDF", "GRO\xDF/1"}, // a sharp s has one case
        {"Caf\xE9", "CAF\xC9", "CAF\xC9/1"},
        {"Caf\xE9", "Cafe", "Cafe"}, // an accent is not a case
        {"\xC6", "\xE6", "\xE6/1"},
        {"\xFF", "\x9F", "\x9F/1"}, // y with diaeresis: its capital is at \x9F
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.held + std::string(" ") + c.asked);
        // Rows share words, such as the two that hold "Caf\xE9", so each needs an index of its
        // own.
        TIdents idents(*map);
        idents.AddToIndex(c.held, IKrtObject());
        // This proves that the entry is there. Without it the "Cafe" row, which expects a free
        // identifier, would pass on an empty index too.
        EXPECT_TRUE(idents.IndexHolds(c.held));
        EXPECT_EQ(idents.UniqueID(c.asked), c.expected);
    }
}

TEST_P(Idents, WhenEveryShortSuffixIsTakenALongerOneIsMade)
{
    TIdents &idents = map->Idents;
    const std::string chars = "123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // The three loops take 35 + 1225 + 42875 = 44135 suffixes, all those of one, two and three
    // characters. The first one free is then the first of four, 1111.
    for (char a : chars) {
        idents.AddToIndex(std::string("T/") + a, IKrtObject());
        for (char b : chars) {
            idents.AddToIndex(std::string("T/") + a + b, IKrtObject());
            for (char c : chars)
                idents.AddToIndex(std::string("T/") + a + b + c, IKrtObject());
        }
    }
    LineWithId(0, "T");
    // Asking reserves nothing: AssignID below is still given T/1111. Only after that assignment
    // has put it in the index does the next call move on to T/1112.
    EXPECT_EQ(idents.UniqueID("T"), "T/1111");
    EXPECT_EQ(idents.UniqueID("U"), "U");
    // An object given the taken identifier gets the longer suffix; its own
    // identifier is replaced by that, never by an empty one.
    const IKrtObject o = LineWithId(200, "Own");
    EXPECT_FALSE(idents.AssignID(o, "T", false));
    EXPECT_EQ(o.PrimaryID(), "T/1111");
    EXPECT_TRUE(idents.IndexHolds("T/1111"));
    EXPECT_EQ(idents.UniqueID("T"), "T/1112");
}

TEST_P(Idents, AnIdentifierOnTheMapIsTakenThoughTheIndexIsNotBuilt)
{
    LineWithId(0, "Ash");
    // The count of zero shows that the identifier put on the object did not reach the index, so
    // UniqueID has to find "Ash" on the map.
    EXPECT_EQ(map->Idents.IndexCount(), 0);
    EXPECT_EQ(map->Idents.UniqueID("Ash"), "Ash/1");
}

TEST_P(Idents, BuildGivesAllButTheLastOfEqualIdentifiersASuffix)
{
    LineWithId(0, "Elm");
    // The second "Elm" is also the probe: a control that refuses or alters it cannot hold the
    // duplicates that Build is to resolve.
    if (LineWithId(200, "Elm").PrimaryID() != "Elm")
        GTEST_SKIP() << "this control keeps identifiers unique itself: no duplicates can be made";
    LineWithId(400, "Elm");
    // Build compares exactly, unlike the look-ups: "elm" is no duplicate of "Elm" and keeps its
    // name. Of the three "Elm" the first two become "Elm/1" and "Elm/2", and the last stays.
    LineWithId(600, "elm");
    LineWithId(800, "Birch");
    Line(1000);
    map->Idents.Build();
    EXPECT_EQ(MapIds(), (std::multiset<std::string>{"Birch", "Elm", "Elm/1", "Elm/2", "elm"}));
    // Six lines are on the map, but the one without an identifier is not counted. "Elm" and "elm"
    // count as two entries although a look-up takes them as the same.
    EXPECT_EQ(map->Idents.IndexCount(), 5);
    EXPECT_EQ(map->Idents.Count(), 5) << "the objects that have an identifier";
    for (const char *id : {"Birch", "ELM", "elm/1", "Elm/2"})
        EXPECT_TRUE(map->Idents.IndexHolds(id)) << id;
    // Built again, nothing changes.
    map->Idents.Build();
    EXPECT_EQ(MapIds(), (std::multiset<std::string>{"Birch", "Elm", "Elm/1", "Elm/2", "elm"}));
}

// Equal identifiers with a case variant between them in the map's order are
// still duplicates: each but the last gets its suffix.
TEST_P(Idents, BuildFindsEqualIdentifiersWithACaseVariantBetweenThem)
{
    // The order on the map is Elm, elm, Elm, ELM, elm. Equal spellings are never neighbours here,
    // so comparing each identifier with the next one alone would miss both pairs.
    LineWithId(0, "Elm");
    if (LineWithId(200, "elm").PrimaryID() != "elm" || LineWithId(400, "Elm").PrimaryID() != "Elm")
        GTEST_SKIP() << "this control keeps identifiers unique itself: no duplicates can be made";
    LineWithId(600, "ELM");
    LineWithId(800, "elm");
    map->Idents.Build();
    const std::multiset<std::string> ids = MapIds();
    EXPECT_EQ(ids.size(), 5u);
    // The set compares exactly, so "Elm" and "elm" are two values. Which suffixes the replaced two
    // were given is left open; they must only differ from the rest.
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size()) << "no two alike";
    for (const char *kept : {"Elm", "elm", "ELM"})
        EXPECT_EQ(ids.count(kept), 1u) << kept;
}

TEST_P(Idents, AssignIDCutsSuffixesAndLogsEachKindWithItsMessage)
{
    LineWithId(0, "Cedar");
    map->Idents.Build();
    map->Idents.Logger.Start("Import of trees");
    // With an empty list each message is answered Yes, so no kind is silenced and the second
    // duplicate is shown like the first.
    Answers answers;
    // The field free is what AssignID returns: whether the identifier, after any cut to 12
    // characters, was still unused. The kinds are single bits, 1 for empty, 2 for duplicate and 4
    // for too long; 0 means that no problem is logged.
    struct Case {
        std::string asked;
        std::string stored;
        bool free;
        int kind;
        std::string message;
    };
    const std::string more = "\r\rDo you want to see any further messages of this type?";
    // The order of the rows matters. The fourth is cut to "ABCDEFGHIJKL", which the third has just
    // taken, so it is logged as a duplicate and not as too long. The empty one is the fifth, hence
    // "record 5".
    const std::vector<Case> cases = {
        {"Maple", "Maple", true, 0, ""},
        {"Cedar", "Cedar/1", false, 2,
         "Identifier \"Cedar\" (duplicate) has been changed to \"Cedar/1\"." + more},
        {"ABCDEFGHIJKLMNO", "ABCDEFGHIJKL", true, 4,
         "Identifier \"ABCDEFGHIJKLMNO\" (too long) has been changed to \"ABCDEFGHIJKL\"." + more},
        {"ABCDEFGHIJKLXYZ", "ABCDEFGHIJ/1", false, 2,
         "Identifier \"ABCDEFGHIJKLXYZ\" (duplicate) has been changed to \"ABCDEFGHIJ/1\"." + more},
        {"", "", true, 1, "No identifier found in record 5." + more},
        // A long identifier with a "/" of its own was cut, not made unique.
        {"AB/CDEFGHIJKLM", "AB/CDEFGHIJK", true, 4,
         "Identifier \"AB/CDEFGHIJKLM\" (too long) has been changed to \"AB/CDEFGHIJK\"." + more},
    };
    int problems = 0;
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        const IKrtObject o = Line(int32_t(200 * (i + 1)));
        const size_t asked = answers.texts.size();
        EXPECT_EQ(map->Idents.AssignID(o, c.asked, false), c.free) << c.asked;
        EXPECT_EQ(o.PrimaryID(), c.stored);
        // Each assignment counts as an item, with or without a problem, so item numbers and
        // problem numbers drift apart from the first row on.
        EXPECT_EQ(map->Idents.Logger.ItemCount, int(i + 1));
        if (c.kind == 0) {
            EXPECT_EQ(answers.texts.size(), asked);
            continue;
        }
        ++problems;
        ASSERT_EQ(map->Idents.Logger.Count(), problems);
        // An entry packs the kind into the low four bits and the item number above them: the
        // duplicate "Cedar", item 2, gives 2 + 16 * 2 = 34.
        EXPECT_EQ(map->Idents.Logger.Get(problems - 1), c.kind + 16 * int(i + 1));
        EXPECT_EQ(map->Idents.Logger.Texts.back(), c.stored + "|" + c.asked);
        ASSERT_EQ(answers.texts.size(), asked + 1);
        EXPECT_EQ(answers.texts.back(), c.message);
    }
    EXPECT_TRUE(map->Idents.IndexHolds("Cedar/1"));
    EXPECT_TRUE(map->Idents.IndexHolds("ABCDEFGHIJ/1"));
}

TEST_P(Idents, AnObjectGivenItsOwnIdentifierAgainKeepsIt)
{
    const IKrtObject o = LineWithId(0, "Yew");
    const IKrtObject other = Line(200);
    // A new reference to the same map object, as a look-up gives.
    const IKrtObject again = map->FindObject("Yew");
    ASSERT_TRUE(again);
    EXPECT_TRUE(map->Idents.SetID(again, "Yew", false));
    EXPECT_TRUE(map->Idents.AssignID(again, "Yew", false));
    EXPECT_EQ(o.PrimaryID(), "Yew");
    // Another object may not take it, and nothing changes.
    other.PutPrimaryID("Own");
    // SetID refuses a taken identifier and leaves the object alone, where AssignID would give it a
    // suffixed one.
    EXPECT_FALSE(map->Idents.SetID(other, "Yew", false));
    EXPECT_EQ(other.PrimaryID(), "Own");
}

TEST_P(Idents, ADescriptionNeedsAnIdentifier)
{
    const IKrtObject bare = Line(0);
    EXPECT_FALSE(map->Idents.SetDescription(bare, "Fine old tree", false));
    EXPECT_EQ(bare.SecondaryID(), "");
    const IKrtObject named = LineWithId(200, "Pine");
    EXPECT_TRUE(map->Idents.SetDescription(named, "Fine old tree", false));
    EXPECT_EQ(named.SecondaryID(), "Fine old tree");
}

TEST_P(Idents, ANoSilencesThatKindOnlyAndTheProblemsAreStillRecorded)
{
    LineWithId(0, "Holly");
    map->Idents.Build();
    map->Idents.Logger.Start("Import");
    // The No clears bit 2 of the mask. The third object's identifier is cut to "HollyHollyHo",
    // which is free, so it is a problem of kind 4 and is still shown, answered by the default Yes.
    Answers answers({IDNO}); // No to the first duplicate message
    map->Idents.AssignID(Line(100), "Holly", false);
    map->Idents.AssignID(Line(200), "Holly", false);
    map->Idents.AssignID(Line(300), "HollyHollyHolly", false);
    ASSERT_EQ(answers.texts.size(), 2u) << "the second duplicate is not shown";
    EXPECT_NE(answers.texts[1].find("(too long)"), std::string::npos);
    EXPECT_EQ(map->Idents.Logger.Count(), 3);
    EXPECT_EQ(map->Idents.Logger.Mask, 7 & ~2);
    // Stopped, nothing more is counted; started again, all is cleared.
    map->Idents.Logger.Stop();
    map->Idents.AssignID(Line(400), "", false);
    EXPECT_EQ(map->Idents.Logger.ItemCount, 3);
    map->Idents.Logger.Start("Again");
    EXPECT_EQ(map->Idents.Logger.Count(), 0);
    EXPECT_TRUE(map->Idents.Logger.Texts.empty());
    EXPECT_EQ(map->Idents.Logger.Mask, 7);
}

TEST_P(Idents, LabelsAreShownHiddenOrLeft)
{
    const IKrtObject o = LineWithId(0, "Rowan");
    o.PutSecondaryID("By the gate");
    // The first number is for the identifier's label and the second for the description's: 1 shows
    // it, 0 hides it, 2 leaves it. Hiding removes the label but keeps the text on the object, as
    // the checks below show.
    map->Idents.ShowLabels({o}, 1, 1);
    EXPECT_TRUE(map->Idents.PrimaryLabel(o));
    EXPECT_TRUE(map->Idents.SecondaryLabel(o));
    map->Idents.ShowLabels({o}, 0, 2);
    EXPECT_FALSE(map->Idents.PrimaryLabel(o));
    EXPECT_TRUE(map->Idents.SecondaryLabel(o)) << "mode 2 leaves the label";
    EXPECT_EQ(o.PrimaryID(), "Rowan");
    map->Idents.ShowLabels({o}, 2, 0);
    EXPECT_FALSE(map->Idents.SecondaryLabel(o));
    EXPECT_EQ(o.SecondaryID(), "By the gate");
}

// A copied label takes the whole font of the label it copies: its style
// as well as its face, size and weight.
TEST_P(Idents, ACopiedLabelKeepsTheStyleOfItsFont)
{
    const IKrtObject source = LineWithId(0, "Rowan");
    source.PutSecondaryID("By the gate");
    map->Idents.ShowLabels({source}, 2, 1);
    const IKrtObject label = map->Idents.SecondaryLabel(source);
    ASSERT_TRUE(label);
    struct Style {
        bool bold, italic, underline, strikethrough;
    };
    auto styleOf = [](const IKrtObject &o) {
        const IStdFont f = o.Text().Font();
        return std::vector<bool>{f.Bold(), f.Italic(), f.Underline(), f.Strikethrough()};
    };
    int32_t copies = 0;
    // Each of the four flags is on in one pass and off in another, so a copy that fixed a flag at
    // either value would fail at least once.
    for (const Style &wanted :
         {Style{true, true, true, true}, Style{false, true, false, true}, Style{true, false, true, false}}) {
        const IKrtText text = label.Text();
        const IStdFont font = text.Font();
        font.PutBold(wanted.bold);
        font.PutItalic(wanted.italic);
        font.PutUnderline(wanted.underline);
        font.PutStrikethrough(wanted.strikethrough);
        text.PutFont(font);
        label.PutText(text);
        // The style is read back from the label, so the copy is measured against what the control
        // really stored.
        const std::vector<bool> given = styleOf(label);
        ASSERT_EQ(given,
                  (std::vector<bool>{wanted.bold, wanted.italic, wanted.underline, wanted.strikethrough}));

        ++copies;
        // Each pass needs a new target with its own identifier and place: Ash1 at 1000, Ash2 at
        // 2000, Ash3 at 3000.
        const IKrtObject target = LineWithId(1000 * copies, "Ash" + std::to_string(copies));
        const IKrtObject copy = map->Idents.CopySecondaryLabel(target, source, *map);
        ASSERT_TRUE(copy);
        EXPECT_EQ(styleOf(copy), given);
        EXPECT_EQ(copy.Text().Font().Name(), label.Text().Font().Name());
        EXPECT_EQ(copy.Text().Font().Size(), label.Text().Font().Size());
    }
}

INSTANTIATE_TEST_SUITE_P(Controls, Idents, ::testing::ValuesIn(ControlKinds()), KindName);

// The report and the question before it need no map.
TEST(IdentifierReport, TheQuestionCountsTheProblems)
{
    TIDLogger logger;
    logger.Start("Title");
    {
        // The inner scope ends this hook before the next one is set, and each Answers starts with
        // no texts.
        Answers answers;
        EXPECT_FALSE(logger.AskForReport());
        EXPECT_TRUE(answers.texts.empty()) << "nothing to ask about";
    }
    // This has to come after Start, which sets the mask back to 7. The mask silences the messages
    // but not the recording, so the problems still count below.
    logger.Mask = 0; // no messages while logging
    logger.Log("", "", TIDLogger::kEmpty);
    {
        Answers answers({IDNO});
        EXPECT_FALSE(logger.AskForReport());
        ASSERT_EQ(answers.texts.size(), 1u);
        EXPECT_EQ(answers.texts[0], "One problem was found.\r\rDo you want to see a detailed report?");
    }
    logger.Log("A/1", "A", TIDLogger::kDuplicate);
    Answers answers({IDYES});
    EXPECT_TRUE(logger.AskForReport());
    EXPECT_EQ(answers.texts[0], "2 problems were found.\r\rDo you want to see a detailed report?");
}

TEST(IdentifierReport, IsWrittenWithCrLfLinesAndOpened)
{
    TIDLogger logger;
    logger.Start("Shapefile import");
    logger.Mask = 0;
    // Kind 0 logs an item without a problem. These six raise the item count to 9 in the report,
    // while the problems stay at 3 and the first of them is item 7.
    for (int i = 1; i <= 6; ++i)
        logger.Log("Id" + std::to_string(i), "Id" + std::to_string(i), 0);
    logger.Log("", "", TIDLogger::kEmpty);                             // item 7
    logger.Log("Oak/1", "Oak", TIDLogger::kDuplicate);                 // item 8
    logger.Log("ABCDEFGHIJKL", "ABCDEFGHIJKLMN", TIDLogger::kTooLong); // item 9
    QTemporaryDir dir;
    const std::string file = dir.filePath("Identifier Report.txt").toStdString();
    std::vector<ShellLaunch> launches;
    // The hook stands in for the shell: it notes the launch and reports success, so no program
    // opens the file.
    const ShellLaunchHook old = SetShellLaunchHook([&](const ShellLaunch &l) {
        launches.push_back(l);
        return true;
    });
    ASSERT_TRUE(logger.WriteReport(file));
    SetShellLaunchHook(old);
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0].arguments.back(), file);

    // Binary mode keeps the line ends as they are in the file; text mode on Windows would turn CR
    // LF into a lone line feed.
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> lines;
    size_t start = 0;
    // After the loop, start is just behind the last CR LF. It equals the size of the file only if
    // no unfinished line follows.
    for (size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(bytes.substr(start, end - start));
    EXPECT_EQ(start, bytes.size()) << "every line ends with CR LF";
    EXPECT_EQ(bytes.find('\n'), bytes.find("\r\n") + 1) << "no bare line feeds";
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[0], " ");
    EXPECT_EQ(lines[1], "Shapefile import");
    EXPECT_EQ(lines[2].rfind("Date : ", 0), 0u);
    // "Date : " has 7 characters, so a longer line has a date after it. The date itself changes
    // with each run and is not compared.
    EXPECT_GT(lines[2].size(), 7u);
    EXPECT_EQ(lines[4], "  Number of items    : 9");
    EXPECT_EQ(lines[5], "  Number of problems : 3");
    EXPECT_EQ(lines[7], "   Item        Problem");
    EXPECT_EQ(lines[9], "  00007 : Expected identifier value was empty");
    EXPECT_EQ(lines[10], "  00008 : Identifier \"Oak\" (duplicate) was changed to \"Oak/1\"");
    EXPECT_EQ(lines[11],
              "  00009 : Identifier \"ABCDEFGHIJKLMN\" (too long) was changed to \"ABCDEFGHIJKL\"");
}

// Identifiers and descriptions come from imported records and may hold a
// "|" of their own: the report names each text whole.
TEST(IdentifierReport, TextsHoldingTheDividerAreReportedWhole)
{
    TIDLogger logger;
    logger.Start("T");
    logger.Mask = 0;
    // Descriptions have a switch of their own beside the mask, which covers the kinds of
    // identifier problem.
    logger.AskDescriptions = false;
    // Stored and asked text are kept joined by a "|", here as "A|B/1|A|B". Splitting that at the
    // first divider would give "A" and "B/1|A|B".
    logger.Log("A|B/1", "A|B", TIDLogger::kDuplicate);
    logger.Log("12345678901|", "12345678901|x", TIDLogger::kTooLong);
    // A description belongs to the item logged last and does not count as a new one: it is
    // reported under 00002, and the next identifier is 00003.
    logger.LogDescription("left|right", "left|right|and more");
    logger.Log("", "", TIDLogger::kEmpty);
    const std::vector<std::string> lines = logger.ReportLines("now");
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(lines[9], "  00001 : Identifier \"A|B\" (duplicate) was changed to \"A|B/1\"");
    EXPECT_EQ(lines[10], "  00002 : Identifier \"12345678901|x\" (too long) was changed to \"12345678901|\"");
    EXPECT_EQ(lines[11],
              "  00002 : Description \"left|right|and more\" (too long) was cut to \"left|right\"");
    EXPECT_EQ(lines[12], "  00003 : Expected identifier value was empty");
    // Starting again must drop all that was kept of the first batch: the new problem is item
    // 00001, and its two texts are still split at the right divider.
    logger.Start("again");
    logger.Log("X|Y/1", "X|Y", TIDLogger::kDuplicate);
    EXPECT_EQ(logger.ReportLines("now").back(),
              "  00001 : Identifier \"X|Y\" (duplicate) was changed to \"X|Y/1\"");
}

TEST(IdentifierReport, AFileThatCannotBeWrittenIsRefusedToldAndNothingOpens)
{
    TIDLogger logger;
    logger.Start("T");
    std::vector<ShellLaunch> launches;
    const ShellLaunchHook old = SetShellLaunchHook([&](const ShellLaunch &l) {
        launches.push_back(l);
        return true;
    });
    QTemporaryDir dir;
    const Answers answers;
    // The temporary folder exists but the one inside it does not, so the file cannot be created
    // there.
    EXPECT_FALSE(logger.WriteReport(dir.filePath("no such folder/report.txt").toStdString()));
    SetShellLaunchHook(old);
    EXPECT_TRUE(launches.empty());
    ASSERT_EQ(answers.texts.size(), 1u) << "the failure is told";
    // Only the text up to the colon is checked, since the reason behind it comes from the system
    // and may differ.
    EXPECT_NE(answers.texts[0].find("no such folder/report.txt\" could not be written: "), std::string::npos)
        << answers.texts[0];
}

TEST(IdentifierReport, AFullDiskKeepsTheLastReportWhole)
{
    TIDLogger logger;
    logger.Start("A title long enough to pass the limit below");
    logger.Mask = 0;
    // Each problem line takes at least 63 bytes with its CR LF, so 40 of them come to more than
    // 2500, far beyond the limit of 256.
    for (int i = 1; i <= 40; ++i)
        logger.Log("Oak/" + std::to_string(i), "Oak", TIDLogger::kDuplicate);
    QTemporaryDir dir;
    const std::string file = dir.filePath("Identifier Report.txt").toStdString();
    const std::string last = " \r\nThe last report\r\n";
    // The old report is written before the limit is set. It must survive the failed write byte for
    // byte, so the new text may not go straight over it.
    WriteFile(file, last);
    const ShellLaunchHook old = SetShellLaunchHook([](const ShellLaunch &) { return true; });
    const Answers answers;
    {
        // The limit holds for this block only and is gone before the file is read back and the
        // folder is listed.
        const FileSizeLimit full(256); // the new report is larger
        EXPECT_FALSE(logger.WriteReport(file));
    }
    SetShellLaunchHook(old);
    EXPECT_EQ(ReadFile(file), last);
    EXPECT_EQ(answers.texts.size(), 1u) << "the failure is told";
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1) << "nothing left beside it";
}

} // namespace
