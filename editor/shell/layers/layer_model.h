// The rules of the list on the "Layers" tab, apart from its widget: the
// per-document lists of layers, themes and scale ranges, the rows of the
// three display modes, the clicks on glyphs and headings, drops, in-place
// renames, the context menu, the layer commands, and the reading and
// writing of layer properties for the properties dialog.
#pragma once

#include "editor/shell/map/krt_list.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <set>
#include <vector>

class TPMap;

// A theme: the layers of one group below the "Root" group (or of "Root").
class TThemeList : public TKRTList {
public:
    bool Expanded = false;
    std::string Name;
    IKrtObject Group; // the group object (type 33)
    bool Valid = false;
    // Takes the group's name and lists its layers (private ones only in
    // debug mode).
    void Refresh();
};

// The themes: entry 0 is "Root", the others sorted by name.
class TThemeLists {
public:
    // Rebuilds from the map's "Root" group and its member groups; a map
    // without "Root" has no themes.
    void Build(TPMap &map);
    void AddOrRefresh(const IKrtObject &group);
    // Every theme's expanded flag and the default for themes made later.
    void SetExpanded(bool on);
    std::vector<std::unique_ptr<TThemeList>> Items;
    bool Expanded = false;
};

// The layers of one visible scale range: 1 : From to 1 : To.
class TRangeList : public TKRTList {
public:
    bool Expanded = true;
    int32_t From = 1;
    int32_t To = 1000000;
};

// The range groups, sorted by To, then From.
class TRangeLists {
public:
    // Empties every group; the groups stay.
    void ClearLayers();
    void AddLayer(const IKrtObject &object, const IKrtLayer &layer);
    // The group of the pair; null when none.
    TRangeList *Find(int32_t from, int32_t to) const;
    std::vector<std::unique_ptr<TRangeList>> Items;
};

// round(1 / s), with 0 taken as 1 (unbounded), within 32 bits.
int32_t ScaleDenominator(double s);
// "Visible at all Scales", "1:5000 - 1:10000", "1:3000 to infinity".
std::string RangeText(int32_t from, int32_t to);

enum TLayerDisplayMode : uint8_t { ldmNone = 0, ldmLayers = 1, ldmThemes = 2, ldmRanges = 3 };

// The layer list's state of one document, kept with its tab.
class TLayerView {
public:
    TLayerView() = default;
    TLayerView(const TLayerView &) = delete;
    TLayerView &operator=(const TLayerView &) = delete;
    // Tells the list bound to it that the document went (its map first).
    ~TLayerView()
    {
        if (OnGone)
            OnGone();
    }
    std::function<void()> OnGone;
    TKRTList Layers;
    TThemeLists Themes;
    TRangeLists Ranges;
    uint8_t Mode = ldmNone;
};

// One row of the list.
struct TLayerRow {
    enum Kind { Layer, Theme, Range } kind = Layer;
    IKrtObject object;           // a layer row's layer object
    TThemeList *theme = nullptr; // a theme heading
    TRangeList *range = nullptr; // a range heading
};

// Property ids between the list and the properties dialog.
enum TLayerPropertyId : uint8_t {
    lpName = 0,
    lpNumber = 1,
    lpTheme = 2,
    lpFromScale = 3,
    lpToScale = 4,
    lpTransparency = 5,
    lpVisible = 6,
    lpSelectable = 7,
    lpActive = 8,
    lpLineWidth = 9,
    lpWidthInUnits = 10,
    lpLineColour = 11,
    lpLineStyle = 12,
    lpFillColour = 13,
    lpNoFill = 14,
    lpHatch = 15,
};

struct TLayerPropertyValue {
    uint8_t Id = 0;
    bool First = true;
    bool Same = true;
    std::string Text;
    int32_t Integer = 0;
    double Real = 0;
    bool Flag = false;
    int32_t Colour = 0;
};

// The glyph numbers of the list's rows in the catalogue's glyph store.
inline constexpr int32_t kLayerGlyphCollapsed = 1000;
inline constexpr int32_t kLayerGlyphExpanded = 1001;
inline constexpr int32_t kLayerGlyphHidden = 1002;
inline constexpr int32_t kLayerGlyphVisible = 1003;
inline constexpr int32_t kLayerGlyphUnselectable = 1004;
inline constexpr int32_t kLayerGlyphSelectable = 1005;
inline constexpr int32_t kLayerGlyphActive = 1006;

