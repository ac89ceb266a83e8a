// The identifier dialog through its model, on a document with identified
// polylines and text objects: both modes, applying at once in list mode,
// what OK records and Cancel takes back, the typed search, the copy of the
// list, the text made an identifier before the object; and the dialog
// itself opened and closed offscreen.
#include "tests/engine/window/window_text_fixture.h"

#include "tests/support/dialog_help_support.h"
#include "tests/support/list_rows.h"

#include "engine/kernel/identifiers.h"
#include "engine/kernel/map_file.h"
#include "engine/kernel/references.h"
#include "engine/kernel/selection_list.h"
#include "engine/kernel/undo.h"
#include "engine/window/dialogs/identifier_dialog.h"
#include "engine/window/undo_window.h"
#include "engine/editing/window_level/window_points.h"
#include "platform/clipboard.h"
#include "platform/collation.h"
#include "platform/message_box.h"
#include "platform/modal_dialog.h"
#include "platform/wait_cursor.h"
#include "platform/window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

class IdentifierDialogTest : public WindowTextTest {
protected:
    void SetUp() override
    {
        WindowTextTest::SetUp();
        if (HasFatalFailure())
            return;
        layers = GetRootOBJect(window, CLASS_LAYERS);
        ids = GetRootOBJect(window, CLASS_IDSLIST);
        layer = GetActiveLayer(kernel, layers);
        ASSERT_NE(layer, 0u);
        dir = fs::temp_directory_path() / ("iddlg_" + std::to_string(getpid()));
        fs::create_directories(dir);
        boxes = 0;
        SetMessageBoxHook([this](const MessageBoxRequest &r) {
            ++boxes;
            lastBox = r.text;
            return IDOK;
        });
        // Three identified lines, created as one closed step.
        a = identified(line(0), "B", "beta");
        b = identified(line(1000), "a", "alpha");
        c = identified(line(2000), "C", "gamma");
        Undo_SetNewStep(window, kernel, UNDO_OP_NONE);
        rec.flags = 0;
    }
    void TearDown() override
    {
        SetMessageBoxHook({});
        SetModalDialogHook({});
        fs::remove_all(dir);
        WindowTextTest::TearDown();
    }

    OBJHANDLE line(int32_t x)
    {
        const MAP_COORDPT points[2] = {{x, 0}, {x + 500, 500}};
        OBJHANDLE h = 0;
        EXPECT_EQ(map_polyline_Create(window, &h, points, 2, 0), 1);
        return h;
    }
    OBJHANDLE identified(OBJHANDLE object, const char *code, const char *name)
    {
        EXPECT_NE(SetID(kernel, ids, layers, 0, window, object, code, name, 0, 0, nullptr, 1), 0u);
        return object;
    }
    std::string codeOf(OBJHANDLE object)
    {
        char code[ID_CODE_MAX + 1] = {}, name[ID_NAME_MAX + 1] = {};
        GetIDOBJs(kernel, GetID(kernel, object), code, name, nullptr, nullptr, nullptr, nullptr, nullptr);
        return std::string(code) + "/" + name;
    }
    OBJHANDLE codeText(OBJHANDLE object)
    {
        return FirstReference(kernel, GetID(kernel, object), REF_ID_TEXT1, nullptr);
    }
    std::vector<std::string> texts(const IdentifierDialogModel &m)
    {
        std::vector<std::string> out;
        for (const IdDlgItem &i : m.items())
            out.push_back(i.text);
        return out;
    }
    int indexOf(const IdentifierDialogModel &m, OBJHANDLE user)
    {
        for (size_t i = 0; i < m.items().size(); ++i)
            if (m.userOf(m.items()[i].id) == user)
                return int(i);
        return -1;
    }
    std::vector<char> saved()
    {
        const fs::path p = dir / "doc.mpd";
        EXPECT_EQ(MapSave(window, p.c_str()), 1);
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // The dialog on screen and active, so that focus and keys reach it.
    static void showActive(QDialog &d)
    {
        d.show();
        d.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
    }
    // Runs the dialog through IdDlgSettings, on screen and active, where the
    // body acts and answers how the dialog ends; it is shown once.
    void runActive(const std::function<int(QDialog &)> &body)
    {
        int shown = 0;
        SetModalDialogHook([&](QDialog &d, int) {
            ++shown;
            showActive(d);
            return body(d);
        });
        EXPECT_EQ(IdDlgSettings(window), 1);
        EXPECT_EQ(shown, 1);
    }
    // Clicks the list's one item of that text; false when there is none.
    static bool clickItem(QListWidget *list, const char *text)
    {
        const QList<QListWidgetItem *> found = list->findItems(text, Qt::MatchExactly);
        if (found.size() != 1) {
            ADD_FAILURE() << "no single item " << text;
            return false;
        }
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          list->visualItemRect(found.front()).center());
        return true;
    }
    void select(std::vector<OBJHANDLE> objects)
    {
        SetSelection(window, objects.data(), uint32_t(objects.size()), 0, 0);
    }

    OBJHANDLE layers = 0, ids = 0, layer = 0;
    OBJHANDLE a = 0, b = 0, c = 0;
    fs::path dir;
    int boxes = 0;
    std::string lastBox;
};

TEST_F(IdentifierDialogTest, ListModeSortsByTextAndSwitchesTheOrderKeepingTheChoice)
{
    IdentifierDialogModel m(window);
    ASSERT_TRUE(m.valid());
    EXPECT_FALSE(m.objectMode());
    EXPECT_EQ(m.caption(), "Identification");
    EXPECT_EQ(texts(m), (std::vector<std::string>{"a\talpha", "B\tbeta", "C\tgamma"}));
    EXPECT_EQ(m.tabStop(), 56);
    EXPECT_FALSE(m.checksEnabled);
    EXPECT_FALSE(m.deleteEnabled);

    m.SelectItems({indexOf(m, c)});
    EXPECT_EQ(m.code, "C");
    EXPECT_EQ(m.name, "gamma");
    EXPECT_TRUE(m.deleteEnabled);
    m.SetOrder(1);
    EXPECT_EQ(texts(m), (std::vector<std::string>{"alpha\ta", "beta\tB", "gamma\tC"}));
    EXPECT_EQ(m.tabStop(), 136);
    EXPECT_EQ(m.selection(), (std::set<int>{2}));
    // A second click on the only chosen item clears the choice and the fields.
    m.SelectItems({2});
    EXPECT_TRUE(m.selection().empty());
    EXPECT_EQ(m.code, "");
    EXPECT_FALSE(m.checksEnabled);
}

// The chosen item follows its identifier when the order changes: a click on
// the item that now stands at its old place chooses that item, and a second
// click on the chosen item still clears the choice.
TEST_F(IdentifierDialogTest, AfterTheOrderChangesAClickOnAnotherItemChoosesIt)
{
    const OBJHANDLE d = identified(line(3000), "D", "aardvark");
    IdentifierDialogModel m(window);
    EXPECT_EQ(texts(m), (std::vector<std::string>{"a\talpha", "B\tbeta", "C\tgamma", "D\taardvark"}));
    m.SelectItems({indexOf(m, d)});
    ASSERT_EQ(m.code, "D");
    m.SetOrder(1);
    EXPECT_EQ(texts(m), (std::vector<std::string>{"aardvark\tD", "alpha\ta", "beta\tB", "gamma\tC"}));
    EXPECT_EQ(m.selection(), (std::set<int>{0}));
    m.SelectItems({3});
    EXPECT_EQ(m.selection(), (std::set<int>{3}));
    EXPECT_EQ(m.code, "C");
    EXPECT_EQ(m.name, "gamma");
    EXPECT_TRUE(m.deleteEnabled);
    m.SetOrder(0);
    EXPECT_EQ(m.selection(), (std::set<int>{2}));
    m.SelectItems({2});
    EXPECT_TRUE(m.selection().empty()) << "the second click on the chosen item";
    EXPECT_EQ(m.code, "");
}

