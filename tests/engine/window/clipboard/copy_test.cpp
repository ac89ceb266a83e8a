/*
 * Drives the copy and cut commands of a map window from end to end: a test draws a few objects,
 * selects some, issues a command and reads the clipboard back as text, native map bytes, bitmap or
 * SVG. DstrEditCopy announces formats and leaves the data to be rendered at the first read, so the
 * tests count renderings and compare the document before and after them. A selection copy or cut
 * is rendered from the undo history, which is why many tests undo, edit or reset that history
 * between the copy and the read. The older map_edit_Copy is checked beside it for the same text
 * descriptions.
 */
#include "clipboard_fixture.h"

#include "engine/kernel/failure_report.h"
#include "engine/kernel/map_file.h"
#include "engine/kernel/settings.h"
#include "engine/editing/tools/nail.h"
#include "engine/editing/window_level/window_children.h"
#include "engine/editing/window_level/window_layers.h"
#include "engine/kernel/identifiers.h"
#include "engine/view/text/text_object.h"
#include "engine/view/text/window_text.h"
#include "engine/editing/window_level/window_groups.h"
#include "engine/window/image_export/map_image_render.h"
#include "engine/window/window_rasters.h"
#include "platform/device_limit.h"
#include "platform/file.h"
#include "platform/global_memory_refusal.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QSvgRenderer>

#include <cinttypes>
#include <functional>
#include <random>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace {

// Builds the bounding part of a description from the kernel's own answer, for objects whose extent
// the test does not dictate, such as a text or a raster. It gives corner and size, not two
// corners: a rectangle from 10,20 to 40,60 reads "10:20:30:40". The subtraction is done in 64
// bits, so that far apart edges cannot overflow.
std::string boundOf(OBJectKernel *kernel, OBJHANDLE h)
{
    // Zeroed first because the result of the message is not checked: left unfilled, it would read
    // 0:0:0:0.
    _COORDRECT r{};
    SendOBJectMessage(kernel, 0, h, 0, GRM_GETBOUNDRECT, 0, LPARAM(&r));
    // Room enough for the longest case: 15 characters of label, two 32-bit coordinates and two
    // differences of at most 11 characters each, and 4 separators make 63.
    char text[128];
    std::snprintf(text, sizeof text, "Bounding Rect: %" PRId32 ":%" PRId32 ":%" PRId64 ":%" PRId64 ";", r.x1,
                  r.y1, int64_t(r.x2) - r.x1, int64_t(r.y2) - r.y1);
    return text;
}

using ClipboardCopy = ClipboardWindowTest;

// Separates announcing from rendering. The order of the checks matters: the first read of a format
// raises the counters, so everything about the announcement is checked before it.
TEST_F(ClipboardCopy, ACopyAnnouncesFourFormatsAndRendersOnlyWhatIsAsked)
{
    const OBJHANDLE a = make(CLASS_POLYGON, {{0, 0}, {100, 0}, {100, 50}});
    select({a});
    ASSERT_EQ(DstrEditCopy(window, COPY_SELECTION), 1);
    for (UINT format : {native, CF_TEXT, CF_BITMAP, CF_ENHMETAFILE})
        EXPECT_TRUE(IsClipboardFormatAvailable(format)) << format;
    // The same four formats as Qt lists them; the native one appears under its percent-encoded
    // name, where %20 is a space.
    const QStringList types = QGuiApplication::clipboard()->mimeData()->formats();
    for (const char *type : {"application/x-map-format-KRT%20Gorm%205.0", "text/plain",
                             "application/x-qt-image", "image/svg+xml"})
        EXPECT_TRUE(types.contains(type)) << type;
    // Asking which formats exist must not make the window produce them.
    EXPECT_EQ(rendered(), 0);
    ASSERT_FALSE(pasteStates.empty());
    EXPECT_EQ(pasteStates.back(), std::make_pair(WPARAM(MAPN_ENABLE), LPARAM(MAPN_PASTE_ALL)));
    // The window's record remembers the command behind the pending copy; 0 there means that none
    // is pending.
    EXPECT_EQ(rec.copyCommand, 202);

    // The first read of the text, and so the first rendering. The Id part is empty because the
    // polygon was given no identifier.
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(),
              "ObjClass:Polygon;Id:;" + layerLabel() +
                  "Bounding Rect: 0:0:100:50;Number of Points: 3 Points: 0:0,100:0,100:50");
    EXPECT_EQ(rendered(), 1);
    EXPECT_EQ(renders[CF_TEXT], 1);
    // The native form is rendered on its own account, raising the total from 1 to 2; having the
    // text does not supply it.
    EXPECT_FALSE(read(native).empty());
    EXPECT_EQ(rendered(), 2);
    readText();
    EXPECT_EQ(rendered(), 2) << "rendered data is kept";
    // Receives the rectangle if one is set. The test goes by the return value, 0 for none, and
    // does not look at the numbers.
    LONG clip[4];
    EXPECT_EQ(LayersClipRectGet(window, layers, reinterpret_cast<MAP_COORDRECT *>(clip)), 0)
        << "the rendering's clip rectangle is cleared";
}

