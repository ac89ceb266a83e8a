/*
 * Runs map tests from a modal Qt dialog and shows their progress and reports. A click hands its
 * button id to the model, which looks the test up, sends the running text through a status
 * callback, calls the test and returns an Outcome. The dialog then puts the done text in its
 * status line and opens a box if the caption is not empty. The texts test and the sorting first
 * ask for their options in a dialog of their own. The work runs synchronously inside the click,
 * and the undo history is reset once, after the main dialog has closed.
 */
#include "engine/editing/tools/map_expert_dialog.h"

#include "engine/editing/window_level/window_view.h"
#include "engine/kernel/undo.h"
#include "platform/message_box.h"
#include "platform/modal_dialog.h"
#include "platform/wait_cursor.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <utility>

namespace {

// One button's test. The function pointer gives tests of differing signatures one shape, so Run
// can call them alike; the int they return is dropped.
struct SingleTest {
    int id;
    const char *running, *done, *caption;
    void (*run)(HWND window, std::string *report);
};

// Found by id, so the order of rows is free. The lambdas capture nothing, which lets them convert
// to the plain pointer in SingleTest. The bounds row has an empty caption because BoundExpert
// writes no report: its end shows in the status line only.
constexpr SingleTest kTests[] = {
    {EXPERT_BUTTON_POLYGONS, "Polygons/Polylines Operations...", "Polygons/Polylines Done!",
     "Polygon/Polyline Expert", [](HWND w, std::string *r) { PolygonsPolylinesExpert(w, r, nullptr); }},
    {EXPERT_BUTTON_IDENTIFIERS, "Identifires Operations...", "Identifires Done!", "Identiffires Expert",
     [](HWND w, std::string *r) { IdentifiersExpert(w, r); }},
    {EXPERT_BUTTON_GROUPS, "Groups Operations...", "Groups Done!", "Groups Expert",
     [](HWND w, std::string *r) { GroupsExpert(w, r, nullptr); }},
    {EXPERT_BUTTON_KERNEL, "Kernel Operations...", "Kernel Done!", "Kernel Expert",
     [](HWND w, std::string *r) { KernelExpert(w, r); }},
    {EXPERT_BUTTON_BOUNDS, "Boundings Setting...", "Boundings Done!", "",
     [](HWND w, std::string *) { BoundExpert(w); }},
    {EXPERT_BUTTON_DOUGHNUTS, "Removing doughnut flag...", "Doughnuts Done!", "Doughnuts Expert",
     [](HWND w, std::string *r) { DoghnutsExpert(w, r); }},
    {EXPERT_BUTTON_REFERENCES, "References Operations...", "References Done!", "References Expert",
     [](HWND w, std::string *r) { ReferencesExpert(w, r); }},
    {EXPERT_BUTTON_LAYERS, "Layers Operations...", "Layers Done!", "Layers Expert",
     [](HWND w, std::string *r) { LayersExpert(w, r); }},
};

QRadioButton *radio(QWidget *parent, const char *text, int id)
{
    return WithItemId(new QRadioButton(QString::fromLatin1(text), parent), id);
}

// Both buttons close through done() with the Windows ids, since callers compare the result of
// RunModalDialog with IDOK and take anything else as a cancel.
QDialogButtonBox *okCancel(QDialog *d)
{
    auto *buttons = new QDialogButtonBox(d);
    QPushButton *ok = WithItemId(buttons->addButton("OK", QDialogButtonBox::AcceptRole), IDOK);
    QPushButton *cancel = WithItemId(buttons->addButton("Cancel", QDialogButtonBox::RejectRole), IDCANCEL);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, d, [d] { d->done(IDOK); });
    QObject::connect(cancel, &QPushButton::clicked, d, [d] { d->done(IDCANCEL); });
    return buttons;
}

constexpr const char *kTextsRunning[] = {"Text Calculations...", "Text Removing..."};

// Mode 1 picks the calculating text; modes 2 and 3 both remove texts and share the other one.
const char *TextsRunning(int mode) { return kTextsRunning[mode == EXPERT_TEXTS_RECALCULATE ? 0 : 1]; }

// The running text of a step of "All tests": its single test's.
std::string StepRunning(ExpertStep step)
{
    // Goes from step to button id to the row of kTests, so the texts are kept in one place: Kernel
    // gives 1248, whose row holds "Kernel Operations...".
    constexpr std::pair<ExpertStep, int> kButtons[] = {
        {ExpertStep::Polygons, EXPERT_BUTTON_POLYGONS}, {ExpertStep::Identifiers, EXPERT_BUTTON_IDENTIFIERS},
        {ExpertStep::Groups, EXPERT_BUTTON_GROUPS},     {ExpertStep::Kernel, EXPERT_BUTTON_KERNEL},
        {ExpertStep::Bounds, EXPERT_BUTTON_BOUNDS},     {ExpertStep::Doughnuts, EXPERT_BUTTON_DOUGHNUTS},
    };
    // The texts test has no row in kTests, as it needs a mode, so its step is answered before the
    // search.
    if (step == ExpertStep::Texts)
        return TextsRunning(EXPERT_TEXTS_RECALCULATE);
    for (const auto &[s, id] : kButtons)
        if (s == step)
            for (const SingleTest &t : kTests)
                if (t.id == id)
                    return t.running;
    // Reached by a step without a pair above; its empty text would blank the status line, so a new
    // ExpertStep needs a pair here.
    return {};
}

