// The code and name texts of identifiers as real text objects: made through
// the window-level identifier function, placed at the object's centre,
// measured again when their string changes, removed with the identifier,
// and put back by undo as they were saved.
#include "tests/engine/view/text/text_fixture.h"

#include "engine/kernel/identifiers.h"
#include "engine/kernel/map_file.h"
#include "engine/kernel/references.h"
#include "engine/kernel/undo.h"
#include "engine/editing/window_level/window_identifiers.h"
#include "platform/window.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Names the object records that differ: handle and first byte.
std::string differences(const std::vector<std::vector<char>> &a, const std::vector<std::vector<char>> &b)
{
    // Both counts come first because the loop covers only the places that both sides have. Records
    // are paired by place, so one extra record makes those behind it show up as different too.
    std::string out = std::to_string(a.size()) + " / " + std::to_string(b.size()) + " objects;";
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        if (a[i] == b[i])
            continue;
        size_t at = 0;
        // When one record is the beginning of the other, this stops at the shorter length, which
        // is then reported as the first difference.
        while (at < std::min(a[i].size(), b[i].size()) && a[i][at] == b[i][at])
            ++at;
        uint32_t handle = 0;
        std::memcpy(&handle, a[i].data(), 4);
        // Each record starts with the 4 bytes of its handle, put there by the test that saves the
        // document. Taking 4 off gives the place in the stored body: a difference at index 10 is
        // reported as byte 6.
        out += " object " + std::to_string(handle) + " (" + std::to_string(a[i].size()) + "/" +
               std::to_string(b[i].size()) + " bytes) from byte " + std::to_string(at - 4) + ";";
    }
    return out;
}

class IdentifierTextTest : public TextTest {
protected:
    void SetUp() override
    {
        TextTest::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so without this check
        // the lines below would go on with a fixture that is not ready.
        if (HasFatalFailure())
            return;
        layers = GetRootOBJect(window, CLASS_LAYERS);
        layer = GetActiveLayer(kernel, layers);
        ASSERT_NE(layer, 0u);
    }

    // Sets only the bounding box and no vertices, which is enough here because the labels are
    // placed by the box. The checks are EXPECTs, as an ASSERT cannot stand in a function that
    // returns a value.
    OBJHANDLE makeLine(_COORDRECT r)
    {
        const OBJHANDLE h = CreateOBJect(kernel, CLASS_POLYLINE);
        EXPECT_NE(h, 0u);
        SendOBJectMessage(kernel, 0, h, 0, GRM_SETBOUNDRECT, 0, LPARAM(&r));
        EXPECT_NE(InsertLayerRef(kernel, h, layer), OBJ_INVALID);
        return h;
    }

    std::string string(OBJHANDLE text)
    {
        // The buffer starts zeroed and the call is offered one byte less than its size, so the
        // last byte stays 0 and ends the string.
        char buffer[64] = {};
        TextObjectTextGet(kernel, text, buffer, sizeof buffer - 1);
        return buffer;
    }

    // Goes from the object to its identifier and from there to the label; 0 means that the label
    // does not exist. Tests that remove an identifier fetch the handles beforehand, since this way
    // is gone afterwards.
    OBJHANDLE codeText(OBJHANDLE object)
    {
        return FirstReference(kernel, GetID(kernel, object), REF_ID_TEXT1, nullptr);
    }
    OBJHANDLE nameText(OBJHANDLE object)
    {
        return FirstReference(kernel, GetID(kernel, object), REF_ID_TEXT2, nullptr);
    }

    // FirstReference sets the cursor and GetReference moves on from it, until a handle of 0 ends
    // the walk. The labels are members of the layer as well, so leftovers would show up here.
    std::vector<OBJHANDLE> layerObjects()
    {
        std::vector<OBJHANDLE> out;
        int32_t pos = -1;
        for (OBJHANDLE t = FirstReference(kernel, layer, REF_LAYER_MEMBER, &pos); t;
             t = GetReference(kernel, layer, REF_LAYER_MEMBER, &pos))
            out.push_back(t);
        return out;
    }

    OBJHANDLE layers = 0, layer = 0;
};

