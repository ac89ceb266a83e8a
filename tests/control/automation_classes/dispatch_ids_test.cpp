// The dispatch ids of the automation classes: a host that calls by dispatch
// id, as the type library gives them, reaches the member it means. Members
// a class adds come after those of the type library, never between them.
#include "tests/control/automation_classes/automation_fixture.h"

#include "control/automation/krt_asp_utils.h"
#include "control/automation/krt_attribute.h"
#include "control/automation/krt_group.h"
#include "control/automation/krt_layer.h"
#include "control/automation/krt_legend.h"
#include "control/automation/krt_line_style.h"
#include "control/automation/krt_objects.h"
#include "control/automation/krt_page.h"
#include "control/automation/krt_points.h"
#include "control/automation/krt_poly.h"
#include "control/automation/krt_presentation.h"
#include "control/automation/krt_projection.h"
#include "control/automation/krt_raster.h"
#include "control/automation/krt_selection.h"
#include "control/automation/krt_text.h"
#include "control/krt_geometry.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Ids = std::vector<std::pair<std::string, DISPID>>;

// Looks each name up on a new T and compares the id it gets with the one listed. The checks are
// EXPECT, so a wrong member does not hide the ones after it. Only listed names are looked up: a
// member T has beyond the list goes unnoticed, and an empty list passes.
template <class T>
void ExpectIds(const char *className, const Ids &ids)
{
    auto object = Make<T>();
    for (const auto &[name, expected] : ids) {
        // DISPID_UNKNOWN is -1, which no list here expects, so a lookup that returns S_OK without
        // writing the id still fails the comparison below.
        DISPID id = DISPID_UNKNOWN;
        // One name per call ties each result to one member, so the failure text can say exactly
        // which name went wrong.
        const std::string names[1] = {name};
        EXPECT_EQ(D(object.get())->GetIDsOfNames(names, std::span<DISPID>(&id, 1)), S_OK)
            << className << "." << name;
        // The class name has to be in the message because this same line runs for every class.
        EXPECT_EQ(id, expected) << className << "." << name;
    }
}

// The names hold dispatch ids 1, 2, 3 ... in the order given.
template <class T>
void ExpectInOrder(const char *className, const std::vector<std::string> &names)
{
    Ids ids;
    // Index 0 becomes id 1, so the nine names of KrtSelection run from Objects = 1 to Save = 9. A
    // name put into the middle of a list raises the expected id of every name after it; a new
    // member's name therefore belongs at the end.
    for (size_t i = 0; i < names.size(); ++i)
        ids.emplace_back(names[i], DISPID(i + 1));
    // T appears in no parameter, so it cannot be deduced and has to be passed on explicitly.
    ExpectIds<T>(className, ids);
}

TEST(DispatchIds, SelectionUndoProjectionAndExportParameters)
{
    ExpectInOrder<KrtSelection>("KrtSelection", {"Objects", "Style", "SelectedPoint", "Length", "Area",
                                                 "Radius", "BoundingRectangle", "Angle", "Save"});
    ExpectInOrder<KrtUndoRedo>("KrtUndoRedo", {"UndoItemsCount", "RedoItemsCount", "Undo", "Redo",
                                               "BeginStep", "EndStep", "UndoItems", "RedoItems"});
    ExpectInOrder<KRTUndoRedoItem>("KRTUndoRedoItem", {"Identifier", "Name"});
    ExpectInOrder<KrtProjection>(
        "KrtProjection", {"InitialString", "UnitBase", "UnitTransformed", "Path", "Name", "GetDatumName",
                          "GetDatumID", "Setup", "Forward", "Backward", "GetUnitName", "GetUnitID", "IsValid",
                          "SelectProjection", "GetPathFromhLib", "SetBaseCoordSystem", "GetBaseCoordSystem",
                          "SetTransformedCoordSystem", "GetTransformedCoordSystem"});
    ExpectInOrder<KrtExportParameters>(
        "KrtExportParameters",
        {"JpgCompressionDegree", "PngExportMode", "PngCompressionLevel", "DetailsLikeInOcxWindow"});
    // This spelling differs from PngExportMode only in letter case and must give the same id, 2.
    // It needs an explicit pair, since as a fifth name in the ordered list it would be expected at
    // 5.
    ExpectIds<KrtExportParameters>("KrtExportParameters", {{"PNGExportMode", 2}});
}