TEST_F(IdentifierDialogTest, ListModeAppliesAtOnceAndOkClosesOneStepAndSelectsTheCarriers)
{
    IdentifierDialogModel m(window);
    m.SelectItems({indexOf(m, a)});
    // The texts of another identifier are refused and told; the item stays
    // listed and chosen.
    m.code = "C";
    m.name = "gamma";
    m.EditFocusLost(true);
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(lastBox, "Identifier exists");
    EXPECT_EQ(codeOf(a), "B/beta");
    EXPECT_EQ(texts(m), (std::vector<std::string>{"a\talpha", "B\tbeta", "C\tgamma"}));
    EXPECT_EQ(m.selection(), (std::set<int>{indexOf(m, a)}));

    m.code = "Z";
    m.name = "zeta";
    m.EditFocusLost(true);
    EXPECT_EQ(codeOf(a), "Z/zeta") << "applied when the focus left the field";
    EXPECT_EQ(texts(m), (std::vector<std::string>{"a\talpha", "C\tgamma", "Z\tzeta"}));
    EXPECT_EQ(m.selection(), (std::set<int>{2})) << "the changed item stays chosen at its new place";

    EXPECT_EQ(m.Ok(), 1);
    EXPECT_EQ(FirstReference(kernel, GetRootOBJect(window, CLASS_SELLIST), REF_SELECTED, nullptr), a);
    EXPECT_TRUE(rec.flags & WNDRES_MODIFIED);
    ASSERT_EQ(Undo_Undo(kernel), 1) << "one step";
    EXPECT_EQ(codeOf(a), "B/beta");
}

// The map window's messages while a list-mode change runs: whether any came
// and whether each came under the wait cursor.
int g_messagesSeen = 0;
bool g_allUnderWaitCursor = true;
LRESULT NotingWaitCursor(HWND, UINT, WPARAM, LPARAM)
{
    ++g_messagesSeen;
    g_allUnderWaitCursor = g_allUnderWaitCursor && WaitCursor::Showing();
    return 0;
}

// A text option clicked, Delete and OK in list mode change the document with
// the wait cursor shown, and put the cursor back afterwards.
TEST_F(IdentifierDialogTest, ListModeChangesRunUnderTheWaitCursor)
{
    const struct {
        const char *what;
        void (*act)(IdentifierDialogModel &);
    } cases[] = {
        {"text option", [](IdentifierDialogModel &m) { m.ClickTextOption(IDC_IDDLG_SHOW_CODE); }},
        {"delete", [](IdentifierDialogModel &m) { EXPECT_FALSE(m.Delete()); }},
        {"OK", [](IdentifierDialogModel &m) { EXPECT_EQ(m.Ok(), 1); }},
    };
    // Code text objects, which a removal takes away and tells.
    ASSERT_NE(SetID(kernel, ids, layers, 0, window, a, "B", "beta", 1, 0, nullptr, 1), 0u);
    ASSERT_NE(SetID(kernel, ids, layers, 0, window, b, "a", "alpha", 1, 0, nullptr, 1), 0u);
    // The engine's object notifications come to the window itself.
    rec.notifyWnd = window;
    rec.notifyMsg = WM_USER + 100;
    for (const auto &c : cases) {
        IdentifierDialogModel m(window);
        m.SelectItems({0, 1});
        g_messagesSeen = 0;
        g_allUnderWaitCursor = true;
        const WNDPROC old = SetWindowHandler(window, NotingWaitCursor);
        c.act(m);
        SetWindowHandler(window, old);
        EXPECT_GT(g_messagesSeen, 0) << c.what;
        EXPECT_TRUE(g_allUnderWaitCursor) << c.what;
        EXPECT_FALSE(WaitCursor::Showing()) << c.what << ": the cursor is put back";
        m.Cancel();
    }
}

TEST_F(IdentifierDialogTest, EmptiedFieldsRemoveTheIdentifierAndItsItem)
{
    IdentifierDialogModel m(window);
    m.SelectItems({indexOf(m, b)});
    m.code.clear();
    m.name.clear();
    m.EditFocusLost(true);
    EXPECT_EQ(GetID(kernel, b), 0u);
    EXPECT_EQ(texts(m), (std::vector<std::string>{"B\tbeta", "C\tgamma"}));
    // An unchanged field applies nothing.
    m.SelectItems({0});
    m.EditFocusLost(false);
    EXPECT_EQ(codeOf(a), "B/beta");
}

TEST_F(IdentifierDialogTest, MixedTextObjectsShowIndeterminateAndAClickGivesEveryoneTheText)
{
    ASSERT_NE(SetID(kernel, ids, layers, 0, window, a, "B", "beta", 1, 0, nullptr, 1), 0u);
    ASSERT_NE(codeText(a), 0u);
    ASSERT_EQ(codeText(c), 0u);
    IdentifierDialogModel m(window);
    m.SelectItems({indexOf(m, a), indexOf(m, c)});
    EXPECT_EQ(m.showCode, IdCheck::Indeterminate);
    EXPECT_EQ(m.showName, IdCheck::Unchecked);
    EXPECT_TRUE(m.checksEnabled);
    m.ClickTextOption(IDC_IDDLG_SHOW_CODE);
    EXPECT_EQ(m.showCode, IdCheck::Checked);
    EXPECT_NE(codeText(c), 0u);
    EXPECT_NE(codeText(a), 0u);
    EXPECT_EQ(codeOf(c), "C/gamma") << "several items keep their texts";
}

// A box in its third state stands for identifiers that differ: applying
// the other box, or leaving a field typed into as a search, leaves each of
// them as it is rather than giving every one that text.
TEST_F(IdentifierDialogTest, AnIndeterminateBoxLeavesEachIdentifiersTextAsItIs)
{
    const auto nameText = [&](OBJHANDLE object) {
        return FirstReference(kernel, GetID(kernel, object), REF_ID_TEXT2, nullptr);
    };
    ASSERT_NE(SetID(kernel, ids, layers, 0, window, a, "B", "beta", 1, 1, nullptr, 1), 0u);
    ASSERT_NE(codeText(a), 0u);
    ASSERT_NE(nameText(a), 0u);
    Undo_SetNewStep(window, kernel, UNDO_OP_NONE);
    const struct {
        const char *what;
        std::function<void(IdentifierDialogModel &)> act;
        bool codeTextOfC, nameTextOfC;
    } cases[] = {
        {"click on the code box", [](IdentifierDialogModel &m) { m.ClickTextOption(IDC_IDDLG_SHOW_CODE); },
         true, false},
        {"click on the name box", [](IdentifierDialogModel &m) { m.ClickTextOption(IDC_IDDLG_SHOW_NAME); },
         false, true},
        {"a typed search left",
         [](IdentifierDialogModel &m) {
             m.code = "g";
             m.EditTextChanged();
             EXPECT_TRUE(m.EditFocusLost(true));
         },
         false, false},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        IdentifierDialogModel m(window);
        m.SelectItems({indexOf(m, a), indexOf(m, c)});
        ASSERT_EQ(m.showCode, IdCheck::Indeterminate);
        ASSERT_EQ(m.showName, IdCheck::Indeterminate);
        k.act(m);
        EXPECT_EQ(codeText(c) != 0, k.codeTextOfC);
        EXPECT_EQ(nameText(c) != 0, k.nameTextOfC);
        EXPECT_NE(codeText(a), 0u);
        EXPECT_NE(nameText(a), 0u);
        EXPECT_EQ(codeOf(a), "B/beta");
        EXPECT_EQ(codeOf(c), "C/gamma");
        m.Cancel();
        EXPECT_EQ(codeText(c), 0u);
        EXPECT_EQ(nameText(c), 0u);
    }
}

