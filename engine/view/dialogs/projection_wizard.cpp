/*
 * Lets the user pick, create, edit or delete a named projection scheme through a chain of modal
 * pages, and keeps finished schemes in the settings. ProjectionWizard loops over the choice page
 * and, for a new or edited scheme, the four step pages; the code a page ends with, normally its
 * button's identifier, decides what follows. The pages pass the user's choices to
 * ProjectionWizardModel and redraw from it. The model loads projection modules into one shared
 * work record, so filling a projection list must be followed by choosing an entry again.
 */
#include "engine/view/dialogs/projection_wizard.h"

#include "engine/kernel/map_notifications.h"
#include "engine/kernel/module_startup.h"
#include "engine/kernel/settings.h"
#include "engine/view/dialogs/coordinate_system_dialog.h"
#include "engine/view/dialogs/dialog_items.h"
#include "engine/view/dialogs/wizard_place.h"
#include "engine/view/projection/datum_table.h"
#include "platform/ascii_case.h"
#include "platform/collation.h"
#include "platform/global_memory.h"
#include "platform/message_box.h"
#include "platform/modal_dialog.h"
#include "platform/text_codec.h"
#include "platform/wait_cursor.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>
#include <functional>

namespace {

// Page end codes: the identifiers of the buttons that end a page.
constexpr int kFinish = 1193;
// Differs from kFinish because finishing a step may ask about replacing a scheme and then stores
// it, while finishing the choice page only takes the one shown. The choice page also has a label
// numbered 1231, which does not clash as that page has no such button.
constexpr int kStepFinish = 1231;
constexpr int kNext = 1227;
constexpr int kBack = 1228;
constexpr int kNew = 1194;
constexpr int kEdit = 1195;
// Delete and Help leave their page open; their buttons are made with ends false and get handlers
// of their own.
constexpr int kDelete = 1196;
constexpr int kHelp = 1072;

// The six stored values, in order.
constexpr const char *kValueNames[6] = {"1", "2", "3", "4", "Setup1", "Setup2"};

std::string noneText() { return LoadStringMapOr(30, "< None >"); }
std::string voidText() { return LoadStringMapOr(807, "< VOID >"); }

std::string schemeKey(const std::string &name) { return std::string(kSchemesKey) + "\\" + name; }

// Maps the index of a stored value to the scheme's member. The order must match kValueNames, since
// reading and storing pair the two by index: index 4, for example, is "Setup1" and setup1. The
// index must be 0 to 5, as it is not checked here.
std::string *fieldOf(ProjectionScheme &s, int value)
{
    std::string *fields[6] = {&s.fromDatum, &s.toDatum, &s.projection1, &s.projection2, &s.setup1, &s.setup2};
    return fields[value];
}

// A datum chosen by its row: the row and the name are kept when the table
// has that row.
void chooseDatum(int row, int &keptRow, std::string &name)
{
    const std::vector<std::string> names = DatumNames();
    // Row -1, from a list with nothing chosen, changes nothing, so a datum name that the table
    // lacks survives until the user picks another.
    if (row < 0 || row >= int(names.size()))
        return;
    keptRow = row;
    name = names[size_t(row)];
}

} // namespace

// ---------------------------------------------------------------------------

int SchemeDatumRow(const std::string &name)
{
    // The comparison is exact, and rows count in the order of DatumNames, which is also the order
    // of the datum lists on step 1. A name the table lacks gives -1, which leaves such a list with
    // nothing chosen.
    const std::vector<std::string> names = DatumNames();
    const auto at = std::find(names.begin(), names.end(), name);
    return at == names.end() ? -1 : int(at - names.begin());
}

ProjectionScheme DefaultProjectionScheme()
{
    ProjectionScheme s;
    s.name = kDefaultSchemeName;
    s.fromDatum = "WGS-84";
    s.toDatum = "European_1950";
    s.projection1 = "Universal Transverse Mercator (UTM)";
    s.setup1 = "zone=32";
    // Scheme texts are Windows-1252 bytes, here E5 for a letter outside ASCII. The projection is
    // found again by comparing these bytes with the names of the modules, so the spelling must
    // stay exact.
    s.projection2 = "Dansk System For Landm\xe5ling";
    s.fromRow = SchemeDatumRow(s.fromDatum);
    s.toRow = SchemeDatumRow(s.toDatum);
    return s;
}

ProjectionScheme EmptyProjectionScheme()
{
    ProjectionScheme s;
    // Both datums get the same text, so the scheme counts as having no datum shift, and
    // NoProjectionText makes both projections show as void.
    s.name = s.fromDatum = s.toDatum = noneText();
    s.projection1 = s.projection2 = NoProjectionText();
    return s;
}

