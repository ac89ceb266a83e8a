// The presentation part of the bridge: a KrtPresentation with its columns
// made into the engine's descriptor, columns and presentation objects as
// one undo step, its settings written into the descriptor's type block and
// column blocks, and a descriptor read back into a new KrtPresentation.
#include "control/automation/engine_bridge.h"

#include "control/automation/krt_presentation.h"
#include "control/automation/library_objects.h"
#include "control/map_ctrl.h"
#include "engine/kernel/coords.h"
#include "engine/kernel/failure_report.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/undo.h"
#include "engine/kernel/window_record.h"
#include "engine/presentation/grid/grid_cells.h"
#include "engine/presentation/grid/grid_engine.h"
#include "engine/presentation/grid_block.h"
#include "engine/presentation/pres_dots_block.h"
#include "engine/presentation/pres_pie_block.h"
#include "engine/presentation/pres_records.h"
#include "engine/presentation/pres_symbols_block.h"
#include "engine/presentation/pres_texts.h"
#include "engine/presentation/pres_texts_block.h"
#include "engine/presentation/pres_wizard.h"
#include "engine/presentation/range_sets.h"
#include "platform/window.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr uint16_t kTypeOffset = 0x400;
constexpr int32_t kNameLimit = 128; // a descriptor's or a column's name field

OBJectKernel *KernelOf(CMapCtrl &control) { return control.wndRes() ? control.wndRes()->kernel : nullptr; }

bool IsKind(int32_t type) { return type >= KrtPresentation::kDotDensity && type <= KrtPresentation::kGrid; }

// A face into a fixed field: at most size - 1 characters and a NUL, the
// rest of the field zeroed.
void PutFace(char *field, size_t size, const std::string &face)
{
    std::memset(field, 0, size);
    std::memcpy(field, face.data(), std::min(face.size(), size - 1));
}

std::string FaceOf(const char *field, size_t size) { return std::string(field, strnlen(field, size)); }

// The 0-based spreadsheet column of a link item such as "C12": all the
// digits of its first run of digits, less one. None for an item without
// digits, a column 0 or a number too long to be a column.
std::optional<int32_t> SheetColumnOf(const std::string &item)
{
    size_t i = 0;
    while (i < item.size() && !std::isdigit(static_cast<unsigned char>(item[i])))
        ++i;
    int64_t n = 0;
    size_t digits = 0;
    for (; i < item.size() && std::isdigit(static_cast<unsigned char>(item[i])); ++i, ++digits) {
        n = n * 10 + (item[i] - '0');
        if (n > INT32_MAX)
            return std::nullopt;
    }
    if (digits == 0 || n < 1)
        return std::nullopt;
    return int32_t(n - 1);
}

// The engine column of each column of the presentation, in order; 0 for
// a column that is not a data column or has none. A data column takes the
// engine column of its name as the engine keeps it (the first 127
// characters), the n-th data column of a name the n-th engine column of
// that name: two columns of one name (the default "NoName" left to both)
// each have their own, and a longer name still finds its column.
std::vector<OBJHANDLE> EngineColumnsOf(OBJectKernel *kernel, OBJHANDLE descr, const KrtColumns &columns)
{
    std::vector<std::pair<std::string, OBJHANDLE>> engine;
    const int32_t count = C_Count(kernel, descr);
    for (int32_t i = 0; i < count; ++i) {
        const OBJHANDLE c = C_GetNth(kernel, descr, i);
        char name[kNameLimit] = {};
        C_GetName(kernel, c, name, sizeof name);
        engine.emplace_back(std::string(name, strnlen(name, sizeof name)), c);
    }
    std::vector<OBJHANDLE> found(size_t(std::max(columns.Count(), 0)), 0);
    for (int32_t i = 0; i < columns.Count(); ++i) {
        const KrtColumn &c = *columns.At(i);
        if (c.type != KrtColumn::kData)
            continue;
        const std::string kept = c.name.substr(0, kNameLimit - 1);
        for (auto &[name, handle] : engine)
            if (handle && name == kept) {
                found[size_t(i)] = handle;
                handle = 0; // taken
                break;
            }
    }
    return found;
}

bool IsData(const KrtColumn &c) { return c.linkApplication.empty() || c.linkApplication == "Data"; }
bool IsSheet(const KrtColumn &c) { return c.linkApplication == "Excel"; }

