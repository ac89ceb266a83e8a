// The Data tab and its dialog: a comma-separated file whose rows carry a
// position (x and y, grid metres or longitude and latitude) and values is
// linked to a map document, and the values of the row nearest to the
// pointer are shown while the mouse moves over the map (within 5 m). A
// double-click on the map locks the shown values. The link's path is kept
// in the document.
#pragma once

#include "editor/shell/geometry/data_bundle.h"
#include "editor/shell/standins/dialogs.h"
#include "editor/tools/layer_tool.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

inline constexpr uint8_t kDataToolId = 147;
inline constexpr uint8_t kLinkFileId = 148;
inline constexpr uint8_t kUnlinkFileId = 149;
inline constexpr uint8_t kCancelDataId = 150;
inline constexpr uint8_t kConfirmDataId = 151;
// Rows nearer to the pointer than this (map units) are shown.
inline constexpr int32_t kDataReach = 500;
// The largest file read, the longest line and the most value columns.
inline constexpr int64_t kMaxDataFile = 64 * 1024 * 1024;
inline constexpr size_t kMaxDataLine = 65536;
inline constexpr size_t kMaxDataColumns = 256;

// Reads a data file's text into the bundle (emptied first): the first line
// names the columns (the first two, the position, are dropped), every other
// line gives x, y and one value per value column. Positions are converted
// for the grid, which the first position decides to be degrees or metres.
// Rows that cannot be placed are left out, extra values dropped, missing
// ones left empty; each is noted in problems with its line. False, with
// the reason in problems and nothing in the bundle, when the text is no
// such table.
bool ReadDataLinkText(std::string_view text, int grid, TDataBundle &bundle,
                      std::vector<std::string> &problems);
// The same for a file, which must exist and be at most kMaxDataFile long.
bool ReadDataLinkFile(const std::string &file, int grid, TDataBundle &bundle,
                      std::vector<std::string> &problems);

// The row of the bundle's point nearest to (x, y) when it is less than
// kDataReach away; null otherwise.
const std::vector<std::string> *RowWithinReach(const TDataBundle &bundle, int32_t x, int32_t y);

// The dialog that loads the file: one for the whole program.
class TfrmDataLink : public TMapDialog {
public:
    explicit TfrmDataLink(QWidget *parent = nullptr);
    ~TfrmDataLink() override;

    // The program's dialog, or null before it is made.
    static TfrmDataLink *Instance();

    // The file to load; the bundle is emptied, so that a dialog closed
    // without "Go" hands over no rows.
    void SetPath(const std::string &path);
    const std::string &Path() const { return path_; }
    // Shows the dialog modally; Accepted once "Go" has loaded the file.
    int Execute() override;
    // "Go": loads the file and closes the dialog; problems are told first.
    void cmdGoClick();
    // Empties the bundle's columns and reads the file into it.
    bool Load();
    // "Go" read the file since the path was set.
    bool Loaded() const { return loaded_; }

    TDataBundle &Bundle() { return bundle_; }
    QLineEdit *FileNameEdit() const { return txtFilename_; }
    QPushButton *GoButton() const { return cmdGo_; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::string path_;
    bool loaded_ = false;
    TDataBundle bundle_;
    QLineEdit *txtFilename_ = nullptr;
    QPushButton *cmdGo_ = nullptr;
};

class TDataTool : public TLayerTool {
public:
    TDataTool(TToolMgr &mgr, uint8_t id);
    ~TDataTool() override;

    void BuildUI() override;
    void Refresh() override;
    void SetMap(TPMap *map) override;
    bool GetState(uint8_t id, bool &owned) override;
    void ToolClick(QObject *sender, uint8_t id, bool &handled) override;
    void MapMouse(TPMap &map) override;

    // Asks for a file, loads it through the dialog and lays out a row of
    // boxes per column; the document keeps the path of a file linked.
    void LinkFile();
    // Forgets the link: the document's path, the rows and the bundle.
    void UnlinkFile();
    void ShowRecord(const std::vector<std::string> &values);
    void ClearRecord();

    bool Locked() const { return locked_; }
    bool Cleared() const { return cleared_; }
    const TDataBundle *Bundle() const { return bundle_; }
    QLineEdit *FileNameEdit() const { return fileEdit_; }
    const std::vector<QPointer<QLineEdit>> &NameBoxes() const { return names_; }
    const std::vector<QPointer<QLineEdit>> &ValueBoxes() const { return values_; }
    // The program's dialog, or one of the tool's own without it.
    TfrmDataLink &Form();

private:
    // Stores the path as the document's link in one undo step; false when
    // the document cannot keep it (the link it had then stays).
    bool StoreLink(const std::string &path);
    void ClearRows();
    void BuildRows();

    const TDataBundle *bundle_ = nullptr; // the dialog's
    std::string path_;
    QPointer<QLineEdit> fileEdit_;
    std::vector<QPointer<QLineEdit>> names_;
    std::vector<QPointer<QLineEdit>> values_;
    bool locked_ = false;
    bool cleared_ = true;
    int rowsTop_ = 0;
    std::unique_ptr<TfrmDataLink> ownForm_;
};