// Calling an empty std::function throws, and the model's status parameter is empty by default,
// hence the check.
void Tell(const MapExpertModel::Status &status, const std::string &running)
{
    if (status)
        status(running);
}

} // namespace

// Returns false, with *out untouched, for an id that is neither "All tests" nor in kTests. That
// includes the texts and sort buttons, which go through RunTexts and RunSort because they need an
// answer from the user first.
bool MapExpertModel::Run(int buttonId, Outcome *out, const Status &status)
{
    if (buttonId == EXPERT_BUTTON_ALL) {
        *out = {"", "All Tests Done!", "Map Expert", ""};
        // The named local lasts until the return, so it covers the whole run but is gone before
        // the dialog opens the report box.
        const WaitCursor wait;
        AllTestsExpert(window_, &out->report,
                       [&status](ExpertStep step) { Tell(status, StepRunning(step)); });
        return true;
    }
    for (const SingleTest &t : kTests) {
        if (t.id != buttonId)
            continue;
        *out = {t.running, t.done, t.caption, ""};
        const WaitCursor wait;
        Tell(status, out->running);
        t.run(window_, &out->report);
        return true;
    }
    return false;
}

MapExpertModel::Outcome MapExpertModel::RunTexts(int mode, const Status &status)
{
    Outcome o{TextsRunning(mode), "Text Done!", "Text Expert", ""};
    const WaitCursor wait;
    Tell(status, o.running);
    TextsExpert(window_, mode, &o.report, nullptr);
    return o;
}

// The caption and report stay empty, so the dialog announces the end of the sorting in the status
// line without a box.
MapExpertModel::Outcome MapExpertModel::RunSort(const SortData &sort, const Status &status)
{
    Outcome o{"Objects Sorting...", "Sorting Done!", "", ""};
    const WaitCursor wait;
    Tell(status, o.running);
    SortExpertInt(window_, &sort);
    return o;
}

ExpertTextModeDialog::ExpertTextModeDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle("Dialog");
    recalculate_ = radio(this, "Recalculate all", 1013);
    removeShort_ = radio(this, "Remove one-character length texts", 1011);
    removeAll_ = radio(this, "Remove all texts", 1014);
    recalculate_->setChecked(true);
    TabStopAtCheckedRadio({recalculate_, removeShort_, removeAll_});
    auto *layout = new QVBoxLayout(this);
    for (QWidget *w : {recalculate_, removeShort_, removeAll_})
        layout->addWidget(w);
    layout->addWidget(okCancel(this));
}

// Recalculation is the fallback, so with no button checked the result is still the mode that
// removes nothing by request.
int ExpertTextModeDialog::Mode() const
{
    return removeAll_->isChecked()     ? EXPERT_TEXTS_REMOVE_ALL
           : removeShort_->isChecked() ? EXPERT_TEXTS_REMOVE_SHORT
                                       : EXPERT_TEXTS_RECALCULATE;
}

ExpertSortDialog::ExpertSortDialog(HWND window, QWidget *parent) : QDialog(parent), window_(window)
{
    setWindowTitle("Dialog");
    // Qt makes radio buttons exclusive among those with the same parent. The two group boxes are
    // therefore needed as parents: with one parent, choosing a direction would uncheck the sort
    // key.
    auto *by = new QGroupBox("Sort by", this);
    auto *byLayout = new QVBoxLayout(by);
    keys_[0] = radio(by, "X Coordinate", EXPERT_SORT_X);
    keys_[1] = radio(by, "Y Coordinate", EXPERT_SORT_Y);
    keys_[2] = radio(by, "BR Area", EXPERT_SORT_AREA);
    keys_[3] = radio(by, "Number of points", EXPERT_SORT_POINTS);
    for (QRadioButton *r : keys_)
        byLayout->addWidget(r);
    auto *direction = new QGroupBox("Direction", this);
    auto *dirLayout = new QVBoxLayout(direction);
    ascending_ = radio(direction, "Ascending", 1260);
    QRadioButton *descending = radio(direction, "Descending", 1261);
    dirLayout->addWidget(ascending_);
    dirLayout->addWidget(descending);
    keys_[0]->setChecked(true);
    ascending_->setChecked(true);
    TabStopAtCheckedRadio({keys_[0], keys_[1], keys_[2], keys_[3]});
    TabStopAtCheckedRadio({ascending_, descending});
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(by);
    layout->addWidget(direction);
    layout->addWidget(okCancel(this));
}

