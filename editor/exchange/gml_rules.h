// The layer rules of a GML product: which map layer each feature goes to
// and how those layers look. A rules file has three sections: [LAYERS]
// "Key=Name;Theme;Scale;LineColour;LineStyle;LineWidth;FillColour;NoFill;Hatch",
// [RULEA] "FeatureCode=Value" in ascending order of feature code (a layer
// key 1-99, 0 not imported, 100 and above a rule B group) and [RULEB]
// "GroupTerm=Key" (group x 1000 + term number, term 0 for any). Only lines
// that begin with a digit carry data.
#pragma once

#include "editor/exchange/gml_reader.h"

#include <cstdint>
#include <string>
#include <vector>

struct TOSGMLLayerParms {
    int32_t Key = 0;
    std::string Name;
    std::string Theme;
    // Not below 0: visible; its absolute value above 99: the layer's
    // visible-to-scale limit is 1 / that value.
    int32_t Scale = 0;
    int32_t LineColour = 0;
    int32_t LineStyle = 0;
    // Negative: a width in map units.
    int32_t LineWidth = 0;
    // The colour in the low 24 bits, a transparency in the top byte.
    uint32_t FillColour = 0;
    bool NoFill = false;
    int32_t Hatch = 0;
    // The map layer made for the rule (its handle), filled by the import.
    int32_t Layer = 0;
};

class TOSGMLLayers {
public:
    explicit TOSGMLLayers(std::string fileName = {}) : FileName(std::move(fileName)) {}

    // Reads the rules file. False, with Error saying why and no rules held,
    // for a missing or empty file and for a damaged one: a field that is
    // not a number, a rule A line out of order or repeated, a value out of
    // its range.
    bool ReadRules();
    bool ReadRulesText(const std::string &text);

    // The layer handle for the feature's code, 0 not to import it, or minus
    // the rule B group to try.
    int32_t RuleA(const TOSFeature &feature) const;
    // The layer handle by group and the feature's first descriptive term;
    // -1 for none.
    int32_t RuleB(const TOSFeature &feature, int32_t group) const;
    // Rule A, then rule B when that is negative: a handle, 0 (not imported)
    // or -1 (unassigned).
    int32_t LayerFor(const TOSFeature &feature) const;
    // The layer of the rule with the key; -1 for 0, an unknown key or a rule
    // whose map layer was not made.
    int32_t LayerOfKey(int32_t key) const;

    std::string FileName;
    std::vector<TOSGMLLayerParms> Layers;
    // Rule A: value + feature code x 1024, ascending; rule B: key + term x
    // 1024 + group x 262144, in file order.
    std::vector<int64_t> RulesA;
    std::vector<int64_t> RulesB;
    std::string Error;
};
