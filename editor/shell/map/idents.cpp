/*
 * Keeps the identifiers of a map's objects unique, carries and restyles the labels that show them,
 * and logs the problems of an import. Build reads the identifiers from the map into index_ and
 * counts_, which must agree: the first has the entries, the second how many entries share a
 * case-folded text. UniqueID asks both the index and the map before it offers a name. AssignID
 * builds on it and reports to the logger, which records only between Start and Stop. The label
 * code reads a look whole, sets the identifier, then writes the look on the resulting label.
 */
#include "editor/shell/map/idents.h"

#include "editor/shell/map/tpmap.h"
#include "editor/shell/map/trace_scope.h"
#include "editor/shell/support/global.h"
#include "editor/shell/support/messages.h"
#include "editor/shell/support/shell_routines.h"
#include "editor/shell/support/text_routines.h"
#include "platform/ascii_case.h"
#include "platform/file.h"
#include "platform/text_codec.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>

namespace {

// An identifier as the index compares it: either case of every letter,
// those beyond ASCII too (identifiers are Windows-1252 texts), is the same
// ("\xC9tang" and "\xE9TANG" are one identifier to the index).
std::string CaseKey(const std::string &identifier)
{
    // Plain ASCII needs no decoding. Other texts are decoded before folding, because an ASCII fold
    // would leave the bytes \xC9 and \xE9 different.
    const bool ascii =
        std::ranges::all_of(identifier, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    return ascii ? AsciiFolded(identifier) : FromWindows1252(identifier).toCaseFolded().toStdString();
}

// The characters of a suffix, in the order they are tried.
constexpr char kSuffixChars[] = "123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
// The array's closing zero is not a suffix character, so it is taken off, which leaves 35.
constexpr int kSuffixCount = int(sizeof(kSuffixChars) - 1);
// Suffixes grow up to this many characters: the "/" and one character of
// the identifier stay. So many names always leave a free one, as the index
// and the map hold far fewer identifiers than 35 to the 10th.
constexpr int kLongestSuffix = int(TIdents::kMaxLength) - 2;

std::string CurrentTimeText()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%d/%m/%Y %H:%M:%S", &local);
    return text;
}

} // namespace

// --- Label looks ---

TLabelLook TLabelLook::Of(const IKrtText &label)
{
    TLabelLook look;
    const IKrtPoint at = label.Position();
    look.X = at.x();
    look.Y = at.y();
    look.Color = label.Color();
    const IStdFont font = label.Font();
    // The colour comes from the label's text, as an automation font carries none.
    look.Font = {font.Name(), font.Size(), look.Color};
    look.Bold = font.Bold();
    look.Italic = font.Italic();
    look.Underline = font.Underline();
    look.Strikethrough = font.Strikethrough();
    look.HorizontalAlignment = label.HorizontalAlignment();
    look.VerticalAlignment = label.VerticalAlignment();
    look.Escapement = label.Escapement();
    look.LockTo = label.LockTo();
    return look;
}

void TLabelLook::ApplyTo(const IKrtObject &label) const
{
    // The text is fetched, changed and put back by PutText at the end, so the look does not depend
    // on t being the label's live text.
    const IKrtText t = label.Text();
    const IKrtPoint at = IKrtPoint::New();
    at.Putx(X);
    at.Puty(Y);
    t.PutPosition(at);
    t.PutColor(Color);
    // A new font is made on each call, so two labels given the same look do not share one font
    // object.
    const IStdFont font = IStdFont::Of(Font.Name, Font.Size);
    font.PutBold(Bold);
    font.PutItalic(Italic);
    font.PutUnderline(Underline);
    font.PutStrikethrough(Strikethrough);
    t.PutFont(font);
    t.PutHorizontalAlignment(HorizontalAlignment);
    t.PutVerticalAlignment(VerticalAlignment);
    t.PutEscapement(Escapement);
    t.PutLockTo(LockTo);
    label.PutText(t);
}

// Without an identifier no handle is asked for and the label fields keep their defaults. A handle
// counts only when the map has a text object under it; otherwise the identifier is carried as one
// that is not shown.
TCarriedIdentifier TCarriedIdentifier::Of(const TPMap &map, const IKrtObject &object, bool primary)
{
    TCarriedIdentifier c;
    c.Id = primary ? object.PrimaryID() : object.SecondaryID();
    const int32_t handle = c.Id.empty() ? 0 : primary ? object.GetHPrimaryID() : object.GetHSecondaryID();
    const IKrtObject label = handle > 0 ? map.GetObject(handle) : IKrtObject();
    if (label && label.ObjectType() == otText) {
        c.Label = TLabelLook::Of(label.Text());
        c.LabelLayer = label.hLayer();
        c.LabelHandle = handle;
    }
    return c;
}

