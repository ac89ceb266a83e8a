// Where the mobile GIS keeps its map sets on a hand-held device and on the
// desktop, and the moving of written map sets onto the device through the
// device link, where the device library "Skerrow Connect" registers them.
// A map set is the file "<set>.gdb", its survey sets "<set> <title>.gdb",
// and its rasters lie in folders whose names begin with "<set> ".
#pragma once

#include "editor/exchange/ce_rapi.h"

#include <QPointer>

#include <cstdint>
#include <string>
#include <vector>

class QProgressBar;

class TSKWRemote {
public:
    explicit TSKWRemote(TRapiBinding &binding = TRapiBinding::Shared());

    // The base, a separator when it does not end with one ("\" for a device
    // path, which begins with one, else "/"), then "Skerrow Database" and
    // the separator.
    static std::string DatabaseFolder(const std::string &base);
    // Whether the name is the set's own file or one of its survey sets:
    // the set's name followed by "." or a blank.
    static bool BelongsToSet(const std::string &fileName, const std::string &setName);

    // A connection test on a new link.
    bool IsConnected();
    // DeviceFolders := the storage cards' database folders (each created on
    // the device), then "\Skerrow Database\"; the result is the connection.
    bool ListDeviceFolders();
    // Some device database folder holds "<set>.gdb" (in any case).
    bool DeviceHasDatabase(const std::string &setName);
    // Copies every local "*.gdb" of the set into the device's preferred
    // store, replacing what is there; gives the bytes of the last file.
    int64_t CopyDatabases(const std::string &setName, const std::string &localFolder);
    // CopyFolder for each local sub-folder of the set; true when something
    // was copied.
    bool CopyRasterFolders(const std::string &setName, const std::string &localFolder);
    // The folder's files (names with a "." after their first character) go
    // to the device folder of the same name in the preferred store, created
    // when missing; a file the device holds already is not copied again.
    int64_t CopyFolder(const std::string &localFolder);

    // A function of "Skerrow Connect", after a connection test.
    bool Invoke(const std::string &function, const std::string &input, std::string &output);
    // "GetPreferredStorePath"; empty on failure.
    std::string PreferredStorePath();
    bool NewMapView(const std::string &setName);
    // "AddMapDatabase" with the preferred store + "\" + the set + ".gdb".
    bool AddMapDatabase(const std::string &setName);

    // Starts a transfer: the short copies of earlier transfers are
    // forgotten, so that a file sent whole now is not taken for one that
    // ended short before.
    void StartTransfer() { shortCopies_.clear(); }
    // Whether no copy of the local file ended short since the transfer
    // started (a failed write or a device that went away).
    bool CopiedWhole(const std::string &localFile) const;
    const std::vector<std::string> &ShortCopies() const { return shortCopies_; }

    std::vector<std::string> DeviceFolders;
    QPointer<QProgressBar> ProgressBar;

private:
    // Copies one file, noting a short copy; the bytes written.
    int64_t CopyFile(const std::string &localFile, const std::string &deviceFile);

    TRapiBinding &binding_;
    TCeRapi link_;
    std::vector<std::string> shortCopies_;
};