std::vector<std::string> StoredSchemeNames()
{
    std::vector<std::string> names;
    char name[257];
    // The index runs up until the first read that fails, which ends the list; with no scheme
    // stored the result is empty.
    for (DWORD i = 0; RegKeyGet(kSchemesKey, i, name, sizeof name); ++i)
        names.emplace_back(name);
    return names;
}

bool ReadProjectionScheme(const std::string &name, ProjectionScheme &scheme)
{
    // A backslash separates key levels, so a name holding one would reach a key deeper than the
    // scheme's own.
    if (name.empty() || name.find('\\') != std::string::npos)
        return false;
    // Only values that are found overwrite the scheme; the others keep what the caller had in
    // them. One value found is enough for the result to be true.
    bool any = false;
    for (int v = 0; v < 6; ++v) {
        char buffer[261] = {};
        if (RegStringGet(schemeKey(name).c_str(), kValueNames[v], buffer, sizeof buffer)) {
            *fieldOf(scheme, v) = buffer;
            any = true;
        }
    }
    return any;
}

size_t SchemeNameKeyMax()
{
    // What is left of the longest key path after the terminating zero, GORM_REG_PATH, kSchemesKey
    // and the two backslashes that join them to the name. With invented lengths of 100 for the
    // limit, 20 and 10, that is 100 - 1 - (20 + 1 + 10 + 1) = 67.
    return GORM_REG_PATH_MAX - 1 - (std::strlen(GORM_REG_PATH) + 1 + std::strlen(kSchemesKey) + 1);
}

bool IsStorableSchemeName(const std::string &name)
{
    // "< None >" is the list's entry for no scheme: a scheme under that name
    // would never be stored, and the one finished would be lost.
    return !name.empty() && name.find('\\') == std::string::npos && name.size() <= SchemeNameKeyMax() &&
           name != noneText();
}

int StoreProjectionScheme(const ProjectionScheme &scheme)
{
    if (!IsStorableSchemeName(scheme.name))
        return 0;
    const std::string key = schemeKey(scheme.name);
    // fieldOf gives pointers to changeable members, so the values are read from a copy. Writing
    // stops at the first value that fails, without undoing those already written.
    ProjectionScheme copy = scheme;
    for (int v = 0; v < 6; ++v)
        if (!m_RegValueSet(key.c_str(), kValueNames[v], fieldOf(copy, v)->c_str()))
            return 0;
    return 1;
}

bool DeleteProjectionScheme(const std::string &name)
{
    if (name.empty() || name.find('\\') != std::string::npos)
        return false;
    return RegKeyDel(kSchemesKey, name.c_str()) != 0;
}

namespace {

// Whether a stored scheme goes under the name (the settings fold ASCII case
// in key names).
bool IsStoredSchemeName(const std::string &name)
{
    const std::vector<std::string> stored = StoredSchemeNames();
    return std::any_of(stored.begin(), stored.end(),
                       [&](const std::string &n) { return EqualNoCase(n, name); });
}

// The name "New ..." gives the scheme named: "_1" appended, or the first
// higher number that no stored scheme has, with the name cut so that the
// number always fits a key (a name cut back to the old one would be the
// old scheme's again).
std::string NewSchemeName(const std::string &base)
{
    // "Alpha" becomes "Alpha_1", or "Alpha_2" when "Alpha_1" is stored. A number already in the
    // base is not parsed, so "Alpha_1" itself becomes "Alpha_1_1".
    for (int n = 1;; ++n) {
        const std::string suffix = "_" + std::to_string(n);
        std::string name = base.substr(0, std::min(base.size(), SchemeNameKeyMax() - suffix.size()));
        name += suffix;
        // The limit ends the search before ++n could overflow, even if the name is then taken.
        if (!IsStoredSchemeName(name) || n == INT32_MAX)
            return name;
    }
}

} // namespace

// ---------------------------------------------------------------------------

std::vector<std::string> ProjectionWizardModel::ChoiceEntries() const
{
    std::vector<std::string> entries{noneText()};
    for (const std::string &n : StoredSchemeNames())
        entries.push_back(n);
    // With nothing stored, only the entry for no scheme is present and the built-in default is
    // offered beside it. Once a scheme is stored the default is no longer listed, unless one was
    // stored under its name.
    if (entries.size() < 2)
        entries.push_back(kDefaultSchemeName);
    // The entry for no scheme is sorted with the rest, so code must recognise it by its text and
    // not by its row.
    std::stable_sort(entries.begin(), entries.end(), [](const std::string &a, const std::string &b) {
        return lstrcmpiA(a.c_str(), b.c_str()) < 0; // as a sorted list box sorts
    });
    return entries;
}

