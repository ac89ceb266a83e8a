// The About box, the support form, the debug tools and the symbol picker.
#pragma once

#include "editor/shell/support/popup_form.h"

#include <QDialog>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class TPMap;
class QLineEdit;
class QPlainTextEdit;
class QScrollArea;
class QTreeWidget;

// --- About box ---

// The versions list: ("Orvane Standard :", "Version 5.61") and one line per
// data file of the folder, "Not present" for a file that cannot be read or
// whose first line names no version.
std::vector<std::pair<std::string, std::string>> AboutVersions(const std::string &folder);

class TAboutBox : public QDialog {
public:
    explicit TAboutBox(QWidget *parent = nullptr);
    void SetMap(TPMap *map) { map_ = map; }
    TPMap *Map() const { return map_; }
    // Fills the versions from the common data folder and shows modally.
    int Execute();
    // Fills the versions list (also done on every show).
    void FormShow();
    // Shows these versions (texts in Windows-1252, as the data files hold them).
    void ShowVersions(const std::vector<std::pair<std::string, std::string>> &versions);
    QTreeWidget *Versions() const { return versions_; }

private:
    TPMap *map_ = nullptr;
    QTreeWidget *versions_ = nullptr;
};

// --- Support form ---

class TfrmSupport : public QDialog {
public:
    explicit TfrmSupport(QWidget *parent = nullptr);
    void SetMap(TPMap *) {}
    int Execute();
};

// --- Debug tools ---

// Adds n squares of side 2000 centred on random points of 4,000,000 to
// 4,999,999 and selects the one whose centre is nearest (4,500,000,
// 4,500,000), found through a point tree. The handle of the selected
// object, 0 when none.
int32_t TestPointsTree(TPMap &map, int count, uint32_t seed);
// The count of the text box: a whole number from 1 to 10,000, or nothing
// (after the message box that says why).
std::optional<int> DebugPointCount(const std::string &text);

class TfrmDebug : public TPopupForm {
public:
    explicit TfrmDebug(QWidget *parent = nullptr);
    void SetMap(TPMap *map) { map_ = map; }
    TPMap *Map() const { return map_; }
    void ShowForMap(TPMap *map);
    void TestClick();
    QLineEdit *Count() const { return count_; }
    // The handle the last trial selected.
    int32_t LastSelected = 0;

private:
    TPMap *map_ = nullptr;
    QLineEdit *count_ = nullptr;
};

// --- Symbol picker ---

struct TSymbolFontRow {
    std::string Name;
    int First = 0, Last = 0, Size = 0, CellWidth = 0, CellHeight = 0;
};

// The first table row whose text begins with the name (ignoring case); a
// name shorter than 4 characters finds none.
std::optional<TSymbolFontRow> FindSymbolFont(const std::string &name);
// Columns of a paint box width: (width + 30 - 4) div cell width.
int SymbolColumns(const TSymbolFontRow &row, int paintWidth);
// The paint box height for that many columns.
int SymbolHeight(const TSymbolFontRow &row, int columns);
// The character code of a click, -1 when past the last.
int SymbolCodeAt(const TSymbolFontRow &row, int columns, int x, int y);
// Where each code is drawn: (x, y) of its cell from (4, 4).
std::vector<std::pair<int, int>> SymbolCells(const TSymbolFontRow &row, int paintWidth);

class TfrmCharSet : public TPopupForm {
public:
    explicit TfrmCharSet(QWidget *parent = nullptr);
    // Shows the picker for the font, or hides it when no row names it.
    void ShowFor(const std::string &fontName);
    // The program's picker (made on first use, in the target's window) for
    // the font, its picks going into the target (a plain text edit).
    static void ShowFor(const std::string &fontName, QWidget *target);
    const std::optional<TSymbolFontRow> &Row() const { return row_; }
    int Columns() const;
    QWidget *PaintBox() const { return box_; }
    // A click on the paint box; inserts the code's character.
    void ClickAt(int x, int y);

    QPlainTextEdit *Target = nullptr;
    bool CloseAfterPick = false;

private:
    friend class TCharSetBox;
    std::optional<TSymbolFontRow> row_;
    QScrollArea *scroll_ = nullptr;
    QWidget *box_ = nullptr;
};
