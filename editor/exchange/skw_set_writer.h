// The Skerrow tab's map set writer over the program's datastore: the map
// document and each survey template written by TSKWMap through a TSKWLink
// on the data folder.
#pragma once

#include <functional>
#include <memory>
#include <string>

class TPMap;

// What the Skerrow tab needs of the map set writer: one datastore opened on
// a data folder, the map document written as a set, and a survey template
// written as a set beside it. Each write saves its set; false when it could not be
// written, after the writer has told the user why. A map set that is not
// written ends the write; a survey set that is not written is left out.
class TSKWSetWriter {
public:
    virtual ~TSKWSetWriter() = default;
    virtual bool WriteMap(const std::string &setName, TPMap &map, bool outlineOnly,
                          const std::function<void(int)> &progress) = 0;
    virtual bool WriteSurvey(const std::string &setName, TPMap &map, const std::string &templateFile) = 0;
};
// Opens the datastore on the data folder; null when it cannot be made.
using TSKWWriterFactory = std::function<std::unique_ptr<TSKWSetWriter>(const std::string &dataFolder)>;

// Null when the datastore cannot be made or opened on the folder (the
// reason goes to the trace log).
std::unique_ptr<TSKWSetWriter> NewSKWDataStoreWriter(const std::string &dataFolder);