int ProjectionWizardModel::ChoicePosition(const std::vector<std::string> &entries) const
{
    // A name that is not listed, such as that of a new scheme given up before it was stored, falls
    // back to row 0.
    const auto at = std::find(entries.begin(), entries.end(), scheme.name);
    return at == entries.end() ? 0 : int(at - entries.begin());
}

namespace {

// The built-in defaults: "Default Scheme" while no stored scheme has that
// name (a user's scheme may have been finished under it).
bool isBuiltInDefault(const std::string &name)
{
    if (name != kDefaultSchemeName)
        return false;
    const std::vector<std::string> stored = StoredSchemeNames();
    return std::find(stored.begin(), stored.end(), name) == stored.end();
}

} // namespace

void ProjectionWizardModel::ShowChoice(const std::string &entry)
{
    // The built-in default is tested first because it has no key to read. A stored scheme takes
    // the last branch, where the rows are worked out again, as only the datum names are stored.
    if (isBuiltInDefault(entry)) {
        scheme = DefaultProjectionScheme();
    } else if (entry == noneText()) {
        scheme = EmptyProjectionScheme();
    } else {
        scheme.name = entry;
        ReadProjectionScheme(entry, scheme);
        scheme.fromRow = SchemeDatumRow(scheme.fromDatum);
        scheme.toRow = SchemeDatumRow(scheme.toDatum);
    }
}

bool ProjectionWizardModel::CanEditChoice() const { return scheme.name != noneText(); }

bool ProjectionWizardModel::ShowsBuiltInDefault() const { return isBuiltInDefault(scheme.name); }

// True also when there was nothing to delete, so the page shows its message only when a stored
// scheme could not be removed.
bool ProjectionWizardModel::DeleteChoice()
{
    // The built-in defaults (or a scheme gone meanwhile) have no key to
    // delete.
    return !IsStoredSchemeName(scheme.name) || DeleteProjectionScheme(scheme.name);
}

std::map<int, std::string> ProjectionWizardModel::ChoiceInformation() const
{
    // Equal datums mean no shift: the heading is emptied and the one datum stands alone. With the
    // default texts, WGS-84 to European_1950 gives "Datum shift ", "From : WGS-84" and "To :
    // European_1950"; WGS-84 twice gives "", "From :" and "WGS-84".
    const bool shift = scheme.fromDatum != scheme.toDatum;
    const std::string from = LoadStringMapOr(800, "From :"), to = LoadStringMapOr(799, "To :"),
                      v = voidText();
    auto proj = [&](const std::string &p) { return p == NoProjectionText() ? v : p; };
    return {
        {1246, shift ? LoadStringMapOr(805, "Datum shift ") : ""},
        {1229, shift ? from + " " + scheme.fromDatum : from},
        {1230, shift ? to + " " + scheme.toDatum : scheme.toDatum},
        {1231, to + " " + proj(scheme.projection1)},
        {1232, to + " " + proj(scheme.projection2)},
    };
}

void ProjectionWizardModel::ChooseFromDatum(int row) { chooseDatum(row, scheme.fromRow, scheme.fromDatum); }

void ProjectionWizardModel::ChooseToDatum(int row) { chooseDatum(row, scheme.toRow, scheme.toDatum); }

std::string ProjectionWizardModel::moduleName() const
{
    // A null hLib means that the work record holds no module; the empty name then makes
    // ShownProjection show the void entry.
    if (!ctx_.work->hLib)
        return "";
    char name[128] = {};
    ctx_.identify(ctx_.work, name, int(sizeof name));
    return name;
}

std::string ProjectionWizardModel::pathOf(const std::string &name) const
{
    // The comparison is exact and the first match wins. An empty path tells ChooseProjection that
    // the name is not listed.
    for (const auto &[n, path] : ProjectionListEntries(ctx_.projectionList))
        if (n == name)
            return path;
    return "";
}