TEST_F(IdentifierTextTest, CodeAboveAndNameBelowTheCentre)
{
    // The centre is (10000 + 20001) / 2 = 15000, with the half dropped, and (5000 + 15000) / 2 =
    // 10000. Both labels are anchored at that same point.
    const OBJHANDLE line = makeLine({10000, 5000, 20001, 15000});
    ASSERT_EQ(map_object_id_Set(window, line, "A1", "Oak", 1, 1, 0), 1);
    const OBJHANDLE code = codeText(line), name = nameText(line);
    ASSERT_NE(code, 0u);
    ASSERT_NE(name, 0u);
    EXPECT_EQ(GetOBJectClassID(kernel, code), CLASS_TEXT);
    EXPECT_EQ(string(code), "A1");
    EXPECT_EQ(string(name), "Oak");
    EXPECT_EQ(GetOBJectLayer(kernel, code), layer);
    for (OBJHANDLE t : {code, name}) {
        int32_t x = 0, y = 0;
        TextObjectPositionGet(kernel, t, &x, &y);
        EXPECT_EQ(x, 15000);
        EXPECT_EQ(y, 10000);
        const TextObjectData d = data(t);
        EXPECT_STREQ(d.faceName, "Arial");
        EXPECT_EQ(d.size, 10);
    }
    // Only the vertical alignment tells the labels apart. With the bottom flag the box rises from
    // the anchor, so its y1 is near 10000; without it the box hangs down and its y2 is, as y grows
    // upwards.
    EXPECT_EQ(data(code).flags, TEXT_ALIGN_HCENTER | TEXT_ALIGN_BOTTOM);
    EXPECT_EQ(data(name).flags, TEXT_ALIGN_HCENTER);
    // The code's box stands on the anchor, the name's hangs from it, both
    // centred on it.
    const _COORDRECT above = data(code).bound, below = data(name).bound;
    EXPECT_GT(above.y2, above.y1);
    EXPECT_NEAR(above.y1, 10000, 100);
    EXPECT_NEAR(below.y2, 10000, 100);
    EXPECT_NEAR((int64_t(above.x1) + above.x2) / 2, 15000, 100);
    EXPECT_NEAR((int64_t(below.x1) + below.x2) / 2, 15000, 100);
}

TEST_F(IdentifierTextTest, ChangedStringIsMeasuredAgain)
{
    const OBJHANDLE line = makeLine({0, 0, 2000, 2000});
    ASSERT_EQ(map_object_id_Set(window, line, "A", nullptr, 1, 0, 0), 1);
    const OBJHANDLE code = codeText(line);
    ASSERT_NE(code, 0u);
    const _COORDRECT before = data(code).bound;
    // Both show arguments are 0 now, yet the existing label stays: it keeps its handle and takes
    // the new string.
    ASSERT_EQ(map_object_id_Set(window, line, "WWWWWWWWWWWW", nullptr, 0, 0, 0), 1);
    EXPECT_EQ(codeText(line), code);
    EXPECT_EQ(string(code), "WWWWWWWWWWWW");
    const _COORDRECT after = data(code).bound;
    // Twelve wide letters in place of one must give more than four times the width, so a rectangle
    // kept from the old string would fail. The widths are taken in 64 bits to rule out overflow.
    EXPECT_GT(int64_t(after.x2) - after.x1, 4 * (int64_t(before.x2) - before.x1))
        << "the rectangle encloses the longer string";
    EXPECT_EQ(nameText(line), 0u) << "no name, no name text";
}