// The columns of a new descriptor: one engine column for each data column,
// named as it is, then filled from its own values or its spreadsheet
// column, keyed by the identifier column (or the X column).
void MakeColumns(OBJectKernel *kernel, OBJHANDLE descr, KrtPresentation &p)
{
    KrtColumns &columns = p.columns();
    for (int32_t i = 0; i < columns.Count(); ++i)
        if (KrtColumn *c = columns.At(i); c->type == KrtColumn::kData)
            C_SetName(kernel, CreatePresCol(kernel, descr), c->name.c_str());

    std::optional<int32_t> key, x, y;
    for (int32_t i = 0; i < columns.Count(); ++i) {
        KrtColumn &c = *columns.At(i);
        switch (c.type) {
        case KrtColumn::kIdentifier:
            if (IsSheet(c))
                key = SheetColumnOf(c.linkItem);
            else
                key = int32_t(c.dataSet().ValueArrayId());
            break;
        case KrtColumn::kX:
            x = int32_t(c.dataSet().ValueArrayId());
            break;
        case KrtColumn::kY:
            y = int32_t(c.dataSet().ValueArrayId());
            break;
        default:
            break;
        }
    }
    if (!key)
        key = x;

    const std::vector<OBJHANDLE> engineColumns = EngineColumnsOf(kernel, descr, columns);
    for (int32_t i = 0; i < columns.Count(); ++i) {
        KrtColumn &c = *columns.At(i);
        const OBJHANDLE column = engineColumns[size_t(i)];
        if (!column)
            continue;
        if (IsData(c)) {
            FillPresCol(kernel, column, y.value_or(0), c.name.c_str(), int32_t(c.dataSet().ValueArrayId()),
                        LINK_VARIANT, "Data", key.value_or(0));
        } else if (IsSheet(c)) {
            // An item without a column leaves the engine column unfilled.
            if (const std::optional<int32_t> value = SheetColumnOf(c.linkItem))
                FillPresCol(kernel, column, *value, c.name.c_str(), 0, LINK_DDE, c.linkTopic.c_str(),
                            key.value_or(0));
        }
        // Any other application: the engine column stays unfilled.
    }
}

// Whether a record copy differs from the copy read before it was changed.
template <typename T>
bool Differs(const T &was, const T &now)
{
    return std::memcmp(&was, &now, sizeof(T)) != 0;
}

// Gives the descriptor the classes of the attribute set of that name; true
// when its classes changed. A name no set of the file has, or a set whose
// classes the descriptor has already, changes nothing.
bool TakeNamedSet(OBJectKernel *kernel, OBJHANDLE d, const std::string &name)
{
    RangeHeader headerWas{}, header{};
    std::vector<RangeInterval> was, now;
    const bool had = RangeBlockRead(kernel, d, &headerWas, &was);
    if (!RangeByName(kernel, d, name.c_str()))
        return false;
    if (!had || !RangeBlockRead(kernel, d, &header, &now))
        return true;
    return Differs(headerWas, header) || was.size() != now.size() ||
           !std::equal(was.begin(), was.end(), now.begin(),
                       [](const RangeInterval &a, const RangeInterval &b) { return !Differs(a, b); });
}

bool WriteColumnBlocks(OBJectKernel *kernel, OBJHANDLE descr, const KrtPresentation &p)
{
    bool changed = false;
    const KrtColumns &columns = p.columns();
    const std::vector<OBJHANDLE> engineColumns = EngineColumnsOf(kernel, descr, columns);
    for (int32_t i = 0; i < columns.Count(); ++i) {
        const KrtColumn &c = *columns.At(i);
        const OBJHANDLE column = engineColumns[size_t(i)];
        if (!column)
            continue;
        if (p.type == KrtPresentation::kPieChart) {
            PieColumnStyle style{};
            if (!PresDataRead(kernel, column, CLASS_PRESDESCRCOL, 0, &style, sizeof style))
                continue;
            const PieColumnStyle was = style;
            style.colour = COLORREF(c.colour);
            style.explode = c.offset;
            if (Differs(was, style)) {
                PresDataWrite(kernel, column, CLASS_PRESDESCRCOL, 0, &style, sizeof style);
                changed = true;
            }
        } else if (p.type == KrtPresentation::kText) {
            TextsColumnFont f{};
            if (!TextsColumnFontRead(kernel, column, &f))
                continue;
            const TextsColumnFont was = f;
            f.colour = COLORREF(c.colour);
            PutFace(f.font.lfFaceName, sizeof f.font.lfFaceName, c.font.face);
            f.font.lfHeight = c.font.size;
            f.font.lfCharSet = uint8_t(c.font.charSet);
            // Cleared style bits leave weight and italic as they were.
            if (c.font.style & kFontStyleBold)
                f.font.lfWeight = FW_BOLD;
            if (c.font.style & kFontStyleItalic)
                f.font.lfItalic = 255;
            if (Differs(was, f)) {
                TextsColumnFontWrite(kernel, column, f);
                changed = true;
            }
        }
    }
    return changed;
}

} // namespace