// Leaving a field in list mode greys the boxes and Delete again when no item
// is chosen afterwards, and leaves them enabled while one is.
TEST_F(IdentifierDialogTest, ListModeFieldLeftWithNothingChosenKeepsTheBoxesGreyed)
{
    {
        SCOPED_TRACE("a typed search with nothing chosen");
        const int before = Undo_GetPositionCurStep(kernel);
        IdentifierDialogModel m(window);
        ASSERT_TRUE(m.selection().empty());
        m.code = "g";
        m.EditTextChanged();
        EXPECT_TRUE(m.EditFocusLost(true));
        EXPECT_FALSE(m.checksEnabled);
        EXPECT_FALSE(m.deleteEnabled);
        EXPECT_EQ(Undo_GetPositionCurStep(kernel), before) << "a search changes nothing";
    }
    {
        SCOPED_TRACE("the chosen identifier emptied away");
        IdentifierDialogModel m(window);
        m.SelectItems({indexOf(m, c)});
        m.code.clear();
        m.name.clear();
        EXPECT_TRUE(m.EditFocusLost(true));
        EXPECT_EQ(GetID(kernel, c), 0u);
        EXPECT_TRUE(m.selection().empty());
        EXPECT_FALSE(m.checksEnabled);
        EXPECT_FALSE(m.deleteEnabled);
        m.Cancel();
    }
    {
        SCOPED_TRACE("the chosen identifier renamed");
        IdentifierDialogModel m(window);
        m.SelectItems({indexOf(m, c)});
        m.name = "delta";
        EXPECT_TRUE(m.EditFocusLost(true));
        EXPECT_EQ(codeOf(c), "C/delta");
        EXPECT_EQ(m.selection().size(), 1u);
        EXPECT_TRUE(m.checksEnabled);
        EXPECT_TRUE(m.deleteEnabled);
        m.Cancel();
    }
    EXPECT_EQ(codeOf(c), "C/gamma");
}

TEST_F(IdentifierDialogTest, TypedSearchFramesTheFirstMatchWithoutChoosingIt)
{
    const struct {
        int order;
        std::string code, name;
        int framed;
    } cases[] = {{0, "C", "", 2}, {0, "", "be", 1}, {1, "a", "", 0}, {1, "x", "", -1}, {0, "a", "g", -1}};
    for (const auto &k : cases) {
        IdentifierDialogModel fresh(window);
        fresh.SetOrder(k.order);
        fresh.code = k.code;
        fresh.name = k.name;
        fresh.EditTextChanged();
        EXPECT_EQ(fresh.framedItem(), k.framed) << k.order << " '" << k.code << "' '" << k.name << "'";
        EXPECT_TRUE(fresh.selection().empty());
    }
}

// Switching the order keeps chosen the items that were chosen, also one of
// several identifiers that no object carries: the others do not join it
// (Delete would then take them all away).
TEST_F(IdentifierDialogTest, SwitchingTheOrderKeepsTheChosenUncarriedIdentifierAlone)
{
    const OBJHANDLE alpha = GetID(kernel, b), gamma = GetID(kernel, c);
    ASSERT_EQ(Undo_DeleteOBJect(kernel, b), 1);
    ASSERT_EQ(Undo_DeleteOBJect(kernel, c), 1);
    Undo_SetNewStep(window, kernel, UNDO_OP_NONE);
    IdentifierDialogModel m(window);
    const auto itemOf = [&](OBJHANDLE id) {
        for (size_t i = 0; i < m.items().size(); ++i)
            if (m.items()[i].id == id)
                return int(i);
        return -1;
    };
    ASSERT_EQ(m.userOf(alpha), 0u);
    ASSERT_EQ(m.userOf(gamma), 0u);
    m.SelectItems({itemOf(gamma)});
    ASSERT_EQ(m.selection(), (std::set<int>{itemOf(gamma)}));
    for (const int order : {1, 0}) {
        m.SetOrder(order);
        EXPECT_EQ(m.selection(), (std::set<int>{itemOf(gamma)})) << "order " << order;
    }
    m.Delete();
    EXPECT_EQ(m.items().size(), 2u);
    EXPECT_EQ(itemOf(gamma), -1);
    EXPECT_GE(itemOf(alpha), 0) << "the other uncarried identifier stays";
    EXPECT_EQ(m.Cancel(), 0);
}

// Undone record by record: the identifiers, their list and the objects'
// links are back (an object's own links may come back in another order).
TEST_F(IdentifierDialogTest, CancelUndoesEverythingAndLeavesNoRedo)
{
    const OBJHANDLE idC = GetID(kernel, c);
    const int position = Undo_GetPositionCurStep(kernel);
    {
        IdentifierDialogModel m(window);
        m.SelectItems({indexOf(m, a)});
        m.code = "Q";
        m.EditFocusLost(true);
        m.SelectItems({indexOf(m, c)});
        m.Delete();
        EXPECT_EQ(GetID(kernel, c), 0u);
        EXPECT_EQ(codeOf(a), "Q/beta");
        EXPECT_EQ(m.Cancel(), 0);
    }
    EXPECT_EQ(Undo_GetPositionCurStep(kernel), position);
    EXPECT_EQ(Undo_Redo(kernel), 0);
    EXPECT_EQ(codeOf(a), "B/beta");
    EXPECT_EQ(codeOf(b), "a/alpha");
    EXPECT_EQ(GetID(kernel, c), idC);
    EXPECT_EQ(codeOf(c), "C/gamma");
    IdentifierDialogModel reopened(window);
    EXPECT_EQ(texts(reopened), (std::vector<std::string>{"a\talpha", "B\tbeta", "C\tgamma"}));
    EXPECT_EQ(FindOBJectByIDText(window, "C", "gamma"), c) << "the list is sorted again";
    EXPECT_EQ(rec.flags & WNDRES_MODIFIED, 0);
}

// Texts that a list-mode change made or took away are drawn as they stand
// once the dialog ends: a label made and then undone by Cancel may have been
// drawn meanwhile (a box or a move of the dialog uncovered it), and the
// labels of an identifier that no object carries go with it on Delete.
TEST_F(IdentifierDialogTest, TextsTheListChangedAreRepaintedWhenTheDialogEnds)
{
    RECT update{};
    {
        IdentifierDialogModel m(window);
        m.SelectItems({indexOf(m, a)});
        m.ClickTextOption(IDC_IDDLG_SHOW_CODE);
        ASSERT_NE(codeText(a), 0u);
        ValidateRect(window, nullptr); // the map drawn with the new label
        EXPECT_EQ(m.Cancel(), 0);
    }
    EXPECT_EQ(codeText(a), 0u);
    EXPECT_TRUE(GetUpdateRect(window, &update, FALSE)) << "the label undone by Cancel stays drawn";

    // An identifier whose carrier is gone keeps its label on the map.
    const OBJHANDLE id = GetID(kernel, c);
    ASSERT_NE(SetID(kernel, ids, layers, 0, window, c, nullptr, nullptr, 1, 0, nullptr, 1), 0u);
    const OBJHANDLE label = codeText(c);
    ASSERT_NE(label, 0u);
    ASSERT_EQ(Undo_DeleteOBJect(kernel, c), 1);
    Undo_SetNewStep(window, kernel, UNDO_OP_NONE);
    IdentifierDialogModel m(window);
    int item = -1;
    for (size_t i = 0; i < m.items().size(); ++i)
        if (m.items()[i].id == id)
            item = int(i);
    ASSERT_GE(item, 0);
    ASSERT_EQ(m.userOf(id), 0u);
    m.SelectItems({item});
    ValidateRect(window, nullptr);
    m.Delete();
    EXPECT_TRUE(IsOBJectUndoDeleted(kernel, label)) << "the label went with its identifier";
    EXPECT_EQ(m.Ok(), 1);
    EXPECT_TRUE(GetUpdateRect(window, &update, FALSE)) << "the deleted label stays drawn";
}

