// The Options dialog "Orvane Options": the option bits ("General"), the
// current document's page set-up ("Page Setup"), the standard tool panels'
// layout settings ("Layout") and the keyboard shortcuts ("Shortcuts"). The
// rules live in TOptionsModel over plain field values; TfrmOptions shows
// them.
#pragma once

#include "editor/shell/catalogue/shortcuts.h"
#include "editor/shell/support/messages.h"

#include <QColor>
#include <QDialog>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TPMap;
class TfrmButtons;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QTabWidget;

enum TOptionsPage { opGeneral = 0, opPageSetup = 1, opLayout = 2, opShortcuts = 3 };

// The General page's check boxes, in the order shown.
extern const int kOptionBoxBits[15];
// The caption of an option bit's box.
std::string OptionCaption(int bit);
// The custom paper sizes offered.
extern const std::vector<std::string> kCustomPaperSizes;

class TOptionsModel {
public:
    TOptionsModel(const TfrmButtons &catalogue, TPMap *map);

    void SetMap(TPMap *map) { map_ = map; }
    TPMap *Map() const { return map_; }

    // --- General ---
    struct Box {
        int Bit = 0;
        bool Checked = false;
        bool Visible = true;
        bool Dependent = false;
        int Left = 12, Top = 2, Width = 0;
    };
    std::vector<Box> Boxes;
    void LoadGeneral();
    // Which boxes show and where, for a scroll box of that width.
    void LayoutGeneral(int scrollWidth);
    // The "Options" value of the boxes (hidden dependent ones included).
    int32_t OptionsValue() const;
    Box *BoxOf(int bit);

    // --- Page Setup ---
    struct PageFields {
        std::vector<std::string> Papers;
        int Paper = -1;
        bool CustomEnabled = false;
        int Custom = -1;
        std::string Top, Bottom, Left, Right;
        bool Portrait = true;
        std::string Scale;
        bool ScaleEdited = false; // the user typed or chose a scale
    } Page;
    // Fills Page from the document's page. A custom paper shows the custom
    // size it has (none when it has another); the page's exact scale, shown
    // to the nearest 10, is kept unless a scale is typed or chosen.
    void LoadPage();
    // False, with the error box, when a text is no number or the page has no
    // paper; nothing is set then.
    bool ApplyPage();
    // The typed field the last apply refused, for the user to mend (the
    // fields in the page's order).
    enum TPageField { pfNone, pfTop, pfBottom, pfLeft, pfRight, pfScale };
    TPageField RefusedField = pfNone;

    // --- Layout ---
    struct LayoutFields {
        bool Space = false;
        bool Left = false; // "Left hand side of map panel", else below
        bool ChoicesEnabled = false;
        bool Align = false;
        bool Widen = false;
        int Amount = 0;
        int MaxTabs = 4;
    } Layout;
    // Whether the stored "Toolbar0" is of the standard panels.
    static bool LayoutAvailable();
    void LoadLayout();
    // False when the registry could not keep the settings on disk (they
    // hold for this run).
    bool ApplyLayout();

    // --- Shortcuts ---
    TShortcuts Shortcuts;
    int Group = -1; // radio index, group = index + 1
    std::vector<uint8_t> Functions;
    int Selected = -1;
    TShortcut Pending;
    bool PendingValid = false;
    std::string Label;
    void LoadShortcuts();
    void SelectGroup(int index);
    void SelectFunction(int index);
    // The caption and the shortcut text of a function line.
    std::pair<std::string, std::string> FunctionLine(int index) const;
    bool ClearEnabled() const;
    void KeyPressed(Qt::KeyboardModifiers modifiers, int virtualKey);
    // False, with the error box, when the key combination is taken.
    bool ApplyShortcut();
    void ClearShortcut();
    void ClearAll();