bool WritePresentationSettings(CMapCtrl &control, KrtPresentation &p)
{
    OBJectKernel *kernel = KernelOf(control);
    const OBJHANDLE d = p.hObject;
    if (!kernel || !d || GetOBJectClassID(kernel, d) != CLASS_PRESDESCR)
        return false;
    const uint16_t type = P_GetId(kernel, d);
    if (!IsKind(p.type) || type != uint16_t(p.type + kTypeOffset))
        return false; // the object names a descriptor of another kind
    bool changed = false;
    // A block is written only when a value in it differs.
    auto write = [&changed](const auto &was, const auto &now, const auto &store) {
        if (Differs(was, now)) {
            store();
            changed = true;
        }
    };
    switch (p.type) {
    case KrtPresentation::kDotDensity: {
        DotDensityBlock b;
        if (!PresBlockRead(kernel, d, type, &b))
            break;
        const DotDensityBlock was = b;
        b.flags = p.dotInUnits ? 2 : 1;
        b.colour = COLORREF(p.colour);
        b.dotSize = uint16_t(std::clamp(p.dotSize, 0, 0xFFFF));
        b.valuePerDot = p.dotValue;
        write(was, b, [&] { PresBlockWrite(kernel, d, type, b); });
        break;
    }
    case KrtPresentation::kRanges:
        if (!p.attributeName.empty())
            changed = TakeNamedSet(kernel, d, p.attributeName);
        break;
    case KrtPresentation::kPieChart: {
        PieBlock b;
        if (!PresBlockRead(kernel, d, type, &b))
            break;
        const PieBlock was = b;
        b.rHi = p.maximum;
        b.rLo = p.minimum;
        b.labelFont.lfHeight = p.font.size;
        b.labelFont.lfCharSet = uint8_t(p.font.charSet);
        PutFace(b.labelFont.lfFaceName, sizeof b.labelFont.lfFaceName, p.font.face);
        b.labelColour = COLORREF(p.colour);
        write(was, b, [&] { PresBlockWrite(kernel, d, type, b); });
        break;
    }
    case KrtPresentation::kSymbols: {
        SymbolsBlock b;
        if (!PresBlockRead(kernel, d, type, &b))
            break;
        const SymbolsBlock was = b;
        PutFace(b.faceName, sizeof b.faceName, p.font.face);
        b.symbol = uint8_t(p.symbol);
        b.sizeMin = truncToInt32(p.minimum);
        b.sizeMax = truncToInt32(p.maximum);
        b.colour = COLORREF(p.colour);
        b.flags = uint16_t(p.geocoding ? (b.flags | SYMBOLS_GEOCODING) : (b.flags & ~SYMBOLS_GEOCODING));
        write(was, b, [&] { PresBlockWrite(kernel, d, type, b); });
        break;
    }
    case KrtPresentation::kText: {
        TextsBlock b;
        if (!PresBlockRead(kernel, d, type, &b))
            break;
        const TextsBlock was = b;
        b.flags = uint16_t(p.geocoding ? (b.flags | TEXTS_GEOCODING) : (b.flags & ~TEXTS_GEOCODING));
        write(was, b, [&] { PresBlockWrite(kernel, d, type, b); });
        break;
    }
    case KrtPresentation::kGrid: {
        if (!p.attributeName.empty())
            changed = TakeNamedSet(kernel, d, p.attributeName);
        GridTypeBlock b;
        if (!GridBlockRead(kernel, d, &b))
            break;
        const GridTypeBlock was = b;
        // Min and Max are the grid's columns and rows; only counts the grid
        // can hold are taken.
        const int32_t columns = truncToInt32(p.minimum), rows = truncToInt32(p.maximum);
        if (columns > 0 && rows > 0 && GridCountsValid(columns, rows)) {
            b.columns = columns;
            b.rows = rows;
        }
        b.method = p.gridMethod;
        b.applyTo = p.gridApplyTo;
        write(was, b, [&] { GridBlockWrite(kernel, d, b); });
        break;
    }
    default:
        break;
    }
    if (p.type == KrtPresentation::kPieChart || p.type == KrtPresentation::kText)
        changed = WriteColumnBlocks(kernel, d, p) || changed;
    return changed;
}

