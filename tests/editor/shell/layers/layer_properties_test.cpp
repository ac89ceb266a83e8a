#include "editor/shell/layers/layer_properties.h"
#include "tests/editor/shell/layers/layers_fixture.h"
#include "tests/support/combo_entry.h"
#include "tests/support/dialog_focus_support.h"
#include "tests/support/map_groups.h"
#include "tests/support/saved_map_difference.h"

#include "platform/text_codec.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

TEST(LayerProperties, NearestScaleAndParsing)
{
    const struct {
        double denominator;
        const std::vector<std::string> *entries;
        size_t count;
        int want;
    } cases[] = {
        {12000, &kFromScales, 6, 3},    // "1 : 10000"
        {12500, &kFromScales, 6, 3},    // a tie goes to the first
        {13000, &kFromScales, 6, 4},    // "1 : 15000"
        {5000000, &kFromScales, 6, -1}, // too far from every entry
        {1, &kFromScales, 6, 0},        // "1 : 1"
        {60000, &kToScales, 7, 6},      // "1 : 50000", not "Infinity"
    };
    for (const auto &c : cases)
        EXPECT_EQ(NearestScaleIndex(*c.entries, 1.0 / c.denominator, c.count), c.want) << c.denominator;
    EXPECT_EQ(ParseScale("1 : Infinity"), 0.0);
    EXPECT_EQ(ParseScale("1 : 5000"), 1.0 / 5000);
    EXPECT_EQ(ParseScale("Multi-value"), 0.0);
    EXPECT_EQ(ParseScale("1 : 0"), 0.0);
}