// Builds the entries for step 2 or 3 by loading each listed module in turn and asking it for its
// name, which is shown in place of the listed one. The scheme's position for that step is found on
// the way. The work record serves for the loading and can lose the module it held, so
// ChooseProjection has to follow.
std::vector<std::string> ProjectionWizardModel::ProjectionEntries(int step)
{
    std::vector<std::string> entries{voidText()};
    const std::string &wanted = step == 2 ? scheme.projection1 : scheme.projection2;
    int &position = step == 2 ? scheme.position1 : scheme.position2;
    // Position 0 is the void entry, and it stays the position when the wanted projection is not
    // among the entries.
    position = 0;
    for (const auto &[listed, path] : ProjectionListEntries(ctx_.projectionList)) {
        ctx_.free(ctx_.work);
        if (!ctx_.load(path.c_str(), ctx_.work))
            continue;
        const std::string name = moduleName();
        tagProjInfo info{};
        ctx_.getInfo(ctx_.work, &info);
        // Freed before the test below, so that a module that is skipped does not stay loaded.
        ctx_.free(ctx_.work);
        if (step == 3 && (info.baseKind != CS_CARTESIAN || name.find("Dansk") == std::string::npos))
            continue;
        entries.push_back(name);
        // Positions count the entries, not the listed modules, because some of those are skipped:
        // if the first listed module fails to load, the second becomes entry 1.
        if (name == wanted)
            position = int(entries.size()) - 1;
    }
    return entries;
}

void ProjectionWizardModel::ChooseProjection(int step, int position, const std::string &text)
{
    // The list shows the void text at position 0, but the scheme keeps NoProjectionText, by which
    // the information texts recognise a missing projection.
    const std::string name = position == 0 ? NoProjectionText() : text;
    (step == 2 ? scheme.projection1 : scheme.projection2) = name;
    (step == 2 ? scheme.position1 : scheme.position2) = position;
    if (position == 0) {
        ctx_.free(ctx_.work);
        return;
    }
    const std::string path = pathOf(name);
    if (path.empty())
        return;
    // Loading into a separate record, and freeing the work record only after success, keeps the
    // previous projection usable when a module cannot be loaded. The page then returns to that
    // projection's entry through ShownProjection.
    ProjectionTag trial;
    ctx_.init(&trial);
    if (!ctx_.load(path.c_str(), &trial))
        return; // the work record stays as it was
    ctx_.free(ctx_.work);
    ctx_.copy(ctx_.work, &trial);
    ctx_.free(&trial);
}

std::string ProjectionWizardModel::ShownProjection(int step)
{
    // Goes by the module in the work record, not by the entry last chosen, so after a failed load
    // the list returns to what is really in use. On step 2 the name in the scheme is brought in
    // line as well.
    const std::string name = moduleName();
    if (name.empty()) {
        (step == 2 ? scheme.projection1 : scheme.projection2) = NoProjectionText();
        return voidText();
    }
    if (step == 2)
        scheme.projection1 = name;
    return name;
}

bool ProjectionWizardModel::CanSetup() const { return ctx_.WorkHasSetup(); }

void ProjectionWizardModel::Setup(int step)
{
    if (!ctx_.work->hLib)
        return;
    ctx_.setup(ctx_.window, ctx_.work);
    // The setup text is read back whatever the user did in the dialog, and goes to the member of
    // the current step. strnlen bounds the read in case the text fills its array without a
    // terminating zero.
    tagProjInfo info{};
    if (ctx_.getInfo(ctx_.work, &info))
        (step == 2 ? scheme.setup1 : scheme.setup2) =
            std::string(info.text, strnlen(info.text, sizeof info.text));
}

std::map<int, std::string> ProjectionWizardModel::StepInformation(int) const
{
    // The texts are the same on all four steps, so the step number is not used. They are built
    // anew from the scheme at each call, which is why the pages call this after every change they
    // pass to the model.
    const bool shift = scheme.fromDatum != scheme.toDatum;
    auto proj = [&](const std::string &p) { return p == NoProjectionText() ? voidText() : p; };
    return {
        {1236, shift ? LoadStringMapOr(809, "Step 1, Datum Shift : ")
                     : LoadStringMapOr(819, "Step 1, From Datum :")},
        {1237, shift ? LoadStringMapOr(800, "From :") + scheme.fromDatum : scheme.fromDatum},
        {1238, shift ? LoadStringMapOr(799, "To :") + scheme.toDatum : ""},
        {1239, LoadStringMapOr(810, "Step 2, Projection 1 : ")},
        {1240, proj(scheme.projection1)},
        {1241, LoadStringMapOr(811, "Step 3, Projection 2 : ")},
        {1242, proj(scheme.projection2)},
        {1243, LoadStringMapOr(812, "Step 4, Scheme name : ")},
        {1244, scheme.name},
    };
}

// ---------------------------------------------------------------------------

namespace {

// A datum list that loses the focus with nothing chosen (a stored scheme
// naming a datum the table lacks) takes its first datum.
class FirstOnFocusOut : public QObject {
public:
    using QObject::QObject;

protected:
    // Choosing row 0 raises currentIndexChanged, through which the model learns of the datum. The
    // result false lets the list handle the event as usual.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusOut)
            if (auto *list = qobject_cast<QComboBox *>(watched);
                list && list->currentIndex() < 0 && list->count())
                list->setCurrentIndex(0);
        return false;
    }
};

