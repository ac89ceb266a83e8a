// Print Page and Print View: a white matte over the page outside its
// printable area (or outside the view) and a dark outline around it, two
// seconds for the map to draw, the control's print command, and the matte
// gone again. Print View first fits the page so that the view fills the
// printable area, and afterwards puts the page back. A print leaves the
// document, its undo history and its modified state as they were.
#pragma once

#include "editor/shell/map/krt_control.h"
#include "editor/shell/tools/tool_base.h"

#include <cstdint>
#include <string>

inline constexpr uint8_t kPrintPageToolId = 16;
inline constexpr uint8_t kPrintViewToolId = 17;
// The private layers of the frame: the outline and the matte.
inline constexpr int32_t kOutlineLayerNumber = 65536 + 3 * 256 + 0;
inline constexpr int32_t kMatteLayerNumber = 65536 + 3 * 256 + 17;

// A rectangle in map units; y grows northwards.
struct TMapRect {
    int32_t Left = 0;
    int32_t Bottom = 0;
    int32_t Right = 0;
    int32_t Top = 0;
    bool operator==(const TMapRect &) const = default;
};

class TPrintPageTool : public TMapCommandTool {
public:
    explicit TPrintPageTool(TToolMgr &mgr, uint8_t id = kPrintPageToolId) : TMapCommandTool(mgr, id) {}

    bool Enabled() const override;
    // Refused while a print of this tool waits for the map.
    void Run() override;

    // Frames the page; false (nothing framed, told why) when it cannot be.
    virtual bool Setup();
    // Frame, settle, print, reset; every failure still resets.
    virtual void Print();
    // Removes the frame's layers.
    virtual void Reset();

    // Draws the matte around the inner rectangle and the outline on it.
    bool MakeFrame();

    const TMapRect &PageRect() const { return page_; }
    const TMapRect &InnerRect() const { return inner_; }
    bool Printing() const { return printing_; }
    // How long the map may draw before the print command (ms).
    int SettleInterval = 2000;
    // The command that prints (the control's print command).
    int32_t PrintCommand = 444;

protected:
    TMapRect page_;
    TMapRect inner_;
    bool printing_ = false;
};

class TPrintViewTool : public TPrintPageTool {
public:
    explicit TPrintViewTool(TToolMgr &mgr, uint8_t id = kPrintViewToolId) : TPrintPageTool(mgr, id) {}

    // Keeps the page, fits it so that the view fills the printable area,
    // then frames it.
    bool Setup() override;
    // Puts the kept page back, then removes the frame.
    void Reset() override;

    void StorePage();
    void RestorePage();
    bool PageStored() const { return stored_; }

private:
    double marginLeft_ = 0, marginRight_ = 0, marginTop_ = 0, marginBottom_ = 0;
    TMapRect storedPage_;
    double storedScale_ = 0;
    bool storedPortrait_ = true;
    bool stored_ = false;
};
