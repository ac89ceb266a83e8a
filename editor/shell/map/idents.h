// The identifiers of one map document's objects: an index of the primary
// identifiers that gives free ones and makes duplicates unique with a
// suffix, setting identifiers and descriptions, copying and showing their
// labels; and the log of the identifier problems of a batch (an import of
// records) with its report.
#pragma once

#include "editor/shell/map/krt_list.h"
#include "editor/shell/support/int_list.h"

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class TPMap;

// How an identifier's label looks: read whole from a label so that it
// outlives the label.
struct TLabelLook {
    int32_t X = 0;
    int32_t Y = 0;
    int32_t Color = 0;
    TFontSpec Font;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool Strikethrough = false;
    int32_t HorizontalAlignment = 0;
    int32_t VerticalAlignment = 0;
    int32_t Escapement = 0;
    int32_t LockTo = 0;

    static TLabelLook Of(const IKrtText &label);
    // Writes the look onto the label object's text.
    void ApplyTo(const IKrtObject &label) const;
};

// An identifier of an object about to be replaced, with the look and the
// layer of the label that shows it (none when it is not shown): read
// before the object goes, given to the object that takes its place.
struct TCarriedIdentifier {
    std::string Id;
    std::optional<TLabelLook> Label;
    int32_t LabelLayer = 0;
    int32_t LabelHandle = 0;

    // The object's primary or secondary identifier.
    static TCarriedIdentifier Of(const TPMap &map, const IKrtObject &object, bool primary);
    // Deletes the old label when deleting its object left it behind; to be
    // called before anything new can take its handle.
    void DropOldLabel(TPMap &map) const;
    // Gives the identifier to the new object and shows it where it was
    // shown, in the old label's look as adjust changes it, on its layer.
    void GiveTo(const TPMap &map, const IKrtObject &object, bool primary,
                const std::function<void(TLabelLook &)> &adjust = nullptr) const;
};

// The problems of a batch: entry = item number × 16 + kind, with a parallel
// text "given|asked for" per entry.
class TIDLogger : public TIntList {
public:
    static constexpr int kEmpty = 1;
    static constexpr int kDuplicate = 2;
    static constexpr int kTooLong = 4;
    static constexpr int kDescriptionCut = 8;

    TIDLogger() { SetAllowDuplicates(true); }

    void Start(const std::string &title);
    void Stop() { Active = false; }
    // Records a problem of the next item (kind 0: none) and, while its kind
    // is still shown, asks whether to show more of that kind. The message
    // names the problem by its kind: a cut identifier may hold a "/" of its
    // own without being a duplicate. Always true.
    bool Log(const std::string &newId, const std::string &oldId, int kind);
    // Records that the current item's description was cut short (kept of
    // given) and, while that kind is still shown, asks whether to show more.
    void LogDescription(const std::string &kept, const std::string &given);
    // False when there was no problem; otherwise asks and gives the answer.
    bool AskForReport() const;
    // The report's lines (CR LF ended) in the file, which is then opened
    // through the desktop; false, told in a box, when the file cannot be
    // written (the last report is then kept whole).
    bool WriteReport(const std::string &fileName) const;
    // The report's lines, without their ends; the date line as given.
    std::vector<std::string> ReportLines(const std::string &date) const;
    // Where reports go: "Identifier Report.txt" in the local data folder.
    static std::string ReportFileName();

    std::vector<std::string> Texts;
    bool Active = false;
    int ItemCount = 0;
    int Mask = 7;
    // Whether cut descriptions are still asked about.
    bool AskDescriptions = true;
    std::string Title;

private:
    // Where each of Texts divides the new text from the old: either may
    // hold a "|" of its own (an imported identifier or description).
    std::vector<size_t> bars_;
};

class TIdents : public TKRTList {
public:
    // Identifiers are at most this long.
    static constexpr size_t kMaxLength = 12;

    explicit TIdents(TPMap &map) : Map(map) {}

    // Rebuilds the index from the map's objects; of a run of equal
    // identifiers all but the last (in sorted order) get a suffix.
    void Build();
    // The identifier itself when neither the index nor the map holds it;
    // else its first 10 characters + "/" + the first free of "1".."9",
    // "A".."Z"; then its first 9 + "/" + two such characters, its first 8 +
    // three, and so on: a free one is always found.
    std::string UniqueID(const std::string &identifier) const;
    // The holder's object gets the unique form of its identifier; the
    // identifier read back.
    std::string MakeUnique(TKRTObject &holder);
    // The import rule: cuts an identifier longer than 12 characters, makes
    // one that another object has unique, sets it (when an object is given)
    // and logs the problem while the logger is active. True when the
    // identifier asked for was free.
    bool AssignID(const IKrtObject &object, std::string identifier, bool visible);
    // Sets the primary identifier when no other object has it; False, and
    // nothing changes, when one has.
    bool SetID(const IKrtObject &object, const std::string &identifier, bool visible);
    // Sets the description of an object that has an identifier.
    bool SetDescription(const IKrtObject &object, const std::string &text, bool visible);
    // The label text object of the object's identifier; none when there is
    // no label.
    IKrtObject PrimaryLabel(const IKrtObject &object) const;
    IKrtObject SecondaryLabel(const IKrtObject &object) const;
    // Gives the target object the source object's identifier (of the source
    // map), labelled when the source's is, the label looking like the
    // source's; the target's label, or none.
    IKrtObject CopyPrimaryLabel(const IKrtObject &target, const IKrtObject &source, TPMap &sourceMap);
    IKrtObject CopySecondaryLabel(const IKrtObject &target, const IKrtObject &source, TPMap &sourceMap);
    // Mode 1 shows the label, 0 hides it, 2 leaves it.
    void ShowLabels(const std::vector<IKrtObject> &objects, int primaryMode, int secondaryMode);

    // The index: identifiers in the order built or added.
    int IndexCount() const { return int(index_.size()); }
    // Whether the index holds the identifier (in any case).
    bool IndexHolds(const std::string &identifier) const;
    // Adds an identifier with its object to the index.
    void AddToIndex(const std::string &identifier, const IKrtObject &object);

    TPMap &Map;
    TKRTList Second;
    TIDLogger Logger;

private:
    struct Entry {
        std::string text;
        TKRTObject holder;
    };
    IKrtObject LabelOf(int32_t handle) const;
    bool Taken(const std::string &identifier) const;
    void Forget(const std::string &identifier);

    std::vector<Entry> index_;
    // Case-folded identifier -> how many index entries hold it.
    std::unordered_map<std::string, int> counts_;
};
