#include "editor/tools/macro.h"

#include "editor/shell/geometry/poly.h"
#include "editor/shell/map/geometry_exchange.h"
#include "editor/shell/map/krt_list.h"
#include "editor/shell/map/map_copier.h"
#include "editor/shell/map/map_scopes.h"
#include "editor/shell/map/tpmap.h"
#include "editor/shell/support/global.h"
#include "editor/shell/support/messages.h"
#include "editor/shell/support/text_routines.h"
#include "editor/shell/tools/tool_manager.h"

#include "platform/text_codec.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cmath>
#include <limits>

namespace {

constexpr int64_t kLongestWaitMs = 5000;

// The steps a macro's own changes are undone by, as the editor's own
// commands record them: Move to Layer, Copy to Layer, Add Layer.
constexpr int32_t kMoveToLayerStep = 25;
constexpr int32_t kCopyToLayerStep = 26;
constexpr int32_t kAddLayerStep = 44;
constexpr int32_t kAddThemeStep = 45;
// The stencil tool's cut: "Cut".
constexpr int32_t kStencilStep = 6;
// The control's own code for a changed layer: its caption, "Change Layer",
// is the editor's too.
constexpr int32_t kChangeLayerStep = 261;

int64_t SteadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

MacroClock &Clock()
{
    static MacroClock clock = SteadyMs;
    return clock;
}

// The argument as a number when it passes the numeric test; a number that
// is not whole, or not a 32-bit one, stops the run.
bool WholeNumber(const std::string &argument, int32_t &value)
{
    double d = 0;
    if (!IsNumeric(argument) || !ValidFloat(argument, d))
        return false;
    if (d != std::floor(d) || d < double(std::numeric_limits<int32_t>::min()) ||
        d > double(std::numeric_limits<int32_t>::max()))
        throw EMacroConversion("'" + argument + "' is not a valid integer value");
    value = int32_t(d);
    return true;
}

} // namespace

MacroClock SetMacroClock(MacroClock clock)
{
    MacroClock old = Clock();
    Clock() = clock ? std::move(clock) : MacroClock(SteadyMs);
    return old;
}

IKrtObject TMacro::ResolveLayer(const std::string &argument) const
{
    int32_t number = 0;
    if (WholeNumber(argument, number) && number > 0)
        return Map->GetLayerByNumber(number);
    return Map->GetLayerByName(argument);
}

void TMacro::Watch()
{
    if (watched_ == Map)
        return;
    Unwatch();
    if (Map && Map->Subscribe<&TMacro::MapClosing>(meClosing, this)) {
        watched_ = Map;
        unwatch_ = [](TMacro &macro) { macro.Unwatch(); };
    }
}

void TMacro::Unwatch()
{
    if (watched_)
        watched_->Registry.Unsubscribe(this);
    watched_ = nullptr;
}

void TMacro::MapClosing(TPMap &map)
{
    if (&map != watched_)
        return;
    Unwatch();
    if (Map == &map) {
        Map = nullptr;
        CurrentLayer = IKrtObject();
    }
}

bool TMacro::Run()
{
    Watch();
    if (!Map) {
        Unwatch();
        return false;
    }
    CurrentLayer = Map->GetActiveLayer();
    const int n = Count();
    bool done = true;
    for (int i = 0; i < n && done; ++i) {
        const std::string &line = lines_[size_t(i)];
        Global().TraceText(line);
        if (OnProgress)
            OnProgress(*this, line, i * 100 / n);
        if (!Map) {
            // Its map was closed while the line was traced or shown.
            Global().TraceText("Macro stopped: its map was closed");
            done = false;
            break;
        }
        try {
            RunLine(line);
        } catch (const std::exception &e) {
            Finish();
            const std::string message =
                "Macro line " + std::to_string(i + 1) + " \"" + line + "\": " + e.what();
            Global().TraceError(message);
            ErrorMessage(message);
            done = false;
        }
    }
    if (done)
        Finish();
    Unwatch();
    return done;
}

void TMacro::Finish()
{
    if (!Map)
        return;
    Map->HoldEvent(0);
    Map->FireEvent(meContentChanged);
    Map->FireEvent(meSelectionChanged);
    if (OnProgress)
        OnProgress(*this, "** Finished **", 100);
}

