/*
 * Edits a map view's projection on a copy of its record and writes the copy back only after OK.
 * ProjMan_SelectProjection makes the copy and wraps it in a ProjectionDialogContext; the models
 * hold the rules, and the Qt dialogs pass clicks to them and redraw through showState. They share
 * the context, above all its work pointer and changeFlags. While a module is being picked, work
 * points to a second, scratch record. The gathered flags decide at the end whether the view is
 * written; a permanent change also converts the map's objects and then drops the module.
 */
#include "engine/view/dialogs/projections_dialog.h"

#include "engine/kernel/map_notifications.h"
#include "engine/kernel/module_startup.h"
#include "engine/kernel/undo.h"
#include "engine/kernel/window_record.h"
#include "engine/view/dialogs/bitmap_push_button.h"
#include "engine/view/dialogs/coordinate_system_dialog.h"
#include "engine/view/dialogs/dialog_items.h"
#include "engine/view/viewrecord/presentation_manager.h"
#include "engine/view/viewrecord/reproject.h"
#include "platform/collation.h"
#include "platform/global_memory.h"
#include "platform/message_box.h"
#include "platform/modal_dialog.h"
#include "platform/text_codec.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// The lookup's result is not used: when it writes nothing, the name stays empty and DatumLines
// shows a bare "From " or "To ".
std::string datumName(int row)
{
    std::string name;
    DatumNameGet(row, name);
    return name;
}

// The units of the length and of the area lists, in table order.
std::vector<int> lengthIds(const ProjectionDialogContext &ctx)
{
    // Names, positions and choices by name all go through this one id list, so a position found
    // here is also the row in the combo box.
    return UnitIdsOfKinds(ctx.units, UNIT_METRIC | UNIT_IMPERIAL);
}
std::vector<int> areaIds(const ProjectionDialogContext &ctx) { return UnitIdsOfKinds(ctx.units, UNIT_AREA); }

// Sorted as a sorted list box sorts: by the word-sort rules of Windows-1252
// text, without regard to case or accents.
bool listOrder(const std::string &a, const std::string &b) { return lstrcmpiA(a.c_str(), b.c_str()) < 0; }

} // namespace

// Reads a run of zero-terminated strings, name then path, closed by an empty name: "A", "x", ""
// gives the single pair (A, x). A null list gives no pairs. An empty path is kept, but each name
// must be followed by a path string, or the scan runs past the block.
std::vector<std::pair<std::string, std::string>> ProjectionListEntries(const char *list)
{
    std::vector<std::pair<std::string, std::string>> out;
    for (const char *p = list; p && *p;) {
        std::string name = p;
        p += name.size() + 1;
        std::string path = p;
        p += path.size() + 1;
        out.emplace_back(std::move(name), std::move(path));
    }
    return out;
}

// The list entry, the "Used" text and the test in Choose are matched by value, so they must all
// take the text from here; a differing copy would make the entry impossible to choose.
std::string NoProjectionText() { return LoadStringMapOr(27, " < No Projection >"); }

// ---------------------------------------------------------------------------

bool ProjectionsModel::moduleInfo(tagProjInfo *info) const
{
    // Cleared before the test, so a caller that goes on without a module reads zero kinds and an
    // empty text rather than leftovers.
    std::memset(info, 0, sizeof *info);
    if (!ctx_.work || !ctx_.work->hLib)
        return false;
    ctx_.getInfo(ctx_.work, info);
    return true;
}

std::string ProjectionsModel::KindText(bool base) const
{
    const int kind = base ? ctx_.work->baseKind : ctx_.work->transformedKind;
    // Only bit 4 of the kind counts. 112 >> 2 is 28, the id of "Cartesian"; with the bit set, 116
    // >> 2 is 29, the id of "Spheric".
    const unsigned id = unsigned(((kind & 4) | 112) >> 2);
    return LoadStringMapOr(id, id == 29 ? "Spheric" : "Cartesian");
}

const char *ProjectionsModel::PictureName(bool base) const
{
    const int kind = base ? ctx_.work->baseKind : ctx_.work->transformedKind;
    // Tests the same bit as KindText, so the picture and the text beside it agree.
    return (kind & 4) ? "SPHERIC" : "CARTESIAN";
}

