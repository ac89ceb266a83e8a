// The engine settings sheet ("Default Settings"): the General, Selection,
// Copy, Measures and GPS pages of a map window's settings in one tabbed
// dialog that remembers the page shown last ("Active Page").
#pragma once

#include <QDialog>

#include <functional>
#include <vector>

struct _WNDRES;
class CCopyDlg;
class CMeasureDlg;
class QPushButton;
class QTabWidget;

class CSettingsPSheet : public QDialog {
public:
    static constexpr int kTemplateId = 172;
    enum Page { General, Selection, Copy, Measures, Gps, PageCount };

    // Builds the pages for the record and opens the one stored in "Active
    // Page" (a REG_DWORD in range; else firstPage).
    CSettingsPSheet(_WNDRES *rec, unsigned captionId, QWidget *parent = nullptr, int firstPage = 0);
    // Stores the page that was shown last in "Active Page".
    ~CSettingsPSheet() override;

    QTabWidget *Tabs() const { return tabs_; }
    // The Apply button: enabled while a page holds a change not yet applied.
    QPushButton *ApplyButton() const { return apply_; }
    // Every page's apply (OK and Apply). False, with nothing applied, when a
    // width typed on the Copy page or the number of digits typed on the
    // Measures page is refused: the sheet then shows that page with the
    // refused field in focus. Values that the settings file cannot keep are
    // still taken by the window and said so in a box.
    bool ApplyAll();
    // A result other than OK marks the sheet as being left, before its
    // fields lose the focus on the way out.
    void done(int result) override;

private:
    // True while the sheet is left without OK: by Escape, the close box or
    // Cancel (which holds the focus from the press that clicks it).
    bool leaving() const;

    _WNDRES *rec_;
    CCopyDlg *copy_;
    CMeasureDlg *measures_;
    QTabWidget *tabs_;
    QPushButton *apply_;
    QPushButton *cancel_;
    bool leaving_ = false;
    std::vector<std::function<bool()>> applies_;
};

// Runs the sheet for the record through the platform's modal call: IDOK (1)
// when it ended with OK, else IDCANCEL.
int RunDefaultSettingsSheet(_WNDRES *rec);
