/*
 * Exports a map's lines, polygons and texts as shapefile sets, one set for each kind. Activate
 * proposes source and kinds from the selection, and Export calls WriteSet for each kind wanted.
 * WriteSet turns objects into records of a TShpFile and keeps a list of the objects whose records
 * were accepted; the dBase rows are made from that list, so its order must stay that of the
 * records. The files are first written under a temporary name and take their final place with a
 * commit once each of them has succeeded.
 */
#include "editor/exchange/shp_export.h"

#include "editor/exchange/dbase_table.h"
#include "editor/exchange/shp_file.h"
#include "editor/exchange/shp_pending.h"
#include "editor/exchange/shp_prj.h"
#include "editor/shell/geo/geo_lib.h"
#include "editor/shell/map/geometry_exchange.h"
#include "editor/shell/map/krt_list.h"
#include "editor/shell/map/tpmap.h"
#include "editor/shell/support/global.h"
#include "editor/shell/support/messages.h"
#include "editor/shell/support/paths.h"

#include "platform/wait_cursor.h"
#include "platform/text_codec.h"

#include <cstdio>
#include <memory>
#include <set>
#include <vector>

namespace {

// Pads to five digits and never cuts: 7 gives "00007", 123456 stays as it is.
std::string Serial(size_t row)
{
    std::string text = std::to_string(row);
    if (text.size() < 5)
        text.insert(0, 5 - text.size(), '0');
    return text;
}

// The polys of a group's members when every member is of the kind; False
// for an empty group or one with members of another kind.
bool MembersOfKind(const IKrtObject &group, int32_t objectType, std::vector<TPoly> &polys)
{
    polys.clear();
    TMapEnumerator members(group.Group().Objects());
    while (const IKrtObject member = members.Next()) {
        // A group nested in the group is a member of another kind too. polys may then be partly
        // filled, so it is of use only after a true result.
        if (member.ObjectType() != objectType)
            return false;
        TPoly poly;
        FromKrtPoly(poly, member.Poly());
        poly.Closed = objectType == otPolygon;
        polys.push_back(std::move(poly));
    }
    return !polys.empty();
}

} // namespace

// Sets the dialog's starting choices. With a selection, its first object alone decides the kind,
// and an object that is no line, polygon or text leaves Items as it was.
void TShpExportModel::Activate(TPMap &map)
{
    if (map.SelectedCount() < 1) {
        Source = kWholeMap;
        Items = kAllTypes;
        return;
    }
    Source = kSelection;
    TMapEnumerator selection(map.GetSelected());
    if (const IKrtObject first = selection.Next()) {
        switch (first.ObjectType()) {
        case otPolyline:
            Items = kLines;
            break;
        case otPolygon:
            Items = kPolygons;
            break;
        case otText:
            Items = kTexts;
            break;
        default:
            break;
        }
    }
}

std::string TShpExportModel::SetName(const std::string &fileName, const std::string &kind)
{
    // Takes the last four characters as the extension: "roads.shp" and "Lines" give "roads
    // (Lines).shp".
    const size_t cut = fileName.size() >= 4 ? fileName.size() - 4 : 0;
    return fileName.substr(0, cut) + " (" + kind + ")" + fileName.substr(cut);
}

void TShpExportModel::Status(const std::string &text)
{
    if (OnStatus)
        OnStatus(text);
}

bool TShpExportModel::Export(TPMap &map, const std::string &fileName)
{
    const WaitCursor wait;
    struct Kind {
        int item;
        int32_t type;
        const char *name;
    };
    const Kind kinds[] = {
        {kTexts, otText, "Texts"}, {kLines, otPolyline, "Lines"}, {kPolygons, otPolygon, "Polygons"}};
    bool ok = true;
    for (const Kind &kind : kinds) {
        if (Items != kAllTypes && Items != kind.item)
            continue;
        Status(std::string("Exporting ") + kind.name + " ...");
        // With several kinds each set needs a name of its own, or the next one would replace it.
        const std::string name = Items == kAllTypes ? SetName(fileName, kind.name) : fileName;
        // The first set that fails ends the export; sets finished before it stay. A kind without
        // objects is no failure, since WriteSet returns true for it.
        if (!WriteSet(map, kind.type, name)) {
            ok = false;
            break;
        }
    }
    Status("Finished");
    return ok;
}