// One wizard page: a modal dialog named by its template, ended by the
// identifier of the button that closed it.
class WizardPage : public QDialog {
public:
    WizardPage(int templateId, const std::string &title) : templateId_(templateId)
    {
        setObjectName(QString::number(templateId));
        setWindowTitle(FromWindows1252(title));
        layout_ = new QVBoxLayout(this);
    }
    QVBoxLayout *body() { return layout_; }
    // With ends true, a click runs beforeEnd and closes the page with the button's identifier.
    // With ends false the caller connects the button itself: Setup keeps its page open, and the
    // choice page's Next works out its own end code.
    QPushButton *button(const char *text, int id, bool ends = true)
    {
        auto *b = WithItemId(new QPushButton(QString::fromLatin1(text)), id);
        if (ends)
            connect(b, &QPushButton::clicked, this, [this, id] {
                if (beforeEnd)
                    beforeEnd(id);
                done(id);
            });
        return b;
    }
    // Information texts, by control id.
    QGroupBox *information(int groupId, const std::vector<int> &ids)
    {
        auto *box =
            WithItemId(new QGroupBox(FromWindows1252(LoadStringMapOr(801, "Information :"))), groupId);
        auto *l = new QVBoxLayout(box);
        for (int id : ids) {
            auto *label = WithItemId(new QLabel, id);
            l->addWidget(label);
            labels_[id] = label;
        }
        return box;
    }
    void showInformation(const std::map<int, std::string> &texts)
    {
        // A text whose identifier has no label on this page is skipped, and a label that gets no
        // text keeps its old one.
        for (const auto &[id, text] : texts)
            if (auto it = labels_.find(id); it != labels_.end())
                it->second->setText(FromWindows1252(text));
    }
    // Each page stands over the map window it works for and opens where the
    // wizards' stored rectangle begins (and stays where the system puts it
    // when none is stored).
    int run(HWND owner)
    {
        OwnDialogByWindow(*this, owner);
        WizardWindowPlace(this);
        return RunModalDialog(*this, templateId_);
    }

    // Runs only for the buttons that end the page, just before it closes. Closing by Escape passes
    // it by.
    std::function<void(int)> beforeEnd;

private:
    int templateId_;
    QVBoxLayout *layout_;
    std::map<int, QLabel *> labels_;
};

class Wizard {
public:
    Wizard(ProjectionWizardModel &m, HWND window, bool embedded) : m_(m), window_(window), embedded_(embedded)
    {
    }

