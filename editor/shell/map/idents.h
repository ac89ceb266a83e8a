// The identifiers of one map document's objects: setting them and copying
// them with the look of their labels. This form offers what copying between
// documents needs; the index of identifiers, unique identifiers and the
// problem log come with the identifier tools.
#pragma once

#include "editor/shell/map/krt_list.h"

#include <string>

class TPMap;

// How an identifier's label looks: read whole from a label so that it
// outlives the label.
struct TLabelLook {
    int32_t X = 0;
    int32_t Y = 0;
    int32_t Color = 0;
    TFontSpec Font;
    bool Bold = false;
    int32_t HorizontalAlignment = 0;
    int32_t VerticalAlignment = 0;
    int32_t Escapement = 0;
    int32_t LockTo = 0;

    static TLabelLook Of(const IKrtText &label);
    // Writes the look onto the label object's text.
    void ApplyTo(const IKrtObject &label) const;
};

class TIdents : public TKRTList {
public:
    explicit TIdents(TPMap &map) : Map(map) {}

    // The label text object of the object's identifier; none when there is
    // no label.
    IKrtObject PrimaryLabel(const IKrtObject &object) const;
    IKrtObject SecondaryLabel(const IKrtObject &object) const;
    // Sets the primary identifier when no other object has it; False, and
    // nothing changes, when one has.
    bool SetID(const IKrtObject &object, const std::string &identifier, bool visible);
    // Gives the target object the source object's identifier (of the source
    // map), labelled when the source's is, the label looking like the
    // source's; the target's label, or none.
    IKrtObject CopyPrimaryLabel(const IKrtObject &target, const IKrtObject &source, TPMap &sourceMap);
    IKrtObject CopySecondaryLabel(const IKrtObject &target, const IKrtObject &source, TPMap &sourceMap);

    TPMap &Map;

private:
    IKrtObject LabelOf(int32_t handle) const;
};