TEST(LayerProperties, ATypedScaleIsOneAndANumberOrInfinity)
{
    const struct {
        const char *text;
        bool valid;
    } cases[] = {
        {"1 : 5000", true},
        {"1:5000", true},
        {" 1 : 7777 ", true},
        {"1 : Infinity", true},
        {"1 : infinity", true},
        {"1 : 2500.5", true},
        {"1 : 0", true},
        {"1 : 2500O", false},
        {"1 : 25,000", false},
        {"1 : 5000x", false},
        {"25000", false},
        {"", true},
        {"  ", true},
        {"1 : ", false},
        {"2 : 5000", false},
        {"l : 5000", false},
        {"1 : 5000 : 2", false},
        {"Multi-value", false},
        {"1 : -5000", false},
        {"1 : -0", true},
        {"1 : -1e-300", false},
        // A denominator so small that the scale it gives is past every
        // number; the largest one a layer can keep.
        {"1 : 1e-310", false},
        {"1 : 1e-300", true},
        {"1 : 1e308", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ScaleTextValid(c.text), c.valid) << '"' << c.text << '"';
}

TEST(LayerProperties, LineStyleSamplesPixelByPixel)
{
    // Style 1 is 0x0FF0FF: four bits on, four off, eight on, four off ...,
    // one bit per 2 pixels on rows 7 and 8, repeating every 48 pixels.
    const uint32_t mask = 0x0FF0FF;
    for (int style : {0, 1, 5, 16}) {
        const QImage img = LineStyleSample(style, 100, 16);
        const uint32_t word = kLineStylePatterns[style] & 0xFFFFFF;
        for (int x = 0; x < 100; ++x) {
            const bool on = (word >> ((x % 48) / 2)) & 1;
            for (int y = 0; y < 16; ++y) {
                const QRgb want = on && (y == 7 || y == 8) ? qRgb(0x80, 0x80, 0x80) : qRgb(255, 255, 255);
                ASSERT_EQ(img.pixel(x, y) & 0xFFFFFF, want & 0xFFFFFF) << style << " at " << x << "," << y;
            }
        }
    }
    EXPECT_EQ(kLineStylePatterns[1] & 0xFFFFFF, mask);
    EXPECT_EQ(kLineStylePatterns[1] >> 24, 24u);
}

TEST(LayerProperties, HatchSamples)
{
    const QRgb grey = qRgb(0x80, 0x80, 0x80), white = qRgb(255, 255, 255);
    const QImage solid = HatchSample(0, 40, 16);
    EXPECT_EQ(solid.pixel(10, 10), qRgb(0xC0, 0xC0, 0xC0));
    const struct {
        int hatch, x, y;
        bool line;
    } cases[] = {
        {1, 10, 4, true}, {1, 10, 11, true}, {1, 10, 5, false}, // horizontal from top + 4, 7 apart
        {2, 2, 8, true},  {2, 9, 8, true},   {2, 3, 8, false},  // vertical from x = 2
        {3, 2, 1, true},  {3, 9, 8, true},   {3, 9, 9, false},  // diagonals down from x = -12
        {5, 10, 4, true}, {5, 2, 8, true},   {5, 3, 6, false},
    };
    for (const auto &c : cases) {
        const QImage img = HatchSample(c.hatch, 40, 16);
        EXPECT_EQ(img.pixel(c.x, c.y), c.line ? grey : white) << c.hatch << " at " << c.x << "," << c.y;
    }
}

class PropertiesTest : public LayersTest {
protected:
    void SetUp() override
    {
        LayersTest::SetUp();
        if (IsSkipped())
            return;
        a = Layer("Roads");
        b = Layer("Rivers");
        Bind();
        props = std::make_unique<TLayerPropertiesModel>(*model);
    }
    void TearDown() override
    {
        props.reset();
        LayersTest::TearDown();
    }
    void SelectBoth()
    {
        model->SelectOnly(RowOf("Roads"));
        model->ClickSelect(RowOf("Rivers"), true, false);
    }
    void Set(const IKrtObject &o, const std::function<void(const IKrtLayer &)> &f)
    {
        const IKrtLayer l = o.Layer();
        f(l);
        o.PutLayer(l);
    }
    // Two themes named "Water" below the root group; fewer where the map
    // would not add one.
    std::vector<IKrtObject> TwoThemesNamedWater()
    {
        std::vector<IKrtObject> waters;
        for (int i = 0; i < 2; ++i) {
            const IKrtObject water = AddThemeGroup(*map, "Water");
            if (!water)
                break;
            waters.push_back(water);
        }
        return waters;
    }
    IKrtObject a, b;
    std::unique_ptr<TLayerPropertiesModel> props;
};

TEST_P(PropertiesTest, MultiValueAndOnlyMaskedFieldsWritten)
{
    Set(a, [](const IKrtLayer &l) { l.PutTransparency(20); });
    Set(b, [](const IKrtLayer &l) { l.PutTransparency(50); });
    SelectBoth();
    props->Read();
    EXPECT_EQ(props->F.Name, "Multi-value");
    EXPECT_EQ(props->F.Number, "Multi-value");
    EXPECT_EQ(props->F.Transparency, -1);
    EXPECT_EQ(props->Mask, 0);
    props->ColourChosen(TLayerField::LineColour, 0x123456);
    EXPECT_EQ(props->Mask, lfLineColour);
    EXPECT_TRUE(props->Apply());
    EXPECT_EQ(a.Layer().Name(), "Roads");
    EXPECT_EQ(b.Layer().Name(), "Rivers");
    EXPECT_EQ(a.Layer().Transparency(), 20);
    EXPECT_EQ(b.Layer().Transparency(), 50);
    EXPECT_EQ(a.Layer().LineStyle().Color(), 0x123456);
    EXPECT_EQ(b.Layer().LineStyle().Color(), 0x123456);
    props->Read();
    EXPECT_EQ(props->F.LineColourText, "");
    EXPECT_EQ(props->F.LineColour, 0x123456);
}

// An apply is one step, "Change Layer", whatever fields and layers it
// writes: one Undo gives back the document as saved before, one Redo as
// saved after. An apply that writes every field as it stood leaves none.
TEST_P(PropertiesTest, AnApplyIsOneUndoStep)
{
    if (IsFake())
        GTEST_SKIP() << "the fake control keeps no history";
    QTemporaryDir dir;
    int saves = 0;
    const auto saved = [&] {
        const QString file = dir.filePath(QString::number(++saves) + ".mpd");
        EXPECT_TRUE(map->Save(file.toStdString()));
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const auto steps = [this] { return map->Control().UndoRedo().GetLong("UndoItemsCount"); };
    SelectBoth();
    props->Read();
    const QByteArray before = saved();
    const int32_t stepsBefore = steps();
    props->F.Transparency = 4;
    props->Change(TLayerField::Transparency);
    props->ColourChosen(TLayerField::LineColour, 0x123456);
    props->ColourChosen(TLayerField::FillColour, 0x654321);
    ASSERT_TRUE(props->Apply());
    ASSERT_EQ(b.Layer().LineStyle().Color(), 0x123456);
    EXPECT_EQ(steps(), stepsBefore + 1) << "three fields of two layers in one step";
    EXPECT_EQ(map->NextUndoCode, 261);
    const QByteArray after = saved();

    map->RunCommand(459);
    EXPECT_EQ(SavedMapDifference(saved(), before), "") << "every field of both layers back";
    EXPECT_EQ(map->NextRedoCode, 261);
    map->RunCommand(461);
    EXPECT_EQ(SavedMapDifference(saved(), after), "");

    // The same values again change nothing.
    props->Read();
    props->ColourChosen(TLayerField::LineColour, 0x123456);
    const int32_t stepsNow = steps();
    ASSERT_TRUE(props->Apply());
    EXPECT_EQ(steps(), stepsNow) << "nothing changed, no step";
}

TEST_P(PropertiesTest, ReadingOneLayer)
{
    const struct {
        const char *name;
        std::function<void(const IKrtLayer &)> set;
        std::function<void(const TLayerFields &)> check;
    } cases[] = {
        {"transparency 34", [](const IKrtLayer &l) { l.PutTransparency(34); },
         [](const TLayerFields &f) { EXPECT_EQ(f.Transparency, 3); }},
        {"transparency 35", [](const IKrtLayer &l) { l.PutTransparency(35); },
         [](const TLayerFields &f) { EXPECT_EQ(f.Transparency, 4); }},
        {"from 1:12000", [](const IKrtLayer &l) { l.PutVisibleFromScale(1.0 / 12000); },
         [](const TLayerFields &f) { EXPECT_EQ(f.FromScale, "1 : 10000"); }},
        {"from 1:5000000", [](const IKrtLayer &l) { l.PutVisibleFromScale(1.0 / 5000000); },
         [](const TLayerFields &f) { EXPECT_EQ(f.FromScale, ""); }},
        {"unbounded",
         [](const IKrtLayer &l) {
             l.PutVisibleFromScale(0);
             l.PutVisibleToScale(0);
         },
         [](const TLayerFields &f) {
             EXPECT_EQ(f.FromScale, "1 : 1");
             EXPECT_EQ(f.ToScale, "1 : Infinity");
         }},
        {"metres",
         [](const IKrtLayer &l) {
             const IKrtLineStyle s = l.LineStyle();
             s.PutWidthInUnits(true);
             s.PutWidth(25);
             l.PutLineStyle(s);
         },
         [](const TLayerFields &f) {
             EXPECT_TRUE(f.Metres);
             EXPECT_FALSE(f.Pixels);
             EXPECT_EQ(f.MetresText, "0.25");
         }},
        {"pixels 3",
         [](const IKrtLayer &l) {
             const IKrtLineStyle s = l.LineStyle();
             s.PutWidthInUnits(false);
             s.PutWidth(3);
             l.PutLineStyle(s);
         },
         [](const TLayerFields &f) {
             EXPECT_TRUE(f.Pixels);
             EXPECT_EQ(f.PixelWidth, 2);
         }},
        {"hatch 9 reads as 0", [](const IKrtLayer &l) { l.PutFillHatch(9); },
         [](const TLayerFields &f) { EXPECT_EQ(f.Hatch, 0); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Set(a, c.set);
        model->SelectOnly(RowOf("Roads"));
        props->Read();
        c.check(props->F);
    }
}

// Two themes of one name: the theme box shows the entry of the layer's own
// theme, so that choosing the other entry of that name is a change.
TEST_P(PropertiesTest, TheThemeBoxShowsTheLayersOwnThemeOfTwoOfAName)
{
    const IKrtObject root = map->GetRootGroup();
    if (!root)
        GTEST_SKIP() << "no Root group to hang themes below";
    const std::vector<IKrtObject> waters = TwoThemesNamedWater();
    ASSERT_EQ(waters.size(), 2u) << "a theme not added";
    for (int i : {1, 0}) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(map->AddLayerToTheme(waters[size_t(i)], a));
        model->Rebuild();
        model->SelectOnly(RowOf("Roads"));
        props->Read();
        ASSERT_EQ(props->F.Themes, (std::vector<std::string>{"Root", "Water", "Water"}));
        EXPECT_EQ(props->F.Theme, 1 + i);
    }
    // The second one chosen stays chosen when the themes are taken again.
    props->F.Theme = 2;
    props->Change(TLayerField::Theme);
    AddThemeGroup(*map, "Land");
    props->RefillThemes();
    ASSERT_EQ(props->F.Themes.size(), 4u);
    EXPECT_EQ(props->F.Theme, 2);
    EXPECT_EQ(props->F.ThemeGroups[2], waters[1].hObject());
}

TEST_P(PropertiesTest, CheckBoxCouplingsAndActiveLayers)
{
    model->SelectOnly(RowOf("Roads"));
    props->Read();
    const struct {
        TLayerField field;
        TCheck value;
        TCheck visible, selectable;
        uint16_t mask;
    } cases[] = {
        {TLayerField::Visible, ckOff, ckOff, ckOff, lfVisible | lfSelectable},
        {TLayerField::Selectable, ckOn, ckOn, ckOn, lfVisible | lfSelectable},
        {TLayerField::Active, ckOn, ckOn, ckOn, lfActive | lfVisible | lfSelectable},
    };
    for (const auto &c : cases) {
        props->Read();
        props->F.Visible = ckOn;
        props->F.Selectable = ckOff;
        if (c.field == TLayerField::Visible)
            props->F.Visible = c.value;
        else if (c.field == TLayerField::Selectable)
            props->F.Selectable = c.value;
        else {
            props->F.Visible = ckOff;
            props->F.Active = c.value;
        }
        props->Change(c.field);
        EXPECT_EQ(props->F.Visible, c.visible);
        EXPECT_EQ(props->F.Selectable, c.selectable);
        EXPECT_EQ(props->Mask, c.mask);
    }
    map->SetActiveLayer(a);
    model->SelectOnly(RowOf("Roads"));
    props->Read();
    EXPECT_FALSE(props->F.FlagsEnabled) << "an active layer's three flags are not edited here";
}

TEST_P(PropertiesTest, WritingFields)
{
    model->SelectOnly(RowOf("Roads"));
    // The page scale or the width in metres typed into its field.
    const auto toScale = [](const char *text) {
        return [text](TLayerPropertiesModel &p) {
            p.F.ToScale = text;
            p.Change(TLayerField::ToScale);
        };
    };
    const auto metres = [](const char *text) {
        return [text](TLayerPropertiesModel &p) {
            p.F.MetresText = text;
            p.Change(TLayerField::Metres);
        };
    };
    // A width refused leaves the one written before.
    const auto widthKept = [](const IKrtLayer &l) { EXPECT_EQ(l.LineStyle().Width(), 25); };
    const struct {
        const char *name;
        std::function<void(TLayerPropertiesModel &)> edit;
        bool ok;
        std::function<void(const IKrtLayer &)> check;
    } cases[] = {
        {"to infinity", toScale("1 : Infinity"), true,
         [](const IKrtLayer &l) { EXPECT_EQ(l.VisibleToScale(), 0.0); }},
        {"to 1:5000", toScale("1 : 5000"), true,
         [](const IKrtLayer &l) { EXPECT_DOUBLE_EQ(l.VisibleToScale(), 1.0 / 5000); }},
        {"metres 0.25", metres("0.25"), true,
         [](const IKrtLayer &l) {
             EXPECT_TRUE(l.LineStyle().WidthInUnits());
             EXPECT_EQ(l.LineStyle().Width(), 25);
         }},
        {"metres abc refused",
         [metres](TLayerPropertiesModel &p) {
             metres("abc")(p);
             p.F.Name = "Still written";
             p.Change(TLayerField::Name);
             p.Mask |= lfMetres;
         },
         false,
         [](const IKrtLayer &l) {
             EXPECT_EQ(l.LineStyle().Width(), 25);
             EXPECT_EQ(l.Name(), "Still written");
         }},
        {"metres 0 refused",
         [metres](TLayerPropertiesModel &p) {
             metres("0")(p);
             p.Mask |= lfMetres;
         },
         false, widthKept},
        // Widths past the layer's 32-bit hundredths, or so thin they give
        // none, are refused as 0 is, not cast or rounded into the layer.
        {"metres past the largest width refused", metres("21474836.48"), false, widthKept},
        {"metres near the largest double refused", metres("1e308"), false, widthKept},
        {"metres rounding to no width refused", metres("0.004"), false, widthKept},
        {"metres at the largest width", metres("21474836.47"), true,
         [](const IKrtLayer &l) { EXPECT_EQ(l.LineStyle().Width(), 2147483647); }},
        {"pixels 4",
         [](TLayerPropertiesModel &p) {
             p.F.PixelWidth = 3;
             p.Change(TLayerField::Pixels);
         },
         true,
         [](const IKrtLayer &l) {
             EXPECT_FALSE(l.LineStyle().WidthInUnits());
             EXPECT_EQ(l.LineStyle().Width(), 4);
         }},
        {"transparency 40",
         [](TLayerPropertiesModel &p) {
             p.F.Transparency = 4;
             p.Change(TLayerField::Transparency);
         },
         true, [](const IKrtLayer &l) { EXPECT_EQ(l.Transparency(), 40); }},
        {"blank name refused",
         [](TLayerPropertiesModel &p) {
             p.F.Name = " ";
             p.Change(TLayerField::Name);
         },
         true, [](const IKrtLayer &l) { EXPECT_EQ(l.Name(), "Still written"); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        MessageRecorder box;
        model->SelectOnly(RowOf(a.Layer().Name()));
        props->Read();
        c.edit(*props);
        EXPECT_EQ(props->Apply(), c.ok);
        EXPECT_EQ(box.texts.empty(), c.ok);
        if (!c.ok && !box.texts.empty()) {
            EXPECT_EQ(box.texts[0], "Line width is not a valid numerical value.");
        }
        c.check(a.Layer());
        EXPECT_EQ(props->Mask, 0);
    }
}

TEST_P(PropertiesTest, LongNamesAreCutAndBadNumbersStopTheApply)
{
    model->SelectOnly(RowOf("Roads"));
    props->Read();
    {
        MessageRecorder box;
        props->F.Name = std::string(50, 'x');
        props->Change(TLayerField::Name);
        ASSERT_EQ(box.texts.size(), 1u);
        EXPECT_EQ(box.texts[0], "Layer names cannot exceed 47 characters.");
        EXPECT_EQ(props->F.Name.size(), 47u);
    }
    props->F.Number = "12x";
    props->Change(TLayerField::Number);
    props->F.Transparency = 5;
    props->Change(TLayerField::Transparency);
    MessageRecorder box;
    EXPECT_FALSE(props->Apply());
    ASSERT_EQ(box.texts.size(), 1u);
    EXPECT_NE(box.texts[0].find("12x"), std::string::npos);
    EXPECT_EQ(a.Layer().Name(), std::string(47, 'x')) << "fields before the number stay applied";
    EXPECT_EQ(a.Layer().Transparency(), 0) << "fields after it are not";
    EXPECT_NE(props->Mask, 0) << "the changes stay pending";
}

// A pasted tab or line break shows and stays as a blank: a name beginning
// with a tab is the mark of the system's hidden layers, gone from the list.
TEST_P(PropertiesTest, ControlCharactersInANameBecomeBlanks)
{
    model->SelectOnly(RowOf("Roads"));
    props->Read();
    props->F.Name = "\tRoads\r\nA";
    props->Change(TLayerField::Name);
    EXPECT_EQ(props->F.Name, " Roads  A");
    EXPECT_TRUE(props->Apply());
    EXPECT_EQ(a.Layer().Name(), " Roads  A");
    model->Rebuild();
    EXPECT_GE(RowOf(" Roads  A"), 0) << "the renamed layer is still listed";
}

TEST_P(PropertiesTest, DeletedLayersGetNothing)
{
    Poly({{0, 0}, {100, 100}}, true, a);
    model->SelectOnly(RowOf("Roads"));
    props->Read();
    props->F.Transparency = 7;
    props->Change(TLayerField::Transparency);
    const int32_t handle = a.hObject();
    // Removed behind the dialog's back (another command, undo ...).
    MessageRecorder yes(IDYES);
    ASSERT_TRUE(model->RemoveLayers());
    EXPECT_TRUE(model->SelectedLayers().empty());
    props->Apply();
    EXPECT_EQ(map->Control().MapLayers().Item(handle).ObjectType(), 0);
    EXPECT_EQ(b.Layer().Transparency(), 0) << "no other layer gets the change";
    // Undo brings the layer back untouched.
    map->RunCommand(459);
    const IKrtObject back = ByName("Roads");
    ASSERT_TRUE(back);
    EXPECT_EQ(back.Layer().Transparency(), 0);
}

TEST_P(PropertiesTest, ALayerUndoneWhileItsPropertiesArePendingGetsNothing)
{
    TfrmLayerProperties dialog(*model);
    model->Properties.IsVisible = [&] { return dialog.isVisible(); };
    model->Properties.RowsChanged = [&] { dialog.RowsChanged(); };
    model->Properties.Show = [&] { dialog.ShowFor(); };
    ASSERT_TRUE(model->AddLayer());
    EXPECT_TRUE(dialog.isVisible());
    const IKrtObject made = map->GetActiveLayer();
    const int32_t handle = made.hObject();
    dialog.Model().F.Transparency = 9;
    dialog.Model().Change(TLayerField::Transparency);
    ASSERT_NE(dialog.Model().Mask, 0);
    // Undo takes the new layer away (its steps: made, made active); the
    // main window rebuilds the list.
    for (int step = 0; step < 4 && map->Control().MapLayers().Item(handle).ObjectType() != 0; ++step)
        map->RunCommand(459);
    model->Rebuild();
    ASSERT_EQ(map->Control().MapLayers().Item(handle).ObjectType(), 0);
    EXPECT_FALSE(dialog.isVisible()) << "nothing of its layers is left to edit";
    dialog.ApplyClick();
    EXPECT_EQ(a.Layer().Transparency(), 0);
    EXPECT_EQ(b.Layer().Transparency(), 0);
}

// Scales typed into the From and To boxes are taken as typed; the lists
// keep the standard scales only.
TEST_P(PropertiesTest, TypedScalesStayOutOfTheScaleLists)
{
    TfrmLayerProperties dialog(*model);
    for (QComboBox *box : {dialog.cboFromScale, dialog.cboToScale}) {
        const int standard = box->count();
        EXPECT_EQ(EntriesAfterEntering(*box, "7777"), standard) << box->objectName().toStdString();
        EXPECT_EQ(box->currentText().toStdString(), "7777");
    }
}

// Applying a scale rebuilds the list and can put the layer under a folded
// heading, out of the rows chosen: the changes after it still reach it,
// as they were taken when the apply began, also when the dialog, seeing no
// layer chosen any more, drops what is pending.
TEST_P(PropertiesTest, ApplyTakesItsChangesAndLayersOnceAtItsStart)
{
    Set(b, [](const IKrtLayer &l) {
        l.PutVisibleFromScale(1.0 / 5000);
        l.PutVisibleToScale(1.0 / 10000);
    });
    TfrmLayerProperties dialog(*model);
    model->Properties.IsVisible = [&] { return dialog.isVisible(); };
    model->Properties.RowsChanged = [&] { dialog.RowsChanged(); };
    model->SetMode(ldmRanges);
    model->Rebuild();
    TRangeList *folded = view.Ranges.Find(5000, 10000);
    ASSERT_NE(folded, nullptr);
    folded->Expanded = false;
    model->Display();
    model->SelectOnly(RowOf("Roads"));
    dialog.ShowFor();
    ASSERT_EQ(dialog.txtName->text(), "Roads");
    TLayerPropertiesModel &m = dialog.Model();
    m.F.FromScale = "1 : 5000";
    m.Change(TLayerField::FromScale);
    m.F.ToScale = "1 : 10000";
    m.Change(TLayerField::ToScale);
    m.F.Transparency = 4;
    m.Change(TLayerField::Transparency);
    m.ColourChosen(TLayerField::LineColour, 0x00AA00);
    EXPECT_TRUE(m.Apply());
    const IKrtLayer roads = a.Layer();
    EXPECT_DOUBLE_EQ(roads.VisibleFromScale(), 1.0 / 5000);
    EXPECT_DOUBLE_EQ(roads.VisibleToScale(), 1.0 / 10000);
    EXPECT_EQ(roads.Transparency(), 40);
    EXPECT_EQ(roads.LineStyle().Color(), 0x00AA00);
    EXPECT_TRUE(model->SelectedRows().empty()) << "the layer went under the folded heading";
    EXPECT_EQ(m.Mask, 0);
    // The other layer got nothing.
    EXPECT_EQ(b.Layer().Transparency(), 0);
    EXPECT_NE(b.Layer().LineStyle().Color(), 0x00AA00);
}

TEST_P(PropertiesTest, DialogOpensAppliesAndHides)
{
    TfrmLayerProperties dialog(*model);
    model->Properties.IsVisible = [&] { return dialog.isVisible(); };
    model->Properties.RowsChanged = [&] { dialog.RowsChanged(); };
    model->SelectOnly(RowOf("Rivers"));
    dialog.ShowFor();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.txtName->text(), "Rivers");
    EXPECT_FALSE(dialog.cmdApply->isEnabled());
    dialog.cboTransparency->setCurrentIndex(6);
    Q_EMIT dialog.cboTransparency->activated(6);
    EXPECT_TRUE(dialog.cmdApply->isEnabled());
    dialog.cmdApply->click();
    EXPECT_EQ(b.Layer().Transparency(), 60);
    EXPECT_FALSE(dialog.cmdApply->isEnabled());
    // Checking Active checks the other two.
    dialog.chkVisible->setChecked(false);
    Q_EMIT dialog.chkVisible->clicked(false);
    EXPECT_FALSE(dialog.chkSelectable->isChecked());
    dialog.chkActive->setChecked(true);
    Q_EMIT dialog.chkActive->clicked(true);
    EXPECT_TRUE(dialog.chkVisible->isChecked());
    EXPECT_TRUE(dialog.chkSelectable->isChecked());
    // The layer goes: the dialog hides and drops its changes.
    MessageRecorder yes(IDYES);
    model->RemoveLayers();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.Model().Mask, 0);
}

// The width's unit changes when the other unit is chosen: a click on the
// unit already chosen leaves nothing pending, and a pixel width the list
// does not offer (shown as no entry) stays when only the unit goes back
// and forth.
TEST_P(PropertiesTest, ClickingTheChosenUnitChangesNoWidth)
{
    for (const int32_t width : {3, 12}) {
        SCOPED_TRACE(width);
        Set(b, [width](const IKrtLayer &l) {
            const IKrtLineStyle s = l.LineStyle();
            s.PutWidthInUnits(false);
            s.PutWidth(width);
            l.PutLineStyle(s);
        });
        TfrmLayerProperties dialog(*model);
        model->Properties.IsVisible = [&] { return dialog.isVisible(); };
        model->SelectOnly(RowOf("Rivers"));
        dialog.ShowFor();
        ASSERT_TRUE(dialog.rdoPixels->isChecked());
        QTest::mouseClick(dialog.rdoPixels, Qt::LeftButton, {}, QPoint(4, dialog.rdoPixels->height() / 2));
        EXPECT_TRUE(dialog.rdoPixels->isChecked());
        EXPECT_FALSE(dialog.cmdApply->isEnabled());
        EXPECT_EQ(dialog.Model().Mask, 0);

        // Metres and back to pixels: the unit is written, the width kept.
        QTest::mouseClick(dialog.rdoMetres, Qt::LeftButton, {}, QPoint(4, dialog.rdoMetres->height() / 2));
        EXPECT_TRUE(dialog.rdoMetres->isChecked());
        QTest::mouseClick(dialog.rdoPixels, Qt::LeftButton, {}, QPoint(4, dialog.rdoPixels->height() / 2));
        EXPECT_TRUE(dialog.rdoPixels->isChecked());
        ASSERT_TRUE(dialog.cmdApply->isEnabled());
        MessageRecorder box;
        dialog.cmdOk->click();
        EXPECT_TRUE(box.texts.empty());
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_FALSE(b.Layer().LineStyle().WidthInUnits());
        EXPECT_EQ(b.Layer().LineStyle().Width(), width);
    }
}

// Layers of both units chosen together show no unit and no width box: a
// width is given once a unit is chosen, and then goes to every layer.
TEST_P(PropertiesTest, LayersOfBothUnitsShowAWidthBoxOnlyOnceAUnitIsChosen)
{
    Set(a, [](const IKrtLayer &l) {
        const IKrtLineStyle s = l.LineStyle();
        s.PutWidthInUnits(false);
        s.PutWidth(3);
        l.PutLineStyle(s);
    });
    Set(b, [](const IKrtLayer &l) {
        const IKrtLineStyle s = l.LineStyle();
        s.PutWidthInUnits(true);
        s.PutWidth(25);
        l.PutLineStyle(s);
    });
    TfrmLayerProperties dialog(*model);
    model->Properties.IsVisible = [&] { return dialog.isVisible(); };
    SelectBoth();
    dialog.ShowFor();
    EXPECT_FALSE(dialog.rdoPixels->isChecked());
    EXPECT_FALSE(dialog.rdoMetres->isChecked());
    EXPECT_TRUE(dialog.cboLineWidth->isHidden());
    EXPECT_TRUE(dialog.txtLineWidth->isHidden());

    QTest::mouseClick(dialog.rdoPixels, Qt::LeftButton, {}, QPoint(4, dialog.rdoPixels->height() / 2));
    ASSERT_FALSE(dialog.cboLineWidth->isHidden());
    EXPECT_TRUE(dialog.txtLineWidth->isHidden());
    dialog.cboLineWidth->setCurrentIndex(4);
    Q_EMIT dialog.cboLineWidth->activated(4);
    MessageRecorder box;
    dialog.cmdOk->click();
    EXPECT_TRUE(box.texts.empty());
    EXPECT_FALSE(dialog.isVisible());
    for (const IKrtObject &layer : {a, b}) {
        EXPECT_FALSE(layer.Layer().LineStyle().WidthInUnits());
        EXPECT_EQ(layer.Layer().LineStyle().Width(), 5);
    }
}

// Escape is Cancel: the changes are dropped, and the dialog shown again
// reads the layers as they are.
TEST_P(PropertiesTest, EscapeDropsThePendingChanges)
{
    TfrmLayerProperties dialog(*model);
    model->Properties.IsVisible = [&] { return dialog.isVisible(); };
    model->SelectOnly(RowOf("Rivers"));
    dialog.ShowFor();
    dialog.cboTransparency->setCurrentIndex(6);
    Q_EMIT dialog.cboTransparency->activated(6);
    ASSERT_TRUE(dialog.cmdApply->isEnabled());
    QTest::keyClick(dialog.cboTransparency, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.Model().Mask, 0);
    EXPECT_EQ(b.Layer().Transparency(), 0);

    model->SelectOnly(RowOf("Roads"));
    dialog.ShowFor();
    EXPECT_EQ(dialog.txtName->text(), "Roads");
    EXPECT_EQ(dialog.cboTransparency->currentIndex(), 0);
    EXPECT_FALSE(dialog.cmdApply->isEnabled());
}

// Showing the dialog traces its activation alone; a refused metres width
// is told and its edit takes the focus, the other changes are written.
TEST_P(PropertiesTest, ShowingTracesItsActivationAndARefusedWidthTakesTheFocus)
{
    TfrmLayerProperties dialog(*model);
    model->SelectOnly(RowOf("Roads"));
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    Global().StartLog(folder.path().toStdString());
    Global().Tracer()->Model().SetMessagePump({});
    dialog.ShowFor();
    dialog.RefreshFields();
    std::vector<std::string> traced;
    for (const std::string &line : Global().Tracer()->Model().Lines())
        if (const size_t at = line.find("TfrmLayerProperties."); at != std::string::npos)
            traced.push_back(line.substr(at));
    Global().StopLog();
    EXPECT_EQ(traced, (std::vector<std::string>{
                          "TfrmLayerProperties.FormActivate()", "TfrmLayerProperties.ReadLayerProperties()",
                          "TfrmLayerProperties.Refresh()", "TfrmLayerProperties.ReadLayerProperties()"}));

    const int32_t width = a.Layer().LineStyle().Width();
    ASSERT_NE(width, 25);
    struct Case {
        const char *metres;
        bool refused;
    };
    for (const Case &c : {Case{"abc", true}, Case{"0", true}, Case{"0.25", false}}) {
        SCOPED_TRACE(c.metres);
        dialog.txtName->setFocus();
        dialog.rdoMetres->setChecked(true);
        Q_EMIT dialog.rdoMetres->clicked(true);
        // A width typed (which marks it changed), then mended to the case's.
        for (const char *typed : {"0.5", c.metres}) {
            dialog.txtLineWidth->setText(typed);
            Q_EMIT dialog.txtLineWidth->textEdited(typed);
        }
        dialog.cboTransparency->setCurrentIndex(3);
        Q_EMIT dialog.cboTransparency->activated(3);
        MessageRecorder box;
        dialog.cmdApply->click();
        EXPECT_EQ(box.texts, c.refused
                                 ? std::vector<std::string>{"Line width is not a valid numerical value."}
                                 : std::vector<std::string>{});
        EXPECT_EQ(dialog.focusWidget() == dialog.txtLineWidth, c.refused);
        EXPECT_EQ(a.Layer().Transparency(), 30) << "the other change is written";
        EXPECT_EQ(a.Layer().LineStyle().Width(), c.refused ? width : 25);
        Set(a, [](const IKrtLayer &l) { l.PutTransparency(0); });
        dialog.RefreshFields();
    }
}

// Shown again while changes wait, the dialog takes the theme list again
// and keeps what was typed and chosen.
TEST_P(PropertiesTest, ShowingWithChangesPendingTakesTheThemesAgain)
{
    TfrmLayerProperties dialog(*model);
    model->SelectOnly(RowOf("Roads"));
    dialog.ShowFor();
    ASSERT_EQ(dialog.cboTheme->findText("Root"), 0);
    dialog.cboTheme->setCurrentIndex(0);
    Q_EMIT dialog.cboTheme->activated(0);
    dialog.cboTransparency->setCurrentIndex(4);
    Q_EMIT dialog.cboTransparency->activated(4);
    ASSERT_TRUE(dialog.cmdApply->isEnabled());

    ASSERT_TRUE(AddThemeGroup(*map, "Water"));

    dialog.ShowFor();
    EXPECT_NE(dialog.cboTheme->findText("Water"), -1) << "the new theme is offered";
    EXPECT_EQ(dialog.cboTheme->currentText(), "Root");
    EXPECT_EQ(dialog.cboTransparency->currentIndex(), 4) << "the pending change stays";
    EXPECT_TRUE(dialog.cmdApply->isEnabled());
}

// Two themes of one name: the second one chosen in the theme box is the one
// the layer joins, not the first of that name.
TEST_P(PropertiesTest, TheThemeChosenIsTheOneItsLayerJoinsWhenTwoShareAName)
{
    const IKrtObject root = map->GetRootGroup();
    if (!root)
        GTEST_SKIP() << "no Root group to hang themes below";
    const std::vector<IKrtObject> waters = TwoThemesNamedWater();
    ASSERT_EQ(waters.size(), 2u) << "a theme not added";
    model->SelectOnly(RowOf("Roads"));
    props->Read();
    const std::vector<std::string> want{"Root", "Water", "Water"};
    ASSERT_EQ(props->F.Themes, want);
    props->F.Theme = 2;
    props->Change(TLayerField::Theme);
    EXPECT_TRUE(props->Apply());
    EXPECT_EQ(a.Layer().Theme().hObject(), waters[1].hObject());
    props->Read();
    props->F.Theme = 1;
    props->Change(TLayerField::Theme);
    EXPECT_TRUE(props->Apply());
    EXPECT_EQ(a.Layer().Theme().hObject(), waters[0].hObject());
}

// Every change names in the trace the control it came from.
TEST_P(PropertiesTest, EachChangeTracesItsControl)
{
    model->SelectOnly(RowOf("Roads"));
    props->Read();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    Global().StartLog(folder.path().toStdString());
    Global().Tracer()->Model().SetMessagePump({});
    const struct {
        TLayerField field;
        const char *control;
    } cases[] = {
        {TLayerField::Name, "txtName"},
        {TLayerField::Transparency, "cboTransparency"},
        {TLayerField::Selectable, "chkSelectable"},
        {TLayerField::MetresText, "txtLineWidth"},
        {TLayerField::FillColour, "txtFillColour"},
        {TLayerField::Hatch, "cboHatching"},
    };
    for (const auto &c : cases)
        props->Change(c.field);
    std::vector<std::string> traced;
    for (const std::string &line : Global().Tracer()->Model().Lines())
        if (const size_t at = line.find("TfrmLayerProperties.ValueChanged("); at != std::string::npos)
            traced.push_back(line.substr(at));
    Global().StopLog();
    ASSERT_EQ(traced.size(), std::size(cases));
    for (size_t i = 0; i < traced.size(); ++i)
        EXPECT_EQ(traced[i], std::string("TfrmLayerProperties.ValueChanged(") + cases[i].control + ")");
}

// Confirms the dialog's pending changes one of the three ways that apply
// them (closing answers Yes), and gives the messages that hold the word.
namespace {
enum ConfirmWay { Ok, Apply, CloseYes };
std::vector<std::string> ConfirmedMessages(TfrmLayerProperties &dialog, ConfirmWay way,
                                           const std::string &word)
{
    MessageRecorder box(IDYES);
    if (way == Ok)
        dialog.cmdOk->click();
    else if (way == Apply)
        dialog.cmdApply->click();
    else
        dialog.close();
    std::vector<std::string> found;
    for (const std::string &t : box.texts)
        if (t.find(word) != std::string::npos)
            found.push_back(t);
    return found;
}
} // namespace

// A layer number that is no integer stops OK, Apply and the close
// question's Yes alike: the box names the number as typed (in the
// system's code page), its edit takes the focus, the dialog stays open
// with the rest pending, and the mended number then goes through.
TEST_P(PropertiesTest, ARefusedNumberKeepsTheDialogOpenOnIt)
{
    TfrmLayerProperties dialog(*model);
    model->Properties.IsVisible = [&] { return dialog.isVisible(); };
    model->SelectOnly(RowOf("Rivers"));
    const int32_t number = b.Layer().Number();
    for (const ConfirmWay way : {Ok, Apply, CloseYes}) {
        SCOPED_TRACE(int(way));
        dialog.ShowFor();
        ASSERT_TRUE(dialog.isVisible());
        dialog.txtName->setFocus();
        dialog.cboTransparency->setCurrentIndex(4);
        Q_EMIT dialog.cboTransparency->activated(4);
        const QString typed = QString::fromUtf8("12\u00e9");
        dialog.txtNumber->setText(typed);
        Q_EMIT dialog.txtNumber->textEdited(typed);
        EXPECT_EQ(ConfirmedMessages(dialog, way, "integer"),
                  std::vector<std::string>{"'12\xE9' is not a valid integer value."});
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.focusWidget(), dialog.txtNumber);
        EXPECT_EQ(dialog.txtNumber->text(), typed);
        EXPECT_TRUE(dialog.cmdApply->isEnabled()) << "the changes stay pending";
        EXPECT_EQ(b.Layer().Number(), number);
        EXPECT_EQ(b.Layer().Transparency(), 0) << "the field after the number is not written";

        const QString mended = QString::number(number);
        dialog.txtNumber->setText(mended);
        Q_EMIT dialog.txtNumber->textEdited(mended);
        MessageRecorder none(IDYES);
        dialog.cmdOk->click();
        EXPECT_EQ(none.texts, std::vector<std::string>{});
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(b.Layer().Transparency(), 40);
        Set(b, [](const IKrtLayer &l) { l.PutTransparency(0); });
    }
}

// A number the map does not take (another layer's, or one it keeps to
// itself) is not given in silence: the apply stops there as for a slip,
// with the dialog open on the number and the rest pending.
TEST_P(PropertiesTest, ANumberTheMapRefusesKeepsTheDialogOpenOnIt)
{
    TfrmLayerProperties dialog(*model);
    model->Properties.IsVisible = [&] { return dialog.isVisible(); };
    model->SelectOnly(RowOf("Rivers"));
    const int32_t number = b.Layer().Number();
    const int32_t taken = a.Layer().Number();
    ASSERT_NE(number, taken);
    for (const int32_t refused : {taken, int32_t(99), int32_t(70000)}) {
        SCOPED_TRACE(refused);
        dialog.ShowFor();
        ASSERT_TRUE(dialog.isVisible());
        dialog.txtName->setFocus();
        dialog.cboTransparency->setCurrentIndex(4);
        Q_EMIT dialog.cboTransparency->activated(4);
        const QString typed = QString::number(refused);
        dialog.txtNumber->setText(typed);
        Q_EMIT dialog.txtNumber->textEdited(typed);
        EXPECT_EQ(
            ConfirmedMessages(dialog, Ok, "number"),
            std::vector<std::string>{"Layer number " + std::to_string(refused) + " is in use or reserved."});
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.focusWidget(), dialog.txtNumber);
        EXPECT_TRUE(dialog.cmdApply->isEnabled()) << "the changes stay pending";
        EXPECT_EQ(b.Layer().Number(), number);
        EXPECT_EQ(b.Layer().Transparency(), 0) << "the field after the number is not written";

        const QString mended = QString::number(number);
        dialog.txtNumber->setText(mended);
        Q_EMIT dialog.txtNumber->textEdited(mended);
        MessageRecorder none(IDYES);
        dialog.cmdOk->click();
        EXPECT_EQ(none.texts, std::vector<std::string>{});
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(b.Layer().Transparency(), 40);
        Set(b, [](const IKrtLayer &l) { l.PutTransparency(0); });
    }

    // One number for two layers: the first takes it, the second cannot.
    SelectBoth();
    props->Read();
    props->F.Number = "150";
    props->Change(TLayerField::Number);
    MessageRecorder box;
    EXPECT_FALSE(props->Apply());
    EXPECT_EQ(box.texts, std::vector<std::string>{"Layer number 150 is in use or reserved."});
    EXPECT_TRUE(props->NumberRefused);
    EXPECT_EQ(int(a.Layer().Number() == 150) + int(b.Layer().Number() == 150), 1);
}

// A scale typed with a slip would read as no number, which lifts the
// layer's limit: Apply, OK and closing with Yes refuse it instead, naming
// its field, with the dialog left open on that field, its text chosen and
// nothing applied. Corrected, OK takes every change.
TEST_P(PropertiesTest, ARefusedScaleKeepsTheDialogOpenOnIt)
{
    TfrmLayerProperties dialog(*model);
    model->Properties.IsVisible = [&] { return dialog.isVisible(); };
    model->SelectOnly(RowOf("Rivers"));
    Set(b, [](const IKrtLayer &l) {
        l.PutVisibleFromScale(1.0 / 5000);
        l.PutVisibleToScale(1.0 / 50000);
    });
    const struct {
        bool from;
        const char *typed;
        ConfirmWay way;
    } cases[] = {
        {true, "1 : 2500O", Apply},
        {true, "1 : 25,000", Ok},
        {true, "25000", CloseYes},
        {true, "1 : abc", Apply},
        {false, "1 : 5000x", Ok},
        {false, "1 : 5OOO0", Apply},
        // A letter beyond ASCII is named in the box in the system's code page.
        {false, "1 : 5000\xC2\xBD", Ok},
        {true, "1 : 2\xC3\xA9", CloseYes},
        // A minus slipped in: a layer limit below nothing that the dialog
        // would show back as "1 : 1".
        {true, "1 : -5000", Apply},
        {false, "1 : -1e308", Ok},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.from ? "from " : "to ") + "\"" + c.typed + "\" way " +
                     std::to_string(c.way));
        QComboBox *box = c.from ? dialog.cboFromScale : dialog.cboToScale;
        dialog.ShowFor();
        ASSERT_TRUE(dialog.isVisible());
        dialog.cboTransparency->setCurrentIndex(4);
        Q_EMIT dialog.cboTransparency->activated(4);
        box->lineEdit()->clear();
        const QString typed = QString::fromUtf8(c.typed);
        // The test library types ASCII keys only; a letter beyond it is put
        // in as a typed text is.
        if (typed.toLatin1() == QByteArray(c.typed))
            QTest::keyClicks(box->lineEdit(), typed);
        else
            box->lineEdit()->insert(typed);
        dialog.txtName->setFocus();
        EXPECT_EQ(ConfirmedMessages(dialog, c.way, "scale"),
                  std::vector<std::string>{"'" + ToWindows1252(typed) + "' is not a valid scale for \"" +
                                           (c.from ? "Visible from" : "Visible to") +
                                           "\": type 1 : and a number, or 1 : Infinity."});
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_TRUE(dialog.focusWidget() == box || dialog.focusWidget() == box->lineEdit());
        EXPECT_EQ(box->currentText(), typed);
        EXPECT_EQ(box->lineEdit()->selectedText(), typed);
        EXPECT_TRUE(dialog.cmdApply->isEnabled()) << "the changes stay pending";
        EXPECT_EQ(b.Layer().Transparency(), 0) << "nothing is applied";
        EXPECT_DOUBLE_EQ(b.Layer().VisibleFromScale(), 1.0 / 5000);
        EXPECT_DOUBLE_EQ(b.Layer().VisibleToScale(), 1.0 / 50000);

        const QString mended = c.from ? QStringLiteral("1 : 7777") : QStringLiteral("1 : Infinity");
        box->lineEdit()->clear();
        QTest::keyClicks(box->lineEdit(), mended);
        MessageRecorder none(IDYES);
        dialog.cmdOk->click();
        EXPECT_EQ(none.texts, std::vector<std::string>{});
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(b.Layer().Transparency(), 40);
        if (c.from)
            EXPECT_DOUBLE_EQ(b.Layer().VisibleFromScale(), 1.0 / 7777);
        else
            EXPECT_EQ(b.Layer().VisibleToScale(), 0.0);
        Set(b, [](const IKrtLayer &l) {
            l.PutTransparency(0);
            l.PutVisibleFromScale(1.0 / 5000);
            l.PutVisibleToScale(1.0 / 50000);
        });
    }
}

