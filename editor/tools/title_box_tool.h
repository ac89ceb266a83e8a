// The Title Box tab: a title box drawn from a template of the library into
// a corner of the page, kept there through page changes, its date and scale
// texts kept current, removed, and turned back into a new template. It
// draws on five private layers: 0 the frame, 1 the texts, 2 the rules, 3 the
// logos, 4 the footer and its scale bar.
#pragma once

#include "editor/tools/layer_tool.h"
#include "editor/tools/title_templates.h"

#include "editor/shell/map/krt_control.h"

#include <QComboBox>
#include <QListWidget>
#include <QPointer>
#include <QRadioButton>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

class TToolBtn;

inline constexpr uint8_t kTitleBoxToolId = 95;
inline constexpr uint8_t kTitleBoxNWId = 96;
inline constexpr uint8_t kTitleBoxNEId = 97;
inline constexpr uint8_t kTitleBoxSWId = 98;
inline constexpr uint8_t kTitleBoxSEId = 99;
inline constexpr uint8_t kTitleBoxRemoveId = 100;
inline constexpr uint8_t kTitleBoxSaveId = 101;
inline constexpr uint8_t kTitleBoxDeleteId = 102;

// Corner codes.
enum TTitleCorner : int { tcNone = -1, tcBottomLeft = 0, tcBottomRight = 1, tcTopLeft = 2, tcTopRight = 3 };

class TTitleBoxTool : public TLayerTool {
public:
    TTitleBoxTool(TToolMgr &mgr, uint8_t id);

    void BuildUI() override;
    void Refresh() override;
    void SetMap(TPMap *map) override;
    bool GetState(uint8_t id, bool &owned) override;
    void ToolClick(QObject *sender, uint8_t id, bool &handled) override;

    // The library file: the one set, else "Titles.txt" of the user's data
    // folder.
    std::string LibraryFile() const;
    void SetLibraryFile(const std::string &path) { libraryFile_ = path; }
    TTitleLibrary &Library() { return library_; }
    // Loads the library into the list.
    void Read();
    bool Write();

    bool BoxExists() const;
    // Makes the five layers that are missing; false without a map.
    bool Make();
    // Draws the template into the current corner in one undo step; false
    // without a map, a size or when a line failed (after a message naming
    // the line).
    bool Build(const std::vector<std::string> &lines, const std::string &name);
    // Builds the selected template and zooms to it.
    bool DrawTitleBox();
    // Moves the box into the current corner in one undo step.
    bool Relocate();
    // Empties the five layers in one undo step.
    void Remove();
    // The box on the map as template lines; false without a box. When
    // given, renumbered tells whether layers past the tool's five were
    // renumbered on the way.
    bool Extract(std::vector<std::string> &lines, bool *renumbered = nullptr);
    // Extracts the box under the name and appends it to the library. When
    // given, changed tells whether the document changed on the way (the box
    // took the name, layers were renumbered).
    bool AddTemplate(const std::string &name, bool *changed = nullptr);
    void SaveTemplate();
    void DeleteTemplate();
    // Renumbers layers of index 5 upward to ordinary numbers.
    bool AuditLayers();
    // The orientation or the typed scale applied to the page.
    void PageSettingsChanged(bool fromCombo);

    // Map events: before save, before print, saved, scale changed.
    void UpdateDate(TPMap &map);
    void OnPrint(TPMap &map);
    void CopyLogos(TPMap &map);
    void UpdateScale(TPMap &map);

    int Corner() const { return corner_; }
    void SetCorner(int corner) { corner_ = corner; }
    // The template list's selected index, -1 for none.
    int Selected() const;
    void Select(int index);
    QComboBox *ScaleCombo() const { return scale_; }
    QRadioButton *Portrait() const { return portrait_; }
    QRadioButton *Landscape() const { return landscape_; }
    QListWidget *Templates() const { return list_; }

private:
    // The first text of the box holding a "|", which no template text can
    // hold; empty when there is none.
    std::string TextWithBar() const;
    struct TFont {
        std::string Name = "Arial";
        int32_t Size = 8;
        int32_t Style = 0;
        int32_t Colour = 0;
    };
    bool Process(const std::vector<std::string> &lines, const std::string &name);
    bool Draw(const TTitleElement &e, std::string &error);
    // The move, in a step of its own or in the caller's.
    bool Relocate(bool ownStep);
    bool ReadPoint(double fx, double fy, int32_t &x, int32_t &y) const;
    void DrawScaleBar();
    IKrtObject AddText(const std::string &text, int32_t x, int32_t y, int layer);
    std::string FindLogo(const std::string &file) const;
    // The box origin for the box size in the current corner.
    bool Origin(int32_t w, int32_t h, int32_t &x0, int32_t &y0) const;
    void FillList();
    void RefreshPage();

    TTitleLibrary library_;
    std::string libraryFile_;
    int corner_ = tcBottomLeft;
    int32_t x0_ = 0;
    int32_t y0_ = 0;
    // The page scale of the last build, and the map units of one page unit
    // (a tenth of a millimetre) times 100 at that scale.
    double scale_s_ = 0;
    double units_s_ = 0;
    TFont font_;
    bool filling_ = false;
    QPointer<QRadioButton> portrait_;
    QPointer<QRadioButton> landscape_;
    QPointer<QComboBox> scale_;
    // The page scale as the Page Scale box last showed it.
    QString shownScale_;
    QPointer<QListWidget> list_;
};