TEST(DispatchIds, PagePapersObjectsAndCollections)
{
    ExpectInOrder<KrtPage>("KrtPage", {"Width", "Height", "OriginX", "OriginY", "IsPortrait", "MarginLeft",
                                       "MarginRight", "MarginTop", "MarginBottom", "Scale", "Paper", "Papers",
                                       "FitToObjects", "FitPageToRect", "FitPrintableAreaToRect",
                                       "GetPrinterPhysicalPrintableArea", "GetPrinterPhysicalMargins"});
    ExpectInOrder<KrtPaper>("KrtPaper", {"SizeX", "SizeY", "Name", "Identifier"});
    // Item is expected at its place in the list, here 3, and that place differs by collection: 9
    // in KrtObjects, 5 in KrtPoints and KrtColumns, 4 in KrtDataSet.
    ExpectInOrder<KrtPapers>("KrtPapers", {"Count", "Custom", "Item"});
    // The names read across, then down: IsSelected is 1, hObject 2, hLayer 3, and GetHSecondaryID
    // ends the list at 24.
    ExpectInOrder<KrtObject>("KrtObject", {"IsSelected",     "hObject",
                                           "hLayer",         "Poly",
                                           "ObjectType",     "Text",
                                           "Layer",          "Presentation",
                                           "PrimaryID",      "SecondaryID",
                                           "Length",         "Area",
                                           "Group",          "hGroup",
                                           "Legend",         "BoundingRectangle",
                                           "Raster",         "Repaint",
                                           "Move",           "Locate",
                                           "SetPrimaryIDEx", "SetSecondaryIDEx",
                                           "GetHPrimaryID",  "GetHSecondaryID"});
    ExpectInOrder<KrtObjects>("KrtObjects", {"Count", "BoundingRectangle", "Add", "Remove", "RemoveAll",
                                             "ToString", "QueryByRect", "QueryByMapPoint", "Item"});
    // -4 is DISPID_NEWENUM, the id COM reserves for the enumerator behind For Each. It lies
    // outside the count from 1, so the ordered list cannot express it.
    ExpectIds<KrtObjects>("KrtObjects", {{"_NewEnum", -4}});
}

TEST(DispatchIds, GeometryLayerAndLegendClasses)
{
    ExpectInOrder<KrtPoint>("KrtPoint", {"x", "y"});
    ExpectInOrder<KrtRect>("KrtRect", {"left", "top", "right", "bottom"});
    ExpectInOrder<KrtPoints>("KrtPoints", {"Count", "Add", "AddXY", "RemoveAll", "Item"});
    // Ids belong to one class only. hObject is 1 here and in KrtText, but 2 in KrtGroup and
    // KrtLayer, so a list cannot be shared between classes that have the same member names.
    ExpectInOrder<KrtPoly>("KrtPoly", {"hObject", "hLayer", "IsPolyline", "Points"});
    ExpectInOrder<KrtText>("KrtText",
                           {"hObject", "hLayer", "Position", "Text", "Font", "Color", "HorizontalAlignment",
                            "VerticalAlignment", "LockTo", "Rotation", "Escapement", "UseLayerColor",
                            "IsDerivedFromID", "Size", "FontName", "FontStyle", "CharSet"});
    ExpectInOrder<KrtRaster>("KrtRaster", {"hObject", "FileName", "OriginX", "OriginY", "Width", "Height",
                                           "hLayer", "FrameIsVisible", "ImageIsVisible", "ClipMode",
                                           "RasterScale", "ResolutionX", "ResolutionY", "FileFormat"});
    ExpectInOrder<KrtGroup>("KrtGroup", {"Objects", "hObject", "hLayer", "Name", "Parent"});
    ExpectInOrder<KrtLayer>("KrtLayer",
                            {"Name", "hObject", "Visible", "Selectable", "Active", "FillColor", "Number",
                             "Transparency", "Order", "NoFillColor", "LineStyle", "Preview", "Theme",
                             "VisibleFromScale", "VisibleToScale", "FillPattern", "Objects"});
    ExpectInOrder<KrtLegend>("KrtLegend",
                             {"hObject", "hPresentation", "Position", "Title", "TitleFont", "TitleColor",
                              "Font", "Color", "Include", "Continuous", "PieLegendType"});
    ExpectInOrder<KrtLineStyle>(
        "KrtLineStyle", {"Color", "Width", "WidthInUnits", "Style", "RoundedEndings", "RoundedCorners"});
}

