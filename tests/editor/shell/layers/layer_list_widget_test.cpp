#include "editor/shell/layers/layer_list.h"
#include "editor/shell/layers/layer_properties.h"
#include "tests/editor/shell/layers/layers_fixture.h"

#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QTest>

class LayerListWidgetTest : public LayersTest {
protected:
    void SetUp() override
    {
        LayersTest::SetUp();
        if (IsSkipped())
            return;
        a = Layer("Alpha");
        b = Layer("Beta");
        c = Layer("Gamma");
        map->SetLayerOrder(a, 1);
        map->SetLayerOrder(b, 2);
        map->SetLayerOrder(c, 3);
        list = std::make_unique<TLayerList>();
        list->resize(240, 300);
        view.Mode = ldmLayers;
        list->SetMap(map.get(), &view);
        list->Rebuild();
        list->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
    }
    void TearDown() override
    {
        list.reset();
        LayersTest::TearDown();
    }
    int Row(const std::string &name)
    {
        TLayerListModel &m = list->Model();
        for (int i = 0; i < m.RowCount(); ++i)
            if (m.LookOf(i).Text == name)
                return i;
        ADD_FAILURE() << "no row " << name;
        return -1;
    }
    QPoint At(const std::string &name, int x) { return {x, Row(name) * kLayerRowHeight + 7}; }
    // A double click on the row's name, which opens the in-place editor.
    QLineEdit *DoubleClickName(const std::string &name)
    {
        const QPoint at = At(name, 80);
        QTest::mouseClick(Port(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(Port(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(Port(), Qt::LeftButton, {}, at);
        return list->RenameEditor();
    }
    QWidget *Port() { return list->viewport(); }

    IKrtObject a, b, c;
    std::unique_ptr<TLayerList> list;
};

TEST_P(LayerListWidgetTest, GlyphClicksChangeTheLayer)
{
    ASSERT_TRUE(a.Layer().Visible());
    QTest::mouseClick(Port(), Qt::LeftButton, {}, At("Alpha", 5));
    EXPECT_FALSE(a.Layer().Visible());
    EXPECT_FALSE(a.Layer().Selectable());
    QTest::mouseClick(Port(), Qt::LeftButton, {}, At("Alpha", 25));
    EXPECT_TRUE(a.Layer().Visible());
    EXPECT_TRUE(a.Layer().Selectable());
    // The row paints the glyph numbers the model gives.
    EXPECT_EQ(list->Model().LookOf(Row("Alpha")).FirstGlyph, kLayerGlyphVisible);
    EXPECT_EQ(list->Model().LookOf(Row("Alpha")).SecondGlyph, kLayerGlyphSelectable);
}

TEST_P(LayerListWidgetTest, DoubleClickRenamesInPlace)
{
    QLineEdit *editor = DoubleClickName("Beta");
    ASSERT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->text(), "Beta");
    EXPECT_EQ(editor->x(), kLayerNameLeft);
    editor->setText("Bridges");
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(b.Layer().Name(), "Bridges");
    // One blank is refused: the layer keeps its name and its life.
    DoubleClickName("Bridges");
    ASSERT_TRUE(editor->isVisible());
    editor->setText(" ");
    QTest::keyClick(editor, Qt::Key_Return);
    list->Rebuild();
    EXPECT_EQ(b.Layer().Name(), "Bridges");
    // Escape drops what was typed: the editor goes, the name stays.
    DoubleClickName("Bridges");
    ASSERT_TRUE(editor->isVisible());
    editor->setText("Banks");
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_FALSE(editor->isVisible());
    list->setFocus();
    EXPECT_EQ(b.Layer().Name(), "Bridges");
}

// The rows made again under a rename (a change of the map) may put another
// layer on the row being renamed: the rename ends there, and what was typed
// names no layer, as Escape would.
TEST_P(LayerListWidgetTest, ARebuildEndsTheRenameWithoutTakingTheText)
{
    QLineEdit *editor = DoubleClickName("Beta");
    ASSERT_TRUE(editor->isVisible());
    editor->setText("Bridges");
    const int betaRow = Row("Beta");
    ASSERT_TRUE(map->DeleteObject(a));
    map->FireEvent(meObjectsRemoved);
    ASSERT_EQ(Row("Gamma"), betaRow) << "another layer on the row being renamed";
    EXPECT_FALSE(editor->isVisible());
    for (const IKrtObject &o : {b, c})
        EXPECT_NE(o.Layer().Name(), "Bridges");
    EXPECT_EQ(b.Layer().Name(), "Beta");
    // A later rename goes to the row it was opened on.
    DoubleClickName("Gamma");
    ASSERT_TRUE(editor->isVisible());
    editor->setText("Glens");
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(c.Layer().Name(), "Glens");
    EXPECT_EQ(b.Layer().Name(), "Beta");
}

// A layer keeps 47 characters of its name: the in-place editor takes no
// more, so what the user sees typed is the name the layer gets. A theme's
// name has no such limit.
TEST_P(LayerListWidgetTest, TheRenameEditorTakesNoMoreThanALayerKeeps)
{
    const std::string typed(60, 'x');
    QLineEdit *editor = DoubleClickName("Beta");
    ASSERT_TRUE(editor->isVisible());
    editor->selectAll();
    QTest::keyClicks(editor, QString::fromStdString(typed));
    EXPECT_EQ(editor->text().size(), kLayerNameLength) << "typing stops at the layer's length";
    const std::string shown = editor->text().toStdString();
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(b.Layer().Name(), shown) << "the layer keeps what the editor showed";

    list->SetMode(ldmThemes);
    if (!map->GetRootGroup())
        GTEST_SKIP() << "the control has no Root group";
    ASSERT_TRUE(list->Model().AddTheme());
    list->BeginRename();
    ASSERT_TRUE(editor->isVisible());
    editor->selectAll();
    QTest::keyClicks(editor, QString::fromStdString(typed));
    EXPECT_EQ(editor->text().toStdString(), typed) << "a theme's name is not cut";
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_TRUE(map->FindGroup(typed)) << "the theme is named as typed";
}

TEST_P(LayerListWidgetTest, CtrlClickOnAGlyphLeavesTheSelection)
{
    map->SetActiveLayer(map->GetLayerByNumber(kPenParkingLayer));
    list->Rebuild();
    QTest::mouseClick(Port(), Qt::LeftButton, {}, At("Alpha", 80));
    QTest::mouseClick(Port(), Qt::LeftButton, Qt::ControlModifier, At("Beta", 80));
    ASSERT_EQ(list->Model().SelectedCount(), 2);
    // A Ctrl-click on Gamma's eye hides the chosen rows and Gamma, and
    // chooses nothing more: the next Ctrl-click acts on the same rows.
    QTest::mouseClick(Port(), Qt::LeftButton, Qt::ControlModifier, At("Gamma", 5));
    EXPECT_FALSE(a.Layer().Visible());
    EXPECT_FALSE(b.Layer().Visible());
    EXPECT_FALSE(c.Layer().Visible());
    EXPECT_EQ(list->Model().SelectedCount(), 2);
    EXPECT_FALSE(list->Model().IsSelected(Row("Gamma")));
    // On a chosen row's eye the row stays chosen too.
    QTest::mouseClick(Port(), Qt::LeftButton, Qt::ControlModifier, At("Alpha", 5));
    EXPECT_TRUE(a.Layer().Visible());
    EXPECT_TRUE(b.Layer().Visible());
    EXPECT_TRUE(list->Model().IsSelected(Row("Alpha")));
    EXPECT_EQ(list->Model().SelectedCount(), 2);
    // A rebuild after a change of the map keeps the rows that are still
    // there chosen.
    Layer("Delta");
    map->FireEvent(meContentChanged);
    ASSERT_GE(Row("Delta"), 0) << "no rebuild";
    EXPECT_TRUE(list->Model().IsSelected(Row("Alpha")));
    EXPECT_TRUE(list->Model().IsSelected(Row("Beta")));
    EXPECT_EQ(list->Model().SelectedCount(), 2);
}

TEST_P(LayerListWidgetTest, TwoLayersDraggedWithTheDropLine)
{
    QTest::mouseClick(Port(), Qt::LeftButton, {}, At("Alpha", 80));
    QTest::mouseClick(Port(), Qt::LeftButton, Qt::ControlModifier, At("Beta", 80));
    ASSERT_EQ(list->Model().SelectedCount(), 2);
    const QPoint from = At("Alpha", 80);
    const QPoint to = At("Gamma", 80);
    QTest::mousePress(Port(), Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, QPointF(to), Port()->mapToGlobal(QPointF(to)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Port(), &move);
    EXPECT_TRUE(list->Model().Dragging());
    const int line = list->DropLine();
    EXPECT_EQ(line, (to.y() / kLayerRowHeight + 1) * kLayerRowHeight);
    // The line is painted red from x = 54.
    QImage shot(Port()->size(), QImage::Format_RGB32);
    Port()->render(&shot);
    EXPECT_EQ(shot.pixel(kLayerNameLeft + 5, line), qRgb(255, 0, 0));
    EXPECT_NE(shot.pixel(kLayerNameLeft - 5, line), qRgb(255, 0, 0));
    QTest::mouseRelease(Port(), Qt::LeftButton, {}, to);
    EXPECT_EQ(list->DropLine(), -1);
    if (!IsFake()) {
        EXPECT_GT(a.Layer().Order(), c.Layer().Order());
        EXPECT_GT(b.Layer().Order(), a.Layer().Order());
    } else {
        EXPECT_EQ(a.Layer().Order(), 3);
        EXPECT_EQ(b.Layer().Order(), 3);
    }
}

TEST_P(LayerListWidgetTest, ContextMenuAndPropertiesDialog)
{
    QTest::mouseClick(Port(), Qt::LeftButton, {}, At("Gamma", 80));
    QMenu *menu = list->ContextMenu();
    std::vector<std::string> captions;
    for (QAction *action : menu->actions())
        if (!action->isSeparator())
            captions.push_back(action->text().toStdString());
    EXPECT_EQ(captions, (std::vector<std::string>{"Insert Layer", "Remove Layer", "Select layer objects",
                                                  "Add Theme", "Remove Theme", "All Visible", "Not Visible",
                                                  "All Selectable", "Not Selectable", "Properties ..."}));
    QAction *properties = menu->actions().back();
    ASSERT_TRUE(properties->isEnabled());
    properties->trigger();
    TfrmLayerProperties *dialog = list->Properties();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(), "Edit Layer Properties ...");
    EXPECT_EQ(dialog->txtName->text(), "Gamma");
    // A click on another row re-reads it and takes the typing to the
    // dialog.
    list->window()->show();
    list->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->window()->isActiveWindow(); }));
    QTest::mouseClick(Port(), Qt::LeftButton, {}, At("Alpha", 80));
    EXPECT_EQ(dialog->txtName->text(), "Alpha");
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog->isActiveWindow(); })) << "the dialog is active";
    // Closing the document hides it.
    list->SetMap(nullptr, nullptr);
    EXPECT_FALSE(dialog->isVisible());
}

