#include "tests/engine/view/text/text_fixture.h"

#include "engine/kernel/selection_list.h"
#include "engine/kernel/settings.h"
#include "engine/kernel/undo.h"
#include "engine/view/dialogs/text_dialogs.h"
#include "platform/clipboard.h"
#include "platform/global_memory.h"
#include "platform/message_box.h"
#include "platform/modal_dialog.h"
#include "platform/registry.h"
#include "tests/support/dialog_focus_support.h"
#include "tests/support/dialog_help_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFont>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>

namespace {

using Answer = std::function<int(QDialog &)>;

class TextDialogsTest : public TextTest {
protected:
    void SetUp() override
    {
        TextTest::SetUp();
        if (HasFatalFailure())
            return;
        rec.undoEnabled = 1;
        SetModalDialogHook([this](QDialog &d, int) {
            shown.push_back(d.objectName().toStdString());
            auto it = answers.find(d.objectName().toStdString());
            return it == answers.end() ? IDCANCEL : it->second(d);
        });
        oldBoxHook = SetMessageBoxHook([this](const MessageBoxRequest &r) {
            boxes.push_back(r);
            return IDOK;
        });
    }
    void TearDown() override
    {
        SetModalDialogHook({});
        SetMessageBoxHook(oldBoxHook);
        SetCharMapProgram("gucharmap");
        TextTest::TearDown();
    }

    static int click(QDialog &d, int id)
    {
        DialogItemAs<QPushButton>(&d, id)->click();
        return d.result();
    }

    // An entry of a list chosen as a click in its entries tells it: made
    // current, and the choice reported (also for the entry already shown).
    static void choose(QDialog &d, int list, int entry)
    {
        auto *box = DialogItemAs<QComboBox>(&d, list);
        box->setCurrentIndex(entry);
        Q_EMIT box->activated(entry);
    }

    int regInt(const char *name, int fallback = 12345)
    {
        int v = fallback;
        rec.settingsKey->GetValue("Text", name, &v, 0);
        return v;
    }

    std::string text(OBJHANDLE h)
    {
        char buffer[256] = {};
        TextObjectTextGet(kernel, h, buffer, sizeof buffer - 1);
        return buffer;
    }

    std::vector<OBJHANDLE> layerTexts()
    {
        std::vector<OBJHANDLE> out;
        for (OBJHANDLE h = KernelGetNextHandle(kernel, 0); h; h = KernelGetNextHandle(kernel, h))
            if (GetOBJectClassID(kernel, h) == CLASS_TEXT && !IsOBJectDeleted(kernel, h))
                out.push_back(h);
        return out;
    }

    std::map<std::string, Answer> answers;
    std::vector<std::string> shown;
    std::vector<MessageBoxRequest> boxes;
    MessageBoxHook oldBoxHook;
};

TEST_F(TextDialogsTest, ANewTextStartsFromTheDefaultsAndIsCreatedAsOneUndoStep)
{
    QString label, x;
    int horz = -1;
    answers["TEXTDIALOG"] = [&](QDialog &d) {
        label = DialogItemAs<QLabel>(&d, 157)->text();
        x = DialogItemAs<QLineEdit>(&d, 171)->text();
        horz = DialogItemAs<QComboBox>(&d, 160)->currentIndex();
        EXPECT_EQ(d.windowTitle(), "Text Object Editor");
        DialogItemAs<QPlainTextEdit>(&d, 150)->setPlainText("Hello");
        choose(d, 162, 1); // map
        return click(d, IDOK);
    };
    rec.flags = 0;
    const int mask = DlgText(window, 0, MAP_COORDPT{1500, 2500});
    EXPECT_EQ(mask, TEXTDLG_TEXT | TEXTDLG_LOCK);
    EXPECT_EQ(label, "Arial 12 pt");
    EXPECT_EQ(x, "1500");
    EXPECT_EQ(horz, 0);

    const std::vector<OBJHANDLE> texts = layerTexts();
    ASSERT_EQ(texts.size(), 1u);
    const TextObjectData d = data(texts[0]);
    EXPECT_EQ(text(texts[0]), "Hello");
    EXPECT_EQ(std::string(d.faceName), "Arial");
    EXPECT_EQ(d.size, 12);
    EXPECT_EQ(d.flags, TEXT_LOCK_MAP);
    EXPECT_EQ(d.anchorX, 1500);
    EXPECT_EQ(d.colorMode, 1) << "the default colour 0 is an own colour";
    EXPECT_TRUE(rec.flags & WNDRES_MODIFIED);
    EXPECT_EQ(Undo_KernelStepWithIndex(rec.kernel, 0, 1), 4) << "\"Create Text\"";
    EXPECT_EQ(Undo_KernelUndoStepsCount(rec.kernel), 1);
    const OBJHANDLE selList = GetRootOBJKern(kernel, rec.rootObject, CLASS_SELLIST);
    EXPECT_EQ(GetNumberOfSelected(kernel, selList), 1) << "the new text alone is selected";

    // What was confirmed becomes the next default.
    EXPECT_EQ(regInt("Size"), 12);
    EXPECT_EQ(regInt("Format"), int(TEXT_LOCK_MAP));
    EXPECT_EQ(regInt("Color"), 0);
    char face[64] = {};
    SettingsStringGet(rec.settingsKey, "Text", "FaceName", face, sizeof face);
    EXPECT_STREQ(face, "Arial");
}

// Tab walks the text dialog as its template lists the controls: the text,
// x and y, the three buttons beside it, OK, Cancel, Help, then the lists.
TEST_F(TextDialogsTest, TabFollowsTheDialogsOrder)
{
    std::vector<int> ring;
    answers["TEXTDIALOG"] = [&](QDialog &d) {
        ring = TabRingFromFocus(d);
        return IDCANCEL;
    };
    DlgText(window, 0, MAP_COORDPT{1500, 2500});
    const std::vector<int> expected{150, 171, 172, 151, 152, 177, IDOK, IDCANCEL, 57670, 160, 161, 162};
    EXPECT_EQ(ring, expected);
}

// Tab in the text field goes on to the x field and Shift+Tab comes back, as
// in the dialog's other fields; neither leaves a tab character in the text.
TEST_F(TextDialogsTest, TabLeavesTheTextFieldAndTypesNoTab)
{
    // The item identifiers of the fields with the keyboard: after Tab, after
    // Shift+Tab.
    std::string afterTab, afterBacktab;
    const auto focused = [](QDialog &d) {
        QWidget *w = d.focusWidget();
        return w ? w->objectName().toStdString() + " " + w->metaObject()->className() : std::string("none");
    };
    answers["TEXTDIALOG"] = [&](QDialog &d) {
        d.show();
        QApplication::setActiveWindow(&d);
        auto *edit = DialogItemAs<QPlainTextEdit>(&d, 150);
        edit->setFocus();
        QTest::keyClicks(edit, "One");
        QTest::keyClick(edit, Qt::Key_Tab);
        afterTab = focused(d);
        if (QWidget *w = d.focusWidget())
            QTest::keyClick(w, Qt::Key_Backtab, Qt::ShiftModifier);
        afterBacktab = focused(d);
        QTest::keyClicks(edit, "Two");
        EXPECT_EQ(edit->toPlainText(), "OneTwo");
        return click(d, IDOK);
    };
    EXPECT_EQ(DlgText(window, 0, MAP_COORDPT{1500, 2500}), TEXTDLG_TEXT);
    EXPECT_EQ(afterTab, "171 QLineEdit") << "the x field";
    EXPECT_EQ(afterBacktab, "150 QPlainTextEdit") << "the text field";
    const std::vector<OBJHANDLE> texts = layerTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(text(texts[0]), "OneTwo");
}

// As the dialog's label says: CTRL+ENTER starts a new line of the text,
// and ENTER alone confirms the dialog.
TEST_F(TextDialogsTest, CtrlEnterStartsALineAndEnterConfirms)
{
    answers["TEXTDIALOG"] = [&](QDialog &d) {
        auto *edit = DialogItemAs<QPlainTextEdit>(&d, 150);
        edit->setFocus();
        QTest::keyClicks(edit, "One");
        QTest::keyClick(edit, Qt::Key_Return, Qt::ControlModifier);
        QTest::keyClicks(edit, "Two");
        EXPECT_EQ(edit->toPlainText(), "One\nTwo");
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_EQ(edit->toPlainText(), "One\nTwo") << "ENTER adds no line";
        return d.result();
    };
    EXPECT_EQ(DlgText(window, 0, MAP_COORDPT{1500, 2500}), TEXTDLG_TEXT);
    const std::vector<OBJHANDLE> texts = layerTexts();
    ASSERT_EQ(texts.size(), 1u);
    std::string stored = text(texts[0]);
    std::erase(stored, '\r');
    EXPECT_EQ(stored, "One\nTwo");
}

TEST_F(TextDialogsTest, RegistryDefaultsOverrideTheFallbacksAndColourMinusOneIsTheLayers)
{
    const int size = 20, bold = 1, colour = -1, format = 0x05;
    rec.settingsKey->SetValue("Text", "Size", &size, 0);
    rec.settingsKey->SetValue("Text", "Bold", &bold, 0);
    rec.settingsKey->SetValue("Text", "Color", &colour, 0);
    rec.settingsKey->SetValue("Text", "Format", &format, 0);
    const std::string longFace(45, 'F');
    HKEY key = 0;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, (rec.settingsKey->path + "\\Text").c_str(), 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, "FaceName", 0, REG_SZ, reinterpret_cast<const BYTE *>(longFace.c_str()),
                   DWORD(longFace.size() + 1));
    RegCloseKey(key);