    // --- Pages, Apply, Cancel ---
    int Current = opGeneral;
    bool Dirty = false; // Apply and Cancel enabled
    bool Loading = false;
    void Activate(); // loads the current page
    void ValueChanged();
    // Saves the current page; false when its values were refused.
    bool Apply();
    // Reloads the current page: what was changed and not confirmed goes.
    void Cancel();
    // May the page change or the dialog close? Asks when something is not
    // confirmed: Yes applies, No cancels, Cancel stays.
    bool CanLeave();
    std::function<void()> AfterApply;

private:
    const TfrmButtons &catalogue_;
    TPMap *map_;
    // The page as loaded: the paper shown then, and the scale's text and
    // exact value.
    int loadedPaper_ = -1;
    std::string loadedScaleText_;
    double loadedScale_ = 0;
};

// The function list of the Shortcuts page keeps each function's shortcut
// text under this role, drawn right-aligned beside the caption.
inline constexpr int kShortcutRole = Qt::UserRole + 1;
inline constexpr int kShortcutRightSpace = 16;
inline const QColor kSelectedFunctionColour{96, 96, 255};

class TfrmOptions : public QDialog {
public:
    TfrmOptions(const TfrmButtons &catalogue, QWidget *parent = nullptr);
    void SetMap(TPMap *map) { model_.SetMap(map); }
    TPMap *Map() const { return model_.Map(); }
    TOptionsModel &Model() { return model_; }
    // 1 General, 2 Page Setup, 3 Shortcuts; others keep the page last
    // shown; modal.
    int ExecutePage(int page);
    // Selects the page and fills it (what showing does), without the modal
    // loop.
    void Prepare(int page);
    void Show();

    QTabWidget *Pages = nullptr;
    QPushButton *cmdApply = nullptr;
    QPushButton *cmdCancel = nullptr;
    QPushButton *cmdOk = nullptr;
    std::vector<QCheckBox *> OptionBoxes;
    QComboBox *cboPaper = nullptr;
    QComboBox *cboCustom = nullptr;
    QLineEdit *txtTop = nullptr, *txtBottom = nullptr, *txtLeft = nullptr, *txtRight = nullptr;
    QRadioButton *rdoPortrait = nullptr, *rdoLandscape = nullptr;
    QComboBox *cboScale = nullptr;
    QListWidget *lstFunctions = nullptr;
    std::vector<QRadioButton *> rdoGroups;
    QLabel *lblShortcut = nullptr;

    // How far a box that depends on another is indented under it.
    static constexpr int kDependentIndent = 12;

    // Escape and the close box end here: unconfirmed changes are asked
    // about first, and the dialog stays on its page when that is cancelled.
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    // The dialog sees keys before the function list: a key that makes a
    // shortcut there is not taken as a search for a function's caption.
    bool eventFilter(QObject *watched, QEvent *event) override;
    // A new font fits the General page to the boxes' new widths.
    void changeEvent(QEvent *event) override;

private:
    // Offers the key to a selected function as its new shortcut; whether
    // the key was a shortcut key at all.
    bool TakeShortcutKey(const QKeyEvent &event);
    void Take();
    void ShowPageTabs();
    // After an apply of the Page Setup page that refused a typed margin or
    // scale: the focus on that field, its text chosen for retyping.
    void FocusRefusedField();
    // Apply, then the focus on the field it refused, if any.
    bool ApplyAndFocus();
    // Widens the General page to its widest box at the font in use.
    void FitGeneralPage();
    TOptionsModel model_;
    QScrollArea *scroll_ = nullptr;
    QWidget *generalBox_ = nullptr;
    QWidget *pageSetup_ = nullptr;
    QWidget *layoutPage_ = nullptr;
    QCheckBox *chkSpace_ = nullptr, *chkAlign_ = nullptr, *chkWiden_ = nullptr;
    QRadioButton *rdoBelow_ = nullptr, *rdoLeft_ = nullptr;
    QComboBox *cboAmount_ = nullptr, *cboTabs_ = nullptr;
    QPushButton *cmdClear_ = nullptr, *cmdClearAll_ = nullptr;
    bool showing_ = false;
    int lastTab_ = 0;
};