// A label given its identifier's new text goes to the top of its layer, so
// the step keeps the layer as it was; Undo and Redo of the dialog's step give
// back the documents as saved before and after it, the layers' flags
// included, although the dialog keeps a flag of every layer clear while open.
TEST_F(IdentifierDialogTest, UndoAndRedoOfARenamedLabelGiveBackTheDocuments)
{
    ASSERT_NE(SetID(kernel, ids, layers, 0, window, a, nullptr, nullptr, 1, 0, nullptr, 1), 0u);
    Undo_SetNewStep(window, kernel, UNDO_OP_NONE);
    const std::vector<char> before = saved();
    {
        IdentifierDialogModel m(window);
        m.SelectItems({indexOf(m, a)});
        m.code = "Q";
        m.name = "beta";
        EXPECT_TRUE(m.EditFocusLost(true));
        EXPECT_EQ(m.Ok(), 1);
    }
    ASSERT_EQ(codeOf(a), "Q/beta");
    // OK selected the carrier; the selection is no part of the step.
    SelListClear(kernel, GetRootOBJect(window, CLASS_SELLIST));
    const std::vector<char> after = saved();
    ASSERT_EQ(Undo_Undo(kernel), 1);
    EXPECT_EQ(codeOf(a), "B/beta");
    EXPECT_TRUE(saved() == before) << "Undo gives back the document before the dialog";
    ASSERT_EQ(Undo_Redo(kernel), 1);
    EXPECT_TRUE(saved() == after) << "Redo gives back the document after it";
}

TEST_F(IdentifierDialogTest, ObjectModeEditsTheLastSelectedObjectOnOk)
{
    select({c, a});
    IdentifierDialogModel m(window);
    ASSERT_TRUE(m.objectMode());
    EXPECT_EQ(m.object(), a);
    EXPECT_EQ(m.caption(), "Identification (Object)");
    EXPECT_EQ(m.code, "B");
    EXPECT_EQ(m.selection(), (std::set<int>{indexOf(m, a)}));
    m.name = "bravo";
    EXPECT_EQ(codeOf(a), "B/beta") << "nothing changes before OK";
    m.Ok();
    EXPECT_EQ(codeOf(a), "B/bravo");

    // The code and name of another identifier: refused with its message.
    IdentifierDialogModel again(window);
    again.code = "C";
    again.name = "gamma";
    again.Ok();
    EXPECT_EQ(lastBox, "Identifier exists");
    EXPECT_EQ(codeOf(a), "B/bravo");

    // Refused as OK is pressed, while the dialog is open; corrected, the
    // texts are applied once and OK closes one step.
    const int before = Undo_GetPositionCurStep(kernel);
    IdentifierDialogModel third(window);
    third.code = "C";
    third.name = "gamma";
    boxes = 0;
    EXPECT_FALSE(third.ApplyBeforeClosing());
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(codeOf(a), "B/bravo");
    EXPECT_EQ(Undo_GetPositionCurStep(kernel), before);
    third.name = "charlie";
    EXPECT_TRUE(third.ApplyBeforeClosing());
    EXPECT_EQ(codeOf(a), "C/charlie");
    third.Ok();
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(codeOf(a), "C/charlie");
    EXPECT_EQ(Undo_GetStepWithIndex(window, 0, 1), UNDO_OP_CHANGE_IDENTIFICATION);
    EXPECT_EQ(map_Undo(window), 1);
    EXPECT_EQ(codeOf(a), "B/bravo");
}

// Object mode: OK on the code and name of another identifier tells so while
// the dialog is open, keeps the typed texts and gives the code field the
// focus; Escape then leaves the document as it was.
TEST_F(IdentifierDialogTest, ObjectModeRefusedTextsKeepTheDialogOpen)
{
    select({a});
    const std::vector<char> before = saved();
    boxes = 0;
    runActive([&](QDialog &dlg) {
        auto *code = DialogItemAs<QLineEdit>(&dlg, IDC_IDDLG_CODE);
        auto *name = DialogItemAs<QLineEdit>(&dlg, IDC_IDDLG_NAME);
        if (!code || !name) {
            ADD_FAILURE() << "no fields";
            return IDCANCEL;
        }
        code->setFocus(Qt::TabFocusReason);
        code->selectAll();
        QTest::keyClicks(code, "C");
        name->setFocus(Qt::TabFocusReason);
        name->selectAll();
        QTest::keyClicks(name, "gamma");
        QTest::keyClick(name, Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_EQ(boxes, 1);
        EXPECT_EQ(lastBox, "Identifier exists");
        EXPECT_TRUE(dlg.isVisible()) << "the dialog ended on refused texts";
        EXPECT_EQ(QApplication::focusWidget(), code);
        EXPECT_EQ(code->text(), QStringLiteral("C"));
        EXPECT_EQ(name->text(), QStringLiteral("gamma"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dlg.isVisible(); }, 10000));
        return dlg.result();
    });
    EXPECT_EQ(boxes, 1) << lastBox;
    EXPECT_EQ(codeOf(a), "B/beta");
    EXPECT_FALSE(rec.flags & WNDRES_MODIFIED);
    EXPECT_EQ(saved(), before);
}

// Object mode: the dialog confirmed with Enter and nothing changed leaves the
// document as it was: the same saved bytes, no undo step, no modified mark;
// whether the identifier shows none, one or both of its texts on the map.
TEST_F(IdentifierDialogTest, ObjectModeConfirmedWithoutChangeChangesNothing)
{
    struct Case {
        const char *what;
        int showCode, showName;
    } cases[] = {
        {"no text objects", -1, -1},
        {"code text object", 1, -1},
        {"both text objects", 1, 1},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        ASSERT_NE(
            SetID(kernel, ids, layers, 0, window, a, nullptr, nullptr, k.showCode, k.showName, nullptr, 1),
            0u);
        Undo_SetNewStep(window, kernel, UNDO_OP_NONE);
        EXPECT_EQ(codeText(a) != 0, k.showCode > 0);
        select({a});
        rec.flags = 0;
        const std::vector<char> before = saved();
        const int position = Undo_GetPositionCurStep(kernel);
        runActive([&](QDialog &d) {
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &d, Qt::Key_Return);
            EXPECT_TRUE(QTest::qWaitFor([&] { return !d.isVisible(); }, 10000));
            EXPECT_EQ(d.result(), IDOK) << "Enter is OK";
            return d.result();
        });
        EXPECT_EQ(codeOf(a), "B/beta");
        EXPECT_EQ(Undo_GetPositionCurStep(kernel), position);
        EXPECT_EQ(rec.flags & WNDRES_MODIFIED, 0);
        EXPECT_EQ(saved(), before);
    }
}