// A read-only property of the object model and the geometry classes takes
// a put as done and keeps its value; only _NewEnum refuses one.
TEST(ReadOnlyMembers, AcceptAPutAndKeepTheirValue)
{
    struct Case {
        const char *className;
        ComPtr<IDispatch> object;
        std::vector<const char *> members;
    };
    // The classes differ, so the lambda is generic and brings them all to IDispatch for one array.
    // The pointer it returns has to keep the object alive, since made is destroyed when the call
    // ends.
    auto as = [](auto made) { return ComPtr<IDispatch>(D(made.get())); };
    const Case cases[] = {
        {"KrtObject", as(Make<KrtObject>()), {"ObjectType", "Area", "BoundingRectangle"}},
        {"KrtObjects", as(Make<KrtObjects>()), {"Count", "BoundingRectangle"}},
        {"KrtPoly", as(Make<KrtPoly>()), {"hObject", "Points"}},
        {"KrtText", as(Make<KrtText>()), {"IsDerivedFromID"}},
        {"KrtRaster", as(Make<KrtRaster>()), {"hObject", "hLayer"}},
        {"KrtGroup", as(Make<KrtGroup>()), {"Objects"}},
        {"KrtLayer", as(Make<KrtLayer>()), {"hObject", "Objects"}},
    };
    for (const Case &c : cases) {
        for (const char *name : c.members) {
            // Adds class and member to any failure in this round, including the ones below that
            // carry no message of their own.
            SCOPED_TRACE(std::string(c.className) + "." + name);
            // The value is read first instead of being written into the table, so the test does
            // not depend on what a new object starts with.
            const Variant before = GetValue(c.object.get(), name);
            EXPECT_EQ(PutValue(c.object.get(), name, VariantFromLong(5)).hr, S_OK);
            const Variant after = GetValue(c.object.get(), name);
            // For a member that returns an object, this type check is the only test of its value.
            EXPECT_EQ(after.vt, before.vt);
            // Objects come new from each get; plain values stay as they were.
            if (before.vt != VT_DISPATCH) {
                // Converting both to double lets one comparison serve every plain type. The
                // conversions are ASSERTs because dblVal means nothing if they fail; a failure
                // there ends the whole test, including the cases still to come.
                Variant a, b;
                ASSERT_EQ(VariantChangeType(&a, &after, 0, VT_R8), S_OK);
                ASSERT_EQ(VariantChangeType(&b, &before, 0, VT_R8), S_OK);
                EXPECT_EQ(a.dblVal, b.dblVal);
                // Had the value been 5 already, a put that took effect would look the same as one
                // that was ignored. Starting from 0, for example, a stored 5 would show up as 5
                // against 0.
                EXPECT_NE(b.dblVal, 5.0) << "a value the put would have changed";
            }
        }
    }
    auto objects = Make<KrtObjects>();
    // Kept out of the table because the loop demands S_OK from each put. DISP_E_EXCEPTION is how
    // Invoke reports an error raised by the member itself, as distinct from a member that was not
    // found.
    EXPECT_EQ(PutValue(D(objects.get()), "_NewEnum", Variant()).hr, DISP_E_EXCEPTION);
}

TEST(DispatchIds, PresentationClassesAndTheMapServerClient)
{
    ExpectInOrder<KrtPresentation>("KrtPresentation",
                                   {"Type", "hObject", "Name", "Symbol", "Columns", "Color", "Geocoding",
                                    "Min", "Max", "Font", "DotSize", "DotValue", "DotInUnits",
                                    "AttributeName", "GridMethod", "GridApplyTo"});
    ExpectInOrder<KrtColumns>("KrtColumns", {"Count", "Add", "Remove", "RemoveAll", "Item"});
    ExpectInOrder<KrtColumn>("KrtColumn", {"Name", "Type", "Color", "Font", "Offset", "LinkApplication",
                                           "LinkTopic", "LinkItem", "DataSet"});
    // With no Remove in this list, RemoveAll and Item stand at 3 and 4, one lower than in
    // KrtColumns.
    ExpectInOrder<KrtDataSet>("KrtDataSet", {"Count", "Add", "RemoveAll", "Item"});
    ExpectInOrder<KrtAttribute>("KrtAttribute",
                                {"FromValue", "ToValue", "Name", "NumberOfIntervals", "SelfAdjusting",
                                 "Default", "Precision", "AdjustmentStyle", "AddInterval", "RemoveInterval",
                                 "AdjustValues", "SuggestColours", "Save", "Delete", "Read", "Interval"});
    // Explicit pairs state each id outright; the numbers are the same ones ExpectInOrder would
    // derive from this order.
    ExpectIds<KrtInterval>(
        "KrtInterval", {{"FromValue", 1}, {"ToValue", 2}, {"Colour", 3}, {"HatchBrush", 4}, {"Title", 5}});
    ExpectInOrder<KrtASPUtils>("KrtASPUtils", {"RegGetStringLM", "GetMapProperty", "GetMapFeature"});
}

} // namespace
