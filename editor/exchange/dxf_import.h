// What the DXF import dialog does, without its controls: the file read on
// opening (its kind, size, guessed units, points and warnings) and the
// import into a map as one undo step. A file that cannot be read, a number
// that is none, a drawing beyond the map's range or a malformed layer rule
// draws nothing and leaves the map, its layers and its undo history as they
// were.
#pragma once

#include "editor/exchange/dxf_drawing.h"
#include "editor/exchange/dxf_reader.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class QProgressBar;
class TImportReport;
class TPMap;

class TDXFImportModel {
public:
    static constexpr int32_t kUndoCode = 41;
    static constexpr char kDefaultMarker = char(108);

    // Reads the file; false (Reason says why) when it holds no drawing.
    bool Activate(const std::string &fileName, QProgressBar *progress = nullptr);
    // The handles of the map's symbol texts, to restyle only new ones.
    void RememberSymbols(TPMap &map);

    const std::string &FileName() const { return fileName_; }
    bool Readable() const { return readable_; }
    const std::string &Reason() const { return reason_; }
    int Origin() const { return origin_; }
    bool PureOS() const { return origin_ == dxoSuperPlan || origin_ == dxoLandLine; }
    bool HasPoints() const { return hasPoints_; }
    // The drawing's size in drawing units: the header's extent, or, when the
    // header has none (or the unset defaults), that of the drawing's items.
    double ExtentWidth() const { return extentWidth_; }
    double ExtentHeight() const { return extentHeight_; }
    // What the import leaves out for its type ("3 entities are of a type the
    // import does not take: 2 MTEXT, 1 SPLINE."), and what blocks hold that
    // their inserts do not draw (texts, points, inserts within blocks);
    // empty when nothing.
    const std::string &Skipped() const { return skipped_; }
    static std::string SkippedText(const std::map<std::string, int64_t> &unsupported);
    // The drawing units' list index the file suggests.
    int GuessedUnitIndex() const;

    // The import with the units of the list index; false when nothing was
    // drawn (the user was told why, or declined).
    bool Import(TPMap &map, int unitIndex, bool replaceLayerCodes, char marker, const std::string &rulesFile,
                QProgressBar *progress = nullptr);

    // Whether the last import stopped because the user declined it.
    bool Declined() const { return declined_; }
    // The report the last import ended with: the objects drawn and what was
    // left out, by kind, with counts and reasons.
    std::string LastReport;
    bool LastReportWorthShowing = false;
    // Told each step of the import that the user should see ("Drawing ..."
    // once every object is built and the map is about to change).
    std::function<void(const std::string &)> OnStatus;

    static std::string OriginText(int flags);
    static const std::vector<std::string> &UnitTexts();
    // Map units per drawing unit of a list index: 10 to the power 3 - index.
    static double UnitFactor(int index);
    // "w kms by h kms" of an extent in drawing units.
    static std::string SizeText(double width, double height, double factor);
    // The marker height in map metres for points of a drawing: its larger
    // extent x factor x 0.0001, at least 3.
    static double MarkerSize(double width, double height, double factor);

    TDXFReader Reader;

private:
    std::string NoDrawingText(int64_t paperSpace) const;
    void ReportLeftOut(const TDXFDrawing &drawing, TImportReport &report) const;
    void ComputeExtent();
    std::string fileName_;
    std::string skipped_;
    double extentWidth_ = 0, extentHeight_ = 0;
    std::string reason_;
    bool readable_ = false;
    bool hasPoints_ = false;
    bool declined_ = false;
    int origin_ = 0;
    int64_t paperSpace_ = 0;
    std::vector<int32_t> symbolsBefore_;
};