TEST_F(IdentifierDialogTest, DeleteOnAnObjectWithoutIdentifierRecordsNothing)
{
    const OBJHANDLE bare = line(5000);
    Undo_SetNewStep(window, kernel, UNDO_OP_NONE);
    rec.flags = 0;
    select({bare});
    const int position = Undo_GetPositionCurStep(kernel);
    IdentifierDialogModel m(window);
    EXPECT_FALSE(m.deleteEnabled);
    EXPECT_TRUE(m.Delete()) << "ends as by OK";
    EXPECT_EQ(m.Ok(), 1);
    EXPECT_EQ(Undo_GetPositionCurStep(kernel), position);
    EXPECT_EQ(rec.flags & WNDRES_MODIFIED, 0);

    // The Del key in the list gives the Delete command although the button
    // is greyed: the dialog ends as by OK, recording nothing.
    int result = 0;
    SetModalDialogHook([&](QDialog &d, int) {
        d.show();
        auto *list = DialogItemAs<QListWidget>(&d, IDC_IDDLG_LIST);
        auto *button = DialogItemAs<QPushButton>(&d, IDC_IDDLG_DELETE);
        if (!list || !button) {
            ADD_FAILURE() << "no list or Delete button";
            return IDCANCEL;
        }
        EXPECT_FALSE(button->isEnabled());
        QTest::keyClick(list, Qt::Key_Delete);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !d.isVisible(); }, 10000)) << "the dialog ended";
        result = d.result();
        return result;
    });
    EXPECT_EQ(IdDlgSettings(window), 1);
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(Undo_GetPositionCurStep(kernel), position);
    EXPECT_EQ(rec.flags & WNDRES_MODIFIED, 0);
}

// The text options that OK stores go into the document: a change of them
// alone marks the map modified (closing asks to save them), and OK with the
// options as they were changes nothing, not even the modified mark.
TEST_F(IdentifierDialogTest, OkMarksTheMapModifiedWhenItStoresChangedTextOptions)
{
    const OBJHANDLE bare = line(5000);
    Undo_SetNewStep(window, kernel, UNDO_OP_NONE);
    const struct {
        const char *what;
        std::vector<int> clicks;
        bool changed;
    } cases[] = {
        {"no click", {}, false},
        {"code text option", {IDC_IDDLG_SHOW_CODE}, true},
        {"name text option", {IDC_IDDLG_SHOW_NAME}, true},
        {"clicked back", {IDC_IDDLG_SHOW_CODE, IDC_IDDLG_SHOW_CODE}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        select({bare});
        rec.flags = 0;
        const std::vector<char> before = saved();
        const int position = Undo_GetPositionCurStep(kernel);
        const uint16_t options = LoadField<uint16_t>(OBJectLock(kernel, ids), IDSLIST_TEXT_OPTIONS);
        {
            IdentifierDialogModel m(window);
            ASSERT_TRUE(m.objectMode());
            for (int control : c.clicks)
                m.ClickTextOption(control);
            EXPECT_EQ(m.Ok(), 1);
        }
        EXPECT_EQ(Undo_GetPositionCurStep(kernel), position) << "no undo step: nothing was identified";
        EXPECT_EQ((rec.flags & WNDRES_MODIFIED) != 0, c.changed);
        EXPECT_EQ(LoadField<uint16_t>(OBJectLock(kernel, ids), IDSLIST_TEXT_OPTIONS) != options, c.changed);
        EXPECT_EQ(saved() != before, c.changed);
    }
}

TEST_F(IdentifierDialogTest, TextsSelectedBeforeTheObjectBecomeItsIdentifier)
{
    const OBJHANDLE bare = line(5000);
    const OBJHANDLE first = makeText("K7", {100, 100}, 10, 0);
    const OBJHANDLE second = makeText("Riverside", {200, 200}, 10, 0);
    Undo_SetNewStep(window, kernel, UNDO_OP_NONE);
    select({first, second, bare});
    {
        IdentifierDialogModel m(window);
        EXPECT_EQ(codeOf(bare), "K7/Riverside");
        EXPECT_EQ(codeText(bare), first);
        EXPECT_EQ(FirstReference(kernel, GetID(kernel, bare), REF_ID_TEXT2, nullptr), second);
        m.Cancel();
    }
    EXPECT_EQ(GetID(kernel, bare), 0u) << "Cancel takes the identification back";

    // Only one free text before it: the name alone.
    select({second, bare});
    IdentifierDialogModel m(window);
    EXPECT_EQ(codeOf(bare), "/Riverside");
}

TEST_F(IdentifierDialogTest, CopyPutsTheChosenItemsOnTheClipboard)
{
    IdentifierDialogModel m(window);
    EXPECT_FALSE(m.CopySelection(0)) << "nothing chosen";
    m.SelectItems({0, 2});
    EXPECT_EQ(m.SelectionText(), "a\talpha\r\nC\tgamma\r\n");
    ASSERT_TRUE(m.CopySelection(0));
    ASSERT_TRUE(OpenClipboard(0));
    const HGLOBAL data = GetClipboardData(CF_TEXT);
    ASSERT_NE(data, 0u);
    EXPECT_EQ(std::string(static_cast<const char *>(GlobalLock(data))), "a\talpha\r\nC\tgamma\r\n");
    GlobalUnlock(data);
    EmptyClipboard();
    CloseClipboard();
}

// Ctrl+C and Ctrl+Ins in the list copy the chosen items' texts, once: a
// key held down (repeated) or pressed with Alt copies nothing, nor does the
// list put its current item's text there instead.
TEST_F(IdentifierDialogTest, TheCopyKeysInTheListCopyTheChosenItemsOnce)
{
    const auto clipboardText = [] {
        std::string text;
        if (!OpenClipboard(0))
            return std::string("(clipboard not opened)");
        if (const HGLOBAL data = GetClipboardData(CF_TEXT)) {
            text = static_cast<const char *>(GlobalLock(data));
            GlobalUnlock(data);
        }
        CloseClipboard();
        return text;
    };
    const std::string sentinel = "left as it was";
    const auto putSentinel = [&] {
        ASSERT_TRUE(OpenClipboard(0));
        EmptyClipboard();
        const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sentinel.size() + 1);
        std::memcpy(GlobalLock(block), sentinel.c_str(), sentinel.size() + 1);
        GlobalUnlock(block);
        SetClipboardData(CF_TEXT, block);
        CloseClipboard();
    };
    const std::string chosen = "a\talpha\r\nC\tgamma\r\n";
    select({});
    runActive([&](QDialog &dlg) {
        auto *list = DialogItemAs<QListWidget>(&dlg, IDC_IDDLG_LIST);
        if (!list || list->count() != 3) {
            ADD_FAILURE() << "no list of three";
            return IDCANCEL;
        }
        list->setFocus(Qt::TabFocusReason);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          list->visualItemRect(list->item(0)).center());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          list->visualItemRect(list->item(2)).center());
        EXPECT_EQ(SelectedRows(*list), (std::set<int>{0, 2}));
        const struct {
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            bool repeated;
            bool copies;
        } cases[] = {
            {Qt::Key_C, Qt::ControlModifier, false, true},
            {Qt::Key_Insert, Qt::ControlModifier, false, true},
            {Qt::Key_C, Qt::ControlModifier, true, false},
            {Qt::Key_Insert, Qt::ControlModifier, true, false},
            {Qt::Key_C, Qt::ControlModifier | Qt::AltModifier, false, false},
        };
        for (const auto &k : cases) {
            SCOPED_TRACE(testing::Message() << "key " << k.key << (k.repeated ? " repeated" : "")
                                            << (k.modifiers & Qt::AltModifier ? " with Alt" : ""));
            putSentinel();
            QKeyEvent press(QEvent::KeyPress, k.key, k.modifiers, k.key == Qt::Key_C ? "\x03" : QString(),
                            k.repeated);
            QApplication::sendEvent(list, &press);
            EXPECT_EQ(clipboardText(), k.copies ? chosen : sentinel);
        }
        EXPECT_EQ(SelectedRows(*list), (std::set<int>{0, 2})) << "the keys leave the choice";
        return IDCANCEL;
    });
}

