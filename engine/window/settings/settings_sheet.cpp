// The engine headers name a field "slots": they come before Qt's.
#include "engine/kernel/dialogs/settings_not_kept.h"
#include "engine/kernel/module_startup.h"
#include "engine/kernel/settings.h"
#include "engine/kernel/window_record.h"
#include "engine/window/settings/settings_sheet.h"
#include "engine/window/settings/copy_page.h"
#include "engine/window/settings/general_page.h"
#include "engine/window/settings/gps_page.h"
#include "engine/window/settings/measures_page.h"
#include "engine/window/settings/selection_page.h"
#include "platform/message_box.h"
#include "platform/modal_dialog.h"
#include "platform/text_codec.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

constexpr const char *kSection = "Settings";
constexpr const char *kActivePage = "Active Page";

QString caption(unsigned id) { return FromWindows1252(LoadStringMapOr(id, "Default Settings")); }

} // namespace

// Builds the pages first, then selects the starting tab, and connects the change signals last, so
// that filling the pages does not enable Apply.
CSettingsPSheet::CSettingsPSheet(_WNDRES *rec, unsigned captionId, QWidget *parent, int firstPage)
    : QDialog(parent), rec_(rec)
{
    setObjectName(QString::number(kTemplateId));
    setWindowTitle(caption(captionId));
    auto *layout = new QVBoxLayout(this);
    tabs_ = new QTabWidget;
    layout->addWidget(tabs_);

    auto *general = new CGenSettings(rec);
    auto *selection = new CSelSettings(rec);
    auto *copy = copy_ = new CCopyDlg(rec);
    auto *measures = measures_ = new CMeasureDlg(rec);
    auto *gps = new CGPSDlg(rec);
    // The tab order must follow the Page enum, because the stored "Active Page" is a plain tab
    // index. Adding a page to the tabs also makes them its owner.
    for (QWidget *page :
         {static_cast<QWidget *>(general), static_cast<QWidget *>(selection), static_cast<QWidget *>(copy),
          static_cast<QWidget *>(measures), static_cast<QWidget *>(gps)})
        tabs_->addTab(page, page->windowTitle());
    // The raw pointers stay valid because the pages belong to the tab widget, a child of this
    // sheet. A page left out here would be shown but not saved.
    applies_ = {[general] { return general->Apply(); }, [selection] { return selection->Apply(); },
                [copy] { return copy->Apply(); }, [measures] { return measures->Apply(); },
                [gps] { return gps->Apply(); }};

    int32_t active = firstPage;
    if (rec && rec->settingsKey)
        rec->settingsKey->GetValue(kSection, kActivePage, &active, 0);
    // The tabs must exist by now, since their count is the limit: with five tabs a stored 7
    // selects tab 0.
    tabs_->setCurrentIndex(active >= 0 && active < tabs_->count() ? int(active) : 0);

    auto *buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply);
    layout->addWidget(buttons);
    // A refused field makes ApplyAll() return false, and the sheet then stays open for the user to
    // correct it.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (ApplyAll())
            done(IDOK);
    });
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { done(IDCANCEL); });
    // Set before the Copy page receives its callback, because leaving() compares the focused
    // widget with this button.
    cancel_ = buttons->button(QDialogButtonBox::Cancel);
    copy->SetLeaving([this] { return leaving(); });
    // Apply is offered once a page has changed, and again after each apply.
    apply_ = buttons->button(QDialogButtonBox::Apply);
    apply_->setEnabled(false);
    connect(apply_, &QPushButton::clicked, this, [this] {
        if (ApplyAll())
            apply_->setEnabled(false);
    });
    const auto changed = [this] { apply_->setEnabled(true); };
    general->model().modified.OnSet(changed);
    selection->model().modified.OnSet(changed);
    gps->model().modified.OnSet(changed);
    // The Copy and Measures pages keep no mark: any edit of theirs counts.
    for (QWidget *page : {static_cast<QWidget *>(copy), static_cast<QWidget *>(measures)}) {
        // Both textEdited and the combo's activated signal come from the user only, so text or an
        // index set by code does not enable Apply.
        for (auto *edit : page->findChildren<QLineEdit *>())
            connect(edit, &QLineEdit::textEdited, this, changed);
        for (auto *combo : page->findChildren<QComboBox *>())
            connect(combo, &QComboBox::activated, this, changed);
        for (auto *button : page->findChildren<QAbstractButton *>())
            connect(button, &QAbstractButton::clicked, this, changed);
    }
}

CSettingsPSheet::~CSettingsPSheet()
{
    // The pages' fields lose the focus while the base class takes them down:
    // the sheet is left by then, and this part of it is gone.
    copy_->SetLeaving([] { return true; });
    // The tabs are still alive here, as child widgets are deleted later by the base class. The
    // page is remembered however the sheet was closed, Cancel included.
    if (rec_ && rec_->settingsKey) {
        const int32_t active = tabs_->currentIndex();
        rec_->settingsKey->SetValue(kSection, kActivePage, &active, 0);
    }
}

void CSettingsPSheet::done(int result)
{
    // Set before QDialog::done() hides the sheet, because a field losing its focus on the way may
    // already ask leaving().
    if (result != IDOK)
        leaving_ = true;
    QDialog::done(result);
}

// The focus test covers the time between the press on Cancel and its click, when done() has not
// run and the flag is still false.
bool CSettingsPSheet::leaving() const { return leaving_ || QApplication::focusWidget() == cancel_; }

// Works in two passes: the typed fields of the Copy and Measures pages are checked first, and only
// when both accept does any page apply. A refusal on the fourth tab therefore cannot leave the
// first three applied.
bool CSettingsPSheet::ApplyAll()
{
    if (QLineEdit *refused = copy_->TakeTypedFields()) {
        // The page comes to the front first, so that the refused field is visible when it takes
        // the focus.
        tabs_->setCurrentWidget(copy_);
        refused->setFocus();
        refused->selectAll();
        return false;
    }
    if (QLineEdit *refused = measures_->RefusedField()) {
        tabs_->setCurrentWidget(measures_);
        RefuseTypedField(rec_ ? rec_->hWnd : 0, refused, "Please enter an integer.", "");
        return false;
    }
    bool stored = true;
    // Calling apply() before testing stored lets the remaining pages apply after one has failed.
    for (const auto &apply : applies_)
        stored = apply() && stored;
    // The window has the values now; only the next start would go without
    // them, unannounced, were it not said here.
    TellIfSettingsNotKept(stored, rec_ ? rec_->hWnd : 0, ToWindows1252(windowTitle()).c_str());
    // True means the input was accepted, not that it was stored, so OK closes the sheet even after
    // the message about lost settings.
    return true;
}

int RunDefaultSettingsSheet(_WNDRES *rec)
{
    // Without a record the result is 0, which differs from both IDOK and IDCANCEL, and no sheet is
    // built.
    if (!rec)
        return 0;
    CSettingsPSheet sheet(rec, CSettingsPSheet::kTemplateId);
    return RunModalDialog(sheet, CSettingsPSheet::kTemplateId, rec->hWnd) == IDOK ? IDOK : IDCANCEL;
}