void TCarriedIdentifier::DropOldLabel(TPMap &map) const
{
    if (!Label)
        return;
    // A handle alone does not prove that the label is still there, so the object found is deleted
    // only when it is a text derived from an identifier. An ordinary text under that handle stays.
    if (const IKrtObject old = map.GetObject(LabelHandle);
        old && old.ObjectType() == otText && old.Text().IsDerivedFromID())
        map.DeleteObject(old);
}

void TCarriedIdentifier::GiveTo(const TPMap &map, const IKrtObject &object, bool primary,
                                const std::function<void(TLabelLook &)> &adjust) const
{
    if (Id.empty())
        return;
    // Whether the old label existed decides whether the identifier is set as shown. The new
    // label's handle can be asked for only after this call.
    if (primary)
        object.SetPrimaryIDEx(Id, Label.has_value());
    else
        object.SetSecondaryIDEx(Id, Label.has_value());
    if (!Label)
        return;
    const IKrtObject label = map.GetObject(primary ? object.GetHPrimaryID() : object.GetHSecondaryID());
    if (!label || label.ObjectType() != otText)
        return;
    // adjust changes a copy, so the carried look stays as it was read and can be given again.
    TLabelLook look = *Label;
    if (adjust)
        adjust(look);
    look.ApplyTo(label);
    // A layer of 0 means that none was read; the new label then stays on the layer it has.
    if (LabelLayer > 0)
        label.PuthLayer(LabelLayer);
}

// --- The problem log ---

void TIDLogger::Start(const std::string &title)
{
    // The entries, their texts and the bar positions belong together by index, so all three are
    // emptied at once.
    Clear();
    Texts.clear();
    bars_.clear();
    Title = title;
    ItemCount = 0;
    // 7 is kEmpty + kDuplicate + kTooLong (1 + 2 + 4), so all three kinds are asked about. Cut
    // descriptions have a flag of their own.
    Mask = 7;
    AskDescriptions = true;
    Active = true;
}

bool TIDLogger::Log(const std::string &newId, const std::string &oldId, int kind)
{
    if (!Active)
        return true;
    // Items without a problem count too. The number matches the record's place in the batch only
    // if Log is called once for each record.
    ++ItemCount;
    if (kind == 0)
        return true;
    Texts.push_back(newId + "|" + oldId);
    // The length of the new text is also the position of the dividing bar: "Elm/1|Elm" divides at
    // 5.
    bars_.push_back(newId.size());
    // A duplicate at item 3 is stored as 2 + 3 * 16 = 50. ReportLines gets the item back as 50 >>
    // 4 = 3 and the kind as 50 & 15 = 2.
    Add(kind + ItemCount * 16);
    // A kind the user has silenced is still recorded above and appears in the report; only the
    // question is left out.
    if (!(Mask & kind))
        return true;
    std::string message;
    if (!oldId.empty())
        message = "Identifier \"" + oldId + "\"" + (kind == kDuplicate ? " (duplicate) " : " (too long) ") +
                  "has been changed to \"" + newId + "\".";
    else
        message = "No identifier found in record " + std::to_string(ItemCount) + ".";
    message += "\r\rDo you want to see any further messages of this type?";
    if (!AskYesNo(message))
        Mask &= ~kind;
    return true;
}

// ItemCount is not raised here, since the cut belongs to the item last passed to Log. Log
// therefore has to come first for each item.
void TIDLogger::LogDescription(const std::string &kept, const std::string &given)
{
    if (!Active)
        return;
    Texts.push_back(kept + "|" + given);
    bars_.push_back(kept.size());
    Add(kDescriptionCut + ItemCount * 16);
    if (!AskDescriptions)
        return;
    if (!AskYesNo("Description \"" + given + "\" (too long) has been cut to \"" + kept +
                  "\".\r\rDo you want to see any further messages of this type?"))
        AskDescriptions = false;
}