std::string ProjectionsModel::ModuleText() const
{
    if (!ctx_.work->hLib)
        return NoProjectionText();
    // Zero-filled, so the text is empty when identify writes nothing.
    char name[100] = {};
    ctx_.identify(ctx_.work, name, int(sizeof name));
    return name;
}

std::pair<std::string, std::string> ProjectionsModel::DatumLines() const
{
    tagProjInfo info;
    // The kinds the module itself reports decide here, not those stored in the work record: a
    // datum shift is a module that is spheric on both sides.
    if (!moduleInfo(&info) || info.baseKind != CS_SPHERIC || info.transformedKind != CS_SPHERIC)
        return {};
    return {"From " + datumName(ctx_.work->baseDatum), "To " + datumName(ctx_.work->transformedDatum)};
}

std::string ProjectionsModel::UnitName(bool base) const
{
    return UnitLongName(base ? ctx_.work->baseUnit : ctx_.work->transformedUnit);
}

std::vector<std::string> ProjectionsModel::LengthUnitNames() const { return UnitLongNames(lengthIds(ctx_)); }

std::vector<std::string> ProjectionsModel::AreaUnitNames() const { return UnitLongNames(areaIds(ctx_)); }

int ProjectionsModel::LengthUnitPosition() const
{
    return UnitPositionIn(lengthIds(ctx_), ctx_.work->lengthUnit);
}

int ProjectionsModel::AreaUnitPosition() const { return UnitPositionIn(areaIds(ctx_), ctx_.work->areaUnit); }

// Tells whether the module fits the two systems. Two spheric systems need no module or a
// spheric-to-spheric one. A spheric and a cartesian system need a module whose own sides differ;
// which side is which is not tested, as the direction is set after the copy to the view. Two
// cartesian systems need no module or one whose two kinds are the same and equal to the base kind
// as a whole value, not just in bit 4.
bool ProjectionsModel::CanAccept() const
{
    const int a = ctx_.work->baseKind, b = ctx_.work->transformedKind;
    tagProjInfo info;
    const bool module = moduleInfo(&info);
    const int m = module ? info.baseKind : 0, t = module ? info.transformedKind : 0;
    const bool aSpheric = (a & 4) != 0, bSpheric = (b & 4) != 0;
    if (aSpheric && bSpheric)
        return !module || (m == CS_SPHERIC && t == CS_SPHERIC);
    if (aSpheric != bSpheric)
        return module && m != t;
    return !module || (m == t && m == a);
}

void ProjectionsModel::BaseSystemEdited(int kind, int unit, int datum)
{
    // Confirmed as it stood: nothing changed, nothing to report.
    if (kind == ctx_.work->baseKind && unit == ctx_.work->baseUnit && datum == ctx_.work->baseDatum)
        return;
    ctx_.work->baseKind = kind;
    ctx_.work->baseUnit = unit;
    ctx_.work->baseDatum = datum;
    ctx_.changeFlags |= PROJCHANGE_SYSTEM;
}

void ProjectionsModel::TransformedSystemEdited(int kind, int unit, int datum)
{
    // As for the base system, an edit confirmed without a difference sets no flag, so OK in
    // "Projections" does not write the view on its account.
    if (kind == ctx_.work->transformedKind && unit == ctx_.work->transformedUnit &&
        datum == ctx_.work->transformedDatum)
        return;
    ctx_.work->transformedKind = kind;
    ctx_.work->transformedUnit = unit;
    ctx_.work->transformedDatum = datum;
    ctx_.changeFlags |= PROJCHANGE_SYSTEM;
}

