// Every tool tab as the editor builds it: in the width the editor gives the
// tool pages, and already on the screen when the tool first shows it. A
// control made there and not shown as it is placed stays hidden for good,
// and a caption wider than its control is cut.
#include "editing_fixture.h"

#include "editor/shell/tools/tool_base.h"
#include "editor/shell/tools/tool_manager.h"
#include "editor/tools/shapes_tool.h"
#include "editor/tools/skerrow_tool.h"
#include "editor/tools/transform_tool.h"
#include "editor/tools/trees_tool.h"
#include "editor/tools/tab_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStyle>

#include <memory>
#include <string>
#include <vector>

namespace {

// The width of a tool page in the editor's left panel of 240 pixels.
constexpr int kTabWidth = 236;

class TabsOnScreen : public EditingTest {};

// A control hidden without being hidden on purpose, nor inside a control
// that is.
bool LeftHidden(const QWidget *w, const QWidget *tab)
{
    if (w->isWindow() || w->isVisible() || w->testAttribute(Qt::WA_WState_ExplicitShowHide))
        return false;
    for (const QWidget *p = w->parentWidget(); p && p != tab; p = p->parentWidget())
        if (!p->isVisible())
            return false;
    return true;
}

// The caption of a control that shows one on a line, or in lines that
// wrap; empty when the caption fits (or there is none).
std::string CutCaption(const QWidget *w)
{
    if (auto *wrapped = dynamic_cast<const TWrapCheckBox *>(w))
        return wrapped->CaptionFits() ? std::string() : wrapped->text().toStdString();
    QString text;
    int room = w->width();
    if (auto *b = qobject_cast<const QAbstractButton *>(w)) {
        text = b->text();
        if (qobject_cast<const QCheckBox *>(w) || qobject_cast<const QRadioButton *>(w))
            room -= w->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, w) +
                    w->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, w);
    } else if (auto *g = qobject_cast<const QGroupBox *>(w)) {
        // The title sits in the frame's top edge, a few pixels in from
        // either side.
        text = g->title();
        room -= 2 * g->style()->pixelMetric(QStyle::PM_LayoutLeftMargin, nullptr, w);
    } else if (auto *e = qobject_cast<const QLineEdit *>(w); e && e->isReadOnly() && !e->hasFrame()) {
        // A borderless read-only box reads as a caption.
        text = e->text();
        room -= 4;
    } else if (auto *l = qobject_cast<const QLabel *>(w)) {
        text = l->text();
        if (l->wordWrap())
            return l->heightForWidth(l->width()) <= l->height() ? std::string() : text.toStdString();
    }
    text.remove(u'&');
    return text.isEmpty() || w->fontMetrics().horizontalAdvance(text) <= room ? std::string()
                                                                              : text.toStdString();
}