bool TShpExportModel::WriteSet(TPMap &map, int32_t objectType, const std::string &fileName)
{
    const int grid = map.GridSystem();
    const bool latLon = Coordinates == kLatLon;
    // Refused before anything is collected or written, as without a known grid no point could be
    // converted.
    if (latLon && (grid < 1 || grid > 62)) {
        ErrorMessage("Latitude and longitude need a map with a grid system.");
        return false;
    }
    // Declared before shp, which keeps a pointer to it, so that it is destroyed after it.
    TGeoLib geo(Global().CommonDataFolder() + "OSTN02.dat");
    TShpFile shp;
    shp.GridId = uint8_t(grid);
    shp.GeoLib = &geo;
    // The modes of TShpCoords::FromPoly: 2 for longitude and latitude, 0 for metres.
    shp.SetCoordMode(latLon ? 2 : 0);

    std::unique_ptr<TMapEnumerator> objects;
    if (Source == kSelection)
        objects = std::make_unique<TSelectionEnumerator>(map);
    else if (Source == kLayer)
        objects = std::make_unique<TMapEnumerator>(map.GetLayerObjects(map.GetActiveLayer()));
    else
        objects = std::make_unique<TMapEnumerator>(map.Control().MapObjects());
    TKRTList written;
    // Groups already written as one record of all their members, and
    // groups whose members are written one by one.
    std::set<int32_t> groupsWritten;
    std::set<int32_t> groupsPlain;
    while (const IKrtObject object = objects->Next()) {
        const int32_t type = object.ObjectType();
        // Groups are let through for lines and polygons, where they may form one record. Texts are
        // written one by one, so groups are skipped there.
        if (type != objectType && !(type == otGroup && objectType != otText))
            continue;
        if (objectType != otText) {
            // A group with an identifier whose members are all of the kind
            // (a parcel of several rings) is one record that carries the
            // group's identifier and description, written when the group
            // or its first member comes.
            const int32_t h = type == otGroup ? object.hObject() : object.hGroup();
            // h is the group itself or the group of this object, and a value of 0 or less counts
            // as no group. If the group is already a record, writing its member again would double
            // the shape.
            if (h > 0 && groupsWritten.count(h))
                continue;
            if (h > 0 && !groupsPlain.count(h)) {
                const IKrtObject group = type == otGroup ? object : map.Control().MapObjects().Item(h);
                std::vector<TPoly> members;
                if (group && !group.PrimaryID().empty() && MembersOfKind(group, objectType, members)) {
                    // Marked before AddPolygons is asked, so that members of a group whose record
                    // is refused are not then written singly.
                    groupsWritten.insert(h);
                    if (shp.AddPolygons(members))
                        written.AddItem(group);
                    continue;
                }
                // Remembered so that the group is not searched again for each of its members.
                groupsPlain.insert(h);
            }
            // A group that is no record itself is passed over; its members are written as they
            // come up.
            if (type == otGroup)
                continue;
        }
        TPoly poly;
        if (objectType == otText) {
            const IKrtPoint at = object.Text().Position();
            // A text is exported as its position, a poly of one point, which ShapeTypeOf makes a
            // point record.
            poly.AddXY(at.x(), at.y());
        } else {
            FromKrtPoly(poly, object.Poly());
            poly.Closed = objectType == otPolygon;
        }
        // An object joins the list only when its record was accepted. Adding it regardless would
        // shift the dBase rows against the shapes.
        if (shp.AddPoly(poly))
            written.AddItem(object);
    }
    // Objects whose points have no latitude and longitude (too far from the
    // map's grid for its projection) are left out, and the user is told how
    // many: the set is not the whole source.
    const auto tellUnconverted = [&] {
        if (shp.Unconverted == 0)
            return;
        const bool one = shp.Unconverted == 1;
        const std::string count = one ? "1 object" : std::to_string(shp.Unconverted) + " objects";
        Global().TraceText("SHP export : " + count + " without latitude and longitude left out of " +
                           fileName);
        InfoMessage(count + (one ? " lies" : " lie") + " too far from the area of " +
                    TGeoLib::GridShortName(grid) + " to be converted to latitude and longitude, and " +
                    (one ? "was" : "were") + " left out of " + PathToWindows1252(fileName) + ".");
    };
    if (written.Count() == 0) {
        // If objects were found but none could be converted, that is the message, rather than that
        // there was nothing.
        if (shp.Unconverted > 0)
            tellUnconverted();
        else
            ErrorMessage("There is nothing to export.");
        // True although no file was written: Export then goes on to the next kind.
        return true;
    }

    // A dBase column holds at most 254 characters: texts longer than that
    // are cut in the "Symbol" column, and the user is told how many.
    int cutTexts = 0;
    TdBaseTable table;
    // These references are used after further fields are added, so AddField must leave the earlier
    // fields where they are.
    TdBaseField &serial = table.AddField("Serial");
    TdBaseField &ident = table.AddField("Ident");
    TdBaseField &descr = table.AddField("Descr");
    TdBaseField &symbol = table.AddField("Symbol");
    // Each column gets one value per record, even if blank, so that row i describes shape i.
    for (int i = 0; i < written.Count(); ++i) {
        const IKrtObject object = written.GetItem(i);
        serial.Values.push_back(Serial(size_t(i)));
        const std::string id = object.PrimaryID();
        // An identifier that starts with "_" is written as blank, like a missing one.
        ident.Values.push_back(id.empty() || id[0] == '_' ? " " : id);
        const std::string description = object.SecondaryID();
        descr.Values.push_back(description.empty() ? " " : description);
        symbol.Values.push_back(objectType == otText ? object.Text().Text() : "");
        if (symbol.Values.back().size() > size_t(TdBaseTable::kMaxWidth))
            ++cutTexts;
    }

    // The steps are chained through ok: after the first failure the later writes and the commit
    // are skipped, so the final name is not touched.
    TPendingShapeSet pending(fileName);
    bool ok = shp.SaveToFile(pending.Temp());
    Status("Writing SHX file ...");
    ok = ok && shp.WriteIndex();
    Status("Writing DBF file ...");
    // The table shares the temporary shapefile's base name, as the members of one set must.
    table.FileName = ChangeFileExt(pending.Temp(), ".dbf");
    ok = ok && table.Save() && table.Written();
    // The coordinate system, where the map's grid has a known one.
    if (ok && !PrjText(grid, latLon).empty())
        ok = WritePrj(pending.Temp(), grid, latLon);
    ok = ok && pending.Commit();
    // Told only after the commit, since the message speaks of a set that has been written.
    if (ok)
        tellUnconverted();
    if (!ok) {
        Global().TraceError("SHP export failed : " + fileName);
        ErrorMessage("The shapefile " + PathToWindows1252(fileName) +
                     " could not be written.\r\rNothing has been exported to it.");
    } else if (cutTexts > 0) {
        const std::string count =
            cutTexts == 1 ? "1 text was cut to its" : std::to_string(cutTexts) + " texts were cut to their";
        Global().TraceText("SHP export : " + std::to_string(cutTexts) + " texts cut to " +
                           std::to_string(TdBaseTable::kMaxWidth) + " characters in " + fileName);
        InfoMessage(count + " first " + std::to_string(TdBaseTable::kMaxWidth) +
                    " characters in the \"Symbol\" column of " + PathToWindows1252(fileName) +
                    ", the most a dBase column holds.");
    }
    return ok;
}