// Another display mode closes the properties dialog as its close box does:
// pending changes are asked about, No drops them, Yes writes them.
TEST_P(LayerListWidgetTest, AnotherModeClosesThePropertiesAskingAboutChanges)
{
    for (const int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer);
        list->SetMode(ldmLayers);
        QTest::mouseClick(Port(), Qt::LeftButton, {}, At("Gamma", 80));
        TfrmLayerProperties *dialog = list->Properties();
        dialog->ShowFor();
        ASSERT_TRUE(dialog->isVisible());
        dialog->cboTransparency->setCurrentIndex(5);
        Q_EMIT dialog->cboTransparency->activated(5);
        ASSERT_TRUE(dialog->cmdApply->isEnabled());
        MessageRecorder box(answer);
        list->SetMode(ldmRanges);
        ASSERT_EQ(box.texts.size(), 1u);
        EXPECT_EQ(box.texts[0],
                  "The Layer Properties dialogue has unsaved changes.\r\rDo you want to save these updates?");
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(list->Mode(), ldmRanges);
        EXPECT_EQ(c.Layer().Transparency(), answer == IDYES ? 50 : 0);
        EXPECT_EQ(dialog->Model().Mask, 0);
    }
    // Nothing pending: the dialog closes without a question.
    list->SetMode(ldmLayers);
    QTest::mouseClick(Port(), Qt::LeftButton, {}, At("Alpha", 80));
    list->Properties()->ShowFor();
    MessageRecorder none;
    list->SetMode(ldmThemes);
    EXPECT_TRUE(none.texts.empty());
    EXPECT_FALSE(list->Properties()->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Controls, LayerListWidgetTest, ::testing::ValuesIn(ControlKinds()), KindName);