    uint16_t flags = 0;
    const TextDlgData defaults = TextDefaultsRead(window, &flags);
    EXPECT_EQ(std::string(defaults.font.lfFaceName), std::string(31, 'F')) << "bound to the face field";
    EXPECT_EQ(defaults.font.lfHeight, 20);
    EXPECT_EQ(defaults.font.lfWeight, FW_BOLD);
    EXPECT_EQ(defaults.ownColour, 0);
    EXPECT_EQ(flags, 0x05);

    answers["TEXTDIALOG"] = [&](QDialog &d) {
        EXPECT_EQ(DialogItemAs<QComboBox>(&d, 160)->currentIndex(), 1);
        EXPECT_EQ(DialogItemAs<QComboBox>(&d, 161)->currentIndex(), 1);
        DialogItemAs<QPlainTextEdit>(&d, 150)->setPlainText("Layer coloured");
        return click(d, IDOK);
    };
    ASSERT_NE(DlgText(window, 0, MAP_COORDPT{0, 0}), -1);
    ASSERT_EQ(layerTexts().size(), 1u);
    const TextObjectData d = data(layerTexts()[0]);
    EXPECT_EQ(d.colorMode, 0) << "the layer's colour";
    EXPECT_EQ(d.style, 2);
    EXPECT_EQ(regInt("Color"), -1);
}

// A stored size no text can hold is no default: the dialog shows 12 points
// and the new text has them; a size a text holds is taken as stored.
TEST_F(TextDialogsTest, AStoredSizeNoTextHoldsReadsAsTwelvePoints)
{
    const struct {
        int stored;
        int shown;
    } cases[] = {{0, 12}, {-5, 12}, {32768, 12}, {2147483647, 12}, {1, 1}, {32767, 32767}, {30, 30}};
    for (const auto &c : cases) {
        rec.settingsKey->SetValue("Text", "Size", &c.stored, 0);
        QString label;
        answers["TEXTDIALOG"] = [&](QDialog &d) {
            label = DialogItemAs<QLabel>(&d, 157)->text();
            DialogItemAs<QPlainTextEdit>(&d, 150)->setPlainText("Sized");
            return click(d, IDOK);
        };
        const std::vector<OBJHANDLE> before = layerTexts();
        ASSERT_NE(DlgText(window, 0, MAP_COORDPT{0, 0}), -1) << c.stored;
        EXPECT_EQ(label, QStringLiteral("Arial %1 pt").arg(c.shown)) << c.stored;
        std::vector<OBJHANDLE> made = layerTexts();
        std::erase_if(made, [&](OBJHANDLE h) { return std::ranges::count(before, h) > 0; });
        ASSERT_EQ(made.size(), 1u) << c.stored;
        EXPECT_EQ(data(made[0]).size, c.shown) << "the new text has the size shown, stored " << c.stored;
        EXPECT_EQ(regInt("Size"), c.shown) << "the size shown is kept for the next text";
    }
}

TEST_F(TextDialogsTest, CancelAndAnEmptyNewTextChangeNothing)
{
    answers["TEXTDIALOG"] = [](QDialog &d) {
        DialogItemAs<QPlainTextEdit>(&d, 150)->setPlainText("typed, then cancelled");
        return click(d, IDCANCEL);
    };
    EXPECT_EQ(DlgText(window, 0, MAP_COORDPT{0, 0}), -1);
    EXPECT_TRUE(layerTexts().empty());
    EXPECT_EQ(regInt("Size"), 12345) << "a cancel writes no defaults";

    answers["TEXTDIALOG"] = [](QDialog &d) { return click(d, IDOK); };
    EXPECT_EQ(DlgText(window, 0, MAP_COORDPT{0, 0}), -1);
    EXPECT_TRUE(layerTexts().empty());
    EXPECT_EQ(Undo_KernelUndoStepsCount(rec.kernel), 0);
    EXPECT_EQ(regInt("Size"), 12) << "an empty text still writes the defaults";
}

