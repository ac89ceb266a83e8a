// First: the kernel's headers use a name that Qt's headers define as a macro.
#include "engine/kernel/module_startup.h"
#include "engine/view/projection/unit_table.h"

#include "engine/view/dialogs/bitmap_push_button.h"
#include "engine/view/dialogs/coordinate_system_dialog.h"
#include "engine/view/dialogs/list_with_edit.h"
#include "platform/message_box.h"
#include "platform/modal_dialog.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

#include <vector>

namespace {

class CoordinateSystemTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(MapLibraryStartup(), 1); }
    void TearDown() override { SetModalDialogHook({}); }

    // Shows the dialog and types the text over the datum field's own;
    // answers the field, which keeps the focus.
    static QLineEdit *TypeDatum(QDialog &d, const char *typed)
    {
        d.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
        QLineEdit *field = DialogItemAs<QComboBox>(&d, 614)->lineEdit();
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, QString::fromLatin1(typed));
        return field;
    }
};

TEST_F(CoordinateSystemTest, UnitsFollowTheKindAndOkNeedsAListedUnit)
{
    CoordinateSystemModel m(3, 4, 0);
    EXPECT_FALSE(m.Spheric());
    EXPECT_EQ(m.UnitIds(), (std::vector<int>{1, 2, 3, 4, 5, 9, 10, 11, 12, 13, 14, 15}));
    EXPECT_EQ(m.UnitNames()[size_t(m.UnitPosition())], "meter");
    EXPECT_TRUE(m.CanAccept());

    m.SetSpheric(true);
    EXPECT_EQ(m.UnitIds().size(), 3u) << "the angle units";
    EXPECT_FALSE(m.CanAccept()) << "a length unit is no spheric unit";
    m.ChooseUnit("no such unit");
    EXPECT_FALSE(m.CanAccept());
    m.ChooseUnit(m.UnitNames()[1]);
    EXPECT_TRUE(m.CanAccept());
    EXPECT_EQ(m.Kind(), 4);
    EXPECT_EQ(m.Unit(), m.UnitIds()[1]);

    struct Case {
        int kind;
        bool spheric;
    } kinds[] = {{3, false}, {4, true}, {7, true}, {0, false}};
    for (const Case &c : kinds)
        EXPECT_EQ(CoordinateSystemModel(c.kind, 4, 0).Spheric(), c.spheric) << c.kind;
}

TEST_F(CoordinateSystemTest, DatumsShowTheirEllipsoid)
{
    const std::vector<std::string> names = DatumNames();
    ASSERT_GT(names.size(), 40u);
    EXPECT_EQ(names[0], "<None>");
    CoordinateSystemModel m(3, 4, 0);
    EXPECT_EQ(m.Ellipsoid(), "");
    m.ChooseDatum(40);
    EXPECT_EQ(m.Ellipsoid(), "International");
    m.ChooseDatum(5000);
    EXPECT_EQ(m.Ellipsoid(), "") << "a row outside the table";
}

TEST_F(CoordinateSystemTest, TheDialogEditsTheTripleOnlyWhenConfirmed)
{
    int kind = 3, unit = 4, datum = 40;
    bool okAtStart = false, okAfterSwitch = true;
    QString unitShown, ellipsoidShown, picture;
    int unitsAfterSwitch = 0;
    auto answer = [&](QDialog &d, int id, int button) {
        EXPECT_EQ(id, CCoordSystemDlg::kTemplateId);
        EXPECT_EQ(d.windowTitle(), "Coordinate system");
        auto *units = DialogItemAs<ListWithEdit>(&d, 625);
        auto *ok = DialogItemAs<QPushButton>(&d, IDOK);
        unitShown = units->currentText();
        okAtStart = ok->isEnabled();
        ellipsoidShown = DialogItemAs<QLabel>(&d, 631)->text();
        DialogItemAs<QRadioButton>(&d, 601)->click(); // spheric
        unitsAfterSwitch = units->count();
        okAfterSwitch = ok->isEnabled();
        picture = DialogItemAs<CBitmapPushButton>(&d, 624)->text();
        EXPECT_FALSE(DialogItemAs<CBitmapPushButton>(&d, 624)->CurrentImage().isNull()) << "its picture";
        units->List()->setCurrentRow(0);
        auto *datums = DialogItemAs<QComboBox>(&d, 614);
        datums->setCurrentIndex(0);
        Q_EMIT datums->activated(0);
        DialogItemAs<QPushButton>(&d, button)->click();
        return d.result();
    };
    SetModalDialogHook([&](QDialog &d, int id) { return answer(d, id, IDCANCEL); });
    EXPECT_EQ(EditCoordinateSystem(&kind, &unit, &datum, 0), IDCANCEL);
    EXPECT_EQ(unitShown, "meter");
    EXPECT_TRUE(okAtStart);
    EXPECT_EQ(ellipsoidShown, "International");
    EXPECT_EQ(unitsAfterSwitch, 3);
    EXPECT_FALSE(okAfterSwitch);
    EXPECT_EQ(picture, "SPHERIC");
    EXPECT_EQ(kind, 3) << "cancel leaves the triple";
    EXPECT_EQ(unit, 4);
    EXPECT_EQ(datum, 40);

    SetModalDialogHook([&](QDialog &d, int id) { return answer(d, id, IDOK); });
    EXPECT_EQ(EditCoordinateSystem(&kind, &unit, &datum, 0), IDOK);
    EXPECT_EQ(kind, 4);
    EXPECT_EQ(unit, CoordinateSystemModel(4, 0, 0).UnitIds()[0]);
    EXPECT_EQ(datum, 0);
    EXPECT_EQ(EditCoordinateSystem(nullptr, &unit, &datum, 0), IDCANCEL);
}