TEST_F(IdentifierTextTest, WindowFunctionRefusesAndRemoves)
{
    const OBJHANDLE line = makeLine({0, 0, 100, 100});
    EXPECT_EQ(map_object_id_Set(0, line, "A", "B", 1, 1, 0), 0);
    EXPECT_EQ(map_object_id_Set(window, 0, "A", "B", 1, 1, 0), 0);
    EXPECT_EQ(GetID(kernel, line), 0u);
    ASSERT_EQ(map_object_id_Set(window, line, "A", "B", 1, 1, 0), 1);
    const OBJHANDLE other = makeLine({0, 0, 100, 100});
    // A pair of code and name belongs to one identifier, so a second object cannot take the pair
    // that `line` holds.
    EXPECT_EQ(map_object_id_Set(window, other, "A", "B", 1, 1, 0), 0) << "the identifier exists";
    const OBJHANDLE code = codeText(line), name = nameText(line);
    EXPECT_EQ(FindOBJectByIDText(window, "A", "B"), line);
    // A removal returns 0 just as a refusal does, so the result alone does not tell them apart;
    // the lines below check that the identifier and both labels are gone.
    EXPECT_EQ(map_object_id_Set(window, line, "", "", 0, 0, 0), 0) << "removed";
    EXPECT_EQ(GetID(kernel, line), 0u);
    EXPECT_EQ(GetOBJectClassID(kernel, code), 0);
    EXPECT_EQ(GetOBJectClassID(kernel, name), 0);
    EXPECT_EQ(layerObjects(), (std::vector<OBJHANDLE>{line, other}));
    EXPECT_EQ(FindOBJectByIDText(window, "A", "B"), 0u);
}

// A label that gets a shorter string or goes with its identifier leaves
// pixels where it stood: the window is painted again there, as it is where
// objects lose the colour their identifier lent them. A call that changes
// nothing on the map (refused, or asking for what stands) paints nothing.
TEST_F(IdentifierTextTest, ChangedAndRemovedLabelsAreRepainted)
{
    rec.undoEnabled = 1;
    const OBJHANDLE line = makeLine({0, 0, 2000, 2000});
    const OBJHANDLE other = makeLine({5000, 5000, 6000, 6000});
    ASSERT_EQ(map_object_id_Set(window, line, "WWWWWWWWWWWW", "Oak", 1, 1, 0), 1);
    ASSERT_EQ(map_object_id_Set(window, other, "B", "Elm", 1, 1, 0), 1);
    ASSERT_NE(codeText(line), 0u);
    // An identifier without labels that lends its objects a line colour, as
    // a document may hold one: its objects are drawn anew when it goes.
    const OBJHANDLE coloured = makeLine({8000, 8000, 9000, 9000});
    ASSERT_EQ(map_object_id_Set(window, coloured, "C", "Fir", 0, 0, 0), 1);
    GraphDispl red{};
    red.mask = GD_LINECOLOR;
    red.lineColor = 0x0000FF;
    // The colour is set on the identifier, not on the line, so it goes when the identifier goes
    // and the line has to be drawn anew.
    SendOBJectMessage(kernel, 0, GetID(kernel, coloured), 0, GRM_SETATTRIBUTES, 1, LPARAM(&red));
    // The cases run in this order on the same objects and build on each other: the code is
    // shortened before the identifier is removed, and the calls that must not paint come first,
    // while the labels still stand as they were made.
    const struct {
        const char *what;
        OBJHANDLE object;
        const char *code, *name;
        int show, undo;
        bool paints;
    } cases[] = {
        {"the identifier of another object is refused", other, "WWWWWWWWWWWW", "Oak", 0, 0, false},
        {"a labelled object refused another's identifier", line, "B", "Elm", 0, 0, false},
        {"nothing asked", line, nullptr, nullptr, 0, 0, false},
        {"the labels shown as they stand", line, "WWWWWWWWWWWW", "Oak", 1, 0, false},
        {"a new name of an identifier without labels", coloured, nullptr, "Pine", 0, 0, false},
        {"a shorter code", line, "A", "Oak", 0, 0, true},
        {"the identifier removed", line, "", "", 0, 0, true},
        {"a colouring identifier removed for undo", coloured, "", "", 0, 1, true},
    };
    for (const auto &c : cases) {
        // Clears whatever is waiting to be painted, so that the update region read below comes
        // from this one call.
        ValidateRect(window, nullptr);
        // The steps before and after keep the recorded removal in an undo step of its own.
        if (c.undo)
            Undo_SetNewStep(window, kernel, UNDO_OP_NONE);
        map_object_id_Set(window, c.object, c.code, c.name, c.show, c.show, c.undo);
        if (c.undo)
            Undo_SetNewStep(window, kernel, UNDO_OP_NONE);
        RECT pending{};
        EXPECT_EQ(GetUpdateRect(window, &pending, FALSE) != FALSE, c.paints) << c.what;
    }
    EXPECT_EQ(GetID(kernel, line), 0u) << "a case removed the identifier";
    EXPECT_EQ(GetID(kernel, coloured), 0u);
}