// In the font dialog's fields and lists Enter is its OK and Escape its
// Cancel, as in the system's font dialog: either closes it (they hid the
// font lists and left the dialog open), and only Enter takes the font
// chosen. The keyboard is first in the list of faces.
TEST_F(TextDialogsTest, EnterAndEscapeInTheFontDialogsFieldsAreItsOkAndCancel)
{
    const OBJHANDLE h = makeText("Edit me", {100, 100}, 12, 0);
    const struct {
        Qt::Key key;
        bool inField; // else where the keyboard is as the dialog opens
        int result;
        int size; // the text's size afterwards, points
    } cases[] = {{Qt::Key_Escape, false, IDCANCEL, 12},
                 {Qt::Key_Escape, true, IDCANCEL, 12},
                 {Qt::Key_Return, false, IDOK, 24},
                 {Qt::Key_Enter, true, IDOK, 24}};
    for (const auto &c : cases) {
        store(h, [&] {
            TextObjectData d = data(h);
            d.size = 12;
            return d;
        }());
        bool listsShown = false, closed = false;
        int result = 0;
        std::string where;
        answers["CMyFontDlg"] = [&](QDialog &d) {
            d.show();
            QApplication::setActiveWindow(&d);
            QFontDialog *chooser = static_cast<CMyFontDlg &>(d).Chooser();
            QFont f = chooser->currentFont();
            f.setPixelSize(32); // 24 points at 96 pixels per inch
            chooser->setCurrentFont(f);
            QWidget *target = QApplication::focusWidget();
            if (c.inField && (target = chooser->findChild<QLineEdit *>()))
                target->setFocus();
            if (!target)
                return IDCANCEL;
            where = target->metaObject()->className();
            QTest::keyClick(target, c.key);
            listsShown = !chooser->isHidden();
            closed = !d.isVisible();
            result = d.result();
            return d.result();
        };
        answers["TEXTDIALOG"] = [&](QDialog &d) {
            click(d, 151);
            return click(d, IDOK);
        };
        DlgText(window, h, MAP_COORDPT{100, 100});
        SCOPED_TRACE(std::to_string(c.key) + " in " + where);
        EXPECT_TRUE(closed);
        EXPECT_TRUE(listsShown) << "the font lists stay in the dialog";
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(data(h).size, c.size);
    }
}

TEST_F(TextDialogsTest, TheFontDialogRunsInsideWithItsLayerColourSwitch)
{
    const OBJHANDLE h = makeText("Edit me", {100, 100}, 12, 0);
    bool tickedAtStart = true, listEnabledAtStart = false;
    answers["CMyFontDlg"] = [&](QDialog &d) {
        auto *layer = DialogItemAs<QCheckBox>(&d, CMyFontDlg::kLayerColourId);
        auto *list = DialogItemAs<QComboBox>(&d, CMyFontDlg::kColourListId);
        EXPECT_EQ(layer->text(), "Layer Colour");
        tickedAtStart = layer->isChecked();
        listEnabledAtStart = list->isEnabled();
        layer->click(); // now the layer's colour
        EXPECT_FALSE(list->isEnabled());
        EXPECT_FALSE(DialogItem(&d, CMyFontDlg::kColourLabelId)->isEnabled());
        QFont f("Courier");
        f.setPixelSize(32);
        f.setUnderline(true);
        static_cast<CMyFontDlg &>(d).Chooser()->setCurrentFont(f);
        return click(d, IDOK);
    };
    QString label;
    answers["TEXTDIALOG"] = [&](QDialog &d) {
        click(d, 151);
        label = DialogItemAs<QLabel>(&d, 157)->text();
        return click(d, IDOK);
    };
    rec.flags = 0;
    EXPECT_EQ(DlgText(window, h, MAP_COORDPT{0, 0}), TEXTDLG_FONT);
    EXPECT_FALSE(tickedAtStart) << "an own colour starts unticked";
    EXPECT_TRUE(listEnabledAtStart);
    EXPECT_EQ(label.right(6), " 24 pt") << "32 pixels at 96 per inch";
    const TextObjectData d = data(h);
    EXPECT_EQ(d.size, 24);
    EXPECT_EQ(d.style, TEXT_STYLE_UNDERLINE);
    EXPECT_EQ(d.colorMode, 0);
    EXPECT_EQ(text(h), "Edit me") << "an unedited text stays as it was";
    EXPECT_TRUE(rec.flags & WNDRES_MODIFIED) << "the change is marked";
    EXPECT_EQ(Undo_KernelUndoStepsCount(rec.kernel), 0) << "no undo step for an edit";
}

TEST_F(TextDialogsTest, ACancelledFontDialogKeepsColoursAndTheRoundedSize)
{
    const OBJHANDLE h = makeText("x", {0, 0}, 12, 0, 0, 1, RGB(0, 0, 255));
    answers["CMyFontDlg"] = [](QDialog &d) { return click(d, IDCANCEL); };
    answers["TEXTDIALOG"] = [](QDialog &d) {
        click(d, 151);
        return click(d, IDOK);
    };
    EXPECT_EQ(DlgText(window, h, MAP_COORDPT{0, 0}), 0);
    const TextObjectData d = data(h);
    EXPECT_EQ(d.size, 12);
    EXPECT_EQ(d.ownColor, RGB(0, 0, 255));
    EXPECT_EQ(d.colorMode, 1);
}

