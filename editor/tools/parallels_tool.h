// The Parallels tab: lines parallel to a selected line at a typed spacing,
// on one side or both, optionally closed into a strip with flat, square or
// round ends; buffers inside or outside a selected polygon, optionally as a
// closed border ring; buffers of several objects; and red-lining, a red ring
// of a printed width just inside a polygon's edge, on its private layer
// "Red Lining".
#pragma once

#include "editor/tools/layer_tool.h"

#include "editor/shell/geometry/poly.h"
#include "editor/shell/map/krt_control.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QSpinBox>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

class TToolBtn;

inline constexpr uint8_t kParallelToolId = 119;
inline constexpr uint8_t kDrawParallelId = 120;
inline constexpr uint8_t kSwitchSidesId = 121;
inline constexpr uint8_t kDrawLiningId = 122;
inline constexpr uint8_t kParallelOtherId = 123;

enum TParallelEnds : int { peFlat = 0, peSquare = 1, peRound = 2 };

// What the tab computes, free of widgets and of the map.
class TParallelModel {
public:
    // Vertices above which an outline is simplified before red-lining.
    static constexpr int kSimplifyAbove = 2000;

    // The spacing edit's metres as map units; empty, with the message, for
    // a text that is no number or no positive spacing.
    static std::optional<int32_t> ReadSpacing(const std::string &text, std::string &error);
    // The line offset by the spacing to the right of its direction, its
    // self-crossing loops cut out.
    static TPoly Parallel(const TPoly &base, int32_t spacing);
    // Both points pushed outward by half the closing edge (a, b).
    static void SquareEnds(TPoint &a, TPoint &b);
    // A half turn of arc from p's last point towards q's first appended to p.
    static void RoundEnds(TPoly &p, const TPoly &q);
    // p1 closed into a strip with p2, or with the base line reversed in
    // place when there is no p2, with the ends.
    static TPoly Enclose(TPoly p1, std::optional<TPoly> p2, TPoly &base, int ends);
    // The red line's printed millimetres at the page scale as map units.
    static int32_t LiningWidth(int millimetres, double pageScale);
    // The outline with every part that lies inside it as a hole, the parts
    // reversed where they turn the outline's way: the first ring.
    static std::optional<TPoly> BorderRing(const TPoly &outline, const std::vector<TPoly> &parts);
    // A keyhole outline (a ring joined to its holes) split, its largest ring.
    static TPoly OuterRing(const TPoly &outline);
};

class TParallelTool : public TLayerTool {
public:
    TParallelTool(TToolMgr &mgr, uint8_t id);

    void SetMap(TPMap *map) override;
    void BuildUI() override;
    std::string TabCaption() const override { return "Parallels"; }
    void Refresh() override;
    bool GetState(uint8_t id, bool &owned) override;
    void ToolClick(QObject *sender, uint8_t id, bool &handled) override;
    void SelectionChanged(TPMap &map) override;

    bool DrawLine();
    bool SwitchSide();
    bool DrawPoly();
    bool DrawMulti();
    bool DrawRedLining();

    QRadioButton *FirstSide() const { return first_; }
    QRadioButton *SecondSide() const { return second_; }
    QCheckBox *Enclose() const { return enclose_; }
    QLineEdit *Spacing() const { return spacing_; }
    void SetEnds(int ends);
    IKrtObject LastParallel() const { return lastParallel_; }

private:
    struct TBufferRequest {
        bool pending = false;
        bool redLining = false;
        std::set<int32_t> before; // every object's handle before the call
    };
    bool ReadSpacing();
    // Draws the parallels of the selected line (or of the line kept from
    // before); beforeDrawing runs inside the same undo step, once the lines
    // are known to be drawable.
    bool DrawLineStep(const std::function<void()> &beforeDrawing);
    int Ends() const;
    int Corners() const;
    IKrtObject EnsureRedLiningLayer();
    std::set<int32_t> Handles() const;
    // Whether the map holds an object that the handles do not name.
    bool MadeSince(const std::set<int32_t> &before) const;
    // The control's Buffering; what it could not make is told to the user.
    bool Buffering(int32_t size, int32_t segments, int32_t endings, int32_t corners, int32_t type);
    // The control's buffering with the request noted; the selection change
    // it raises post-processes the objects it made. A request the call
    // left unanswered is dropped.
    bool Buffer(int32_t size, int32_t segments, int32_t endings, int32_t corners, int32_t type,
                bool redLining);
    // The closed border area between the polygon and its buffer.
    void PostProcess(const std::vector<IKrtObject> &made);
    // The red ring of the lining width inside the polygon's edge.
    void RedLiningPostProcess(const std::vector<IKrtObject> &made);
    void JoinWithOutline(const std::vector<IKrtObject> &made, bool redLining);
    void DeleteTemporary();
    void UpdateTab();
    QPointer<QRadioButton> first_;
    QPointer<QRadioButton> second_;
    QPointer<QCheckBox> enclose_;
    QPointer<QLineEdit> spacing_;
    QPointer<QSpinBox> width_;
    std::array<QPointer<QRadioButton>, 2> corners_{};
    std::array<QPointer<QRadioButton>, 3> ends_{};
    QPointer<QWidget> cornersBox_;
    QPointer<QWidget> endsBox_;

    TPoly base_;
    TPoly outline_;
    IKrtObject temporary_;
    IKrtObject lastParallel_;
    int32_t spacingUnits_ = 600;
    bool polygonSelected_ = false;
    TBufferRequest request_;
};