TEST_F(IdentifierTextTest, UndoOfAChangeGivesTheSavedDocumentBack)
{
    rec.undoEnabled = 1;
    const OBJHANDLE line = makeLine({0, 0, 4000, 4000});
    makeLine({100, 100, 200, 200});
    ASSERT_EQ(map_object_id_Set(window, makeLine({0, 0, 10, 10}), "M", "Middle", 1, 1, 0), 1);
    ASSERT_EQ(map_object_id_Set(window, line, "A", "First", 1, 1, 0), 1);
    makeLine({300, 300, 400, 400});
    // The process id keeps test processes running side by side from writing to the same file.
    const fs::path dir = fs::temp_directory_path() / ("identifier_text_test_" + std::to_string(getpid()));
    fs::create_directories(dir);
    // The saved bytes, and the object records to name what differs.
    struct Saved {
        std::vector<char> bytes;
        std::vector<std::vector<char>> objects;
    };
    // Saves the document, reads it back whole and walks its records: after the file header each
    // record is a head followed by h.length bytes. The walk stops at the end record, or when less
    // than a full head is left.
    auto save = [&] {
        const fs::path p = dir / "doc.mpd";
        EXPECT_EQ(MapSave(window, p.c_str()), 1);
        std::ifstream in(p, std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        Saved out{bytes, {}};
        size_t at = sizeof(MapFileHeader);
        while (at + sizeof(MapRecordHead) <= bytes.size()) {
            MapRecordHead h;
            // Copied out instead of read in place, because a record may start at an address that
            // does not suit the struct's alignment.
            std::memcpy(&h, bytes.data() + at, sizeof h);
            if (h.kind == MAPREC_END)
                break;
            if (h.kind == MAPREC_OBJECT) {
                std::vector<char> body(bytes.begin() + long(at + sizeof h),
                                       bytes.begin() + long(at + sizeof h + h.length));
                // The tag goes in front of the body so that two records with equal contents but
                // different handles compare as different, and so that `differences` can name the
                // object.
                body.insert(body.begin(), reinterpret_cast<const char *>(&h.tag),
                            reinterpret_cast<const char *>(&h.tag) + 4);
                out.objects.push_back(body);
            }
            at += sizeof h + h.length;
        }
        return out;
    };
    const Saved before = save();
    // This step and the one after the change enclose it, so the single Undo_Undo below takes back
    // the change of identifier and nothing made earlier.
    Undo_SetNewStep(window, kernel, UNDO_OP_NONE);
    const OBJHANDLE list = GetRootOBJect(window, CLASS_IDSLIST);
    // Calls SetID directly, with 1 as the last argument so that the change is recorded. Code and
    // name both get another length, so undo has to restore the label's string and its measured
    // box.
    ASSERT_NE(SetID(kernel, list, layers, 0, window, line, "Z", "Longer name", 0, 0, nullptr, 1), 0u);
    Undo_SetNewStep(window, kernel, UNDO_OP_NONE);
    EXPECT_EQ(string(nameText(line)), "Longer name");
    ASSERT_EQ(Undo_Undo(kernel), 1);
    EXPECT_EQ(string(nameText(line)), "First");
    const Saved after = save();
    // The records are compared before the whole file because a failure here names the objects that
    // differ, which the plain comparison of bytes cannot.
    EXPECT_TRUE(after.objects == before.objects) << differences(before.objects, after.objects);
    EXPECT_TRUE(after.bytes == before.bytes) << "the saved document is byte-identical";
    // The saved bytes do not show whether the lookup follows the undo, so both pairs are searched
    // again: the restored one and that of the object left alone.
    EXPECT_GE(FindIDSlot(kernel, list, "A", "First"), 0);
    EXPECT_GE(FindIDSlot(kernel, list, "M", "Middle"), 0);
    fs::remove_all(dir);
}

} // namespace