// Geometry of the rows.
inline constexpr int kLayerRowHeight = 15;
// The undo step of a layer added or inserted by the list.
inline constexpr int32_t kAddLayerUndoCode = 44;
// The control's own code for a changed layer, "Change Layer": the list's
// commands that write several layers close it once for all of them.
inline constexpr int32_t kChangeLayerUndoCode = 261;
// A theme added by the list: one step under the list's own caption ("Add
// Theme").
inline constexpr int32_t kAddThemeUndoCode = 45;
// What one Apply of the properties dialog writes to the chosen layers: one
// step under the caption of a changed layer ("Change Layer").
inline constexpr int32_t kLayerPropertiesUndoCode = 261;
inline constexpr int kLayerNameLeft = 54;
// The longest name a layer keeps.
inline constexpr int kLayerNameLength = 47;

// A typed or pasted layer name as the layer keeps it: each control character
// becomes a blank (a name beginning with a tab is the mark of the system's
// hidden layers, which every list leaves out, and a line break would split
// the name's line), cut to the longest name.
std::string LayerNameOf(const std::string &text);

// Which entries of the context menu are enabled or shown.
struct TLayerMenuStates {
    bool InsertLayer = false;
    bool RemoveLayer = false;
    bool SelectObjects = false;
    bool ThemeEntriesShown = false; // "Add Theme", "Remove Theme"
    bool OneTheme = false;          // first "-" enabled, "All Visible" .. second "-" shown
    bool Properties = false;
};

// What a row draws: the glyph numbers (0 none), swatch colours, the text
// and whether it is bold.
struct TLayerRowLook {
    int32_t FirstGlyph = 0;
    int32_t SecondGlyph = 0;
    bool Swatch = false;
    int32_t LineColour = 0;
    int32_t FillColour = 0;
    std::string Text;
    bool Bold = false;
};

enum class TLayerFlag { Visible, Selectable };

class TLayerListModel {
public:
    // The properties dialog as the list sees it.
    struct TPropertiesHost {
        std::function<bool()> IsVisible;
        std::function<void()> Show;    // bind to this list and show (or refresh)
        std::function<void()> Refresh; // re-read when nothing is pending
        // Closes it as its close box does (asking to save pending changes);
        // false when it stays open.
        std::function<bool()> Close;
        std::function<void()> RowsChanged;
    };

    TLayerListModel();
    ~TLayerListModel();

    // Binds the list to a document's map and state (null: none), subscribes
    // to its events and displays it.
    void Bind(TPMap *map, TLayerView *view);
    TPMap *Map() const { return map_; }
    TLayerView *View() const { return view_; }

    void SetMode(uint8_t mode);
    uint8_t Mode() const { return view_ ? view_->Mode : uint8_t(ldmNone); }

    void Build();
    void Display();
    void Rebuild();

    // The rows and the selection.
    const std::vector<TLayerRow> &Rows() const { return rows_; }
    int RowCount() const { return int(rows_.size()); }
    bool IsSelected(int row) const;
    int SelectedCount() const;
    std::vector<int> SelectedRows() const;
    int Focused() const { return focused_; }
    void SetFocused(int row) { focused_ = row >= 0 && row < RowCount() ? row : -1; }
    // Extended selection as a list box makes it: a plain click selects the
    // row alone, Ctrl toggles it, Shift selects from the anchor.
    void ClickSelect(int row, bool ctrl, bool shift);
    void SelectOnly(int row);
    void ClearSelection();
    int TopRow = 0;

    TLayerRowLook LookOf(int row);

    // --- Mouse (pixels of the list; rows of kLayerRowHeight) ---
    int RowAt(int y) const;
    void MouseDown(int x, int y, bool left, bool ctrl, bool shift);
    void DoubleClick() { doubleClick_ = true; }
    // True when an in-place rename should start.
    bool MouseUp(int x, int y);
    void TidySelection();
    // True when a drag starts.
    bool MouseMove(int y, bool left);
    bool Dragging() const { return dragging_; }
    // The y of the drop line for the pointer, -1 when no row is under it.
    int DropLineY(int y) const;
    void DragDrop(int y);