    // Returns the code that ended the page; the scheme shown is in the model by then. The handlers
    // capture local variables by reference, which holds because the page runs modally before this
    // method returns.
    int choicePage()
    {
        WizardPage page(168, LoadStringMapOr(817, "Projection Wizard - Which projection?"));
        page.body()->addWidget(
            WithItemId(new QLabel(FromWindows1252(LoadStringMapOr(802, "Select projection scheme"))), 1199));
        auto *list = WithItemId(new QListWidget, 1198);
        page.body()->addWidget(list);
        auto *actions = new QHBoxLayout;
        QPushButton *edit = page.button("Edit ...", kEdit);
        QPushButton *del = page.button("Delete", kDelete, false);
        actions->addWidget(page.button("New ...", kNew));
        actions->addWidget(edit);
        actions->addWidget(del);
        page.body()->addLayout(actions);
        page.body()->addWidget(page.information(1245, {1246, 1229, 1230, 1231, 1232}));
        auto *nav = new QHBoxLayout;
        QPushButton *back = page.button("< Back", kBack);
        auto *next = page.button("Next >", kNext, false);
        QPushButton *finish = page.button("Finish", kFinish);
        // Finish is the page's OK: Enter in the list ends with the scheme chosen.
        finish->setDefault(true);
        for (QPushButton *b : {back, next, finish, page.button("Cancel", IDCANCEL)})
            nav->addWidget(b);
        auto *help = page.button("Help", kHelp, false);
        nav->addWidget(help);
        page.body()->addLayout(nav);
        // Back and Next end the whole wizard and hand 2 or 1 to the caller, so they are shown only
        // when embedded. ProjectionWizard accepts their codes only in that case too.
        back->setVisible(embedded_);
        next->setVisible(embedded_);

        auto fill = [&] {
            // Refilling would otherwise raise currentRowChanged halfway and run show on an
            // unfinished list. As the signal is blocked, code that calls fill must call show
            // afterwards.
            const QSignalBlocker block(list);
            list->clear();
            const std::vector<std::string> entries = m_.ChoiceEntries();
            for (const std::string &e : entries)
                list->addItem(FromWindows1252(e));
            list->setCurrentRow(m_.ChoicePosition(entries));
        };
        auto show = [&] {
            // Without a current row the model keeps its scheme; the buttons and texts are
            // refreshed either way.
            if (QListWidgetItem *current = list->currentItem())
                m_.ShowChoice(ToWindows1252(current->text()));
            edit->setEnabled(m_.CanEditChoice());
            del->setEnabled(m_.CanEditChoice());
            page.showInformation(m_.ChoiceInformation());
        };
        fill();
        show();
        QObject::connect(list, &QListWidget::currentRowChanged, &page, [&] { show(); });
        QObject::connect(del, &QPushButton::clicked, &page, [&] {
            if (!m_.DeleteChoice()) {
                // Still stored (a key below it, or a settings file that
                // cannot be written): the user is told, and the scheme stays
                // listed and chosen where this run still knows it.
                const std::string text = "The projection scheme \"" + m_.scheme.name +
                                         "\" could not be deleted from the settings file.";
                MessageBoxA(window_, text.c_str(), "Projection Wizard", MB_OK | MB_ICONEXCLAMATION);
                fill();
                show();
                return;
            }
            // An empty name matches no entry, so fill chooses row 0. That signal was blocked, and
            // choosing row 0 again raises none, so show has to be called to load the scheme into
            // the model.
            m_.scheme.name.clear();
            fill();
            list->setCurrentRow(0);
            show();
        });
        // With no scheme chosen, Next ends the page like Finish, and the caller gets 0 instead of
        // 1.
        QObject::connect(next, &QPushButton::clicked, &page,
                         [&] { page.done(m_.scheme.name == noneText() ? kFinish : kNext); });
        QObject::connect(help, &QPushButton::clicked, &page, [this] { GormF1Help(window_, 1727); });
        HelpOnF1(&page, help);
        return page.run(window_);
    }

