// What the GML import dialog does, without its controls: the product is
// recognised and the map's grid checked at activation; the import reads
// the file and its product's rules, makes the rules' layers and theme
// groups and draws every feature a rule assigns to a layer, as one undo
// step: lines and areas, texts, and points and symbols as marker symbols.
// A file or a rules file that is refused changes nothing.
#pragma once

#include "editor/exchange/gml_reader.h"
#include "editor/exchange/gml_rules.h"
#include "editor/shell/map/krt_control.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class TPMap;

class TGMLImportModel {
public:
    static constexpr int32_t kUndoCode = 999;

    // Recognises the file's product and checks the map's grid (asking
    // when it is not the National Grid); true when the import may go on.
    bool Activate(const std::string &fileName, TPMap *map);
    // Whether the file activated is still there to import; when it has gone
    // the status says so.
    bool FileStillThere();
    // Reads and draws the file; false, with the map as it was, when the file
    // holds nothing to import or is refused (the user was told why).
    bool Import(TPMap &map, bool fastTrack);
    // The macro's road: the file recognised and imported without the
    // dialog, under the trace of its own name; true when it drew features.
    bool ImportFile(TPMap &map, const std::string &fileName, bool fastTrack);

    // The bounding rectangle of the one selected polygon, if so.
    static std::optional<TOSBox> FindBounds(TPMap &map);
    // Whether a feature passes the fast-track filter.
    static bool PassesFastTrack(int32_t featureCode) { return featureCode > 10059 || featureCode == 10056; }
    // The text size and alignments of a text feature.
    static int32_t TextSize(const TOSFeature &text);
    static int32_t HorizontalAlignment(int32_t anchor) { return anchor / 3; }
    static int32_t VerticalAlignment(int32_t anchor);
    // Whether a feature has the vertices its shape needs (a line two, an
    // area's outer ring three corners, a text one).
    static bool Drawable(const TOSFeature &feature);
    // The corners of a ring: its positions less the closing one that
    // repeats the first.
    static size_t RingCorners(const TOSCoords &ring);

    bool VectorMap() const { return file_ && file_->VectorMap(); }
    const std::string &RulesName() const { return rulesName_; }

    // The import dialog's FastTrack box as it last stood (shown and ticked):
    // the macro's road filters by it as the dialog does.
    static inline bool FastTrackChosen = false;

    // The folder of the rules files; empty for the program's data folders.
    std::string RulesFolder;
    std::string Status;
    std::optional<TOSBox> Bounds;
    std::function<void(const std::string &)> OnStatus;
    std::function<void(int)> OnProgress;
    // Features drawn and left unassigned by the last import.
    int Drawn = 0;
    int Unassigned = 0;
    // The report of the last import as the user is told it: the objects
    // drawn and the features left out by kind, count and reason (no rule,
    // no coordinates, texts under the FastTrack filter); empty when nothing
    // was left out. Features that a filter or a rule of 0 keeps out are
    // only noted beside it.
    std::string LeftOut;
    // Shows the report; without it a message box does.
    std::function<void(const std::string &)> OnReport;

private:
    void SetStatus(const std::string &text);
    bool MakeLayers(TPMap &map, TOSGMLLayers &rules, std::vector<IKrtObject> &made,
                    std::vector<IKrtObject> &madeThemes);
    // Draws one feature; the holes of an area left out for too few corners
    // are added to fewPoints.
    bool Draw(TPMap &map, const TOSFeature &feature, const IKrtObject &layer, bool fastTrack, int &fewPoints);

    std::string fileName_;
    std::string rulesName_;
    std::unique_ptr<TOSGMLFile> file_;
    bool ready_ = false;
};