void ProjectionsModel::ProjectionChosen(const ProjectionTag &scratch)
{
    // The module confirmed as it was (the same one, set up alike): OK in
    // "Projections" then has nothing to copy back nor to mark.
    if (SameProjectionModule(scratch, *ctx_.work))
        return;
    // The copy comes before moduleInfo, which reads the work record and must see the new module
    // there.
    ctx_.copy(ctx_.work, &scratch);
    tagProjInfo info;
    const bool module = moduleInfo(&info);
    // The marker is compared within the size of the text field, so a text that fills the field
    // without a terminator is not read beyond its end.
    const bool noInversion = module && std::strncmp(info.text, kProjInfoNoInversion, sizeof info.text) == 0;
    // The lock test keeps the user's own choice from being overwritten. With the box off, a first
    // no-inversion module saves 0 and forces 1; a second one skips this block, or it would save
    // the forced 1; a later ordinary module then brings back the 0.
    if (noInversion && !permanentLocked_) {
        userPermanent_ = ctx_.permanent;
        ctx_.permanent = 1;
        permanentLocked_ = true;
        ctx_.changeFlags |= PROJCHANGE_PERMANENT;
    } else if (!noInversion && permanentLocked_) {
        // The box was forced on for a module that is no longer the chosen
        // one: the user's own choice holds again.
        ctx_.permanent = userPermanent_;
        permanentLocked_ = false;
    }
    // Going back to no module needs no flag from here: Choose has already set it in the same
    // context when that entry was picked.
    if (module)
        ctx_.changeFlags |= PROJCHANGE_MODULE;
}

void ProjectionsModel::LengthUnitChosen(const std::string &longName)
{
    // An id of 0 stands for a name that is not in the list; the unit and the flags then stay as
    // they are.
    if (const int id = UnitNamedIn(lengthIds(ctx_), longName)) {
        ctx_.work->lengthUnit = id;
        ctx_.changeFlags |= PROJCHANGE_LENGTH_UNIT;
    }
}

void ProjectionsModel::AreaUnitChosen(const std::string &longName)
{
    if (const int id = UnitNamedIn(areaIds(ctx_), longName)) {
        ctx_.work->areaUnit = id;
        ctx_.changeFlags |= PROJCHANGE_AREA_UNIT;
    }
}

// The flag marks the click, not a difference: switching the box on and off again leaves permanent
// at 0 but PROJCHANGE_PERMANENT set, so OK still writes the record back to the view.
void ProjectionsModel::PermanentClicked(bool on)
{
    ctx_.permanent = on ? 1 : 0;
    ctx_.changeFlags |= PROJCHANGE_PERMANENT;
}

// ---------------------------------------------------------------------------

SelectProjectionModel::SelectProjectionModel(ProjectionDialogContext &ctx)
    : ctx_(ctx), modules_(ProjectionListEntries(ctx.projectionList))
{
    entries_.push_back(NoProjectionText());
    for (const auto &m : modules_)
        entries_.push_back(m.first);
    // The "no projection" text is sorted in among the module names, so its row is not fixed. Names
    // that compare equal keep the order of the projection list.
    std::stable_sort(entries_.begin(), entries_.end(), listOrder);
}

std::string SelectProjectionModel::Current() const
{
    if (!ctx_.work->hLib)
        return NoProjectionText();
    char name[128] = {};
    ctx_.identify(ctx_.work, name, int(sizeof name));
    return name;
}

bool ProjectionDialogContext::WorkHasSetup() const
{
    if (!work || !work->hLib)
        return false;
    tagProjInfo info{};
    getInfo(work, &info);
    return info.hasSetup != 0;
}

bool SelectProjectionModel::CanSetup() const { return ctx_.WorkHasSetup(); }

// Works on the context's current work record, which is the scratch copy while "Projections" has
// the list open. With two modules of one name the first in the list is taken; a name found
// nowhere, such as an empty one, changes nothing.
void SelectProjectionModel::Choose(const std::string &name)
{
    if (name == NoProjectionText()) {
        ctx_.free(ctx_.work);
        ctx_.changeFlags = PROJCHANGE_MODULE;
        return;
    }
    for (const auto &m : modules_)
        if (m.first == name) {
            // The flag is set only when the load reports success; the dialog then shows whatever
            // module the record really holds.
            if (ctx_.load(m.second.c_str(), ctx_.work))
                ctx_.changeFlags = PROJCHANGE_MODULE;
            return;
        }
}

void SelectProjectionModel::Setup(HWND parent)
{
    // A set-up that returns 0 leaves the flags alone. Without a module there is nothing to set up,
    // and the call is not made.
    if (ctx_.work->hLib && ctx_.setup(parent, ctx_.work))
        ctx_.changeFlags = PROJCHANGE_MODULE;
}