TEST_F(IdentifierDialogTest, SettingsRefuseSeveralObjectsAndRunTheDialog)
{
    select({a, c});
    int shown = 0;
    SetModalDialogHook([&](QDialog &, int) {
        ++shown;
        return IDOK;
    });
    EXPECT_EQ(IdDlgSettings(window), 0);
    EXPECT_EQ(shown, 0);

    // One object: the fields typed in the dialog reach the object on OK.
    select({c});
    SetModalDialogHook([&](QDialog &d, int id) {
        ++shown;
        EXPECT_EQ(id, CIdDlg::kTemplateId);
        EXPECT_EQ(d.windowTitle(), "Identification (Object)");
        auto *name = DialogItemAs<QLineEdit>(&d, IDC_IDDLG_NAME);
        EXPECT_NE(name, nullptr);
        if (name) {
            name->setText("gamma ray");
            name->textEdited(name->text());
        }
        return IDOK;
    });
    EXPECT_EQ(IdDlgSettings(window), 1);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(codeOf(c), "C/gamma ray");

    // Cancel through the dialog leaves the document as it was.
    select({});
    const std::vector<char> before = saved();
    SetModalDialogHook([&](QDialog &d, int) {
        auto *list = DialogItem(&d, IDC_IDDLG_LIST);
        EXPECT_NE(list, nullptr);
        DialogItemAs<QPushButton>(&d, IDC_IDDLG_DELETE)->click(); // disabled: nothing chosen
        return IDCANCEL;
    });
    EXPECT_EQ(IdDlgSettings(window), 1);
    EXPECT_EQ(saved(), before);
}

// The list's second column starts at its tab stop (136 dialog units with the
// name first), whatever the length of the first: two items of one code show
// that code at the same place, past the longest name's column.
TEST_F(IdentifierDialogTest, TheSecondColumnStandsAtTheTabStop)
{
    identified(line(3000), "Z", "n");
    identified(line(4000), "Z", "a rather longer secondary name");
    select({});
    int shown = 0;
    SetModalDialogHook([&](QDialog &d, int) {
        ++shown;
        d.show();
        auto *list = DialogItemAs<QListWidget>(&d, IDC_IDDLG_LIST);
        auto *nameFirst = DialogItemAs<QAbstractButton>(&d, IDC_IDDLG_ORDER_NAME_FIRST);
        if (!list || !nameFirst) {
            ADD_FAILURE() << "no list or order button";
            return IDCANCEL;
        }
        nameFirst->click();
        d.resize(d.width() * 2, d.height());
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
        const QImage image = list->viewport()->grab().toImage();
        const double unit = QFontMetrics(list->font()).averageCharWidth() / 4.0;
        // The right end of the ink of each item whose text ends with the
        // code "Z".
        std::vector<int> ends;
        for (int row = 0; row < list->count(); ++row) {
            if (!list->item(row)->text().endsWith("\tZ"))
                continue;
            const QRect r = list->visualItemRect(list->item(row)).intersected(image.rect());
            int end = -1;
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    if (qGray(image.pixel(x, y)) < 100)
                        end = std::max(end, x);
            ends.push_back(end);
        }
        EXPECT_EQ(ends.size(), 2u);
        if (ends.size() == 2) {
            EXPECT_EQ(ends[0], ends[1]);
            EXPECT_GT(ends[1], int(136 * unit));
        }
        return IDCANCEL;
    });
    EXPECT_EQ(IdDlgSettings(window), 1);
    EXPECT_EQ(shown, 1);
}

// A field that gains the focus, by a click or by the keyboard, has its whole
// text selected, so that typing replaces it.
TEST_F(IdentifierDialogTest, AFieldGainingTheFocusSelectsItsWholeText)
{
    select({c});
    runActive([&](QDialog &d) {
        auto *code = DialogItemAs<QLineEdit>(&d, IDC_IDDLG_CODE);
        auto *name = DialogItemAs<QLineEdit>(&d, IDC_IDDLG_NAME);
        if (!code || !name) {
            ADD_FAILURE() << "no fields";
            return IDCANCEL;
        }
        EXPECT_EQ(name->text(), "gamma");
        code->setFocus(Qt::OtherFocusReason);
        QTest::mouseClick(name, Qt::LeftButton, Qt::NoModifier, QPoint(4, name->height() / 2));
        EXPECT_TRUE(name->hasFocus());
        EXPECT_TRUE(QTest::qWaitFor([&] { return name->selectedText() == "gamma"; }, 10000))
            << name->selectedText().toStdString();
        QTest::keyClick(name, Qt::Key_Backtab);
        EXPECT_TRUE(code->hasFocus());
        EXPECT_TRUE(QTest::qWaitFor([&] { return code->selectedText() == "C"; }, 10000))
            << code->selectedText().toStdString();
        return IDCANCEL;
    });
}

// List mode: a text typed into a field and confirmed with Enter is applied
// to the chosen identifier before OK closes the step, as leaving the field
// would apply it, so the change is kept and undone as one step with the rest.
TEST_F(IdentifierDialogTest, ListModeTextConfirmedWithEnterIsAppliedInTheStep)
{
    select({});
    const int before = Undo_GetPositionCurStep(kernel);
    runActive([&](QDialog &d) {
        auto *list = DialogItemAs<QListWidget>(&d, IDC_IDDLG_LIST);
        auto *code = DialogItemAs<QLineEdit>(&d, IDC_IDDLG_CODE);
        if (!list || !code) {
            ADD_FAILURE() << "no list or field";
            return IDCANCEL;
        }
        if (!clickItem(list, "B\tbeta"))
            return IDCANCEL;
        code->setFocus(Qt::TabFocusReason);
        code->selectAll();
        QTest::keyClicks(code, "Q");
        QTest::keyClick(code, Qt::Key_Return);
        return d.result();
    });
    EXPECT_EQ(codeOf(a), "Q/beta");
    EXPECT_TRUE(rec.flags & WNDRES_MODIFIED);
    ASSERT_EQ(Undo_Undo(kernel), 1) << "one step";
    EXPECT_EQ(codeOf(a), "B/beta") << "the typed text went with that step";
    EXPECT_EQ(Undo_GetPositionCurStep(kernel), before);
}

// List mode: a text typed into a field is not applied when the dialog is
// left by Escape, by a click on Cancel or by the close box: a text that
// names an identifier already there brings up no "Identifier exists" box on
// the way out, and the identifiers stay as they were.
TEST_F(IdentifierDialogTest, ListModeFieldLeftForCancelIsNotApplied)
{
    struct Case {
        const char *what;
        std::function<void(QDialog &)> leave;
    } cases[] = {
        {"Escape", [](QDialog &) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); }},
        {"Cancel clicked",
         [](QDialog &d) {
             if (auto *cancel = DialogItemAs<QPushButton>(&d, IDCANCEL))
                 QTest::mouseClick(cancel, Qt::LeftButton);
             else
                 ADD_FAILURE() << "no Cancel button";
         }},
        {"close box", [](QDialog &d) { d.close(); }},
    };
    select({});
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        boxes = 0;
        bool ended = false;
        runActive([&](QDialog &d) {
            auto *list = DialogItemAs<QListWidget>(&d, IDC_IDDLG_LIST);
            auto *code = DialogItemAs<QLineEdit>(&d, IDC_IDDLG_CODE);
            auto *name = DialogItemAs<QLineEdit>(&d, IDC_IDDLG_NAME);
            if (!list || !code || !name) {
                ADD_FAILURE() << "no list or fields";
                return IDCANCEL;
            }
            if (!clickItem(list, "B\tbeta"))
                return IDCANCEL;
            code->setFocus(Qt::TabFocusReason);
            code->selectAll();
            QTest::keyClicks(code, "a");
            name->setFocus(Qt::TabFocusReason); // applies "a" / "beta" at once
            name->selectAll();
            QTest::keyClicks(name, "alpha"); // "a" / "alpha" is b's identifier
            EXPECT_EQ(boxes, 0);
            k.leave(d);
            ended = QTest::qWaitFor([&] { return !d.isVisible(); }, 10000);
            return d.result();
        });
        EXPECT_TRUE(ended);
        EXPECT_EQ(boxes, 0) << lastBox;
        EXPECT_EQ(codeOf(a), "B/beta");
        EXPECT_EQ(codeOf(b), "a/alpha");
    }
}