    // --- In-place rename ---
    // Whether the row can be renamed, with the text and left edge.
    bool CanRename(int row, std::string &text, int &left) const;
    // The most characters the row's name takes (a layer's 47); 0 when its
    // length has no limit (a theme's).
    int RenameLength(int row) const;
    // Ends a rename of the focused row: names empty after trimming are
    // refused and the old name kept.
    void EndRename(const std::string &text);

    // --- Context menu ---
    TLayerMenuStates MenuStates() const;
    // Runs an entry by its caption; true when it needs a rename to start
    // (Add Theme).
    bool RunMenu(const std::string &caption);

    // --- Commands ---
    void SetLayers(TLayerFlag which, bool value);
    void ResetLayers();
    bool AddLayer();
    bool InsertLayer();
    bool RemoveLayers();
    bool SelectLayerObjects();
    bool AddTheme();
    void RemoveTheme();
    void RenameTheme(TThemeList &theme, const std::string &name);
    void SetActive(const IKrtObject &layer);
    void SetLayerFlag(const IKrtObject &object, TLayerFlag which, bool value);
    void SetAllLayers(TLayerFlag which, bool value);
    void SetThemeLayers(TThemeList &theme, TLayerFlag which, bool value);
    // The handles of the groups of ThemeNames, entry by entry (0 for a
    // "Root" the map does not have). Two themes may share a name.
    std::vector<int32_t> ThemeHandles() const;

    int IndexOfTheme(const IKrtObject &group) const;
    IKrtObject FindThemeGroup(const std::string &name) const;
    std::vector<std::string> ThemeNames() const;
    // The theme of entry `index` of ThemeNames: the root group for 0, else
    // that group among the root group's members while it still has that
    // name; none otherwise. Two themes may share a name.
    IKrtObject ThemeGroupAt(int index, const std::string &name) const;

    // --- Properties ---
    void ReadProperty(TLayerPropertyValue &value) const;
    // The same over the given layers (those that are gone left out).
    void ReadProperty(TLayerPropertyValue &value, const std::vector<IKrtObject> &layers) const;
    void ApplyProperty(const TLayerPropertyValue &value);
    // The same on the given layers, whatever rows are chosen by then.
    void ApplyProperty(const TLayerPropertyValue &value, const std::vector<IKrtObject> &layers);
    // The layers that an apply writes to: those of the chosen rows and of
    // the focused one.
    std::vector<IKrtObject> TargetLayers() const;
    void ApplyLayerProperty(const IKrtObject &object, const TLayerPropertyValue &value);
    // The layers of the selected layer rows.
    std::vector<IKrtObject> SelectedLayers() const;

    // --- Custom colours ("ColorA=RRGGBB" .. "ColorP=...") ---
    void RecordCustomColour(int32_t colour);
    const std::vector<std::string> &CustomColours() const { return customColours_; }

    TPropertiesHost Properties;
    // Called whenever the rows change (to repaint).
    std::function<void()> Changed;
    // Called as the rows are made again: a rename under way ends, without
    // taking its text, as its row may show another layer afterwards.
    std::function<void()> CancelRename;

private:
    static void OnMapChanged(void *data, TPMap &sender);
    static void OnLayerNotRemoved(void *data, TPMap &sender);
    void ReadLayerProperty(const IKrtObject &object, TLayerPropertyValue &value) const;
    void DropOnLayer(const IKrtObject &dragged, const IKrtObject &target);
    IKrtObject MadeLayer(const IKrtObject &layer);
    void NotifyChanged();

    TPMap *map_ = nullptr;
    TLayerView *view_ = nullptr;
    // The selected rows by layer handle and heading.
    struct TSelectionKeys {
        std::set<int32_t> layers;
        std::set<const void *> headings;
    };
    TSelectionKeys SelectionKeys() const;

    std::vector<TLayerRow> rows_;
    std::vector<char> selected_;
    int focused_ = -1;
    // The selection of the rows a rebuild dropped, until they are shown again.
    TSelectionKeys kept_;
    int anchor_ = -1;
    int downX_ = -1;
    int downY_ = 0;
    bool leftDown_ = false;
    bool glyphArea_ = false;
    bool doubleClick_ = false;
    bool dragging_ = false;
    int dragStartY_ = 0;
    int pendingSelect_ = -1;
    std::vector<std::string> customColours_;
};