void TMacro::RunLine(const std::string &line)
{
    TPMap &map = *Map;
    const std::string word = CommandOf(line);
    const std::string arg = StripBlanks(ArgumentOf(line));
    const auto click = [&](uint8_t id) {
        if (ToolMgr)
            ToolMgr->ToolClick(nullptr, id);
    };
    if (word == "setlayer")
        SetLayer(arg);
    else if (word == "setlayername") {
        // Each change of the layer is a step of the editor's own, as a move
        // or a new layer is; one that changes nothing leaves none.
        if (CurrentLayer && !arg.empty())
            InUndoStepIfChanged(map, kChangeLayerStep, [&] {
                const IKrtLayer l = CurrentLayer.Layer();
                l.PutName(arg);
                CurrentLayer.PutLayer(l);
            });
    } else if (word == "setlayerline") {
        const int32_t colour = HexValue(arg);
        if (CurrentLayer && colour >= 0)
            InUndoStepIfChanged(map, kChangeLayerStep, [&] {
                map.SetLayerLineStyle(CurrentLayer, 0, 1, colour, 1); // one pixel wide, not a map unit
            });
    } else if (word == "setlayerfill") {
        const int32_t colour = HexValue(arg);
        if (CurrentLayer)
            InUndoStepIfChanged(map, kChangeLayerStep, [&] {
                if (colour >= 0)
                    map.SetLayerFill(CurrentLayer, uint32_t(colour), 0, 1);
                else
                    map.SetLayerFill(CurrentLayer, 0, 0, 0);
            });
    } else if (word == "setactivelayer") {
        if (const IKrtObject layer = ResolveLayer(arg))
            map.SetActiveLayer(layer);
    } else if (word == "settheme") {
        // The new group and its place in the root group are one step, under
        // the editor's caption: the control would close the group's adding
        // with a code whose caption is another tool's.
        if (!map.FindGroup(arg))
            InUndoStepIfChanged(map, kAddThemeStep, [&] {
                const IKrtObject group = map.NewGroup();
                const IKrtObject root = map.GetRootGroup();
                if (group && root) {
                    const IKrtGroup r = root.Group();
                    r.Objects().Add(group.Group());
                    root.PutGroup(r);
                }
            });
    } else if (word == "setthemename") {
        // Which theme group it would rename is not settled: accepted, no effect.
    } else if (word == "clearselection") {
        map.HoldEvent(meSelectionChanged);
        map.SetCommand(mCmdDeselect);
    } else if (word == "selectall") {
        map.HoldEvent(meSelectionChanged);
        ForEachObject(map.Control().MapObjects(), [](const IKrtObject &o) {
            const int32_t type = o.ObjectType();
            o.PutIsSelected(type >= 1 && type <= 3);
            return true;
        });
    } else if (word == "selectid") {
        map.HoldEvent(meSelectionChanged);
        if (const IKrtObject o = map.FindObject(arg))
            o.PutIsSelected(true);
    } else if (word == "selectlayerobjects") {
        map.HoldEvent(meSelectionChanged);
        IKrtObject layer = arg.empty() ? IKrtObject() : ResolveLayer(arg);
        if (!layer)
            layer = CurrentLayer;
        if (layer)
            ForEachObject(layer.Layer().Objects(), [](const IKrtObject &o) {
                o.PutIsSelected(true);
                return true;
            });
    } else if (word == "filterareasbelow") {
        // A point, or the locale's decimal separator.
        std::string text = arg;
        const char *point = std::localeconv()->decimal_point;
        if (point && point[0] && point[0] != '.' && !point[1])
            std::replace(text.begin(), text.end(), point[0], '.');
        double value = 0;
        if (ValidFloat(text, value))
            MinArea = value;
    } else if (word == "selectareasinside")
        SelectAreasInside(arg, false);
    else if (word == "selectlayerareasinside")
        SelectAreasInside(arg, true);
    else if (word == "moveselectionto")
        InUndoStepIfChanged(map, kMoveToLayerStep, [&] { MoveSelection(arg, false); });
    else if (word == "copyselectionto")
        InUndoStepIfChanged(map, kCopyToLayerStep, [&] { MoveSelection(arg, true); });
    else if (word == "gmlfolder") {
        // The macro file is Windows-1252: the folder is named by its letters,
        // and kept as the file system spells it.
        const QString named = FromWindows1252(arg);
        const QFileInfo folder(named);
        GmlFolder = !arg.empty() && folder.isDir() ? named.toStdString() + (arg.back() == '/' ? "" : "/")
                                                   : std::string();
    } else if (word == "importgml")
        ImportGmlMatching(arg);
    else if (word == "cutstencil") {
        IKrtObject stencil = arg.empty() ? IKrtObject() : map.FindObject(arg);
        if (arg.empty()) {
            TMapEnumerator e(map.GetSelected());
            stencil = e.Next();
        }
        // One step, as the stencil tool's cut is: an Undo brings back all
        // the map cut away, and not only the last piece the control recorded.
        if (stencil && stencil.ObjectType() == 2)
            InUndoStepIfChanged(map, kStencilStep, [&] { ClipMap(map, stencil); });
    } else if (word == "clean") {
        if (OpenCleaner)
            OpenCleaner(map);
    } else if (word == "delete")
        click(185);
    else if (word == "cut")
        click(52);
    else if (word == "paste")
        click(55);
    else if (word == "viewall")
        click(198);
    else if (word == "centrepage")
        click(70);
    else if (word == "ocx") {
        int32_t n = 0;
        if (WholeNumber(arg, n)) {
            if (n < 0 || n > std::numeric_limits<int32_t>::max() - mCmdDeselect)
                throw EMacroConversion("'" + arg + "' is not a control command");
            map.RunCommand(mCmdDeselect + n);
        }
    } else if (word == "wait")
        Wait(arg);
}