OBJHANDLE CreateEnginePresentation(CMapCtrl &control, IDispatch *object)
{
    KrtPresentation *p = LibraryObjectAs<KrtPresentation>(object);
    OBJectKernel *kernel = KernelOf(control);
    if (!p || !kernel || !IsKind(p->type))
        return 0;
    const HWND window = control.hwnd();
    control.StopForHostWrite();
    const OBJHANDLE d = CreatePresDescr(kernel, uint16_t(p->type + kTypeOffset), p->name.c_str());
    if (!d)
        return 0;
    MakeColumns(kernel, d, *p);
    PresDefault(window, d);
    p->hObject = d;
    WritePresentationSettings(control, *p);
    // A make that yields nothing removes the descriptor: no step, no handle.
    OBJHANDLE madeLayer = 0;
    if (FailureReport failure; MakePresentation(window, d, &failure, &madeLayer) <= 0) {
        ShowFailure(window, failure);
        p->hObject = 0;
        InvalidateRect(window, nullptr, TRUE);
        return 0;
    }
    InvalidateRect(window, nullptr, TRUE);
    p->map = MapLink(&control);
    PresUndoRecordMade(window, kernel, d, madeLayer);
    MarkMapModified(control);
    return d;
}

namespace {

bool SameColumn(const KrtColumn &a, const KrtColumn &b)
{
    return a.name == b.name && a.type == b.type && a.colour == b.colour && a.offset == b.offset &&
           a.font == b.font;
}

// Whether the descriptor reads back as the copy stands: every setting a
// write-back takes from it (settings not read back at their defaults), and
// the columns whose blocks it writes. A copy read back and given back
// unchanged equals it, and leaves what a copy cannot carry (a text's
// geocoding, the dots' placement) as the descriptor has it.
bool SettingsStandAsTheyAre(CMapCtrl &control, const KrtPresentation &p)
{
    ComPtr<IDispatch> read = ComPtr<IDispatch>::Adopt(ReadEnginePresentation(control, p.hObject));
    const auto *now = static_cast<const KrtPresentation *>(read.get());
    if (!now || now->type != p.type || now->font != p.font || now->colour != p.colour ||
        now->symbol != p.symbol || now->geocoding != p.geocoding || now->dotSize != p.dotSize ||
        now->dotValue != p.dotValue || now->dotInUnits != p.dotInUnits || now->minimum != p.minimum ||
        now->maximum != p.maximum || now->attributeName != p.attributeName ||
        now->gridMethod != p.gridMethod || now->gridApplyTo != p.gridApplyTo)
        return false;
    const KrtColumns &had = now->columns(), &given = p.columns();
    if (had.Count() != given.Count())
        return false;
    for (int32_t i = 0; i < had.Count(); ++i)
        if (!SameColumn(*had.At(i), *given.At(i)))
            return false;
    return true;
}

} // namespace

OBJHANDLE UpdateEnginePresentation(CMapCtrl &control, IDispatch *object)
{
    KrtPresentation *p = LibraryObjectAs<KrtPresentation>(object);
    OBJectKernel *kernel = KernelOf(control);
    if (!p || !kernel || !p->hObject || GetOBJectClassID(kernel, p->hObject) != CLASS_PRESDESCR)
        return 0;
    // The settings the descriptor has already: nothing to write, no grid to
    // compute again, no change to save.
    if (SettingsStandAsTheyAre(control, *p))
        return p->hObject;
    control.StopForHostWrite();
    // Inside a host's undo step the settings' change is part of it.
    if (control.wndRes()->undoEnabled == 0)
        Undo_ChangeObject(kernel, p->hObject);
    const bool changed = WritePresentationSettings(control, *p);
    // Written back as it stands, the presentation is unchanged: no change to
    // save. A grid is computed again from its data all the same.
    const bool grid = p->type == KrtPresentation::kGrid && P_GetId(kernel, p->hObject) == PRES_GRID;
    if (!changed && !grid)
        return p->hObject;
    if (grid) {
        FailureReport failure;
        ModifyGrid(p->hObject, control.hwnd(), &failure);
        ShowFailure(control.hwnd(), failure);
    }
    // The document changed and the map shows the new settings.
    MarkMapModified(control);
    InvalidateRect(control.hwnd(), nullptr, TRUE);
    return p->hObject;
}