TEST_P(TabsOnScreen, EveryTabShowsTheControlsItPlacesAndTheirWholeCaptions)
{
    // One line selected: the Parallels tab shows its enclose box.
    Poly({{0, 0}, {1000, 0}}, true).PutIsSelected(true);
    map->UpdateSelectionTypes();
    std::vector<std::unique_ptr<TToolTab>> tabs;
    int built = 0;
    for (int i = 0; i < mgr->Tools().Count(); ++i) {
        auto *tool = dynamic_cast<TORVUITool *>(mgr->Tools().Items(i));
        if (!tool)
            continue;
        auto tab = std::make_unique<TToolTab>();
        tab->resize(kTabWidth, 700);
        tab->show();
        QApplication::processEvents();
        if (!mgr->AttachTab(tool->Id(), tab.get()))
            continue;
        mgr->ActivateUITools(tool->Id());
        QApplication::processEvents();
        if (!tool->UIBuilt())
            continue;
        ++built;
        // The Shapes tab recaptions its options and dimensions by shape and
        // measurement: every state is looked at.
        std::vector<std::pair<int, int>> states{{-1, -1}};
        if (auto *shapes = dynamic_cast<TShapesTool *>(tool))
            for (int shape = 0; shape < 3; ++shape)
                for (int option = 0; option < 4; ++option)
                    states.emplace_back(shape, option);
        for (const auto &[shape, option] : states) {
            if (shape >= 0) {
                auto *shapes = dynamic_cast<TShapesTool *>(tool);
                shapes->SetShape(shape);
                shapes->SetOption(option);
                shapes->SetShape(shape);
                // The information line as a large polygon selected shows it.
                shapes->Info()->setText(" Polygon : 10000 nodes. Select a node ...");
                QApplication::processEvents();
            }
            // The widest texts the tabs' labels take while they are used.
            if (auto *transform = dynamic_cast<TTransformTool *>(tool))
                transform->Bearing()->setText(QString::fromUtf8("Bearing = 359\u00B0"));
            if (auto *skerrow = dynamic_cast<TSkerrowTool *>(tool)) {
                skerrow->StatusLabel()->setText("Not Connected");
                skerrow->MessageLabel()->setText("Downloading Datasets ...");
            }
            // The trees tabs' notes as their check boxes change them.
            if (auto *trees = dynamic_cast<TTreesTool *>(tool); trees && !trees->MoreStemsCheck->isChecked())
                trees->MoreStemsCheck->click();
            if (auto *aus = dynamic_cast<TAusTreesTool *>(tool))
                for (QCheckBox *box : {aus->DbhCircumference.data(), aus->TrunkCircumference.data()})
                    if (!box->isChecked())
                        box->click();
            if (QWidget *total = tab->findChild<QWidget *>("edtScheduleTotal"))
                total->setProperty("text", "Total area of 1000 parcels is 123456.78 Hectares");
            QApplication::processEvents();
            for (QWidget *w : tab->findChildren<QWidget *>()) {
                const std::string where =
                    "tool " + std::to_string(tool->Id()) +
                    (shape >= 0 ? " shape " + std::to_string(shape) + " option " + std::to_string(option)
                                : std::string()) +
                    ": " + w->metaObject()->className() + " \"" + w->objectName().toStdString() + "\"";
                EXPECT_FALSE(LeftHidden(w, tab.get())) << where << " is hidden";
                if (!w->isVisible())
                    continue;
                // A control reaching past the tab's right edge is cut by it.
                if (w->parentWidget() == tab.get())
                    EXPECT_LE(w->geometry().right(), kTabWidth - 1) << where << " reaches past the tab";
                std::vector<QString> captions{QString()};
                // The enclose box's caption for a selected polygon too.
                if (w->objectName() == "cbEnclose")
                    captions.push_back("Create a closed border area (buffer)");
                for (const QString &caption : captions) {
                    auto *button = qobject_cast<QAbstractButton *>(w);
                    const QString before = button ? button->text() : QString();
                    if (button && !caption.isEmpty())
                        button->setText(caption);
                    EXPECT_EQ(CutCaption(w), "") << where << " cuts its caption";
                    if (button)
                        button->setText(before);
                }
            }
        }
        tabs.push_back(std::move(tab));
    }
    EXPECT_GT(built, 10) << "the tool tabs were built";
}

// The trees tabs can be opened at start, before the window has its size:
// they are then built at the narrowest width they take (220 pixels), and
// every caption still shows whole, also the notes their check boxes change.
TEST_P(TabsOnScreen, TheTreesTabsBuiltAtStartShowTheirCaptionsWhole)
{
    for (const uint8_t id : {kTreesToolId, kAusTreesToolId}) {
        auto tab = std::make_unique<TToolTab>();
        tab->resize(120, 700);
        tab->show();
        QApplication::processEvents();
        ASSERT_NE(mgr->AttachTab(id, tab.get()), nullptr);
        mgr->ActivateUITools(id);
        QApplication::processEvents();
        ASSERT_LE(tab->width(), 220) << "built at the narrowest width";
        for (bool ticked : {false, true}) {
            if (ticked) {
                if (auto *trees = dynamic_cast<TTreesTool *>(mgr->FindTool(id)))
                    trees->MoreStemsCheck->click();
                if (auto *aus = dynamic_cast<TAusTreesTool *>(mgr->FindTool(id))) {
                    aus->DbhCircumference->click();
                    aus->TrunkCircumference->click();
                }
                QApplication::processEvents();
            }
            for (QWidget *w : tab->findChildren<QWidget *>())
                if (w->isVisible()) {
                    EXPECT_EQ(CutCaption(w), "") << "tool " << int(id) << (ticked ? " ticked" : "") << ": "
                                                 << w->metaObject()->className();
                }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Controls, TabsOnScreen, ::testing::ValuesIn(ControlKinds()), KindName);

} // namespace