// ---------------------------------------------------------------------------

CSelectProjectionDlg::CSelectProjectionDlg(SelectProjectionModel &model, HWND helpTarget, QWidget *parent)
    : QDialog(parent), model_(model), helpTarget_(helpTarget)
{
    setObjectName(QString::number(kTemplateId));
    setWindowTitle(QStringLiteral("Select Projection"));
    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Used:")), 0, 0);
    grid->addWidget(used_ = WithItemId(new QLabel, 605), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Projections:")), 1, 0, 1, 2);
    grid->addWidget(list_ = WithItemId(new QListWidget, 600), 2, 0, 1, 2);
    for (const std::string &e : model_.Entries())
        list_->addItem(FromWindows1252(e));
    auto *buttons = new QVBoxLayout;
    auto *ok = WithItemId(new QPushButton(QStringLiteral("OK")), IDOK);
    ok->setDefault(true);
    auto *cancel = WithItemId(new QPushButton(QStringLiteral("Cancel")), IDCANCEL);
    setup_ = WithItemId(new QPushButton(QStringLiteral("Setup")), 603);
    auto *help = WithItemId(new QPushButton(QStringLiteral("Help")), kHelpId);
    for (QPushButton *b : {ok, cancel, setup_, help})
        buttons->addWidget(b);
    buttons->addStretch();
    grid->addLayout(buttons, 0, 2, 3, 1);
    // The first selection is made before the signals are connected, so opening the dialog does not
    // count as choosing a module.
    showState();
    connect(list_, &QListWidget::currentTextChanged, this, [this](const QString &text) {
        model_.Choose(ToWindows1252(text));
        showState();
    });
    // The first click of the pair has already made the item current and so loaded its module; the
    // double click only has to confirm.
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { done(IDOK); });
    connect(ok, &QPushButton::clicked, this, [this] { done(IDOK); });
    connect(cancel, &QPushButton::clicked, this, [this] { done(IDCANCEL); });
    connect(setup_, &QPushButton::clicked, this, [this] {
        model_.Setup(helpTarget_);
        showState();
    });
    connect(help, &QPushButton::clicked, this, [this] { GormF1Help(helpTarget_, kTemplateId); });
    HelpOnF1(this, help);
}

// Shows what the work record holds, not what was clicked: after a load that left the old module in
// place, the selection jumps back to it.
void CSelectProjectionDlg::showState()
{
    const QString current = FromWindows1252(model_.Current());
    used_->setText(current);
    // Without the blocker, setting the current item would emit currentTextChanged, and the handler
    // would call Choose and load the module a second time.
    const QSignalBlocker block(list_);
    const QList<QListWidgetItem *> found = list_->findItems(current, Qt::MatchExactly);
    // A module whose name is not among the entries leaves the list without a selection.
    list_->setCurrentItem(found.isEmpty() ? nullptr : found.first());
    setup_->setEnabled(model_.CanSetup());
}

int CSelectProjectionDlg::DoModal() { return RunModalDialog(*this, kTemplateId); }

// ---------------------------------------------------------------------------