// List mode: a name typed that gives the chosen item the texts of another
// identifier, left with Tab or confirmed with Enter, is refused by one
// "Identifier exists" box (the focus the box takes from the field, as the
// window system gives it to the box, is no leaving of the field); the dialog
// stays with the focus on the field and the refused text chosen, and Escape
// then leaves the identifiers and the document as they were.
TEST_F(IdentifierDialogTest, ListModeRefusedTextIsToldOnceAndKeepsTheFocus)
{
    const OBJHANDLE d = identified(line(3000), "B", "gamma");
    Undo_SetNewStep(window, kernel, UNDO_OP_NONE);
    rec.flags = 0;
    select({});
    const std::vector<char> before = saved();
    for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Return}) {
        SCOPED_TRACE(key == Qt::Key_Tab ? "Tab" : "Enter");
        boxes = 0;
        SetMessageBoxHook([this](const MessageBoxRequest &r) {
            ++boxes;
            lastBox = r.text;
            if (QWidget *focused = QApplication::focusWidget()) {
                QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
                QApplication::sendEvent(focused, &out);
            }
            return IDOK;
        });
        runActive([&](QDialog &dlg) {
            auto *list = DialogItemAs<QListWidget>(&dlg, IDC_IDDLG_LIST);
            auto *name = DialogItemAs<QLineEdit>(&dlg, IDC_IDDLG_NAME);
            if (!list || !name) {
                ADD_FAILURE() << "no list or field";
                return IDCANCEL;
            }
            if (!clickItem(list, "B\tbeta"))
                return IDCANCEL;
            name->setFocus(Qt::TabFocusReason);
            name->selectAll();
            QTest::keyClicks(name, "gamma");
            QTest::keyClick(name, key);
            QCoreApplication::processEvents();
            EXPECT_EQ(boxes, 1);
            EXPECT_EQ(lastBox, "Identifier exists");
            EXPECT_TRUE(dlg.isVisible()) << "the dialog ended on a refused text";
            EXPECT_EQ(QApplication::focusWidget(), name);
            EXPECT_EQ(name->selectedText(), QStringLiteral("gamma"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            EXPECT_TRUE(QTest::qWaitFor([&] { return !dlg.isVisible(); }, 10000));
            return dlg.result();
        });
        EXPECT_EQ(boxes, 1) << lastBox;
        EXPECT_EQ(codeOf(a), "B/beta");
        EXPECT_EQ(codeOf(d), "B/gamma");
        EXPECT_FALSE(rec.flags & WNDRES_MODIFIED);
        EXPECT_EQ(saved(), before);
    }
}

// Every click in the list counts as a choice, also one that leaves the list's
// selection as it was: in list mode a second click on the only chosen item
// clears the choice and the fields, and in object mode a click on the chosen
// item shows its identifier again in place of what was typed.
// The list is walked with the keys: End, Home, Down and Up choose the item
// they lead to, from the one chosen last, and with nothing selected on the
// map Shift+End chooses from there to the last.
TEST_F(IdentifierDialogTest, TheKeysWalkTheListItemByItem)
{
    for (const bool onObject : {false, true}) {
        SCOPED_TRACE(onObject ? "object mode" : "list mode");
        select(onObject ? std::vector<OBJHANDLE>{a} : std::vector<OBJHANDLE>{});
        runActive([&](QDialog &dlg) {
            auto *list = DialogItemAs<QListWidget>(&dlg, IDC_IDDLG_LIST);
            auto *code = DialogItemAs<QLineEdit>(&dlg, IDC_IDDLG_CODE);
            if (!list || !code) {
                ADD_FAILURE() << "no list or field";
                return IDCANCEL;
            }
            const auto chosen = [&] { return SelectedRows(*list); };
            list->setFocus(Qt::TabFocusReason);
            QTest::keyClick(list, Qt::Key_End);
            EXPECT_EQ(chosen(), (std::set<int>{2}));
            QTest::keyClick(list, Qt::Key_Home);
            EXPECT_EQ(chosen(), (std::set<int>{0}));
            EXPECT_EQ(code->text(), QStringLiteral("a"));
            QTest::keyClick(list, Qt::Key_Down);
            EXPECT_EQ(chosen(), (std::set<int>{1}));
            EXPECT_EQ(code->text(), QStringLiteral("B"));
            QTest::keyClick(list, Qt::Key_Down);
            EXPECT_EQ(chosen(), (std::set<int>{2}));
            EXPECT_EQ(code->text(), QStringLiteral("C"));
            if (!onObject) {
                QTest::keyClick(list, Qt::Key_Up);
                QTest::keyClick(list, Qt::Key_End, Qt::ShiftModifier);
                EXPECT_EQ(chosen(), (std::set<int>{1, 2}));
                EXPECT_EQ(code->text(), QString());
            }
            return IDCANCEL;
        });
    }
    EXPECT_EQ(codeOf(a), "B/beta");
}

TEST_F(IdentifierDialogTest, AClickOnTheChosenItemInTheDialogCountsAsAChoice)
{
    struct Case {
        const char *what;
        std::vector<OBJHANDLE> selection;
        // Fields and Delete after the first click and after the second.
        const char *codeAfterFirst, *codeAfterSecond;
        int selectedAfterSecond;
        bool deleteAfterSecond;
    } cases[] = {
        {"list mode", {}, "B", "", 0, false},
        {"object mode", {a}, "typed", "B", 1, true},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        select(k.selection);
        runActive([&](QDialog &d) {
            auto *list = DialogItemAs<QListWidget>(&d, IDC_IDDLG_LIST);
            auto *code = DialogItemAs<QLineEdit>(&d, IDC_IDDLG_CODE);
            auto *del = DialogItemAs<QPushButton>(&d, IDC_IDDLG_DELETE);
            if (!list || !code || !del) {
                ADD_FAILURE() << "no list, field or Delete button";
                return IDCANCEL;
            }
            if (k.selection.empty()) {
                if (!clickItem(list, "B\tbeta"))
                    return IDCANCEL;
            } else {
                // The object's item is chosen at opening; a text is typed.
                code->setText("typed");
                code->textEdited(code->text());
            }
            EXPECT_EQ(code->text().toStdString(), k.codeAfterFirst);
            if (!clickItem(list, "B\tbeta"))
                return IDCANCEL;
            EXPECT_EQ(code->text().toStdString(), k.codeAfterSecond);
            EXPECT_EQ(int(list->selectedItems().size()), k.selectedAfterSecond);
            EXPECT_EQ(del->isEnabled(), k.deleteAfterSecond);
            return IDCANCEL;
        });
        EXPECT_EQ(codeOf(a), "B/beta") << "Cancel leaves the identifier";
    }
}

// Help, from its button and from F1 in a field, asks the map window for the
// dialog's help topic.
TEST_F(IdentifierDialogTest, HelpAsksTheWindowForTheDialogsTopic)
{
    const std::vector<LPARAM> topics =
        HelpTopicsAsked(window, IDC_IDDLG_HELP, IDC_IDDLG_CODE, [&] { EXPECT_EQ(IdDlgSettings(window), 1); });
    EXPECT_EQ(topics, (std::vector<LPARAM>{IDDLG_HELP_TOPIC, IDDLG_HELP_TOPIC}));
}

// Random work in list mode (choices, typed texts applied as the field is
// left, text options, Delete, the order): after every act the list shows
// the document's identifiers, each item with its identifier's texts, in
// the list's order; Cancel then gives back the document's bytes, and OK
// keeps what the acts made.
TEST_F(IdentifierDialogTest, RandomListModeWorkKeepsTheListTrueAndCancelUndoesIt)
{
    for (int i = 0; i < 4; ++i)
        identified(line(3000 + 1000 * i), ("D" + std::to_string(i)).c_str(), "delta");
    Undo_SetNewStep(window, kernel, UNDO_OP_NONE);
    const char *const typed[] = {"", "a", "B", "C", "x", "\xE9", "D1", "alpha", "beta", "new"};
    std::mt19937 random(1217);
    const auto pick = [&](auto &array) -> auto & { return array[random() % std::size(array)]; };
    for (int round = 0; round < 30; ++round) {
        SetSelection(window, nullptr, 0, 0, 0); // OK selected the chosen users
        const std::vector<char> before = saved();
        rec.flags = 0;
        const int opened = Undo_GetPositionCurStep(kernel);
        bool unchanged = false;
        {
            IdentifierDialogModel m(window);
            ASSERT_FALSE(m.objectMode());
            for (int act = 0; act < 25; ++act) {
                const unsigned what = random() % 6;
                std::set<int> chosen;
                switch (what) {
                case 0:
                case 1:
                    for (size_t i = 0; i < m.items().size(); ++i)
                        if (random() % 3 == 0)
                            chosen.insert(int(i));
                    m.SelectItems(chosen);
                    break;
                case 2:
                    m.code = pick(typed);
                    m.name = pick(typed);
                    m.EditFocusLost(true);
                    break;
                case 3:
                    m.ClickTextOption(random() % 2 ? IDC_IDDLG_SHOW_CODE : IDC_IDDLG_SHOW_NAME);
                    break;
                case 4:
                    m.Delete();
                    break;
                default:
                    m.SetOrder(int(random() % 2));
                    break;
                }
                const std::string where = "round " + std::to_string(round) + " act " + std::to_string(act) +
                                          " kind " + std::to_string(what);
                std::vector<std::string> expected;
                int32_t pos = -1;
                for (OBJHANDLE id = GetReference(kernel, ids, REF_IDLIST_MEMBER, &pos); id;
                     id = GetReference(kernel, ids, REF_IDLIST_MEMBER, &pos)) {
                    char code[ID_CODE_MAX + 1] = {}, name[ID_NAME_MAX + 1] = {};
                    GetIDOBJs(kernel, id, code, name, nullptr, nullptr, nullptr, nullptr, nullptr);
                    expected.push_back(m.order() == 0 ? std::string(code) + '\t' + name
                                                      : std::string(name) + '\t' + code);
                }
                std::vector<std::string> shown = texts(m);
                for (const IdDlgItem &item : m.items()) {
                    char code[ID_CODE_MAX + 1] = {}, name[ID_NAME_MAX + 1] = {};
                    GetIDOBJs(kernel, item.id, code, name, nullptr, nullptr, nullptr, nullptr, nullptr);
                    ASSERT_EQ(item.text, m.order() == 0 ? std::string(code) + '\t' + name
                                                        : std::string(name) + '\t' + code)
                        << where;
                }
                ASSERT_TRUE(std::is_sorted(m.items().begin(), m.items().end(),
                                           [](const IdDlgItem &x, const IdDlgItem &y) {
                                               return lstrcmpiA(x.text.c_str(), y.text.c_str()) < 0;
                                           }))
                    << where;
                for (int sel : m.selection())
                    ASSERT_LT(size_t(sel), m.items().size()) << where;
                std::sort(expected.begin(), expected.end());
                std::sort(shown.begin(), shown.end());
                ASSERT_EQ(shown, expected) << where;
            }
            unchanged = Undo_GetPositionCurStep(kernel) == opened;
            if (round % 2 == 0)
                m.Cancel();
            else
                m.Ok();
        }
        EXPECT_EQ((rec.flags & WNDRES_MODIFIED) != 0, round % 2 == 1 && !unchanged) << "round " << round;
        // The dialog gone, the layers have their flag back.
        if (round % 2 == 0 || unchanged) {
            SetSelection(window, nullptr, 0, 0, 0);
            const std::vector<char> after = saved();
            ASSERT_TRUE(after == before) << "round " << round;
        }
    }
}

// Random work in object mode on objects with and without identifiers:
// Cancel gives back the document's bytes; OK that made no record and left
// the text options as they were leaves the document's bytes and the map
// unmodified.
TEST_F(IdentifierDialogTest, RandomObjectModeWorkCancelledOrConfirmedUnchanged)
{
    const OBJHANDLE bare = line(5000);
    const std::vector<OBJHANDLE> objects{a, b, c, bare};
    const char *const typed[] = {"", "a", "B", "C", "\xE9", "alpha", "beta", "gamma"};
    std::mt19937 random(1217);
    const auto pick = [&](auto &array) -> auto & { return array[random() % std::size(array)]; };
    for (int round = 0; round < 40; ++round) {
        OBJHANDLE object = pick(objects);
        SetSelection(window, &object, 1, 0, 0);
        const std::vector<char> before = saved();
        rec.flags = 0;
        const int opened = Undo_GetPositionCurStep(kernel);
        uint16_t optionsBefore = 0, optionsAfter = 0;
        bool cancel = random() % 2 == 0;
        {
            IdentifierDialogModel m(window);
            ASSERT_TRUE(m.objectMode());
            optionsBefore = m.options();
            bool deleted = false;
            for (int act = 0; act < 6 && !deleted; ++act) {
                switch (random() % 4) {
                case 0:
                    m.ClickTextOption(random() % 2 ? IDC_IDDLG_SHOW_CODE : IDC_IDDLG_SHOW_NAME);
                    break;
                case 1:
                    m.code = pick(typed);
                    m.name = pick(typed);
                    break;
                case 2:
                    m.SelectItems({int(random() % std::max<size_t>(m.items().size(), 1))});
                    break;
                default:
                    deleted = random() % 3 == 0 && m.Delete();
                    break;
                }
            }
            optionsAfter = m.options();
            cancel = cancel && !deleted; // Delete ends the dialog with OK
            if (cancel)
                m.Cancel();
            else
                m.Ok();
        }
        const bool recorded = Undo_GetPositionCurStep(kernel) != opened;
        EXPECT_FALSE(cancel && recorded) << "round " << round << ": Cancel left a record";
        if (cancel || (!recorded && optionsAfter == optionsBefore)) {
            EXPECT_EQ(rec.flags & WNDRES_MODIFIED, 0) << "round " << round;
            SetSelection(window, &object, 1, 0, 0);
            const std::vector<char> after = saved();
            ASSERT_TRUE(after == before) << "round " << round;
        }
    }
}

} // namespace
