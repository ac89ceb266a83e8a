// The map sets of the Skerrow mobile GIS, written into its exchange
// datastore (an automation server created by ProgID): TSKWLink opens the
// datastore on a data folder; TSKWMap writes one map set: the extent, one
// feature class per layer and object kind with its symbol, every line,
// area, text and raster of a map document, and survey data sets made from
// survey templates. A failing datastore call ends the write: the call
// returns false and LastError holds the datastore's reason.
#pragma once

#include "editor/exchange/survey_defn.h"
#include "editor/shell/map/krt_control.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <system_error>
#include <vector>

class QProgressBar;

inline constexpr const char *kSKWDataStoreProgId = "SkerrowExgAuto.DataStore";

class TSKWMap;

class TSKWLink {
public:
    // Creates the datastore server and opens the datastore on the folder;
    // without the server, or when the folder cannot be opened, the link
    // has none (HasDataStore false, LastError says why).
    explicit TSKWLink(const std::string &dataFolder);
    ~TSKWLink();
    TSKWLink(const TSKWLink &) = delete;
    TSKWLink &operator=(const TSKWLink &) = delete;

    bool HasDataStore() const { return bool(store_); }
    const KrtDispatch &DataStore() const { return store_; }
    bool HasSet(const std::string &name) const;
    // Null when a map set of that name exists, when there is no datastore,
    // or when the datastore refuses the set (LastError says why).
    std::unique_ptr<TSKWMap> NewSet(const std::string &name);

    std::string LastError;

private:
    KrtDispatch store_;
};

class TSKWMap {
public:
    // Finds the map set by name, or creates it (name and alias both the
    // name) with its two settings 3. Throws ControlException when the
    // datastore refuses.
    TSKWMap(const KrtDispatch &dataStore, const std::string &name);

    // The map set's extent: the bounding rectangle of all the map's objects.
    bool SetExtent(const IMap &map);
    // The extent, the layers' classes, then the objects.
    bool Write(const IMap &map);
    // Commits the map set.
    bool Save();
    // Adds a survey template: its lookup tables and its capture layer.
    // False, with nothing written, for a file that is not a template or a
    // template that cannot be written as it stands (LastError says why).
    bool AddSurvey(const std::string &templateFile);

    // The palette index (1-16) of the mobile GIS nearest to a colour.
    static int NearestColour(int32_t colour);
    // The alias of a layer's class of one object kind (1 polyline,
    // 2 polygon, 3 text, 5 raster): kind + handle x 16 in upper-case
    // hexadecimal of at least six digits.
    static std::string ClassKey(int32_t kind, int32_t layerHandle);
    // The field type of a topic's VarType.
    static int32_t FieldType(int varType);
    // Why a template cannot be written as a survey data set; empty when it can.
    static std::string TemplateProblem(const TSurveyDefn &defn);
    // What is told of a raster tile that could not be copied into the set's
    // tile folder: both paths and the system's reason, as Windows-1252 text.
    static std::string TileNotCopiedText(const std::string &source, const std::string &folder,
                                         const std::error_code &error);

    bool OutlineOnly = false;
    QProgressBar *ProgressBar = nullptr;
    std::function<void(TSKWMap &sender, int percent)> OnProgress;
    std::string LastError;

private:
    void WriteLayers();
    void WriteClass(const IKrtLayer &layer, int32_t layerHandle, int32_t kind);
    void WriteRasters(const std::vector<IKrtObject> &rasters);
    void WriteObjects();
    void WriteLookupTables();
    void WriteSurveyLayer();
    void Progress(int percent);
    std::string TemplateLetter() const;
    // Runs a step, turning a failed call into false and LastError.
    bool Guarded(const std::function<void()> &step);

    KrtDispatch store_;
    KrtDispatch mapSet_;
    KrtDispatch backdrop_, backdropSchemes_;
    KrtDispatch rasters_, rasterSchemes_;
    KrtDispatch nearLevel_, farLevel_;
    KrtDispatch layer_, layerSchemes_, surveyClass_;
    const IMap *map_ = nullptr;
    // The templates written into this set, in order.
    std::vector<std::unique_ptr<TSurveyDefn>> templates_;
    TSurveyDefn *current_ = nullptr;
    // Raster tiles already stored: tile name (lower case) -> source file.
    std::map<std::string, std::string> tiles_;
};
