// The tree legend: a block on the printed page, drawn from a template of
// "Tree Legends.txt" into nine legend layers of its own, that explains the
// tree drawing with sample canopies, a root protection area, a shadow,
// texts, lines and a scale bar. The block is found again in a reopened
// document, is selected and shown as one, and goes when its box layer goes.
#pragma once

#include "editor/shell/map/krt_control.h"
#include "editor/tools/tree_data.h"

#include <cstdint>
#include <string>
#include <vector>

class TPMap;

// The legend layers: number kTreeLayerBase + type.
enum TTreeLegendType : int32_t {
    tlBox = 16,
    tlCanopyA = 17,
    tlCanopyB = 18,
    tlCanopyC = 19,
    tlCanopyU = 20,
    tlRPA = 21,
    tlShadow = 22,
    tlScale = 23,
    tlText = 24,
};

// One template of the legend file: its title and its lines, the TITLE line
// first.
struct TTreeLegendTemplate {
    std::string Title;
    std::vector<std::string> Lines;
};

// The templates of a legend file in file order; false when the file cannot
// be read.
bool ReadTreeLegendTemplates(const std::string &fileName, std::vector<TTreeLegendTemplate> &templates);

class TTreeLegend {
public:
    TTreeLegend();

    // Replaces any block of the map by one drawn from the template, all in
    // one undo step; the number of objects drawn. Nothing is drawn (and no
    // step made) without a map or a template. A failing line ends the
    // template; what was drawn before it stays.
    int Draw(const std::vector<std::string> &lines);
    // Finds the block of the map again; the heading it shows goes to
    // Heading.
    void Extract();
    // Deletes the block with its layers.
    void Remove();
    // The reactions to the map's events: the box layer about to be deleted
    // takes the other legend layers with it, in the deleting caller's undo
    // step; objects removed (the box layer gone by then does the same),
    // selection and layer list changed.
    void OnLayerDeleting();
    void OnObjectsRemoved();
    void SelectionChanged();
    void LayerListChanged();
    // Creates the legend layers when the legend has none; whether it has.
    bool EnsureLayers();

    // One template line; false for a keyword outside the template language
    // or a line that fails.
    bool ProcessLine(const std::string &line);

    TPMap *Map = nullptr;
    // The heading text, set by the owner before drawing and by Extract.
    std::string Heading;
    // Why the last Draw drew nothing or stopped before the template's end
    // (for the user); empty when it drew the whole template or stopped at
    // a keyword outside the template language.
    std::string Error;
    // The generator of the sample canopies' start angles.
    TTreeRandom *Random = nullptr;
    const std::vector<IKrtObject> &Objects() const { return objects_; }
    const std::vector<IKrtObject> &Layers() const { return layers_; }
    bool Drawing() const { return drawing_; }
    int32_t OriginX = 0;
    int32_t OriginY = 0;
    int32_t BoxWidth = 0;
    int32_t BoxHeight = 0;

private:
    struct TLegendFont {
        std::string Name = "Arial";
        int32_t Size = 8;
        bool Bold = false;
        bool Underline = false;
        bool Italic = false;
        int32_t Colour = 0;
    };

    // Why the template is refused before anything is drawn: a drawing line
    // before the first SIZE line, or a SIZE line that gives no size; empty
    // when it is not.
    std::string Refusal(const std::vector<std::string> &lines) const;
    void Process(const std::vector<std::string> &lines);
    // Deletes the legend layers there are, the box layer too or not.
    void DeleteLayers(bool withBox);
    void CopyLayerStyle(const IKrtObject &layer, int32_t slot, int32_t colour);
    IKrtObject LegendLayer(int32_t type) const;
    bool ReadPoint(const std::string &px, const std::string &py, int32_t &x, int32_t &y) const;
    // A size of a percentage of the box width; false beyond 32 bits.
    bool WidthShare(const std::string &percent, int32_t &size) const;
    IKrtObject AddPoly(const TPoly &poly, int32_t type);
    IKrtObject AddLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t type);
    IKrtObject AddText(const std::string &text, int32_t x, int32_t y);
    void FitToTitleBox(const IKrtObject &titleBox, int32_t width, int32_t height);

    bool DoSize(const std::vector<std::string> &f);
    bool DoFont(const std::vector<std::string> &f);
    bool DoText(const std::vector<std::string> &f);
    bool DoLine(const std::vector<std::string> &f);
    bool DoCanopy(const std::vector<std::string> &f);
    bool DoRPA(const std::vector<std::string> &f);
    bool DoShadow(const std::vector<std::string> &f);
    // The root protection area's circle or the shadow's sector.
    bool DoSample(const std::vector<std::string> &f, bool shadow);
    bool DoScale(const std::vector<std::string> &f);

    std::vector<IKrtObject> objects_;
    std::vector<IKrtObject> layers_;
    double scale_ = 0;
    bool drawing_ = false;
    bool deleting_ = false; // the legend deletes its own layers
    TLegendFont font_;
    TLegendTree tree_;
};