SortData ExpertSortDialog::Sort() const
{
    SortData s{window_, ascending_->isChecked() ? 1 : 0, EXPERT_SORT_X};
    for (const QRadioButton *r : keys_)
        if (r->isChecked()) {
            // The key is read back from the object name as a decimal number, "1255" giving
            // EXPERT_SORT_AREA. The ids passed to radio() in the constructor must therefore stay
            // the EXPERT_SORT_ values.
            s.key = r->objectName().toInt();
            break;
        }
    return s;
}

MapExpertDialog::MapExpertDialog(MapExpertModel &model, QWidget *parent) : QDialog(parent), model_(model)
{
    setWindowTitle("MAP Expert");
    // Adds a narrow button with its label beside it. The id is captured by value because the click
    // handler outlives this call; the layout moves both widgets into the group box that owns the
    // grid.
    auto row = [this](QGridLayout *grid, int r, const char *text, int id) {
        auto *button = WithItemId(new QPushButton(this), id);
        button->setFixedWidth(24);
        grid->addWidget(button, r, 0);
        grid->addWidget(new QLabel(QString::fromLatin1(text), this), r, 1);
        connect(button, &QPushButton::clicked, this, [this, id] { clicked(id); });
    };
    auto *tests = new QGroupBox("Tests", this);
    auto *tg = new QGridLayout(tests);
    row(tg, 0, "Polygons/Polylines", EXPERT_BUTTON_POLYGONS);
    row(tg, 1, "Identifiers", EXPERT_BUTTON_IDENTIFIERS);
    row(tg, 2, "Texts...", EXPERT_BUTTON_TEXTS);
    row(tg, 3, "Groups", EXPERT_BUTTON_GROUPS);
    row(tg, 4, "Kernel", EXPERT_BUTTON_KERNEL);
    row(tg, 5, "Boundings", EXPERT_BUTTON_BOUNDS);
    row(tg, 6, "Doughnuts", EXPERT_BUTTON_DOUGHNUTS);
    row(tg, 7, "All tests", EXPERT_BUTTON_ALL);
    auto *extra = new QGroupBox("Extra Tests", this);
    auto *eg = new QGridLayout(extra);
    row(eg, 0, "References", EXPERT_BUTTON_REFERENCES);
    row(eg, 1, "Layers colours correction", EXPERT_BUTTON_LAYERS);
    auto *actions = new QGroupBox("Actions", this);
    auto *ag = new QGridLayout(actions);
    row(ag, 0, "Sorting...", EXPERT_BUTTON_SORT);
    status_ = WithItemId(new QLabel("Ready to use", this), EXPERT_STATUS);
    auto *ret = WithItemId(new QPushButton("Return", this), IDCANCEL);
    connect(ret, &QPushButton::clicked, this, [this] { done(IDCANCEL); });
    auto *layout = new QVBoxLayout(this);
    for (QWidget *w :
         {static_cast<QWidget *>(tests), static_cast<QWidget *>(extra), static_cast<QWidget *>(actions),
          static_cast<QWidget *>(status_), static_cast<QWidget *>(ret)})
        layout->addWidget(w);
}

// Sets the done text before the box opens, so the status line already reads as finished while the
// report is up. Within this class the name hides QWidget::show().
void MapExpertDialog::show(const MapExpertModel::Outcome &o)
{
    status_->setText(QString::fromLatin1(o.done.c_str()));
    if (!o.caption.empty())
        MessageBoxA(0, o.report.c_str(), o.caption.c_str(), MB_OK);
}

void MapExpertDialog::clicked(int id)
{
    // The status line shows each running text at once: the test runs
    // before the dialog paints again.
    const MapExpertModel::Status status = [this](const std::string &running) {
        status_->setText(QString::fromLatin1(running.c_str()));
        status_->repaint();
    };
    MapExpertModel::Outcome o;
    // Options are asked before anything runs: on cancel the function returns with the store and
    // the status line as they were.
    if (id == EXPERT_BUTTON_TEXTS) {
        ExpertTextModeDialog ask(this);
        if (RunModalDialog(ask, ExpertTextModeDialog::kTemplateId) != IDOK)
            return;
        show(model_.RunTexts(ask.Mode(), status));
        return;
    }
    if (id == EXPERT_BUTTON_SORT) {
        ExpertSortDialog ask(model_.Window(), this);
        if (RunModalDialog(ask, ExpertSortDialog::kTemplateId) != IDOK)
            return;
        show(model_.RunSort(ask.Sort(), status));
        return;
    }
    // An id the model doesn't know leaves the Outcome empty, and showing it would blank the status
    // line.
    if (model_.Run(id, &o, status))
        show(o);
}

int MapExpert(HWND window)
{
    // The dialog keeps a reference to the model, so the model is declared first and destroyed
    // last.
    MapExpertModel model(window);
    MapExpertDialog dialog(model);
    RunModalDialog(dialog, MapExpertDialog::kTemplateId, window);
    // Done however the dialog was left, and even if no test was run, so opening the expert always
    // costs the undo history.
    map_UndoReset(window);
    RefreshMapWindow(window);
    return 1;
}