CProjectionsDlg::CProjectionsDlg(ProjectionsModel &model, QWidget *parent) : QDialog(parent), model_(model)
{
    setObjectName(QString::number(kTemplateId));
    setWindowTitle(QStringLiteral("Projections"));
    auto *grid = new QGridLayout(this);
    // Builds the group for one coordinate system and hands its widgets back through the pointer
    // arguments, so both groups share one layout and differ only in title and ids.
    auto systemBox = [&](const char *title, int buttonId, int kindId, int unitId, int datumId,
                         CBitmapPushButton **button, QLabel **kind, QLabel **unit, QLabel **datum) {
        auto *box = new QGroupBox(QString::fromLatin1(title));
        auto *g = new QGridLayout(box);
        g->addWidget(*button = WithItemId(new CBitmapPushButton(box), buttonId), 0, 0, 3, 1);
        g->addWidget(*kind = WithItemId(new QLabel, kindId), 0, 1, 1, 2);
        g->addWidget(new QLabel(QStringLiteral("Units:")), 1, 1);
        g->addWidget(*unit = WithItemId(new QLabel, unitId), 1, 2);
        g->addWidget(*datum = WithItemId(new QLabel, datumId), 2, 1, 1, 2);
        return box;
    };
    grid->addWidget(
        systemBox("Base Coordinates", 624, 620, 1042, 631, &baseButton_, &baseKind_, &baseUnit_, &fromDatum_),
        0, 0);
    auto *projectionBox = new QGroupBox(QStringLiteral("Projection"));
    auto *pl = new QVBoxLayout(projectionBox);
    pl->addWidget(module_ = WithItemId(new QLabel, 605));
    pl->addWidget(permanent_ = WithItemId(new QCheckBox(QStringLiteral("Permanent")), 614));
    grid->addWidget(projectionBox, 1, 0);
    grid->addWidget(systemBox("Transformed co-ordinates", 625, 623, 622, 632, &transformedButton_,
                              &transformedKind_, &transformedUnit_, &toDatum_),
                    2, 0);
    auto *measures = new QGroupBox(QStringLiteral("Measures"));
    auto *ml = new QGridLayout(measures);
    ml->addWidget(new QLabel(QStringLiteral("Area:")), 0, 0);
    ml->addWidget(areaUnits_ = WithItemId(new QComboBox, 111), 0, 1);
    ml->addWidget(new QLabel(QStringLiteral("Length:")), 1, 0);
    ml->addWidget(lengthUnits_ = WithItemId(new QComboBox, 112), 1, 1);
    measures->setVisible(false); // the group and its lists stay hidden
    grid->addWidget(measures, 3, 0);

    auto *buttons = new QVBoxLayout;
    buttons->addWidget(ok_ = WithItemId(new QPushButton(QStringLiteral("OK")), IDOK));
    ok_->setDefault(true);
    auto *cancel = WithItemId(new QPushButton(QStringLiteral("Cancel")), IDCANCEL);
    auto *projection = WithItemId(new QPushButton(QStringLiteral("&Projection")), 610);
    auto *help = WithItemId(new QPushButton(QStringLiteral("&Help")), kHelpId);
    for (QPushButton *b : {cancel, projection, help})
        buttons->addWidget(b);
    buttons->addStretch();
    grid->addLayout(buttons, 0, 1, 4, 1);

    // The lists are filled before showState, which selects rows by position and would find nothing
    // to select in empty ones.
    for (const std::string &n : model_.LengthUnitNames())
        lengthUnits_->addItem(FromWindows1252(n));
    for (const std::string &n : model_.AreaUnitNames())
        areaUnits_->addItem(FromWindows1252(n));
    showState();

    connect(baseButton_, &QAbstractButton::clicked, this, [this] { editSystem(true); });
    connect(transformedButton_, &QAbstractButton::clicked, this, [this] { editSystem(false); });
    connect(projection, &QPushButton::clicked, this, [this] { selectProjection(); });
    connect(permanent_, &QCheckBox::clicked, this, [this](bool on) { model_.PermanentClicked(on); });
    // activated and clicked are sent for user actions only. The setCurrentIndex and setChecked
    // calls in showState therefore do not come back as choices and set no change flags.
    connect(lengthUnits_, &QComboBox::activated, this,
            [this] { model_.LengthUnitChosen(ToWindows1252(lengthUnits_->currentText())); });
    connect(areaUnits_, &QComboBox::activated, this,
            [this] { model_.AreaUnitChosen(ToWindows1252(areaUnits_->currentText())); });
    connect(ok_, &QPushButton::clicked, this, [this] { done(IDOK); });
    connect(cancel, &QPushButton::clicked, this, [this] { done(IDCANCEL); });
    connect(help, &QPushButton::clicked, this, [this] { GormF1Help(model_.Context().window, kTemplateId); });
    HelpOnF1(this, help);
}