void TMacro::SetLayer(const std::string &argument)
{
    TPMap &map = *Map;
    if (const IKrtObject layer = ResolveLayer(argument)) {
        CurrentLayer = layer;
        return;
    }
    if (argument.empty())
        return; // a blank name makes no layer
    map.HoldEvent(meContentChanged);
    int32_t number = 0;
    const bool numbered = WholeNumber(argument, number);
    // The new layer is a step of its own, as a layer added in the layer
    // list is: an Undo takes it away, and not the step before it.
    InUndoStepIfChanged(map, kAddLayerStep, [&] {
        if (numbered) {
            if (number < 1 || map.GetLayerByNumber(number))
                number = map.NextLayerNumber();
            CurrentLayer = map.NewLayer("New Layer", number);
        } else
            CurrentLayer = map.NewLayer(argument, map.NextLayerNumber());
    });
}

void TMacro::SelectAreasInside(const std::string &identifier, bool layerFilter)
{
    TPMap &map = *Map;
    const IKrtObject found = map.FindObject(identifier);
    if (!found || found.ObjectType() != 2)
        return;
    map.HoldEvent(meSelectionChanged);
    TPoly stencil(true);
    FromKrtPoly(stencil, found.Poly());
    stencil.Closed = true;
    // Without a current layer no polygon lies on it: the layer variant then
    // deselects every polygon, so that a delete or move that follows does
    // not act on an earlier selection the macro meant to replace.
    const bool noLayer = layerFilter && !CurrentLayer;
    const int32_t layer = layerFilter && CurrentLayer ? CurrentLayer.hObject() : 0;
    ForEachObject(map.Control().MapObjects(), [&](const IKrtObject &o) {
        if (o.ObjectType() != 2)
            return true;
        TPoly poly(true);
        FromKrtPoly(poly, o.Poly());
        poly.Closed = true;
        const bool inside = !noLayer && stencil.ContainsPoly(poly) && poly.Area() > MinArea &&
                            (!layerFilter || o.hLayer() == layer);
        o.PutIsSelected(inside);
        return true;
    });
}

IKrtObject TMacro::TargetLayer(const std::string &argument) const
{
    int32_t number = 0;
    if (WholeNumber(argument, number))
        return Map->GetLayerByNumber(number);
    return Map->GetLayerByName(argument);
}

void TMacro::MoveSelection(const std::string &argument, bool copy)
{
    TPMap &map = *Map;
    const IKrtObject target = TargetLayer(argument);
    if (!target)
        return;
    // A layer holds no group: a group chosen as a whole goes by its members
    // at every depth, which stay in their groups.
    const std::vector<IKrtObject> selected = SelectedMembers(map);
    const int32_t handle = target.hObject();
    for (const IKrtObject &o : selected) {
        const int32_t type = o.ObjectType();
        if (copy && (type == 1 || type == 2)) {
            TPoly poly(type == 2);
            FromKrtPoly(poly, o.Poly());
            map.AddPolyGeometry(poly, target);
        } else
            o.PuthLayer(handle);
    }
}

void TMacro::ImportGmlMatching(const std::string &part)
{
    if (GmlFolder.empty() || !ImportGml)
        return;
    // The part is plain text: brackets in it are no wildcard's letter set.
    const QDir folder(QString::fromStdString(GmlFolder));
    const QString wanted = FromWindows1252(part);
    for (const QString &file : folder.entryList({"*.gml"}, QDir::Files, QDir::Name))
        if (file.first(file.size() - 4).contains(wanted, Qt::CaseInsensitive)) {
            ImportGml(*Map, folder.filePath(file).toStdString());
            return;
        }
}

void TMacro::Wait(const std::string &argument)
{
    int32_t seconds = 0;
    if (!WholeNumber(argument, seconds) || seconds <= 0)
        return;
    const int64_t span = std::min<int64_t>(int64_t(seconds) * 1000, kLongestWaitMs);
    const int64_t start = Clock()();
    while (Clock()() - start < span) {
    }
}