bool TIDLogger::AskForReport() const
{
    const int n = Count();
    if (n == 0)
        return false;
    const std::string found = n == 1 ? "One problem was found." : std::to_string(n) + " problems were found.";
    return AskYesNo(found + "\r\rDo you want to see a detailed report?");
}

std::vector<std::string> TIDLogger::ReportLines(const std::string &date) const
{
    std::vector<std::string> lines = {" ",
                                      Title,
                                      "Date : " + date,
                                      " ",
                                      "  Number of items    : " + std::to_string(ItemCount),
                                      "  Number of problems : " + std::to_string(Count()),
                                      " ",
                                      "   Item        Problem",
                                      " "};
    for (int i = 0; i < Count(); ++i) {
        const int32_t entry = Get(i);
        char item[16];
        std::snprintf(item, sizeof item, "%05d", int(entry >> 4));
        std::string line = std::string("  ") + item + " : ";
        const std::string &text = size_t(i) < Texts.size() ? Texts[size_t(i)] : std::string();
        // Texts is open to callers, so a stored position is used only when the lists have equal
        // lengths and it lies inside the text; otherwise the first "|" divides. For "A|B|A" the
        // stored 3 gives "A|B" and "A", while the first bar would give "A" and "B|A".
        const bool divided =
            bars_.size() == Texts.size() && size_t(i) < bars_.size() && bars_[size_t(i)] < text.size();
        const size_t bar = divided ? bars_[size_t(i)] : text.find('|');
        const std::string newId = text.substr(0, bar);
        // Without any bar the whole text is the new one and the old one stays empty.
        const std::string oldId = bar == std::string::npos ? std::string() : text.substr(bar + 1);
        switch (entry & 15) {
        case kEmpty:
            line += "Expected identifier value was empty";
            break;
        case kDuplicate:
            line += "Identifier \"" + oldId + "\" (duplicate) was changed to \"" + newId + "\"";
            break;
        case kTooLong:
            line += "Identifier \"" + oldId + "\" (too long) was changed to \"" + newId + "\"";
            break;
        case kDescriptionCut:
            line += "Description \"" + oldId + "\" (too long) was cut to \"" + newId + "\"";
            break;
        default:
            break;
        }
        lines.push_back(line);
    }
    return lines;
}

bool TIDLogger::WriteReport(const std::string &fileName) const
{
    // The report replaces the last one in one step: a write that fails (a
    // full disk) keeps the old report whole, and the user is told.
    std::string text;
    for (const std::string &line : ReportLines(CurrentTimeText()))
        text += line + "\r\n";
    if (const AtomicSave saved = SaveFileAtomically(fileName, text); !saved) {
        ErrorMessage("The report \"" + PathToWindows1252(fileName) +
                     "\" could not be written: " + saved.reason);
        return false;
    }
    // Opened only after the save succeeded, so that an old report is not shown as the new one.
    ShellOpen(0, fileName);
    return true;
}

std::string TIDLogger::ReportFileName() { return Global().LocalDataFolder() + "Identifier Report.txt"; }

// --- The index ---

bool TIdents::IndexHolds(const std::string &identifier) const
{
    return counts_.count(CaseKey(identifier)) != 0;
}

// Duplicates are accepted: a second equal identifier makes a second entry and raises its count to
// 2.
void TIdents::AddToIndex(const std::string &identifier, const IKrtObject &object)
{
    index_.push_back({identifier, TKRTObject(object)});
    ++counts_[CaseKey(identifier)];
}

// Lowers the count only; the entry stays in index_, and the caller has to change its text as Build
// does. The key is erased at zero because IndexHolds tests whether it is present, not its number.
void TIdents::Forget(const std::string &identifier)
{
    const auto it = counts_.find(CaseKey(identifier));
    if (it != counts_.end() && --it->second <= 0)
        counts_.erase(it);
}

// SetID does not touch the index, so the map has to be asked as well. The index adds the
// comparison that ignores case.
bool TIdents::Taken(const std::string &identifier) const
{
    return IndexHolds(identifier) || bool(Map.FindObject(identifier));
}