IDispatch *ReadEnginePresentation(CMapCtrl &control, OBJHANDLE d)
{
    OBJectKernel *kernel = KernelOf(control);
    if (!kernel || GetOBJectClassID(kernel, d) != CLASS_PRESDESCR)
        return nullptr;
    const uint16_t type = P_GetId(kernel, d);
    auto *p = new KrtPresentation;
    p->type = int32_t(type) - kTypeOffset;
    p->hObject = d;
    p->map = MapLink(&control);
    char name[kNameLimit] = {};
    P_GetName(kernel, d, name, sizeof name);
    p->name = name;
    switch (type) {
    case PRES_DOTS:
        if (DotDensityBlock b; PresBlockRead(kernel, d, type, &b)) {
            p->colour = int32_t(b.colour);
            p->dotSize = b.dotSize;
            p->dotValue = b.valuePerDot;
            p->dotInUnits = (b.flags & DOTS_MAP_UNITS) != 0;
        }
        break;
    case PRES_PIE:
        if (PieBlock b; PresBlockRead(kernel, d, type, &b)) {
            p->minimum = b.rLo;
            p->maximum = b.rHi;
            p->colour = int32_t(b.labelColour);
            p->font.face = FaceOf(b.labelFont.lfFaceName, sizeof b.labelFont.lfFaceName);
            p->font.size = b.labelFont.lfHeight;
            p->font.charSet = int16_t(b.labelFont.lfCharSet);
        }
        break;
    case PRES_SYMBOLS:
        if (SymbolsBlock b; PresBlockRead(kernel, d, type, &b)) {
            p->font.face = FaceOf(b.faceName, sizeof b.faceName);
            p->symbol = int16_t(b.symbol);
            p->minimum = b.sizeMin;
            p->maximum = b.sizeMax;
            p->colour = int32_t(b.colour);
            p->geocoding = (b.flags & SYMBOLS_GEOCODING) != 0;
        }
        break;
    case PRES_GRID:
        if (GridTypeBlock b; GridBlockRead(kernel, d, &b)) {
            p->minimum = b.columns;
            p->maximum = b.rows;
            p->gridMethod = b.method;
            p->gridApplyTo = b.applyTo;
        }
        break;
    default:
        break;
    }

    const int32_t count = C_Count(kernel, d);
    std::vector<OBJHANDLE> engineColumns;
    bool fromArrays = false;
    for (int32_t i = 0; i < count; ++i) {
        const OBJHANDLE c = C_GetNth(kernel, d, i);
        engineColumns.push_back(c);
        fromArrays = fromArrays || P_GetLinkType(kernel, c) == LINK_VARIANT;
    }
    KrtColumns &columns = p->columns();
    auto column = ComPtr<KrtColumn>::Adopt(new KrtColumn);
    if (fromArrays) {
        column->name = "ID";
        column->type = KrtColumn::kIdentifier;
        columns.Add(*column.get());
    }
    for (OBJHANDLE c : engineColumns) {
        column = ComPtr<KrtColumn>::Adopt(new KrtColumn);
        char columnName[kNameLimit] = {};
        C_GetName(kernel, c, columnName, sizeof columnName);
        column->name = columnName;
        column->type = KrtColumn::kData;
        column->linkApplication = "Data";
        if (type == PRES_PIE) {
            if (PieColumnStyle s; PresDataRead(kernel, c, CLASS_PRESDESCRCOL, 0, &s, sizeof s)) {
                column->colour = int32_t(s.colour);
                column->offset = s.explode;
            }
        } else if (type == PRES_TEXT) {
            if (TextsColumnFont f; TextsColumnFontRead(kernel, c, &f)) {
                column->colour = int32_t(f.colour);
                column->font.face = FaceOf(f.font.lfFaceName, sizeof f.font.lfFaceName);
                column->font.size = f.font.lfHeight;
                column->font.charSet = int16_t(f.font.lfCharSet);
            }
        }
        columns.Add(*column.get());
    }
    return p;
}