    // Builds the page of step 1 to 4 in a common frame: two datum lists, a projection list with
    // Setup for steps 2 and 3, or the scheme name. Pointers to widgets of the other steps stay
    // null, so code further down may use them only in the branch of its own step.
    int stepPage(int step)
    {
        static const char *titles[] = {"Projection Wizard - Datum Shift ( Step 1 of 4 )",
                                       "Projection Wizard - Projection 1 ( Step 2 of 4 )",
                                       "Projection Wizard - Projection 2 ( Step 3 of 4 )",
                                       "Projection Wizard - Sheme name ( Step 4 of 4 )"};
        // Step 1 is page 169 with string 813 and step 4 is page 172 with string 816, while the
        // array of default titles starts at 0.
        WizardPage page(168 + step, LoadStringMapOr(unsigned(812 + step), titles[step - 1]));
        QComboBox *from = nullptr, *to = nullptr, *projections = nullptr;
        QPushButton *setup = nullptr;
        QLineEdit *name = nullptr;
        auto *form = new QGridLayout;
        if (step == 1) {
            form->addWidget(
                WithItemId(new QLabel(FromWindows1252(LoadStringMapOr(803, "From Datum : "))), 1201), 0, 0);
            form->addWidget(from = WithItemId(new QComboBox, 1203), 0, 1);
            form->addWidget(WithItemId(new QLabel(FromWindows1252(LoadStringMapOr(804, "To Datum :"))), 1202),
                            1, 0);
            form->addWidget(to = WithItemId(new QComboBox, 1204), 1, 1);
            for (const std::string &n : DatumNames()) {
                from->addItem(FromWindows1252(n));
                to->addItem(FromWindows1252(n));
            }
        } else if (step <= 3) {
            const std::string label = LoadStringMapOr(806, "Projection") + (step == 2 ? " 1 : " : " 2 :");
            form->addWidget(WithItemId(new QLabel(FromWindows1252(label)), 1216), 0, 0);
            form->addWidget(projections = WithItemId(new QComboBox, 1233), 0, 1);
            form->addWidget(setup = page.button("Setup", 1207, false), 0, 2);
            for (const std::string &n : m_.ProjectionEntries(step))
                projections->addItem(FromWindows1252(n));
        } else {
            form->addWidget(
                WithItemId(new QLabel(FromWindows1252(LoadStringMapOr(818, "Projection Scheme name :"))),
                           1234),
                0, 0);
            form->addWidget(name = WithItemId(new QLineEdit, 1235), 0, 1);
            // Only a name that can be stored can finish the scheme.
            name->setMaxLength(int(SchemeNameKeyMax()));
            // Set before textChanged is connected, so that opening the page does not change the
            // name in the model.
            name->setText(FromWindows1252(m_.scheme.name));
        }
        page.body()->addLayout(form);
        page.body()->addWidget(
            page.information(1211, {1236, 1237, 1238, 1239, 1240, 1241, 1242, 1243, 1244}));
        auto *nav = new QHBoxLayout;
        QPushButton *next = page.button("Next >", kNext);
        QPushButton *finish = page.button("Finish", kStepFinish);
        // Enter in a field finishes, as the page's OK.
        finish->setDefault(true);
        auto *help = page.button("Help", kHelp, false);
        for (QPushButton *b :
             {page.button("< Back", kBack), next, finish, page.button("Cancel", IDCANCEL), help})
            nav->addWidget(b);
        page.body()->addLayout(nav);
        next->setEnabled(step < 4);
        static const int topics[] = {1729, 1730, 1731, 1732};
        QObject::connect(help, &QPushButton::clicked, &page,
                         [this, step] { GormF1Help(window_, topics[step - 1]); });
        HelpOnF1(&page, help);

        auto info = [&] { page.showInformation(m_.StepInformation(step)); };
        auto showProjection = [&] {
            // Moving the list to the module really loaded must not run ChooseProjection again, so
            // the signal is blocked.
            const QSignalBlocker block(projections);
            projections->setCurrentIndex(projections->findText(FromWindows1252(m_.ShownProjection(step))));
            setup->setEnabled(m_.CanSetup());
            info();
        };
        if (step == 1) {
            // Row -1 leaves a list with nothing chosen. The rows are set before the signals are
            // connected and then passed to the model directly, which brings each name in line with
            // its row; for -1 the stored name stays.
            from->setCurrentIndex(m_.scheme.fromRow);
            to->setCurrentIndex(m_.scheme.toRow);
            m_.ChooseFromDatum(from->currentIndex());
            m_.ChooseToDatum(to->currentIndex());
            QObject::connect(from, &QComboBox::currentIndexChanged, &page, [&](int row) {
                m_.ChooseFromDatum(row);
                info();
            });
            QObject::connect(to, &QComboBox::currentIndexChanged, &page, [&](int row) {
                m_.ChooseToDatum(row);
                info();
            });
            auto *firstOnFocusOut = new FirstOnFocusOut(&page);
            from->installEventFilter(firstOnFocusOut);
            to->installEventFilter(firstOnFocusOut);
            info();
        } else if (step <= 3) {
            // The call of ProjectionEntries above has set this position and used the work record
            // for its own loading, so the current projection is loaded again here before its name
            // and setup state are shown.
            const int position = step == 2 ? m_.scheme.position1 : m_.scheme.position2;
            projections->setCurrentIndex(position);
            m_.ChooseProjection(step, position, ToWindows1252(projections->currentText()));
            showProjection();
            QObject::connect(projections, &QComboBox::currentIndexChanged, &page, [&](int row) {
                m_.ChooseProjection(step, row, ToWindows1252(projections->currentText()));
                showProjection();
            });
            QObject::connect(setup, &QPushButton::clicked, &page, [&] {
                m_.Setup(step);
                showProjection();
            });
        } else {
            QObject::connect(name, &QLineEdit::textChanged, &page, [&](const QString &text) {
                m_.SetName(ToWindows1252(text));
                finish->setEnabled(IsStorableSchemeName(m_.scheme.name));
                info();
            });
            finish->setEnabled(IsStorableSchemeName(ToWindows1252(name->text())));
            // Covers a page left without typing: if the field cut a name longer than its limit,
            // the model takes the cut text when a button ends the page.
            page.beforeEnd = [&](int) { m_.SetName(ToWindows1252(name->text())); };
            info();
        }
        return page.run(window_);
    }

    // Steps 1 to 4: -1 cancelled, 0 finished, kBack out of step 1. A
    // scheme finished under the name of another stored scheme (not `own`,
    // the one edited) replaces it only after a "Yes"; "No" shows the name
    // step again.
    int steps(const std::string &own)
    {
        int step = 1;
        for (;;) {
            const int r = stepPage(step);
            if (r == kStepFinish) {
                const std::string &name = m_.scheme.name;
                // Keeping the edited scheme's own name needs no question, whatever the case of its
                // letters: "Alpha" finished as "ALPHA" is the same key. For a new scheme own is
                // empty, so a name already stored is asked about.
                if ((!own.empty() && EqualNoCase(name, own)) || !IsStoredSchemeName(name))
                    return 0;
                const std::string text = "The projection scheme \"" + name + "\" exists already. Replace it?";
                if (MessageBoxA(window_, text.c_str(), "Projection Wizard",
                                MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES)
                    return 0;
                // The name is what has to change, so step 4 comes next even when Finish was
                // pressed on an earlier step.
                step = 4;
                continue;
            }
            if (r == kBack) {
                if (step == 1)
                    return kBack;
                --step;
            } else if (r == kNext && step < 4) {
                ++step;
            } else if (r != kNext) {
                // Cancel or a page closed in another way gives up all the steps. Next is disabled
                // on step 4; its code there would only show the step again.
                return -1;
            }
        }
    }

private:
    ProjectionWizardModel &m_;
    HWND window_;
    bool embedded_;
};

} // namespace