void CProjectionsDlg::showState()
{
    // The button's text is the name of its picture, so it is set before the images are loaded.
    baseButton_->setText(QString::fromLatin1(model_.PictureName(true)));
    baseButton_->AutoLoadImages();
    transformedButton_->setText(QString::fromLatin1(model_.PictureName(false)));
    transformedButton_->AutoLoadImages();
    baseKind_->setText(FromWindows1252(model_.KindText(true)));
    transformedKind_->setText(FromWindows1252(model_.KindText(false)));
    module_->setText(FromWindows1252(model_.ModuleText()));
    const auto [from, to] = model_.DatumLines();
    fromDatum_->setText(FromWindows1252(from));
    toDatum_->setText(FromWindows1252(to));
    baseUnit_->setText(FromWindows1252(model_.UnitName(true)));
    transformedUnit_->setText(FromWindows1252(model_.UnitName(false)));
    lengthUnits_->setCurrentIndex(model_.LengthUnitPosition());
    areaUnits_->setCurrentIndex(model_.AreaUnitPosition());
    permanent_->setChecked(model_.Context().permanent != 0);
    // While a module without inversion is chosen, the box stays ticked and greyed, so the forced
    // value cannot be clicked away.
    permanent_->setEnabled(!model_.PermanentLocked());
    // Checked again after each edit: changing one system from cartesian to spheric can disable OK
    // until a fitting module is chosen.
    ok_->setEnabled(model_.CanAccept());
}

void CProjectionsDlg::editSystem(bool base)
{
    ProjectionTag *w = model_.Context().work;
    int kind = base ? w->baseKind : w->transformedKind;
    int unit = base ? w->baseUnit : w->transformedUnit;
    int datum = base ? w->baseDatum : w->transformedDatum;
    // The values are edited in locals, so any result but OK leaves the work record untouched.
    if (EditCoordinateSystem(&kind, &unit, &datum, model_.Context().window, this) != IDOK)
        return;
    if (base)
        model_.BaseSystemEdited(kind, unit, datum);
    else
        model_.TransformedSystemEdited(kind, unit, datum);
    showState();
}

void CProjectionsDlg::selectProjection()
{
    ProjectionDialogContext &ctx = model_.Context();
    ProjectionTag scratch;
    ctx.init(&scratch);
    // The scratch record starts as a copy of the current one, so the list opens on the module in
    // use and its set-up can be changed from there.
    ctx.copy(&scratch, ctx.work);
    ProjectionTag *work = ctx.work;
    // The selection model reaches its record only through ctx.work, so this swap is what keeps the
    // modules tried out of the real record.
    ctx.work = &scratch;
    // A visit left with Cancel changes nothing: the modules it tried went
    // with the scratch record, and so do the flags they set.
    const int flags = ctx.changeFlags;
    int result = IDCANCEL;
    {
        SelectProjectionModel select(ctx);
        CSelectProjectionDlg dlg(select, ctx.window, this);
        result = dlg.DoModal();
    }
    // Put back before ProjectionChosen, which copies the scratch record into ctx.work and would
    // otherwise copy it onto itself.
    ctx.work = work;
    // Confirmed on the module it opened with (another one tried and left
    // again, or none tried), the visit is no change either.
    if (result == IDOK && !SameProjectionModule(scratch, *work)) {
        model_.ProjectionChosen(scratch);
        showState();
    } else {
        ctx.changeFlags = flags;
    }
    // Freed on both ways out; ProjectionChosen has made its own copy by then.
    ctx.free(&scratch);
}

int CProjectionsDlg::DoModal() { return RunModalDialog(*this, kTemplateId); }

// ---------------------------------------------------------------------------