void TIdents::Build()
{
    const TTraceScope trace("TIdents.Build()");
    Clear();
    index_.clear();
    counts_.clear();
    TMapEnumerator objects(Map.Control().MapObjects());
    while (const IKrtObject o = objects.Next()) {
        const std::string id = o.PrimaryID();
        // Objects without an identifier stay out of the index and of the object list.
        if (id.empty())
            continue;
        AddToIndex(id, o);
        AddItem(o);
    }
    // In the order of the identifiers' texts, case aside: each key once.
    // Among texts that differ only in case, equal texts go together, so
    // that a case variant between two equal identifiers ("Elm", "elm",
    // "Elm") does not keep them from being seen as duplicates below.
    std::vector<std::pair<std::string, size_t>> keys;
    keys.reserve(index_.size());
    for (size_t i = 0; i < index_.size(); ++i)
        keys.emplace_back(CaseKey(index_[i].text), i);
    std::ranges::stable_sort(keys, [this](const auto &a, const auto &b) {
        if (a.first != b.first)
            return a.first < b.first;
        return index_[a.second].text < index_[b.second].text;
    });
    // The sort reads index_ through the positions in keys, so the entries may be moved only when
    // it is done.
    std::vector<Entry> sorted;
    sorted.reserve(index_.size());
    for (const auto &key : keys)
        sorted.push_back(std::move(index_[key.second]));
    index_ = std::move(sorted);
    // Comparing each entry with the next leaves the last of a run as it is: three objects "Elm"
    // become "Elm/1", "Elm/2" and "Elm" if those names are free. The texts are compared exactly,
    // so "Elm" and "elm" side by side both stay.
    for (size_t i = 0; i + 1 < index_.size(); ++i) {
        if (index_[i].text != index_[i + 1].text)
            continue;
        const std::string old = index_[i].text;
        const std::string unique = MakeUnique(index_[i].holder);
        if (unique == old)
            continue;
        // One count moves from the old text to the new. The entries of the run still to come keep
        // the old text taken, so the next one gets a suffix as well.
        Forget(old);
        index_[i].text = unique;
        ++counts_[CaseKey(unique)];
    }
}

std::string TIdents::UniqueID(const std::string &identifier) const
{
    if (!Taken(identifier))
        return identifier;
    for (int length = 1; length <= kLongestSuffix; ++length) {
        // Stem, "/" and suffix fit in 12 characters: "ABCDEFGHIJKL" gives "ABCDEFGHIJ/1", and with
        // two suffix characters "ABCDEFGHI/11". A short identifier such as "Elm" is kept whole.
        const std::string stem = identifier.substr(0, kMaxLength - 1 - size_t(length)) + "/";
        // The count is 35 to the power of length. The largest, 35 to the 10th, is about 2.8
        // million billion and needs the 64-bit type.
        uint64_t total = 1;
        for (int i = 0; i < length; ++i)
            total *= kSuffixCount;
        for (uint64_t n = 0; n < total; ++n) {
            std::string suffix(size_t(length), ' ');
            uint64_t rest = n;
            // Writes n in base 35 from the right. With two characters, 0 gives "11", 34 gives "1Z"
            // and 35 gives "21".
            for (int i = length - 1; i >= 0; --i, rest /= kSuffixCount)
                suffix[size_t(i)] = kSuffixChars[rest % kSuffixCount];
            const std::string candidate = stem + suffix;
            if (!Taken(candidate))
                return candidate;
        }
    }
    // Not reached: fewer identifiers are taken than there are suffixes.
    return identifier;
}

// Starts from the identifier on the object, not from an index entry, and returns what the object
// holds afterwards, so that the caller indexes the text actually stored.
std::string TIdents::MakeUnique(TKRTObject &holder)
{
    const std::string unique = UniqueID(holder.Object.PrimaryID());
    if (!unique.empty())
        holder.Object.PutPrimaryID(unique);
    return holder.Object.PrimaryID();
}

bool TIdents::AssignID(const IKrtObject &object, std::string identifier, bool visible)
{
    const std::string old = identifier;
    int kind = identifier.empty() ? TIDLogger::kEmpty : 0;
    if (identifier.size() > kMaxLength) {
        // Cut before the lookup, because the shortened text is the one that has to be free. If it
        // is taken, kDuplicate replaces kTooLong in the log.
        identifier.resize(kMaxLength);
        kind = TIDLogger::kTooLong;
    }
    // An object that has the identifier already keeps it: only another
    // object's makes it taken.
    const IKrtObject holder = identifier.empty() ? IKrtObject() : Map.FindObject(identifier);
    // An empty identifier has no holder and counts as free. When no object is given, any holder
    // makes the identifier taken.
    const bool free = !holder || (object && holder.hObject() == object.hObject());
    if (!free) {
        identifier = UniqueID(identifier);
        kind = TIDLogger::kDuplicate;
    }
    if (object) {
        // Tested before the identifier is set; afterwards an object that had none could not be
        // told from one that had.
        if (object.PrimaryID().empty())
            AddItem(object);
        object.SetPrimaryIDEx(identifier, visible);
        const std::string stored = object.PrimaryID();
        if (!stored.empty())
            AddToIndex(stored, object);
    }
    if (Logger.Active)
        Logger.Log(identifier, old, kind);
    // This is about the shortened text: an identifier that was too long but free once cut still
    // gives true.
    return free;
}

