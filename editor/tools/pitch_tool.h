// The Sport Pitch tab: a pitch chosen from the definitions file
// "Pitches.txt", its length, width and extra dimension changed within the
// definition's limits, placed by a click on the map as one group on three
// private layers (outlines, solid lines, dashed lines), and the lines of
// the selected pitches exported as a shapefile in latitude and longitude.
#pragma once

#include "editor/tools/layer_tool.h"
#include "editor/tools/pitch_defs.h"

#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QSpinBox>
#include <array>
#include <set>
#include <string>
#include <vector>

inline constexpr uint8_t kSportPitchToolId = 134;
inline constexpr uint8_t kDrawPitchId = 135;
inline constexpr uint8_t kExportPitchId = 136;
// The undo step of a placed pitch: "Sport Pitch".
inline constexpr int32_t kSportPitchStep = 35;

class TSportPitchTool : public TLayerTool {
public:
    // The private layers' names, by index.
    static constexpr const char *kLayerNames[3] = {"Sport Pitches", "_Pitches 1", "_Pitches 2"};

    TSportPitchTool(TToolMgr &mgr, uint8_t id);

    void BuildUI() override;
    std::string TabCaption() const override { return "Sport Pitch"; }
    void SetMap(TPMap *map) override;
    bool GetState(uint8_t id, bool &owned) override;
    void ToolClick(QObject *sender, uint8_t id, bool &handled) override;
    void MapMouse(TPMap &map) override;

    // The definitions file: the one set, else the user's "Pitches.txt",
    // else the one that ships with the program.
    std::string LibraryFile() const;
    void SetLibraryFile(const std::string &path) { libraryFile_ = path; }

    // Reads the pitch names into the list and selects the first.
    void LoadPitches();
    // Takes the pitch of the list's current name.
    void SelectPitch();
    // Dimension k (1 length, 2 width, 3 extra) as its up-down shows it.
    void DimensionChanged(int k);
    // Makes the missing private layers; whether the tool has a map.
    bool Make();
    // Draws the current pitch centred at the point in one undo step.
    bool PlacePitch(int32_t x, int32_t y);
    // The tab is shown and the first selected object is a pitch's group.
    bool PitchSelected() const;
    // Asks for a file and writes the selected pitches' lines to it.
    bool ExportPitch();
    // Writes the polyline members of the selected groups as a shapefile in
    // latitude and longitude with its index and a table of serial numbers;
    // False, with a message and nothing written, when that cannot be done.
    bool ExportTo(const std::string &fileName);
    // One of the tool's layers about to be deleted takes the other two with
    // it, in the deleting caller's undo step; a layer gone by the time the
    // removal is told does so too.
    void OnLayerDeleting(TPMap &map);
    void OnObjectsRemoved(TPMap &map);
    // Another command chosen while the tool waits for its click ends the
    // wait, so that the click goes to that command.
    void OnCommandChanged(TPMap &map);

    TPitches &Library() { return library_; }
    TPitch &Current() { return library_.Pitch; }
    QListWidget *PitchList() const { return list_; }
    // The up-down of dimension k (1 length, 2 width, 3 extra).
    QSpinBox *UpDown(int k) const { return upDowns_.at(size_t(k - 1)); }
    QLabel *DimensionsCaption() const { return caption_; }
    QLabel *ExtraLabel() const { return extraLabel_; }

private:
    void SetupUpDown(int k);
    // Shows the current pitch's problems not shown before.
    void ReportErrors();

    TPitches library_;
    std::string libraryFile_;
    QPointer<QListWidget> list_;
    QPointer<QLabel> caption_;
    std::array<QPointer<QSpinBox>, 3> upDowns_{};
    QPointer<QLabel> extraLabel_;
    std::set<std::string> told_;
    // Ends the wait for the placing click and gives the map whose drawing
    // command was taken for the cursor the Deselect command back.
    void EndWait();
    bool switching_ = false; // the tool itself changes the map's command
    bool removing_ = false;  // the tool deletes its own layers
};