int ProjMan_SelectProjection(ProjectionTag *view, HWND window)
{
    // The dialogs are widgets and need a QApplication; with a plain QCoreApplication, with none,
    // or with a null view the call ends as if cancelled.
    if (!view || !qobject_cast<QApplication *>(QCoreApplication::instance()))
        return 0;
    _WNDRES *rec = GetWndRes(window);
    ProjectionTag work;
    ProjMan_InitProjection(&work);
    ProjMan_CopyProjection(&work, view);

    const HGLOBAL list = ProjMan_GetProjectionList();
    ProjectionDialogContext ctx;
    ctx.window = window;
    ctx.projectionList = list ? static_cast<const char *>(GlobalLock(list)) : nullptr;
    ctx.work = &work;
    ctx.resources = MapInstance();
    if (rec && rec->displayView)
        ctx.clipFlag = rec->displayView->clipFlag;

    int result = 0;
    {
        ProjectionsModel model(ctx);
        CProjectionsDlg dlg(model);
        OwnDialogByWindow(dlg, window);
        // The flags count only after OK. On any other ending result stays 0, and the steps below
        // that change the view are all skipped.
        if (dlg.DoModal() == IDOK)
            result = ctx.changeFlags;
    }
    // Released only after the dialog has closed, because the locked list is read anew each time
    // "Select Projection" is opened.
    if (list) {
        GlobalUnlock(list);
        GlobalFree(list);
    }
    if (rec && rec->displayView)
        rec->displayView->clipFlag = ctx.clipFlag;

    // The window's document is the record's only when the record is its
    // screen view's; a record of its own (a script's projection object,
    // shown over a map window) must not convert that map through the
    // view's projection nor wipe its undo history.
    const bool documentsOwn = rec && rec->displayView && view == &rec->displayView->projection;
    // A conversion for good that the projection cannot carry out whole
    // (a point outside its domain) would cut objects short after the undo
    // history is gone: it is refused, and the view and the map stay as
    // they were.
    if (result && ctx.permanent && work.hLib && documentsOwn) {
        // The trial goes through the same copy and direction steps as the view does below, so it
        // converts points as the view would, while the view itself is not yet touched.
        ProjectionTag trial;
        ProjMan_InitProjection(&trial);
        ProjMan_CopyProjection(&trial, &work);
        ProjMan_UpdateScales(&trial, ProjMan_SetBackwardAndForwardFunctions(&trial));
        const int shortfalls = PM_ReprojectShortfalls(window, trial);
        ProjMan_FreeProjection(&trial);
        if (shortfalls) {
            // This early return skips the common clean-up further down, so the work record has to
            // be freed here.
            ProjMan_FreeProjection(&work);
            const std::string text =
                "The map cannot be converted for good: the projection cannot convert every point of " +
                std::to_string(shortfalls) + (shortfalls == 1 ? " object" : " objects") +
                ". The map and its projection are left as they were.";
            MessageBoxA(window, text.c_str(), "Projections", MB_OK | MB_ICONEXCLAMATION);
            return 0;
        }
    }
    // The copy binds the module's entries afresh, unexchanged: the direction
    // step follows every copy, or a view from a cartesian map to a spheric
    // world (confirmed after a click on "Permanent" alone) would convert
    // the wrong way round.
    if (result) {
        ProjMan_CopyProjection(view, &work);
        ProjMan_UpdateScales(view, ProjMan_SetBackwardAndForwardFunctions(view));
    }
    ProjMan_FreeProjection(&work);
    // Measure units alone do not mark the document as modified; a new module or coordinate system
    // does, provided the record is the one of the window's own map.
    if ((result & (PROJCHANGE_MODULE | PROJCHANGE_SYSTEM)) && documentsOwn)
        rec->flags |= WNDRES_MODIFIED;
    // Without a module there is nothing to convert by, and the tick has no further effect. For a
    // record that is not the window's own, only the record changes here, not the map's objects.
    if (result && ctx.permanent && view->hLib) {
        if (documentsOwn) {
            map_UndoReset(window);
            rec->flags |= WNDRES_MODIFIED;
            // Gets only the window, so it has to run while the view still holds the module and its
            // old base system; both are replaced right after.
            PM_ReprojectObjects(window);
        }
        // The document now stands in the transformed system, datum included.
        view->baseKind = view->transformedKind;
        view->baseUnit = view->transformedUnit;
        view->baseDatum = view->transformedDatum;
        // The objects now hold transformed coordinates; a module left in place would convert them
        // a second time.
        ProjMan_FreeProjection(view);
        // Dropping the module changes the conversion too. After a click on "Permanent" alone the
        // result is 16, becomes 17 here, and the caller gets 1 instead of 0.
        result |= PROJCHANGE_MODULE;
    }
    // Unit and permanent flags are dropped: a length unit change and a click on "Permanent"
    // without a module, 4 + 16 = 20, give 0, although the view has been written.
    return result & (PROJCHANGE_MODULE | PROJCHANGE_SYSTEM);
}