bool TIdents::SetID(const IKrtObject &object, const std::string &identifier, bool visible)
{
    // The object's own identifier does not stand in its way. The index is left unchanged here.
    if (const IKrtObject holder = Map.FindObject(identifier); holder && holder.hObject() != object.hObject())
        return false;
    object.SetPrimaryIDEx(identifier, visible);
    return true;
}

bool TIdents::SetDescription(const IKrtObject &object, const std::string &text, bool visible)
{
    // An identifier of white space alone counts as none.
    if (!object || TrimWhite(object.PrimaryID()).empty())
        return false;
    object.SetSecondaryIDEx(text, visible);
    return true;
}

// --- Labels ---

IKrtObject TIdents::LabelOf(int32_t handle) const
{
    if (handle < 1)
        return {};
    const IKrtObject o = Map.GetObject(handle);
    return o && o.ObjectType() != otNone ? o : IKrtObject();
}

IKrtObject TIdents::PrimaryLabel(const IKrtObject &object) const { return LabelOf(object.GetHPrimaryID()); }

IKrtObject TIdents::SecondaryLabel(const IKrtObject &object) const
{
    return LabelOf(object.GetHSecondaryID());
}

IKrtObject TIdents::CopyPrimaryLabel(const IKrtObject &target, const IKrtObject &source, TPMap &sourceMap)
{
    const std::string id = source.PrimaryID();
    if (id.empty())
        return {};
    const IKrtObject label = sourceMap.Idents.PrimaryLabel(source);
    // SetID runs before the label is tested, so a source without a label still passes on its
    // identifier. If another object of the target map has it, nothing is set or copied.
    if (!SetID(target, id, bool(label)) || !label)
        return {};
    const IKrtObject copy = PrimaryLabel(target);
    if (copy)
        TLabelLook::Of(label.Text()).ApplyTo(copy);
    return copy;
}

IKrtObject TIdents::CopySecondaryLabel(const IKrtObject &target, const IKrtObject &source, TPMap &sourceMap)
{
    const std::string id = source.SecondaryID();
    if (id.empty())
        return {};
    const IKrtObject label = sourceMap.Idents.SecondaryLabel(source);
    // The secondary identifier is a free description: it need not be unique.
    target.SetSecondaryIDEx(id, bool(label));
    if (!label)
        return {};
    const IKrtObject copy = SecondaryLabel(target);
    if (copy)
        TLabelLook::Of(label.Text()).ApplyTo(copy);
    return copy;
}

void TIdents::ShowLabels(const std::vector<IKrtObject> &objects, int primaryMode, int secondaryMode)
{
    const TTraceScope trace("TIdents.ShowLabels()");
    const IKrtObjects all = Map.Control().MapObjects();
    // Removes the present label and sets the identifier again, shown or not.
    auto relabel = [&](const IKrtObject &o, bool primary, int mode) {
        // Mode 2 has to leave before the removal below, or the label it should keep would be lost.
        if (mode == 2)
            return;
        // The label's handle is read before the identifier is set again, since that call can give
        // the object a different label.
        if (const int32_t h = primary ? o.GetHPrimaryID() : o.GetHSecondaryID(); h > 0)
            all.Remove(h);
        if (primary)
            o.SetPrimaryIDEx(o.PrimaryID(), mode == 1);
        else
            o.SetSecondaryIDEx(o.SecondaryID(), mode == 1);
        if (mode == 1)
            if (const IKrtObject label = primary ? PrimaryLabel(o) : SecondaryLabel(o))
                label.Repaint();
    };
    for (const IKrtObject &o : objects) {
        if (!o)
            continue;
        relabel(o, true, primaryMode);
        relabel(o, false, secondaryMode);
    }
}
