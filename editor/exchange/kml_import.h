// What the KML import dialog does, without its controls: the file's test
// and its sample coordinate at activation, and the drawing of its lines and
// polygons into a map, on the active layer or a new one named after the
// file, as one undo step. A file refused at any point changes nothing.
#pragma once

#include "editor/exchange/kml_file.h"

#include <functional>
#include <memory>
#include <string>

class TPMap;

class TKMLImportModel {
public:
    static constexpr int32_t kUndoCode = 43;

    // Tests and reads the file and checks its sample against the map's
    // grid; true when the import may go on. Status gives the dialog's line.
    bool Activate(const std::string &fileName, TPMap *map);
    // Draws the file read at activation; false, with the map unchanged,
    // when the file is gone or refused (the user was told why). What the
    // file holds that is not drawn (points, inner boundaries) is then
    // named by kind and number in the import's report (LastReport), with
    // how the numbers were read.
    bool Import(TPMap &map, bool newLayer);

    const std::string &FileName() const { return fileName_; }
    std::string Status;
    // Told each status text as it is set, so that the dialog shows
    // "Reading ..." while a large file is read.
    std::function<void(const std::string &)> OnStatus;
    std::string LastReport;

private:
    bool CheckCoordinate(TPMap *map);
    void SetStatus(const std::string &text);

    std::string fileName_;
    std::unique_ptr<TKMLFile> file_;
    bool ready_ = false;
};