TEST_F(TextDialogsTest, AnOpaqueOwnColourTextKeepsItsBackgroundUnlessTheLayersColourIsChosen)
{
    // What the font dialog does: nothing, keep the own colour and pick
    // another, or switch to the layer's colour.
    enum class Font { Untouched, OtherColour, LayerColour };
    const struct {
        const char *what;
        int storedMode;
        Font font;
        int mode;
        COLORREF colour;
    } cases[] = {
        {"confirmed unchanged", 2, Font::Untouched, 2, RGB(0, 128, 0)},
        {"another own colour", 2, Font::OtherColour, 2, RGB(0, 0, 255)},
        {"the layer's colour", 2, Font::LayerColour, 0, RGB(0, 128, 0)},
        {"any other opaque mode, unchanged", 7, Font::Untouched, 7, RGB(0, 128, 0)},
        {"a transparent own colour, unchanged", 1, Font::Untouched, 1, RGB(0, 128, 0)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const OBJHANDLE h = makeText("Label", {0, 0}, 12, 0, 0, c.storedMode, RGB(0, 128, 0));
        bool layerTickedAtStart = true;
        answers["CMyFontDlg"] = [&](QDialog &d) {
            auto *layer = DialogItemAs<QCheckBox>(&d, CMyFontDlg::kLayerColourId);
            layerTickedAtStart = layer->isChecked();
            if (c.font == Font::LayerColour)
                layer->click();
            if (c.font == Font::OtherColour) {
                auto *list = DialogItemAs<QComboBox>(&d, CMyFontDlg::kColourListId);
                list->setCurrentIndex(list->findText("Blue"));
            }
            return click(d, IDOK);
        };
        answers["TEXTDIALOG"] = [&](QDialog &d) {
            if (c.font != Font::Untouched)
                click(d, 151);
            return click(d, IDOK);
        };
        EXPECT_EQ(DlgText(window, h, MAP_COORDPT{0, 0}), c.font == Font::Untouched ? 0 : TEXTDLG_FONT);
        if (c.font != Font::Untouched)
            EXPECT_FALSE(layerTickedAtStart) << "the text shows its own colour";
        const TextObjectData d = data(h);
        EXPECT_EQ(d.colorMode, c.mode);
        EXPECT_EQ(d.ownColor, c.colour);
    }
}

// A text in the layer's colour may hold no colour of its own (-1, as the
// defaults' "Color" -1 gives a new text). Its font dialog then offers black
// for an own colour: unticking "Layer Colour" and confirming gives the text
// black, and black becomes the default, where the missing colour drew the
// text white and kept the layer's colour as the default. Left on the layer's
// colour, the text keeps having none, and an existing one stays unmodified.
TEST_F(TextDialogsTest, AnOwnColourForATextWithoutOneStartsAtBlack)
{
    const int none = -1;
    const struct {
        const char *what;
        bool existing, untick;
        int mode;
        COLORREF colour;
        int defaultColour;
    } cases[] = {
        {"a new text given its own colour", false, true, 1, RGB(0, 0, 0), 0},
        {"a new text left on the layer's colour", false, false, 0, 0xFFFFFFFFu, -1},
        {"an existing text given its own colour", true, true, 1, RGB(0, 0, 0), 0},
        {"an existing text left on the layer's colour", true, false, 0, 0xFFFFFFFFu, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        rec.settingsKey->SetValue("Text", "Color", &none, 0);
        for (const OBJHANDLE old : layerTexts())
            OBJectDelete(kernel, old);
        const OBJHANDLE h = c.existing ? makeText("Layer coloured", {0, 0}, 12, 0, 0, 0, 0xFFFFFFFFu) : 0;
        rec.flags = 0;
        QString shown;
        answers["CMyFontDlg"] = [&](QDialog &d) {
            auto *layer = DialogItemAs<QCheckBox>(&d, CMyFontDlg::kLayerColourId);
            EXPECT_TRUE(layer->isChecked());
            if (c.untick)
                layer->click();
            shown = DialogItemAs<QComboBox>(&d, CMyFontDlg::kColourListId)->currentText();
            return click(d, IDOK);
        };
        answers["TEXTDIALOG"] = [&](QDialog &d) {
            if (!c.existing)
                DialogItemAs<QPlainTextEdit>(&d, 150)->setPlainText("New");
            click(d, 151);
            return click(d, IDOK);
        };
        EXPECT_NE(DlgText(window, h, MAP_COORDPT{0, 0}), -1);
        EXPECT_EQ(shown.toStdString(), "Black") << "the colour list offers a colour";
        const std::vector<OBJHANDLE> texts = layerTexts();
        ASSERT_EQ(texts.size(), 1u);
        const TextObjectData d = data(texts[0]);
        EXPECT_EQ(d.colorMode, c.mode);
        EXPECT_EQ(d.ownColor, c.colour);
        EXPECT_EQ(regInt("Color"), c.defaultColour);
        if (c.existing && !c.untick)
            EXPECT_FALSE(rec.flags & WNDRES_MODIFIED) << "confirmed as it was";
    }
}

TEST_F(TextDialogsTest, AMapLockedTextKeepsItsHeightWhenTheDialogIsConfirmed)
{
    // 1000 map units show as 3 points at the fixture's page scale, which
    // alone would make 1058.
    const OBJHANDLE h = makeText("Street", {0, 0}, 12, TEXT_LOCK_MAP);
    TextObjectData d = data(h);
    d.mapHeight = 1000;
    store(h, d);
    TextObjectRecalcRect(window, h);
    answers["TEXTDIALOG"] = [](QDialog &d) {
        DialogItemAs<QPlainTextEdit>(&d, 150)->setPlainText("Streets");
        return click(d, IDOK);
    };
    EXPECT_EQ(DlgText(window, h, MAP_COORDPT{0, 0}), TEXTDLG_TEXT);
    EXPECT_EQ(text(h), "Streets");
    EXPECT_EQ(data(h).mapHeight, 1000);
}

// A text the user discarded stays in the store, hidden, for its undo: the
// dialog does not open on it, nothing of it changes and the map is not
// marked, so undoing the discard brings it back as it was.
TEST_F(TextDialogsTest, LeavesADiscardedTextAsItWas)
{
    const OBJHANDLE h = makeText("Street", {0, 0}, 12, 0);
    ASSERT_EQ(Undo_DeleteOBJect(kernel, h), 1);
    ASSERT_EQ(Undo_SetNewStep(window, kernel, UNDO_OP_DELETE), 1);
    rec.flags = 0;
    answers["TEXTDIALOG"] = [](QDialog &d) {
        DialogItemAs<QPlainTextEdit>(&d, 150)->setPlainText("Avenue");
        return click(d, IDOK);
    };
    EXPECT_EQ(DlgText(window, h, MAP_COORDPT{0, 0}), -1);
    EXPECT_TRUE(shown.empty()) << "no dialog opens";
    EXPECT_EQ(rec.flags & WNDRES_MODIFIED, 0);
    ASSERT_EQ(Undo_Undo(kernel), 1);
    EXPECT_EQ(text(h), "Street");
    // Back in the map it opens again.
    EXPECT_EQ(DlgText(window, h, MAP_COORDPT{0, 0}), TEXTDLG_TEXT);
    EXPECT_EQ(text(h), "Avenue");
}

// A stored text's lines end in CR LF; the field shows them as lines, and a
// change to the text keeps each line end as one CR LF and the shown lines
// as they were.
TEST_F(TextDialogsTest, EditingAStoredMultiLineTextKeepsItsLineEnds)
{
    const OBJHANDLE h = makeText("One\r\nTwo", {0, 0}, 12, 0);
    QString shown;
    answers["TEXTDIALOG"] = [&](QDialog &d) {
        auto *edit = DialogItemAs<QPlainTextEdit>(&d, 150);
        shown = edit->toPlainText();
        edit->setFocus();
        edit->moveCursor(QTextCursor::End);
        QTest::keyClicks(edit, "s");
        return click(d, IDOK);
    };
    EXPECT_EQ(DlgText(window, h, MAP_COORDPT{0, 0}), TEXTDLG_TEXT);
    EXPECT_EQ(shown, "One\nTwo");
    EXPECT_EQ(text(h), "One\r\nTwos");
    EXPECT_EQ(TextObjectLineCount(TextObjectLock(kernel, h)), 2);
}

// The text field takes no more than a text keeps, each line end counting as
// the CR LF it is stored as: what the field shows after a long paste is
// what OK stores, nothing cut silently behind it.
TEST_F(TextDialogsTest, TheTextFieldHoldsWhatATextKeeps)
{
    const QString line = QString(39, QLatin1Char('x')) + QLatin1Char('\n'); // 41 characters stored
    struct Case {
        const char *what;
        QString pasted;
        qsizetype shown;
    };
    const Case cases[] = {
        {"one line of 3000", QString(3000, QLatin1Char('y')), 2046},
        {"one line of 2046", QString(2046, QLatin1Char('y')), 2046},
        {"60 lines", line.repeated(60), 49 * 40 + 37},
        {"49 lines and 37", line.repeated(49) + QString(37, QLatin1Char('x')), 49 * 40 + 37},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QString shown;
        answers["TEXTDIALOG"] = [&](QDialog &d) {
            auto *edit = DialogItemAs<QPlainTextEdit>(&d, 150);
            edit->setPlainText(c.pasted);
            shown = edit->toPlainText();
            return click(d, IDOK);
        };
        const std::vector<OBJHANDLE> before = layerTexts();
        EXPECT_EQ(DlgText(window, 0, MAP_COORDPT{0, 0}), TEXTDLG_TEXT);
        EXPECT_EQ(shown.size(), c.shown);
        EXPECT_TRUE(shown == c.pasted.left(c.shown)) << "the field keeps the start of what was pasted";
        std::vector<OBJHANDLE> texts = layerTexts();
        ASSERT_EQ(texts.size(), before.size() + 1);
        std::erase_if(
            texts, [&](OBJHANDLE t) { return std::find(before.begin(), before.end(), t) != before.end(); });
        ASSERT_EQ(texts.size(), 1u);
        const OBJHANDLE h = texts.front();
        std::vector<char> stored(4096, 0);
        TextObjectTextGet(kernel, h, stored.data(), int(stored.size()) - 1);
        const std::string expected = QString(shown).replace(QLatin1Char('\n'), "\r\n").toStdString();
        EXPECT_EQ(std::strlen(stored.data()), expected.size());
        EXPECT_TRUE(stored.data() == expected) << "OK stores what the field shows";
    }
}

// The orientation dialog shows whole degrees and stores tenths; degrees
// confirmed as they were shown keep the text's own tenths.
TEST_F(TextDialogsTest, TheOrientationDialogShowsWholeDegreesAndStoresTenths)
{
    struct Case {
        const char *typed; // null: confirmed as shown
        int rotation;
    };
    // The degrees shown typed again with blanks, a sign or leading zeros are
    // the same number: no change.
    for (const Case &c : {Case{nullptr, 459}, Case{"46", 460}, Case{"-30", -300}, Case{"45", 459},
                          Case{" 45 ", 459}, Case{"+045", 459}, Case{"046", 460}}) {
        const OBJHANDLE h = makeText("turn", {0, 0}, 12, 0, 459);
        QString shownDegrees;
        bool rotationFieldEnabled = true;
        answers["TOORIENT"] = [&](QDialog &d) {
            EXPECT_EQ(d.windowTitle(), "Text Orientation");
            auto *field = DialogItemAs<QLineEdit>(&d, 181);
            shownDegrees = field->text();
            rotationFieldEnabled = DialogItem(&d, 183)->isEnabled();
            if (c.typed)
                field->setText(QString::fromLatin1(c.typed));
            return click(d, IDOK);
        };
        answers["TEXTDIALOG"] = [](QDialog &d) {
            click(d, 152);
            return click(d, IDOK);
        };
        EXPECT_EQ(DlgText(window, h, MAP_COORDPT{0, 0}), TEXTDLG_ROTATION);
        EXPECT_EQ(shownDegrees, "45");
        EXPECT_FALSE(rotationFieldEnabled);
        EXPECT_EQ(data(h).rotation, c.rotation) << (c.typed ? c.typed : "as shown");
    }
}

// Degrees that are no whole number are refused by the orientation dialog's
// OK: the message, the dialog stays on the field, and the text keeps its
// rotation until a whole number is confirmed.
// Enter is the orientation dialog's OK wherever the keyboard is, on the
// picture button beside the field too (an owner-drawn button, which Enter
// does not press).
TEST_F(TextDialogsTest, EnterOnTheOrientationPictureIsOk)
{
    const OBJHANDLE h = makeText("Turn me", {100, 100}, 12, 0);
    answers["TOORIENT"] = [](QDialog &d) {
        d.show();
        QApplication::setActiveWindow(&d);
        DialogItemAs<QLineEdit>(&d, 181)->setText("30");
        QWidget *picture = DialogItem(&d, 184);
        picture->setFocus();
        QTest::keyClick(picture, Qt::Key_Return);
        return d.isVisible() ? IDCANCEL : d.result();
    };
    answers["TEXTDIALOG"] = [](QDialog &d) {
        click(d, 152);
        return click(d, IDOK);
    };
    EXPECT_EQ(DlgText(window, h, MAP_COORDPT{100, 100}), TEXTDLG_ROTATION);
    EXPECT_EQ(data(h).rotation, 300);
}

// A position the field takes is read whole: blanks or leading zeros beyond
// the 31 characters a C buffer would read do not turn it into 0.
TEST_F(TextDialogsTest, APositionTakenByTheFieldIsReadWhole)
{
    const struct {
        QString typed;
        int32_t x;
    } cases[] = {{QString(40, QLatin1Char(' ')) + QStringLiteral("1234"), 1234},
                 {QString(35, QLatin1Char('0')) + QStringLiteral("77"), 77},
                 {QStringLiteral("-") + QString(32, QLatin1Char('0')) + QStringLiteral("5"), -5},
                 {QStringLiteral("+2147483647"), INT32_MAX}};
    for (const auto &c : cases) {
        boxes.clear();
        answers["TEXTDIALOG"] = [&](QDialog &d) {
            DialogItemAs<QPlainTextEdit>(&d, 150)->setPlainText("Far");
            DialogItemAs<QLineEdit>(&d, 171)->setText(c.typed);
            return click(d, IDOK);
        };
        for (OBJHANDLE h : layerTexts())
            OBJectDelete(kernel, h);
        EXPECT_NE(DlgText(window, 0, MAP_COORDPT{1500, 2500}), -1) << c.typed.toStdString();
        EXPECT_TRUE(boxes.empty()) << c.typed.toStdString();
        const std::vector<OBJHANDLE> texts = layerTexts();
        ASSERT_EQ(texts.size(), 1u) << c.typed.toStdString();
        EXPECT_EQ(data(texts[0]).anchorX, c.x) << c.typed.toStdString();
        EXPECT_EQ(data(texts[0]).anchorY, 2500);
    }
}

TEST_F(TextDialogsTest, TheOrientationDialogRefusesDegreesThatAreNoWholeNumber)
{
    for (const char *typed : {"abc", "45.5", "", "999999999"}) {
        boxes.clear();
        const OBJHANDLE h = makeText("turn", {0, 0}, 12, 0, 459);
        bool stayed = false, onField = false;
        answers["TOORIENT"] = [&](QDialog &d) {
            d.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
            auto *field = DialogItemAs<QLineEdit>(&d, 181);
            field->setText(QString::fromLatin1(typed));
            click(d, IDOK);
            stayed = d.result() == 0;
            onField = d.focusWidget() == field;
            field->setText(QStringLiteral("-30"));
            return click(d, IDOK);
        };
        answers["TEXTDIALOG"] = [](QDialog &d) {
            click(d, 152);
            return click(d, IDOK);
        };
        EXPECT_EQ(DlgText(window, h, MAP_COORDPT{0, 0}), TEXTDLG_ROTATION) << typed;
        EXPECT_TRUE(stayed) << typed;
        EXPECT_TRUE(onField) << typed;
        ASSERT_EQ(boxes.size(), 1u) << typed;
        EXPECT_EQ(boxes[0].text, "The escapement must be a whole number of degrees.");
        EXPECT_EQ(boxes[0].caption, "Text Orientation");
        EXPECT_EQ(data(h).rotation, -300) << typed;
    }
}

TEST_F(TextDialogsTest, HelpAndF1AskForTheTopicsOfTheTextAndOrientationDialogs)
{
    const HelpTopicRecorder help(window);
    answers["TOORIENT"] = [](QDialog &d) { return PressHelpThenF1(d, 57670, DialogItem(&d, 181)); };
    answers["TEXTDIALOG"] = [](QDialog &d) {
        PressHelpThenF1(d, 57670, DialogItem(&d, 150));
        click(d, 152);
        return IDCANCEL;
    };
    EXPECT_EQ(DlgText(window, 0, MAP_COORDPT{0, 0}), -1);
    EXPECT_EQ(help.topics, (std::vector<LPARAM>{757, 757, 628, 628}));
}

TEST_F(TextDialogsTest, ChangesToTheFirstSelectedTextApplyToEverySelectedText)
{
    const OBJHANDLE a = makeText("first", {0, 0}, 10, 0);
    const OBJHANDLE b = makeText("second", {5000, 5000}, 30, 0);
    TextObjectData bd = data(b);
    std::strcpy(bd.faceName, "Courier");
    store(b, bd);
    EXPECT_EQ(ReDefTextObj(window), 0) << "nothing selected";
    const OBJHANDLE both[] = {a, b};
    ASSERT_EQ(SetSelection(window, both, 2, 0, 0), 2u);

    answers["TOORIENT"] = [](QDialog &d) {
        DialogItemAs<QLineEdit>(&d, 181)->setText("90");
        return click(d, IDOK);
    };
    answers["TEXTDIALOG"] = [](QDialog &d) {
        click(d, 152);
        return click(d, IDOK);
    };
    rec.flags = 0;
    EXPECT_EQ(ReDefTextObj(window), 1);
    EXPECT_EQ(data(a).rotation, 900);
    EXPECT_EQ(data(b).rotation, 900);
    EXPECT_EQ(std::string(data(a).faceName), "Arial") << "each keeps its font";
    EXPECT_EQ(std::string(data(b).faceName), "Courier");
    EXPECT_EQ(data(b).size, 30);
    EXPECT_EQ(text(b), "second");
    EXPECT_TRUE(rec.flags & WNDRES_MODIFIED);

    // Page to map: each text's map height from its own size.
    answers["TEXTDIALOG"] = [](QDialog &d) {
        choose(d, 162, 1);
        return click(d, IDOK);
    };
    EXPECT_EQ(ReDefTextObj(window), 1);
    EXPECT_EQ(data(a).flags & 0x30, TEXT_LOCK_MAP);
    EXPECT_EQ(data(b).flags & 0x30, TEXT_LOCK_MAP);
    EXPECT_EQ(data(a).mapHeight, TextHeightToWindow(window, 10, TEXT_LOCK_MAP));
    EXPECT_EQ(data(b).mapHeight, TextHeightToWindow(window, 30, TEXT_LOCK_MAP));
    EXPECT_NE(data(a).mapHeight, data(b).mapHeight);

    answers["TEXTDIALOG"] = [](QDialog &d) { return click(d, IDCANCEL); };
    EXPECT_EQ(ReDefTextObj(window), 1) << "a cancel still answers 1";

    // The orientation confirmed as shown: the first text's rotation goes to
    // every selected text, and the map is marked only when one changed.
    answers["TOORIENT"] = [](QDialog &d) { return click(d, IDOK); };
    answers["TEXTDIALOG"] = [](QDialog &d) {
        click(d, 152);
        return click(d, IDOK);
    };
    const struct {
        int second; // the second text's rotation before
        bool modified;
    } turns[] = {{900, false}, {459, true}};
    for (const auto &t : turns) {
        bd = data(b);
        bd.rotation = t.second;
        store(b, bd);
        rec.flags = 0;
        EXPECT_EQ(ReDefTextObj(window), 1) << t.second;
        EXPECT_EQ(data(a).rotation, 900) << t.second;
        EXPECT_EQ(data(b).rotation, 900) << t.second;
        EXPECT_EQ((rec.flags & WNDRES_MODIFIED) != 0, t.modified) << t.second;
    }
}

// The entry a list already shows, chosen again, is a choice as any other:
// the first text's own alignment and lock go to every selected text. A text
// whose lock stays keeps its height; one whose lock changes takes the height
// of its size.
TEST_F(TextDialogsTest, ChoosingTheShownAlignmentOrLockAgainAppliesItToEverySelectedText)
{
    const OBJHANDLE a = makeText("first", {0, 0}, 10, TEXT_ALIGN_RIGHT | TEXT_LOCK_MAP);
    const OBJHANDLE b = makeText("second", {5000, 5000}, 30, TEXT_ALIGN_VCENTER);
    const OBJHANDLE c = makeText("third", {9000, 9000}, 20, TEXT_ALIGN_BOTTOM | TEXT_LOCK_MAP);
    // The third text's height is its own, not the one its size gives in
    // whole points.
    TextObjectData cd = data(c);
    cd.mapHeight += 7;
    store(c, cd);
    const int32_t cHeight = cd.mapHeight;
    const OBJHANDLE all[] = {a, b, c};
    ASSERT_EQ(SetSelection(window, all, 3, 0, 0), 3u);

    // Each list's entry as the first text has it, chosen again.
    const auto chooseShown = [](QDialog &d, int list, int entry) {
        ASSERT_EQ(DialogItemAs<QComboBox>(&d, list)->currentIndex(), entry) << list;
        choose(d, list, entry);
    };
    const struct {
        int list, entry;
        uint16_t bits;
    } cases[] = {{160, 2, TEXT_ALIGN_HCENTER | TEXT_ALIGN_RIGHT},
                 {161, 0, TEXT_ALIGN_VCENTER | TEXT_ALIGN_BOTTOM},
                 {162, 1, TEXT_LOCK_MAP | TEXT_LOCK_SCREEN}};
    for (const auto &k : cases) {
        answers["TEXTDIALOG"] = [&](QDialog &d) {
            chooseShown(d, k.list, k.entry);
            return click(d, IDOK);
        };
        rec.flags = 0;
        EXPECT_EQ(ReDefTextObj(window), 1) << k.list;
        for (const OBJHANDLE h : all)
            EXPECT_EQ(data(h).flags & k.bits, data(a).flags & k.bits) << k.list << " text " << h;
        EXPECT_TRUE(rec.flags & WNDRES_MODIFIED) << k.list;
    }
    EXPECT_EQ(data(b).flags, TEXT_LOCK_MAP | TEXT_ALIGN_RIGHT);
    EXPECT_EQ(data(b).mapHeight, TextHeightToWindow(window, 30, TEXT_LOCK_MAP)) << "locked to the map now";
    EXPECT_EQ(data(c).flags, TEXT_LOCK_MAP | TEXT_ALIGN_RIGHT);
    EXPECT_EQ(data(c).mapHeight, cHeight) << "already locked to the map: its height stays";

    // All three now as the first: choosing again changes no text, and the
    // map stays unmarked.
    const TextObjectData before[] = {data(a), data(b), data(c)};
    for (const auto &k : cases) {
        answers["TEXTDIALOG"] = [&](QDialog &d) {
            chooseShown(d, k.list, k.entry);
            return click(d, IDOK);
        };
        rec.flags = 0;
        EXPECT_EQ(ReDefTextObj(window), 1) << k.list;
        EXPECT_FALSE(rec.flags & WNDRES_MODIFIED) << k.list;
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(data(all[i]).flags, before[i].flags) << i;
        EXPECT_EQ(data(all[i]).mapHeight, before[i].mapHeight) << i;
        EXPECT_EQ(data(all[i]).size, before[i].size) << i;
    }
}

// What the first text's dialog hands to the other selected texts shows on
// the window when the first text itself stays as it was (its rotation,
// font or alignment confirmed as shown): the window is to be painted again
// where another text was and where it is now. Handing every text what it
// holds paints nothing again.
TEST_F(TextDialogsTest, SelectedTextsThatTakeTheFirstTextsValuesArePaintedAgain)
{
    const OBJHANDLE a = makeText("first", {2000, 2000}, 10, 0, 900);
    const OBJHANDLE b = makeText("second", {20000, 15000}, 12, TEXT_ALIGN_RIGHT, 459);
    TextObjectData bd = data(b);
    std::strcpy(bd.faceName, "Courier");
    store(b, bd);
    TextObjectRecalcRect(window, b);
    const OBJHANDLE both[] = {a, b};
    ASSERT_EQ(SetSelection(window, both, 2, 0, 0), 2u);
    // A text's rectangle in pixels, as far as it lies in the window.
    RECT client{};
    GetClientRect(window, &client);
    const auto windowRect = [&](OBJHANDLE h) {
        const _COORDRECT bound = data(h).bound;
        RECT r{};
        PM_MapToWindowRect(rec.displayView, &bound, &r);
        return RECT{std::max(std::min(r.left, r.right), client.left),
                    std::max(std::min(r.top, r.bottom), client.top),
                    std::min(std::max(r.left, r.right), client.right),
                    std::min(std::max(r.top, r.bottom), client.bottom)};
    };
    const auto covers = [](const RECT &outer, const RECT &inner) {
        return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
               outer.bottom >= inner.bottom;
    };
    answers["TOORIENT"] = [](QDialog &d) { return click(d, IDOK); };
    answers["CMyFontDlg"] = [](QDialog &d) { return click(d, IDOK); };
    const struct {
        const char *what;
        Answer dialog;
        bool paints; // the second text takes a value it did not have
    } cases[] = {
        {"rotation as shown",
         [](QDialog &d) {
             click(d, 152);
             return click(d, IDOK);
         },
         true},
        {"font as shown",
         [](QDialog &d) {
             click(d, 151);
             return click(d, IDOK);
         },
         true},
        {"alignment as shown",
         [](QDialog &d) {
             choose(d, 160, 0);
             return click(d, IDOK);
         },
         true},
        {"all again, nothing new",
         [](QDialog &d) {
             click(d, 151);
             click(d, 152);
             choose(d, 160, 0);
             return click(d, IDOK);
         },
         false},
    };
    for (const auto &c : cases) {
        answers["TEXTDIALOG"] = c.dialog;
        const TextObjectData firstBefore = data(a);
        const RECT was = windowRect(b);
        ValidateRect(window, nullptr);
        EXPECT_EQ(ReDefTextObj(window), 1) << c.what;
        const TextObjectData firstAfter = data(a);
        EXPECT_EQ(std::memcmp(&firstAfter, &firstBefore, sizeof firstBefore), 0)
            << c.what << ": the first stays";
        RECT pending{};
        EXPECT_EQ(GetUpdateRect(window, &pending, FALSE) != FALSE, c.paints) << c.what;
        if (c.paints) {
            ASSERT_TRUE(was.left < was.right && was.top < was.bottom) << c.what << ": shown in the window";
            EXPECT_TRUE(covers(pending, was)) << c.what << ": where the second text was";
            EXPECT_TRUE(covers(pending, windowRect(b))) << c.what << ": where it is now";
        }
    }
    EXPECT_EQ(data(b).rotation, 900);
    EXPECT_EQ(std::string(data(b).faceName), "Arial");
    EXPECT_EQ(data(b).flags & TEXT_ALIGN_MASK, 0);
}

// A position that is no whole number (a typing slip) is refused by OK,
// pressed or reached with Enter: the message, the dialog stays on that
// field with its text selected, and nothing moves until it is corrected.
TEST_F(TextDialogsTest, OkRefusesAPositionThatIsNoWholeNumber)
{
    const struct {
        int field;
        const char *typed;
        bool enter;
    } cases[] = {{171, "12o45", false}, {172, "abc", true}, {171, "", false}, {172, "99999999999", true}};
    for (const auto &c : cases) {
        boxes.clear();
        bool stayed = false, onField = false;
        QString selected;
        answers["TEXTDIALOG"] = [&](QDialog &d) {
            d.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
            DialogItemAs<QPlainTextEdit>(&d, 150)->setPlainText("Slip");
            auto *field = DialogItemAs<QLineEdit>(&d, c.field);
            field->setText(QString::fromLatin1(c.typed));
            if (c.enter) {
                field->setFocus();
                QTest::keyClick(field, Qt::Key_Return);
            } else {
                click(d, IDOK);
            }
            stayed = d.result() == 0;
            onField = d.focusWidget() == field;
            selected = field->selectedText();
            field->setText(QStringLiteral("-700"));
            return click(d, IDOK);
        };
        for (OBJHANDLE h : layerTexts())
            OBJectDelete(kernel, h);
        EXPECT_NE(DlgText(window, 0, MAP_COORDPT{1500, 2500}), -1) << c.typed;
        EXPECT_TRUE(stayed) << c.typed;
        EXPECT_TRUE(onField) << c.typed;
        EXPECT_EQ(selected.toStdString(), c.typed);
        ASSERT_EQ(boxes.size(), 1u) << c.typed;
        EXPECT_EQ(boxes[0].text, "The position must be a whole number of map units.");
        EXPECT_EQ(boxes[0].caption, "Text Object Editor");
        const std::vector<OBJHANDLE> texts = layerTexts();
        ASSERT_EQ(texts.size(), 1u) << c.typed;
        EXPECT_EQ(c.field == 171 ? data(texts[0]).anchorX : data(texts[0]).anchorY, -700) << c.typed;
        EXPECT_EQ(c.field == 171 ? data(texts[0]).anchorY : data(texts[0]).anchorX,
                  c.field == 171 ? 2500 : 1500)
            << c.typed;
    }
}

TEST_F(TextDialogsTest, AMissingCharacterMapShowsItsMessageAndTheDialogStays)
{
    SetCharMapProgram("/bin/true"); // a program that starts: no message
    answers["TEXTDIALOG"] = [](QDialog &d) {
        click(d, 177);
        return click(d, IDCANCEL);
    };
    DlgText(window, 0, MAP_COORDPT{0, 0});
    EXPECT_TRUE(boxes.empty());

    SetCharMapProgram("/nonexistent/character-map");
    bool stillOpen = false;
    answers["TEXTDIALOG"] = [&](QDialog &d) {
        click(d, 177);
        stillOpen = d.result() == 0;
        return click(d, IDCANCEL);
    };
    EXPECT_EQ(DlgText(window, 0, MAP_COORDPT{0, 0}), -1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Windows accessory Charmap is not installed,\nplease install it");
    EXPECT_EQ(boxes[0].caption, "");
    EXPECT_EQ(boxes[0].type & 0xF0, MB_ICONEXCLAMATION);
    EXPECT_TRUE(stillOpen);
}

TEST_F(TextDialogsTest, ComingBackFromTheCharacterMapTakesTheRichTextFaceName)
{
    const std::string rtf = R"({\rtf1\ansi{\fonttbl{\f0\fnil\fcharset2 Wingdings;}}\f0 J})";
    ASSERT_TRUE(OpenClipboard(window));
    EmptyClipboard();
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, rtf.size()); // no terminator: the scan is bounded
    std::memcpy(GlobalLock(h), rtf.data(), rtf.size());
    GlobalUnlock(h);
    SetClipboardData(RegisterClipboardFormatA("Rich Text Format"), h);
    CloseClipboard();

    QString label;
    answers["TEXTDIALOG"] = [&](QDialog &d) {
        static_cast<CTextObjectDlg &>(d).OnActivateApp(true);
        label = DialogItemAs<QLabel>(&d, 157)->text();
        DialogItemAs<QPlainTextEdit>(&d, 150)->setPlainText("J");
        return click(d, IDOK);
    };
    EXPECT_EQ(DlgText(window, 0, MAP_COORDPT{0, 0}), TEXTDLG_TEXT) << "no change bit for the face";
    EXPECT_EQ(label, "Wingdings 12 pt");
    ASSERT_EQ(layerTexts().size(), 1u);
    EXPECT_EQ(std::string(data(layerTexts()[0]).faceName), "Wingdings");
    ASSERT_TRUE(OpenClipboard(window));
    EmptyClipboard();
    CloseClipboard();
}

TEST(TextDialogFontTest, TheChooserStartsFromTheFaceNameReadAsWindows1252)
{
    // Bytes 0x80 to 0x9F are letters and signs in Windows-1252 (0x80 the euro
    // sign, 0x8A S caron), control codes in Latin-1: the face the chooser is
    // asked for must be the font's own name.
    LOGFONTA lf{};
    std::memcpy(lf.lfFaceName, "Face \x80 \x8A", 9);
    lf.lfHeight = -16;
    lf.lfWeight = 700;
    lf.lfItalic = 1;
    const QFont f = TextDialogFont(lf);
    EXPECT_EQ(f.family(), QString::fromUtf8("Face \u20AC \u0160"));
    EXPECT_EQ(f.pixelSize(), 16);
    EXPECT_TRUE(f.bold());
    EXPECT_TRUE(f.italic());
}

} // namespace