// Tab walks the fields as they are laid out: each line width choice is
// followed by its own width box, then the colour and the style.
TEST_P(PropertiesTest, TabFollowsTheLayout)
{
    TfrmLayerProperties dialog(*model);
    model->SelectOnly(RowOf("Rivers"));
    dialog.ShowFor();
    const std::vector<QWidget *> laidOut = {dialog.rdoPixels,    dialog.cboLineWidth,  dialog.rdoMetres,
                                            dialog.txtLineWidth, dialog.txtLineColour, dialog.cboLineStyle,
                                            dialog.chkFill,      dialog.txtFillColour, dialog.cboHatching,
                                            dialog.txtName,      dialog.cboTheme,      dialog.cboTransparency,
                                            dialog.txtNumber,    dialog.cboFromScale,  dialog.cboToScale,
                                            dialog.chkVisible,   dialog.chkSelectable, dialog.chkActive,
                                            dialog.cmdOk,        dialog.cmdCancel,     dialog.cmdApply};
    EXPECT_EQ(TabOrderOf(dialog, laidOut), laidOut);
}

INSTANTIATE_TEST_SUITE_P(Controls, PropertiesTest, ::testing::ValuesIn(ControlKinds()), KindName);

// Keys typed inside a field's text go where the cursor is, one after the
// other: the dialog's refresh after each key leaves the cursor in place.
TEST_P(PropertiesTest, TypingInsideAFieldKeepsTheCursorWhereItIs)
{
    TfrmLayerProperties dialog(*model);
    model->Properties.IsVisible = [&] { return dialog.isVisible(); };
    model->SelectOnly(RowOf("Rivers"));
    dialog.ShowFor();
    ASSERT_EQ(dialog.txtName->text(), "Rivers");
    dialog.txtName->setFocus();
    dialog.txtName->setCursorPosition(1);
    QTest::keyClicks(dialog.txtName, "ai");
    EXPECT_EQ(dialog.txtName->text(), "Raiivers");
    EXPECT_EQ(dialog.txtName->cursorPosition(), 3);
    dialog.txtNumber->setFocus();
    const QString number = dialog.txtNumber->text();
    dialog.txtNumber->setCursorPosition(0);
    QTest::keyClicks(dialog.txtNumber, "12");
    EXPECT_EQ(dialog.txtNumber->text(), "12" + number);
    EXPECT_EQ(dialog.txtNumber->cursorPosition(), 2);
    QLineEdit *scale = dialog.cboToScale->lineEdit();
    scale->setFocus();
    scale->setText("1 : 5000");
    scale->setCursorPosition(4);
    QTest::keyClicks(scale, "12");
    EXPECT_EQ(dialog.cboToScale->currentText(), "1 : 125000");
    EXPECT_EQ(scale->cursorPosition(), 6);
}