// Returns 0 when finished, 1 for Next and 2 for Back of an embedded wizard, and -1 on Cancel or
// without a QApplication. A non-null name gives the scheme to start with and receives the last
// one, even after Cancel; it needs room for kSchemeNameMax + 1 bytes. Only a scheme finished in
// the step pages is stored, not one merely chosen.
int ProjectionWizard(HWND window, char *name, int embedded)
{
    // Widgets need a QApplication; a plain QCoreApplication is not enough. This return comes
    // before anything is allocated and leaves name untouched.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return -1;
    ProjectionTag work;
    HGLOBAL list = 0;
    {
        // Busy while the projection list is built; the pages themselves
        // take input with the ordinary cursor.
        const WaitCursor wait;
        ProjMan_InitProjection(&work);
        ProjMan_SetDefaultUnits(&work);
        list = ProjMan_GetProjectionList();
    }
    ProjectionDialogContext ctx;
    ctx.window = window;
    // The model reads the list through this pointer whenever it fills or searches projections, so
    // the block stays locked until the pages are done.
    ctx.projectionList = list ? static_cast<const char *>(GlobalLock(list)) : nullptr;
    ctx.work = &work;
    ctx.resources = MapInstance();

    ProjectionWizardModel model(ctx);
    // Only the name is set here: the choice page looks it up in its list and then loads the
    // scheme's values. A name not listed ends on row 0.
    if (name)
        model.scheme.name.assign(name, strnlen(name, kSchemeNameMax));
    Wizard wizard(model, window, embedded != 0);
    int result = -1;
    bool store = false;
    for (;;) {
        const int r = wizard.choicePage();
        if (r == kFinish) {
            result = 0;
            break;
        }
        if (embedded && (r == kNext || r == kBack)) {
            result = r == kNext ? 1 : 2;
            break;
        }
        if (r == kEdit || r == kNew) {
            // The built-in defaults are no stored scheme to change; a stored
            // scheme of that name is.
            if (r == kEdit && model.ShowsBuiltInDefault())
                continue;
            // The scheme edited may be finished under its own name; any
            // other stored one is replaced only when the user says so.
            const std::string own = r == kEdit ? model.scheme.name : std::string();
            // A new scheme starts as a copy of the one shown on the choice page and differs only
            // in its name, so the steps open with that scheme's values.
            if (r == kNew)
                model.scheme.name = NewSchemeName(model.scheme.name);
            const int s = wizard.steps(own);
            // The choice page then reads the chosen scheme from the settings again. A new scheme's
            // name is not listed yet, so row 0 is chosen in that case.
            if (s == kBack)
                continue;
            // Here s is 0 or -1, so Cancel on a step ends the whole wizard instead of going back
            // to the choice page.
            result = s;
            // A finished scheme is kept, new or changed, under its name.
            store = s == 0;
            break;
        }
        result = -1; // Cancel
        break;
    }
    // A scheme that the settings file cannot keep is said so: the caller
    // gets its name and this run knows it, and nothing would otherwise tell
    // that the next start will not.
    if (store && model.scheme.name != noneText() && !StoreProjectionScheme(model.scheme)) {
        const std::string text =
            "The projection scheme \"" + model.scheme.name +
            "\" could not be written to the settings file: the next start will not know it.";
        MessageBoxA(window, text.c_str(), "Projection Wizard", MB_OK | MB_ICONEXCLAMATION);
    }
    if (name) {
        // The caller's copy is cut to kSchemeNameMax bytes, while the scheme was stored above
        // under its full name.
        const size_t n = std::min(model.scheme.name.size(), kSchemeNameMax);
        std::memcpy(name, model.scheme.name.data(), n);
        name[n] = 0;
    }
    // The work record and the list are released after the last page, because the model's context
    // points at both.
    ProjMan_FreeProjection(&work);
    if (list) {
        GlobalUnlock(list);
        GlobalFree(list);
    }
    return result;
}