// Compares the complete text for each kind of object, since every part of it (class, id, layer,
// bounds, details) has a fixed place and separator.
TEST_F(ClipboardCopy, TheTextDescribesEachKindOfCopy)
{
    const OBJHANDLE polygon = make(CLASS_POLYGON, {{0, 0}, {100, 0}, {100, 50}});
    const OBJHANDLE polyline = make(CLASS_POLYLINE, {{-10, 5}, {20, 25}});
    OBJHANDLE text = 0;
    const MAP_COORDPT anchor{300, 400};
    map_text_Create(window, &text, "North", &anchor, "Arial", 12, 0, 0, 0, 0, 0, 0);
    ASSERT_NE(text, 0u);
    OBJHANDLE raster = 0;
    map_RasterCreate2(window, &raster, "/maps/scan.bmp", "DIB", 10, 20, 300, 200, 0, 1, 0, 1, 0);
    ASSERT_NE(raster, 0u);
    // These two exist to be members of the group and are not copied by themselves.
    const OBJHANDLE a = make(CLASS_POLYGON, {{500, 500}, {600, 500}, {600, 600}});
    const OBJHANDLE b = make(CLASS_POLYGON, {{700, 700}, {800, 700}, {800, 800}});
    OBJHANDLE group = 0;
    const OBJHANDLE members[] = {a, b};
    map_group_Create(window, &group, members, 2, 0);
    ASSERT_NE(group, 0u);
    // Shared by the cases of one plain object. The group, the multi-selection and the whole map
    // are described without a layer, so their texts are written out below.
    const std::string inLayer = "Id:;" + layerLabel();
    struct Case {
        const char *name;
        std::vector<OBJHANDLE> selection;
        unsigned command;
        std::string text;
    };
    // The multi-selection gives the union of the bounds: x from -10 to 100 and y from 0 to 50,
    // hence -10:0:110:50. Its members are not described one by one.
    const std::vector<Case> cases = {
        {"polygon",
         {polygon},
         COPY_SELECTION,
         "ObjClass:Polygon;" + inLayer +
             "Bounding Rect: 0:0:100:50;Number of Points: 3 Points: 0:0,100:0,100:50"},
        {"polyline",
         {polyline},
         COPY_SELECTION,
         "ObjClass:Polyline;" + inLayer +
             "Bounding Rect: -10:5:30:20;Number of Points: 2 Points: -10:5,20:25"},
        {"text", {text}, COPY_SELECTION, "ObjClass:Text;" + inLayer + boundOf(kernel, text) + "Text:North"},
        {"raster",
         {raster},
         COPY_SELECTION,
         "ObjClass:Raster;" + inLayer + boundOf(kernel, raster) +
             "The raster file format: DIB;The source file name: /maps/scan.bmp"},
        {"group", {group}, COPY_SELECTION, "ObjClass:Group;Id:;" + boundOf(kernel, group) + "Group:;;"},
        {"multi-selection",
         {polygon, polyline},
         COPY_SELECTION,
         "ObjClass:MultiSelection;Bounding Rect: -10:0:110:50;MultiSelection:;;"},
        {"whole map", {}, COPY_MAP, "ObjClass:Unknown;Id:;" + boundOf(kernel, layers)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the selection of the previous case. For the whole map it is emptied, which
        // shows that this command needs no selection.
        select(c.selection);
        ASSERT_EQ(DstrEditCopy(window, c.command), 1);
        EXPECT_EQ(readText(), c.text);
    }
}

// The older exported copy describes the objects it is given as a selection
// of them, leaving the window's own selection alone.
TEST_F(ClipboardCopy, TheOlderCopyDescribesTheGivenObjectsAsASelection)
{
    const OBJHANDLE polygon = make(CLASS_POLYGON, {{0, 0}, {100, 0}, {100, 50}});
    const OBJHANDLE polyline = make(CLASS_POLYLINE, {{-10, 5}, {20, 25}});
    // The window's selection differs from the objects passed in every case below, so a copy that
    // used it by mistake would give a polygon's text.
    select({polygon});
    const std::string alone = "ObjClass:Polyline;Id:;" + layerLabel() +
                              "Bounding Rect: -10:5:30:20;Number of Points: 2 Points: -10:5,20:25";
    // Far beyond the handles made here, so that no object stands behind it.
    const OBJHANDLE gone = polyline + 1000;
    struct Case {
        const char *name;
        std::vector<OBJHANDLE> objects;
        std::string text;
    };
    // Handles of nothing are dropped before the kind of description is chosen: one dead and one
    // live handle read as a single object, not as a multi-selection.
    const std::vector<Case> cases = {
        {"two", {polygon, polyline}, "ObjClass:MultiSelection;Bounding Rect: -10:0:110:50;MultiSelection:;;"},
        {"one", {polyline}, alone},
        {"one and a handle of nothing", {gone, polyline}, alone},
        {"only a handle of nothing", {gone}, "NoSelection"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The call succeeds even when no object is left to copy; the text then says so.
        ASSERT_EQ(map_edit_Copy(window, c.objects.data(), c.objects.size(), 2), 1);
        EXPECT_EQ(readText(), c.text);
    }
    // Has room for two, so that a second selected object left behind by the copy would show in the
    // count.
    OBJHANDLE selected[2] = {};
    EXPECT_EQ(GetChildrenOBJS(kernel, list, REF_SELECTED, 2, selected, 1), 1u);
    EXPECT_EQ(selected[0], polygon);
    EXPECT_TRUE(messages.empty());
}

// Reads the pictures back under different stored widths. A setting has to be stored before the
// copy is read, since the picture is made at that moment.
TEST_F(ClipboardCopy, ThePicturesFollowTheWidthSettings)
{
    // Four times as wide as high, so that the longer side is known and the height must come out
    // well below half the width.
    const OBJHANDLE wide = make(CLASS_POLYGON, {{0, 0}, {4000, 0}, {4000, 1000}, {0, 1000}});
    select({wide});
    struct BitmapCase {
        const char *stored;
        int side;
    };
    // 100 is the smallest width taken as it stands; 99 falls below it and gives 1000 instead.
    for (const BitmapCase c : {BitmapCase{"99", 1000}, BitmapCase{"100", 100}}) {
        SCOPED_TRACE(c.stored);
        SettingsStringSet(rec.settingsKey, "Settings", "Copied Bitmap Width", c.stored);
        ASSERT_EQ(DstrEditCopy(window, COPY_SELECTION), 1);
        const QImage image = QGuiApplication::clipboard()->image();
        // One pixel of tolerance leaves room for rounding when the object is scaled to the square.
        EXPECT_NEAR(image.width(), c.side, 1) << "fitted into the square, the longer side across";
        EXPECT_LT(image.height(), image.width() / 2);
    }
    SetDeviceBitmapLimit(200 * 200); // the frame does not depend on the resolution: keep it quick
    struct PictureCase {
        const char *stored;
        const char *size;
    };
    // A whole number counts in units of 10 mm, so 400 gives 4000 mm. "400.5" is not a whole number
    // and gives 100 mm, neither cut down to 400 nor rounded.
    for (const PictureCase c : {PictureCase{"400", "4000mm"}, PictureCase{"400.5", "100mm"}}) {
        SCOPED_TRACE(c.stored);
        SettingsStringSet(rec.settingsKey, "Settings", "Copied Metafile Width", c.stored);
        ASSERT_EQ(DstrEditCopy(window, COPY_SELECTION), 1);
        const QByteArray svg = QGuiApplication::clipboard()->mimeData()->data("image/svg+xml");
        EXPECT_TRUE(svg.contains(QByteArray("width=\"") + c.size)) << svg.left(400).toStdString();
        EXPECT_TRUE(QSvgRenderer(svg).isValid());
    }
    // The limit is not tied to this window, so it is set back for whatever runs next.
    SetDeviceBitmapLimit(0);
    // Two reads of each picture made two renderings of each, and none of them produced the text on
    // the side.
    EXPECT_EQ(renders[CF_BITMAP], 2);
    EXPECT_EQ(renders[CF_ENHMETAFILE], 2);
    EXPECT_EQ(renders[CF_TEXT], 0);
}

// A cut deletes at once but its data is produced later, so the rendering has to step back to where
// the objects still existed and then return. The test reads both forms after the deletion and
// checks that the document is back at the cut.
TEST_F(ClipboardCopy, ACutDeliversTheCutObjectsWithTheHistoryWhereItWas)
{
    const OBJHANDLE keep = make(CLASS_POLYGON, {{0, 0}, {10, 0}, {10, 10}});
    const OBJHANDLE cut = make(CLASS_POLYLINE, {{5, 5}, {50, 70}, {90, 10}});
    select({cut});
    ASSERT_EQ(DstrEditCopy(window, COPY_CUT), 1);
    EXPECT_TRUE(IsUndoneObj(kernel, cut)) << "deleted at once";
    EXPECT_TRUE(rec.flags & WNDRES_MODIFIED);
    // Taken after the cut, so that it includes the cut's own step.
    const int position = Undo_GetPositionCurStep(kernel);
    EXPECT_EQ(Undo_CurrentStep(kernel).code, UNDO_OP_CUT);

    const std::string bytes = read(native);
    ASSERT_FALSE(bytes.empty());
    MemoryFile stream(bytes.data(), bytes.size());
    OBJectKernel *pasted = nullptr;
    OBJHANDLE root = 0;
    // Reads the bytes into a kernel of their own, so that their contents can be counted apart from
    // the map being edited.
    ASSERT_EQ(ReadMapFromStream(0, stream, &root, &pasted, 0, nullptr), 1);
    uint32_t polylines = 0, polygons = 0;
    // Handles start at 1 and end before the first free one. Discarded objects are left out of the
    // count, so the polygon that was not cut must be missing or discarded in the copy.
    for (OBJHANDLE h = 1; h < GetFirstFree(pasted); ++h) {
        polylines += GetOBJectClassID(pasted, h) == CLASS_POLYLINE && !IsUndoneObj(pasted, h);
        polygons += GetOBJectClassID(pasted, h) == CLASS_POLYGON && !IsUndoneObj(pasted, h);
    }
    EXPECT_EQ(polylines, 1u);
    EXPECT_EQ(polygons, 0u);
    // The kernel made by the read belongs to the test, which has to delete it.
    KernelDelete(pasted);
    // 18 is the length of "ObjClass:Polyline;", the part that tells the kind.
    EXPECT_EQ(readText().substr(0, 18), "ObjClass:Polyline;");

    EXPECT_TRUE(IsUndoneObj(kernel, cut)) << "still deleted after rendering";
    EXPECT_FALSE(IsUndoneObj(kernel, keep));
    EXPECT_EQ(Undo_GetPositionCurStep(kernel), position);
}

// The page and its nail are copied with what else is selected but stay in
// the map: the cut deletes only the others, and one Undo brings back the map
// byte for byte. A cut of the page alone copies it and changes nothing.
TEST_F(ClipboardCopy, ACutKeepsThePageAndItsNail)
{
    const OBJHANDLE page = PageGetFromWindow(window);
    ASSERT_NE(page, 0u);
    const MAP_COORDPT at{1000, 1000};
    const OBJHANDLE nail = CreateNailOBJOnPage(window, &at);
    ASSERT_NE(nail, 0u);
    const OBJHANDLE polygon = make(CLASS_POLYGON, {{0, 0}, {10, 0}, {10, 10}});
    // The map saved with the same selection made and cleared, so that the
    // selection list's own record reads the same.
    int saves = 0;
    const auto mapBytes = [&] {
        select({page, nail, polygon});
        select({});
        // A new file for each save (doc0.mpd, doc1.mpd and so on), so that no save meets an
        // earlier one.
        const std::string file = folders.path().toStdString() + "/doc" + std::to_string(saves++) + ".mpd";
        EXPECT_EQ(MapSave(window, file.c_str()), 1);
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // Both conditions are needed: a cut object is kept for undo and marked as undone, so having a
    // handle to it does not mean that it is in the map.
    const auto alive = [&](OBJHANDLE h) { return IsOBJectInDocument(kernel, h) && !IsUndoneObj(kernel, h); };
    // A rendering of the copy sets the display's cached sizes in the
    // objects it draws: one copy first, so that only the cut tells apart.
    select({page, nail, polygon});
    ASSERT_EQ(DstrEditCopy(window, COPY_SELECTION), 1);
    readText();
    const std::string before = mapBytes();
    // The page and nail alone come first. That round makes no undo step and must leave the map
    // equal to the saved bytes, so the second round can be compared with the same bytes after its
    // Undo.
    for (const bool withPolygon : {false, true}) {
        SCOPED_TRACE(withPolygon);
        std::vector<OBJHANDLE> chosen{page, nail};
        if (withPolygon)
            chosen.push_back(polygon);
        select(chosen);
        // Drawing and earlier work may have set the flag already; cleared here, it tells whether
        // this cut changed the map.
        rec.flags &= ~WNDRES_MODIFIED;
        const int position = Undo_GetPositionCurStep(kernel);
        ASSERT_EQ(DstrEditCopy(window, COPY_CUT), 1);
        EXPECT_TRUE(alive(page));
        EXPECT_TRUE(alive(nail));
        EXPECT_EQ(PageGetFromWindow(window), page);
        EXPECT_EQ(GetNailOBJFromPage(window), nail);
        EXPECT_EQ(alive(polygon), !withPolygon);
        EXPECT_FALSE(FirstReference(kernel, list, REF_SELECTED, nullptr))
            << "the page and nail left the selection";
        EXPECT_EQ(Undo_GetPositionCurStep(kernel) != position, withPolygon) << "a step only for a deletion";
        EXPECT_EQ(bool(rec.flags & WNDRES_MODIFIED), withPolygon);
        // The page and nail are two objects, so the text is a multi-selection's even without the
        // polygon. 24 is the length of that first part.
        EXPECT_EQ(readText().substr(0, 24), "ObjClass:MultiSelection;") << "the page was copied too";
        if (withPolygon) {
            EXPECT_EQ(Undo_CurrentStep(kernel).code, UNDO_OP_CUT);
            // Undone in this round alone: the other one made no step, and an Undo there would take
            // back something older.
            ASSERT_EQ(Undo_Undo(kernel), 1);
        }
        EXPECT_TRUE(alive(polygon));
        EXPECT_EQ(mapBytes(), before);
    }
}

// A group holding the page, or its nail one group down, is cut whole from
// the clipboard's view only: it stays in the map with every member, while
// the rest of the selection goes.
TEST_F(ClipboardCopy, ACutKeepsAGroupHoldingThePageWhole)
{
    const OBJHANDLE page = PageGetFromWindow(window);
    ASSERT_NE(page, 0u);
    const MAP_COORDPT at{1000, 1000};
    const OBJHANDLE nail = CreateNailOBJOnPage(window, &at);
    ASSERT_NE(nail, 0u);
    const auto group = [&](std::vector<OBJHANDLE> members) {
        OBJHANDLE g = 0;
        EXPECT_EQ(map_group_Create(window, &g, members.data(), int32_t(members.size()), 0), 1);
        return g;
    };
    const auto alive = [&](OBJHANDLE h) { return IsOBJectInDocument(kernel, h) && !IsUndoneObj(kernel, h); };
    // Walks the member references from position -1 until no handle comes back. The list keeps
    // their order, so comparing two lists also notices members that changed places.
    const auto members = [&](OBJHANDLE g) {
        std::vector<OBJHANDLE> held;
        int32_t pos = -1;
        for (OBJHANDLE m = FirstReference(kernel, g, REF_GROUP_MEMBER, &pos); m;
             m = GetReference(kernel, g, REF_GROUP_MEMBER, &pos))
            held.push_back(m);
        return held;
    };
    const OBJHANDLE c = make(CLASS_POLYGON, {{0, 0}, {10, 0}, {10, 10}});
    const OBJHANDLE d = make(CLASS_POLYGON, {{20, 0}, {30, 0}, {30, 10}});
    // Two ways of holding on to the page: this group has it as a direct member, while the outer
    // group reaches the nail through the inner one.
    const OBJHANDLE around = group({page, c});
    const OBJHANDLE inner = group({nail, d});
    const OBJHANDLE outer = group({inner});
    ASSERT_NE(around, 0u);
    ASSERT_NE(outer, 0u);
    for (const OBJHANDLE holder : {around, outer}) {
        SCOPED_TRACE(holder == around ? "page" : "nail");
        // Made anew for each round, because the round before has cut its own. Within the loop the
        // name hides the fixture's window of the same name.
        const OBJHANDLE other = make(CLASS_POLYGON, {{0, 100}, {10, 100}, {10, 110}});
        const std::vector<OBJHANDLE> held = members(holder);
        select({holder, other});
        ASSERT_EQ(DstrEditCopy(window, COPY_CUT), 1);
        EXPECT_FALSE(alive(other)) << "the rest of the selection goes";
        // The members of both groups are checked in both rounds, so a cut of one holder cannot
        // quietly take something from the other.
        for (const OBJHANDLE h : {holder, page, nail, c, d, inner})
            EXPECT_TRUE(alive(h)) << h;
        EXPECT_EQ(members(holder), held);
        EXPECT_EQ(members(inner), (std::vector<OBJHANDLE>{nail, d}));
        EXPECT_EQ(members(around), (std::vector<OBJHANDLE>{page, c}));
    }
}

// The cut keeps graph flag 4 of every layer clear while it deletes: whatever
// the deletion keeps of a layer for undo (a label, an identified figure
// with its labels, a group of figures, figures on two layers), Undo and
// Redo of the cut give every layer back with the flag as it had it, and
// the cut objects back in the map.
TEST_F(ClipboardCopy, UndoAndRedoOfACutKeepTheLayersFlags)
{
    OBJHANDLE second = 0;
    ASSERT_EQ(map_layer_Create(window, &second, nullptr, 0, -1, "Second", 0xFFFFFFFF, -1, -1, -1,
                               LDF_VISIBLE | LDF_SELECTABLE, LAYER_FLAGS_KEEP, 0),
              1);
    const OBJHANDLE figure = make(CLASS_POLYGON, {{0, 0}, {100, 0}, {100, 100}});
    const OBJHANDLE line = make(CLASS_POLYLINE, {{5, 5}, {50, 70}, {90, 10}});
    const OBJHANDLE other = make(CLASS_POLYLINE, {{7, 5}, {60, 70}, {95, 10}});
    // Drawn with the rest and then moved to the second layer, so that cutting it together with the
    // figure touches two layers in one step.
    const OBJHANDLE moved = make(CLASS_POLYGON, {{200, 0}, {300, 0}, {300, 100}});
    ASSERT_EQ(map_layer_Set(window, second, &moved, 1, -1, nullptr, 0xFFFFFFFF, -1, -1, -1, LDF_OWN_STATE,
                            LAYER_FLAGS_KEEP, 0, 0),
              1);
    const OBJHANDLE ids = GetRootOBJect(window, CLASS_IDSLIST);
    int error = 0;
    // Identifying the figure creates label objects of its own; the name label is fetched below to
    // be cut by itself.
    const OBJHANDLE id = SetID(kernel, ids, layers, 0, window, figure, "A", "alpha", 1, 1, &error, 0);
    ASSERT_NE(id, 0u);
    OBJHANDLE codeText = 0, nameText = 0;
    GetIDOBJs(kernel, id, nullptr, nullptr, nullptr, nullptr, nullptr, &codeText, &nameText);
    ASSERT_NE(nameText, 0u);
    OBJHANDLE group = 0;
    const OBJHANDLE members[] = {line, other};
    ASSERT_EQ(map_group_Create(window, &group, members, 2, 0), 1);
    ASSERT_NE(group, 0u);
    // Forgets the steps of the preparation, so that the Undo calls below have the cuts alone to
    // work on.
    Undo_Reset(kernel);
    int32_t count = 0;
    OBJHANDLE all[16] = {};
    ASSERT_GE(map_layers_Get(window, &count, all, 16), 3);
    // A change of no flag answers the flags the layer has.
    const auto flags = [&] {
        // Keeps bit 4 and drops the others, so an entry is either 0 or 4 and the lists compare
        // layer by layer.
        std::vector<LRESULT> out;
        for (int32_t i = 0; i < count; ++i)
            out.push_back(SendOBJectMessage(kernel, all[i], all[i], 0, GRM_SETFLAGS, 0, 0) & 4);
        return out;
    };
    const std::vector<LRESULT> kept = flags();
    // Without a layer that has the flag, the comparisons below would hold even if the cut lost it.
    ASSERT_NE(std::count(kept.begin(), kept.end(), 4), 0) << "the layers carry the flag";
    const auto alive = [&](OBJHANDLE h) { return IsOBJectInDocument(kernel, h) && !IsUndoneObj(kernel, h); };
    const struct {
        const char *what;
        std::vector<OBJHANDLE> chosen;
    } cases[] = {
        {"a label", {nameText}},
        {"an identified figure", {figure}},
        {"a group", {group}},
        {"figures on two layers", {figure, moved}},
    };
    // Each case runs cut, Undo, Redo, Undo and so ends with its objects back in the map. The next
    // case depends on that, as the figure is cut in two of them.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        select(c.chosen);
        ASSERT_EQ(DstrEditCopy(window, COPY_CUT), 1);
        ASSERT_EQ(Undo_CurrentStep(kernel).code, UNDO_OP_CUT);
        // The flag is clear while the cut deletes, and must be back by the time the command
        // returns.
        EXPECT_EQ(flags(), kept) << "after the cut";
        ASSERT_EQ(Undo_Undo(kernel), 1);
        EXPECT_EQ(flags(), kept) << "after Undo";
        for (const OBJHANDLE h : c.chosen)
            EXPECT_TRUE(alive(h)) << h;
        ASSERT_EQ(Undo_Redo(kernel), 1);
        EXPECT_EQ(flags(), kept) << "after Redo";
        ASSERT_EQ(Undo_Undo(kernel), 1);
        select({});
    }
}

// Here the copy lies ahead of the current position: the copied line is undone before anything is
// read. The rendering has to redo up to the copy, describe the line and undo again.
TEST_F(ClipboardCopy, RenderingRedoesToTheCopyAndUndoesBack)
{
    make(CLASS_POLYGON, {{0, 0}, {10, 0}, {10, 10}});
    const OBJHANDLE later = make(CLASS_POLYLINE, {{1, 2}, {3, 4}});
    select({later});
    ASSERT_EQ(DstrEditCopy(window, COPY_SELECTION), 1);
    // The copy made no step of its own, so this takes back the drawing of the copied line.
    ASSERT_EQ(Undo_Undo(kernel), 1);
    const int position = Undo_GetPositionCurStep(kernel);
    ASSERT_TRUE(IsUndoneObj(kernel, later));

    EXPECT_EQ(readText(), "ObjClass:Polyline;Id:;" + layerLabel() +
                              "Bounding Rect: 1:2:2:2;Number of Points: 2 Points: 1:2,3:4")
        << "rendered from the document as it was at the copy";
    EXPECT_TRUE(IsUndoneObj(kernel, later)) << "undone back";
    EXPECT_EQ(Undo_GetPositionCurStep(kernel), position);
}

// Two undos leave the copy's step among those that can be redone. The new drawing discards them,
// and the promised formats can no longer be rendered, so they are withdrawn and pasting is
// disabled.
TEST_F(ClipboardCopy, AnEditBehindTheCopyEmptiesTheClipboard)
{
    const OBJHANDLE a = make(CLASS_POLYGON, {{0, 0}, {10, 0}, {10, 10}});
    make(CLASS_POLYGON, {{20, 0}, {30, 0}, {30, 10}});
    select({a});
    ASSERT_EQ(DstrEditCopy(window, COPY_SELECTION), 1);
    Undo_Undo(kernel);
    Undo_Undo(kernel);
    EXPECT_TRUE(IsClipboardFormatAvailable(native)) << "undoing alone keeps it";
    make(CLASS_POLYLINE, {{0, 0}, {5, 5}});
    EXPECT_FALSE(IsClipboardFormatAvailable(native));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_EQ(pasteStates.back(), std::make_pair(WPARAM(MAPN_DISABLE), LPARAM(MAPN_PASTE_ALL)));
    // The data is given up, not rendered in haste before the steps are lost.
    EXPECT_EQ(rendered(), 0);
}

// Only a selection copy renders from the history: a whole-map or page copy
// (rendered from the map as it stands) and data copied out at once stay on
// the clipboard whatever becomes of the history, also where an earlier
// selection copy's step lies ahead of the edit.
TEST_F(ClipboardCopy, AnEditBehindAnEarlierSelectionCopyKeepsWhatWasCopiedSince)
{
    struct Case {
        const char *name;
        std::function<void()> copy;
        UINT format; // a format the copy put on the clipboard
    };
    // An assertion that fails inside one of these functions leaves that function alone; the checks
    // after the call still run.
    const Case cases[] = {
        {"whole map", [&] { ASSERT_EQ(DstrEditCopy(window, COPY_MAP), 1); }, CF_TEXT},
        {"page", [&] { ASSERT_EQ(DstrEditCopy(window, COPY_PAGE), 1); }, CF_TEXT},
        {"older copy", [&] { ASSERT_EQ(map_edit_Copy(window, nullptr, 0xFFFFFFFFul, 2), 1); }, CF_TEXT},
        {"picture of a rectangle",
         [&] {
             const MAP_COORDRECT area{0, 0, 30, 10};
             ASSERT_EQ(ExClipBitmapPgon(window, &area, 100), 1);
         },
         CF_BITMAP},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const OBJHANDLE a = make(CLASS_POLYGON, {{0, 0}, {10, 0}, {10, 10}});
        make(CLASS_POLYGON, {{20, 0}, {30, 0}, {30, 10}});
        select({a});
        ASSERT_EQ(DstrEditCopy(window, COPY_SELECTION), 1);
        // The same start as in the test before, where the next edit would empty the clipboard; the
        // copy that follows has to change that.
        Undo_Undo(kernel);
        Undo_Undo(kernel);
        c.copy();
        // Drops the notices of the copies, so that what is found below can come from the edit
        // alone.
        pasteStates.clear();
        make(CLASS_POLYLINE, {{0, 0}, {5, 5}});
        EXPECT_TRUE(IsClipboardFormatAvailable(c.format)) << "the edit emptied the clipboard";
        EXPECT_TRUE(pasteStates.empty()) << "the paste commands were disabled";
        if (c.format == CF_TEXT)
            EXPECT_EQ(readText().substr(0, 9), "ObjClass:");
        // Replaces this round's copy with foreign text, so that the next round does not start with
        // it on the clipboard.
        putText(other, "before");
    }
}

TEST_F(ClipboardCopy, CopyingNothingLeavesTheClipboard)
{
    make(CLASS_POLYGON, {{0, 0}, {10, 0}, {10, 10}});
    // With nothing selected, both commands report success but touch neither the clipboard nor the
    // record of the pending copy.
    for (unsigned command : {COPY_SELECTION, COPY_CUT}) {
        EXPECT_EQ(DstrEditCopy(window, command), 1);
        EXPECT_EQ(readText(), "before");
        EXPECT_EQ(rec.copyCommand, 0);
    }
    EXPECT_EQ(DstrEditCopy(window, 204), 0) << "not a copy command";
    EXPECT_EQ(DstrEditCopy(0, COPY_MAP), 0);
    // The text read above was already on the clipboard, so reading it asked this window for
    // nothing.
    EXPECT_EQ(rendered(), 0);
}

// The native form of a page copy is told from a whole map by the "page" mark in its file header.
// The size is checked before the mark is looked for, as taking a part that starts beyond the end
// would throw.
TEST_F(ClipboardCopy, APageCopyCarriesThePageHeader)
{
    make(CLASS_POLYGON, {{0, 0}, {10, 0}, {10, 10}});
    ASSERT_EQ(DstrEditCopy(window, COPY_PAGE), 1);
    EXPECT_EQ(rec.copyCommand, 210);
    const std::string page = read(native);
    ASSERT_GE(page.size(), sizeof(MapFileHeader));
    EXPECT_EQ(page.substr(offsetof(MapFileHeader, extra), 4), "page");
    ASSERT_EQ(DstrEditCopy(window, COPY_MAP), 1);
    const std::string map = read(native);
    ASSERT_GE(map.size(), sizeof(MapFileHeader));
    EXPECT_NE(map.substr(offsetof(MapFileHeader, extra), 4), "page");
}

TEST_F(ClipboardCopy, ARenderThatCannotReachTheCopyRendersNothing)
{
    const OBJHANDLE a = make(CLASS_POLYGON, {{0, 0}, {10, 0}, {10, 10}});
    select({a});
    rec.copyCommand = 0;
    EXPECT_EQ(DstrEditRenderCopy(window, CF_TEXT, 0), 0) << "no pending copy";
    ASSERT_EQ(DstrEditCopy(window, COPY_SELECTION), 1);
    // Taken before the reset, to show afterwards that the rendering did not bring the old position
    // back.
    const int position = Undo_GetPositionCurStep(kernel);
    // The history is gone: the copy's step cannot be reached.
    Undo_Reset(kernel);
    // The window was asked for the text, as the count shows, but put nothing on the clipboard.
    EXPECT_EQ(readText(), "");
    EXPECT_EQ(renders[CF_TEXT], 1);
    EXPECT_FALSE(IsUndoneObj(kernel, a));
    EXPECT_NE(Undo_GetPositionCurStep(kernel), position);

    // A copied object deleted for good.
    select({a});
    ASSERT_EQ(DstrEditCopy(window, COPY_SELECTION), 1);
    // Removes the object outside the undo history, unlike a cut, so no step leads back to it.
    OBJectDelete(kernel, a);
    EXPECT_EQ(read(native), "");
    EXPECT_TRUE(OpenClipboard(window));
    // Called directly to see the 0 it returns; a read through the clipboard shows just an empty
    // result.
    EXPECT_EQ(DstrEditRenderCopy(window, CF_TEXT, 0), 0);
    CloseClipboard();
}

// A description whose block cannot be had: the rendering leaves the text
// out and reports why for the owner to show; the older exported copy, with
// no command above it, shows the box itself and still copies the map.
TEST_F(ClipboardCopy, ATextWithoutMemoryIsReportedByTheRenderingAndShownByTheOlderCopy)
{
    const OBJHANDLE a = make(CLASS_POLYGON, {{0, 0}, {100, 0}, {100, 50}});
    select({a});
    ASSERT_EQ(DstrEditCopy(window, COPY_SELECTION), 1);
    // The description's first block is 2,048 bytes.
    const GlobalAllocRefusal previous =
        SetGlobalAllocRefusalForTesting([](size_t bytes) { return bytes == 2048; });
    FailureReport failure;
    // Returns 1 although the text is missing: the failure is told through the report and not
    // through the result.
    EXPECT_EQ(DstrEditRenderCopy(window, CF_TEXT, 0, &failure), 1);
    // Allowed again at once, so that later blocks of the same size are not refused.
    SetGlobalAllocRefusalForTesting(previous);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(failure.text, "Memory allocation problem.");
    EXPECT_EQ(failure.caption, "Error");
    EXPECT_EQ(failure.style, UINT(MB_OK | MB_ICONSTOP));
    // Rendered when the memory is there: nothing to tell.
    renderFailure = failure;
    // Searching backwards from position 0 can match at the very start alone, so this asks whether
    // the text begins so.
    EXPECT_EQ(readText().rfind("ObjClass:Polygon;", 0), 0u);
    // It was loaded with the old failure before the read, so finding it empty shows that a good
    // rendering clears the report.
    EXPECT_FALSE(renderFailure);

    SetGlobalAllocRefusalForTesting([](size_t bytes) { return bytes == 2048; });
    EXPECT_EQ(map_edit_Copy(window, &a, 1, 3), 1);
    SetGlobalAllocRefusalForTesting(previous);
    EXPECT_EQ(messages, std::vector<std::string>{"Memory allocation problem."});
    // The text alone is left out; the map itself still reached the clipboard.
    EXPECT_FALSE(read(RegisterClipboardFormatA(kMapClipboardFormat)).empty());
    EXPECT_EQ(readText(), "");
}

// The clipboard has to be won before anything is deleted. In the other order a refusal would take
// the objects out of the map with no copy of them to paste.
TEST_F(ClipboardCopy, AClipboardHeldElsewhereStopsACutBeforeItDeletes)
{
    const OBJHANDLE a = make(CLASS_POLYGON, {{0, 0}, {10, 0}, {10, 10}});
    select({a});
    ASSERT_TRUE(OpenClipboard(other));
    FailureReport failure;
    EXPECT_EQ(DstrEditCopy(window, COPY_CUT, &failure), 0);
    // Released before the check at the end, which has to open the clipboard itself.
    CloseClipboard();
    EXPECT_FALSE(IsUndoneObj(kernel, a));
    EXPECT_EQ(rec.copyCommand, 0);
    // The copy reports why; the command above it shows the box.
    EXPECT_EQ(failure.text, "Another window has the clipboard open.!\n");
    EXPECT_EQ(failure.caption, "Information !");
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(readText(), "before");
}

// Random runs of drawing, choosing, copying, cutting, deleting, undoing,
// redoing and pasting, with renderings asked in between: each rendering
// leaves the document as it found it (the objects, their discarded state
// and the undo position). The native form settles the selection list's
// slots, which could resize the saved selection standing in the list's
// slot, a block the store's memory did not own.
TEST_F(ClipboardCopy, RenderingsAmidRandomEditsLeaveTheDocumentAsFound)
{
    // What a rendering must leave alone. An object's number is 2 if it exists plus 1 if it is
    // discarded: 2 is live, 3 is undone, and 0 means that nothing is left behind the handle.
    struct State {
        uint32_t handles;
        int position;
        std::vector<std::pair<OBJHANDLE, int>> objects;
        bool operator==(const State &) const = default;
    };
    // Fixed seeds make a failing run repeatable, and the trace names the seed. The list of objects
    // starts empty for each seed, while the map goes on from the one before.
    for (unsigned seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        std::vector<OBJHANDLE> objects;
        // The class is asked as well, since the object behind a remembered handle may be gone for
        // good after its step was discarded.
        const auto live = [&](OBJHANDLE h) {
            return GetOBJectClassID(kernel, h) != 0 && !IsUndoneObj(kernel, h);
        };
        const auto state = [&] {
            State s{KernelGetHandlesCount(kernel), Undo_GetPositionCurStep(kernel), {}};
            for (OBJHANDLE h : objects)
                s.objects.emplace_back(h, (GetOBJectClassID(kernel, h) != 0 ? 2 : 0) |
                                              (IsUndoneObj(kernel, h) ? 1 : 0));
            return s;
        };
        for (int step = 0; step < 300; ++step) {
            // Nine equally likely operations, of which 5 and 6 both render. Until two polygons are
            // listed, anything but a paste draws one, so the choice by remainder further down does
            // not divide by zero.
            const unsigned op = random() % 9;
            if (op == 8 && objects.size() < 150) {
                // A paste compresses the store: the handles are taken anew.
                DstrEditPaste(window);
                objects = objectsOf(CLASS_POLYGON);
            } else if (op == 0 || objects.size() < 2) {
                const int32_t x = int32_t(random() % 1000), y = int32_t(random() % 1000);
                objects.push_back(make(CLASS_POLYGON, {{x, y}, {x + 50, y}, {x + 50, y + 50}}));
            } else if (op == 1) {
                std::vector<OBJHANDLE> chosen;
                // Takes about a third of the live objects. The result may be empty, in which case
                // the next copy does nothing.
                for (OBJHANDLE h : objects)
                    if (random() % 3 == 0 && live(h))
                        chosen.push_back(h);
                select(chosen);
            } else if (op == 2) {
                DstrEditCopy(window, random() % 2 ? COPY_SELECTION : COPY_CUT);
            } else if (op == 3) {
                Undo_Undo(kernel);
            } else if (op == 4) {
                Undo_Redo(kernel);
            } else if (op == 5 || op == 6) {
                // Taken right before the read, so that a difference can come from the rendering
                // alone. What the read returns does not matter here: it may be empty or an earlier
                // copy.
                const State before = state();
                const UINT formats[] = {native, CF_TEXT};
                read(formats[random() % 2]);
                ASSERT_TRUE(state() == before) << "step " << step;
            } else if (const OBJHANDLE h = objects[random() % objects.size()]; live(h)) {
                // Reached by 7, and by 8 once 150 objects are listed, which keeps pastes from
                // multiplying without end. The deletion is closed as a step of its own for later
                // undos to take back.
                Undo_DeleteTree(kernel, h);
                Undo_SetNewStep(window, kernel, UNDO_OP_DELETE);
            }
        }
    }
    // Guards against runs in which no read reached the window, where the comparisons would prove
    // nothing.
    EXPECT_GT(rendered(), 0);
}

} // namespace