// A double click on a unit chooses it and ends the dialog as "OK" does;
// the first click alone only chooses.
TEST_F(CoordinateSystemTest, ADoubleClickOnAUnitActsAsOk)
{
    int kind = 3, unit = 4, datum = 40;
    int shownBefore = -1;
    QString edited;
    bool endedByFirstClick = true;
    SetModalDialogHook([&](QDialog &d, int) {
        d.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
        DialogItemAs<QRadioButton>(&d, 601)->click(); // spheric: no unit chosen
        auto *units = DialogItemAs<ListWithEdit>(&d, 625);
        shownBefore = units->currentIndex();
        QListWidget *list = units->List();
        list->scrollToItem(list->item(2));
        const QPoint at = list->visualItemRect(list->item(2)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        endedByFirstClick = d.result() == IDOK;
        edited = units->Edit()->text();
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        return d.result() == IDOK ? IDOK : IDCANCEL;
    });
    EXPECT_EQ(EditCoordinateSystem(&kind, &unit, &datum, 0), IDOK);
    EXPECT_EQ(shownBefore, -1);
    EXPECT_FALSE(endedByFirstClick);
    const std::vector<int> angles = CoordinateSystemModel(4, 0, 0).UnitIds();
    ASSERT_EQ(angles.size(), 3u);
    EXPECT_EQ(edited.toStdString(), UnitLongName(angles[2]));
    EXPECT_EQ(kind, 4);
    EXPECT_EQ(unit, angles[2]);
    EXPECT_EQ(datum, 40);
}

// A datum typed into the datum field is the datum the dialog returns, when
// "OK" is clicked without leaving the field first; a text that names no
// datum keeps the one chosen before, and the ellipsoid follows the datum.
TEST_F(CoordinateSystemTest, ATypedDatumIsTheOneConfirmed)
{
    const struct {
        const char *typed;
        int datum;
        const char *ellipsoid;
    } cases[] = {
        {"WGS-84", 116, "WGS-84"},
        {"Tokyo_mean", 110, "Bessel_1841"},
        {"no such datum", 40, "International"},
    };
    for (const auto &c : cases) {
        int kind = 3, unit = 4, datum = 40;
        QString ellipsoid;
        SetModalDialogHook([&](QDialog &d, int) {
            TypeDatum(d, c.typed);
            ellipsoid = DialogItemAs<QLabel>(&d, 631)->text();
            QTest::mouseClick(DialogItemAs<QPushButton>(&d, IDOK), Qt::LeftButton);
            return d.result() == IDOK ? IDOK : IDCANCEL;
        });
        EXPECT_EQ(EditCoordinateSystem(&kind, &unit, &datum, 0), IDOK) << c.typed;
        EXPECT_EQ(datum, c.datum) << c.typed;
        EXPECT_EQ(ellipsoid.toStdString(), c.ellipsoid) << c.typed;
    }
}

// Tab goes through the dialog as it is laid out: the kind, its picture, the
// datums, the units, then the buttons.
TEST_F(CoordinateSystemTest, TabFollowsTheLayout)
{
    int kind = 3, unit = 4, datum = 40;
    std::vector<int> order;
    SetModalDialogHook([&](QDialog &d, int) {
        for (QWidget *w = d.nextInFocusChain(); w && w != &d; w = w->nextInFocusChain()) {
            if (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisibleTo(&d))
                continue;
            // A compound control counts once, by its own identifier.
            QWidget *named = w;
            while (named && named != &d && named->objectName().toInt() == 0)
                named = named->parentWidget();
            const int id = named && named != &d ? named->objectName().toInt() : 0;
            if (id && (order.empty() || order.back() != id))
                order.push_back(id);
        }
        return IDCANCEL;
    });
    EditCoordinateSystem(&kind, &unit, &datum, 0);
    // The kind's two radios are one stop, at the one checked: Cartesian.
    EXPECT_EQ(order, (std::vector<int>{602, 624, 614, 625, IDOK, IDCANCEL, 57670}));
}

} // namespace

namespace {

// Enter in either field confirms the dialog as its "OK" does (a datum typed
// in the datum field is the one confirmed); Escape leaves the caller's
// triple as it was.
TEST_F(CoordinateSystemTest, EnterConfirmsFromEitherFieldAndEscapeCancels)
{
    const struct {
        int field; // 614 the datum field, 625 the unit field
        Qt::Key key;
        int result, datum;
    } cases[] = {
        {614, Qt::Key_Return, IDOK, 116},
        {625, Qt::Key_Return, IDOK, 116},
        {614, Qt::Key_Escape, IDCANCEL, 40},
        {625, Qt::Key_Escape, IDCANCEL, 40},
    };
    for (const auto &c : cases) {
        int kind = 3, unit = 4, datum = 40;
        SetModalDialogHook([&](QDialog &d, int) {
            QLineEdit *datumField = TypeDatum(d, "WGS-84");
            QWidget *field = c.field == 614 ? static_cast<QWidget *>(datumField)
                                            : DialogItemAs<ListWithEdit>(&d, 625)->Edit();
            field->setFocus();
            QTest::keyClick(field, c.key);
            return d.result() == IDOK ? IDOK : d.result() == 0 ? -1 : IDCANCEL;
        });
        EXPECT_EQ(EditCoordinateSystem(&kind, &unit, &datum, 0), c.result) << c.field << " " << c.key;
        EXPECT_EQ(datum, c.datum) << c.field << " " << c.key;
        EXPECT_EQ(unit, 4) << c.field << " " << c.key;
    }
}

} // namespace
