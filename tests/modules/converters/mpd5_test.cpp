// "mpd5.cnv": map documents and the native clipboard stream merged into the
// open map by layer number, identifiers matched by code and name, the
// merged objects selected.
#include "engine/kernel/map_file.h"
#include "engine/kernel/object_store.h"
#include "engine/editing/window_level/window_identifiers.h"
#include "engine/editing/window_level/window_selection.h"
#include "platform/file.h"
#include "tests/modules/converters/module_fixture.h"

#include <QTemporaryDir>

#include <algorithm>
#include <random>

namespace {

// Works with two maps: the fixture's own window receives, and the source window supplies the
// document or the clipboard stream. Layer number 1 and the identifier A1 / Oak occur in both, so
// that a merge has something to match, while layer 7 and B2 / Elm are new to the receiver.
class Mpd5ModuleTest : public AttachedMapWindowTest {
protected:
    void SetUp() override
    {
        AttachedMapWindowTest::SetUp();
        ASSERT_TRUE(module.Loaded());
        import = module.Entry<GormImportFn>(kGormImportEntry);
        paste = module.Entry<GormClipbImportFn>(kGormClipbImportEntry);
        ASSERT_TRUE(import && paste);

        // The open map: layer 1 with a parcel of the identifier A1 / Oak.
        const OBJHANDLE base = MakeLayer(window, 1, "Base");
        const MAP_COORDPT parcel[] = {{0, 0}, {100, 0}, {100, 100}};
        map_polygon_Create(window, &own, parcel, 3, 0);
        PutOn(window, base, own);
        ASSERT_EQ(map_object_id_Set(window, own, "A1", "Oak", 0, 0, 0), 1);

        // The document to merge: layer 1 (named otherwise) with a road of the
        // same identifier, layer 7 with a field of a new one showing its code.
        const OBJHANDLE other = MakeLayer(source.window, 1, "Other name");
        const MAP_COORDPT road[] = {{500, 600}, {900, 800}};
        map_polyline_Create(source.window, &road_, road, 2, 0);
        PutOn(source.window, other, road_);
        ASSERT_EQ(map_object_id_Set(source.window, road_, "A1", "Oak", 0, 0, 0), 1);
        const OBJHANDLE fresh = MakeLayer(source.window, 7, "Fields");
        const MAP_COORDPT field[] = {{2000, 3000}, {2600, 3000}, {2600, 3400}, {2000, 3400}};
        map_polygon_Create(source.window, &field_, field, 4, 0);
        PutOn(source.window, fresh, field_);
        ASSERT_EQ(map_object_id_Set(source.window, field_, "B2", "Elm", 1, 0, 0), 1);
    }
    // With no buffer given, the call yields the number of identifiers alone.
    int32_t identifiers(HWND w) const
    {
        int32_t count = 0;
        map_identified_Get(w, &count, nullptr, 0);
        return count;
    }
    // Asks for the count first and then for the handles; the nulls decline the other details of
    // the selection. After a merge or a paste this is how the tests find the new objects.
    std::vector<OBJHANDLE> selection() const
    {
        int32_t count = 0;
        map_selection_Get(window, &count, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                          nullptr, nullptr, 1);
        std::vector<OBJHANDLE> selected(size_t(std::max(count, 0)));
        map_selection_Get(window, &count, selected.data(), int32_t(selected.size()), nullptr, nullptr,
                          nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 1);
        return selected;
    }
    // Selects the field alone in the source map and copies it. The writing leaves the stream at
    // its end, so it is rewound for the paste, which reads from the current position. The check is
    // an EXPECT because an ASSERT cannot be used in a function that returns a value.
    MemoryFile copiedField()
    {
        map_selection_Set(source.window, &field_, 1, 0, -1, -1, -1, 0, 0, -1, 1, 0);
        MemoryFile stream;
        EXPECT_EQ(MapSaveToClipboard(source.window, stream, MAPCLIP_COPY), 2);
        stream.SeekToBegin();
        return stream;
    }

    LoadedModule module{"mpd5.cnv"};
    GormImportFn import = nullptr;
    GormClipbImportFn paste = nullptr;
    ExtraWindow source;
    OBJHANDLE own = 0, road_ = 0, field_ = 0;
    QTemporaryDir dir;
    MessageCatcher catcher;
};

TEST_F(Mpd5ModuleTest, DocumentMergesByLayerNumberAndIdentifierText)
{
    const std::string file = dir.path().toStdString() + "/source.mpd";
    ASSERT_GE(MapSave(source.window, file.c_str()), 1);
    // Starts at 0, so that the 1 expected below can be told from a value left untouched.
    int shared = 0;
    ASSERT_EQ(import(window, file.c_str(), &shared, 0), 1) << module.LastError();
    EXPECT_EQ(shared, 1);
    EXPECT_TRUE(catcher.messages.empty());

    const std::vector<std::string> lines = DescribeMap(window);
    // Gives the number of equal lines and not just whether there is one, so an object merged twice
    // fails the check for 1.
    const auto has = [&](const std::string &line) { return std::count(lines.begin(), lines.end(), line); };
    EXPECT_EQ(has("1 Base: polygon 0,0 100,0 100,100 id A1/Oak"), 1);
    // The road lay on layer 1 "Other name" in the document. It shows up under "1 Base": the number
    // decides, and the open map's name is kept.
    EXPECT_EQ(has("1 Base: polyline 500,600 900,800 id A1/Oak"), 1) << "into the layer of the same number";
    EXPECT_EQ(has("7 Fields: polygon 2000,3000 2600,3000 2600,3400 2000,3400 id B2/Elm"), 1)
        << "a layer made";
    // The shared identifier is the open map's; the new one brought its code
    // text along, made once.
    EXPECT_EQ(identifiers(window), 2);
    // Looks for the piece of text that DescribeMap writes for a text object, so an identifier line
    // ending in "id B2/Elm" is not counted.
    const auto codeTexts = std::count_if(lines.begin(), lines.end(), [](const std::string &l) {
        return l.find("text \"B2\"") != std::string::npos;
    });
    EXPECT_EQ(codeTexts, 1);
    EXPECT_EQ(selection().size(), 2u) << "the merged objects are selected";
}

TEST_F(Mpd5ModuleTest, ClipboardStreamPastesAtThePointOrAtItsPlace)
{
    MemoryFile stream = copiedField();
    // With the fourth argument 0 the last two are the point to paste at. The field, 600 wide and
    // 400 high, lands with its left side at 10000 and its top at 20000; y grows upwards, so the
    // top is y2.
    ASSERT_EQ(paste(window, &stream, 0, 0, 10000, 20000), 1) << module.LastError();
    std::vector<OBJHANDLE> pasted = selection();
    ASSERT_EQ(pasted.size(), 1u);
    MAP_COORDRECT r{};
    ASSERT_EQ(map_object_boundrect_Get(window, pasted[0], &r), 1);
    EXPECT_EQ(r.x1, 10000) << "top-left corner on the point";
    EXPECT_EQ(r.y2, 20000);
    EXPECT_EQ(r.x2 - r.x1, 600);

    // The first paste has read the stream, so it must be rewound before it can be used again.
    stream.SeekToBegin();
    // With the fourth argument 1 the point (1, 1) is ignored and the field goes to where it was
    // copied from, its left side at 2000 and its top at 3400.
    ASSERT_EQ(paste(window, &stream, 0, 1, 1, 1), 1);
    pasted = selection();
    ASSERT_EQ(pasted.size(), 1u);
    ASSERT_EQ(map_object_boundrect_Get(window, pasted[0], &r), 1);
    EXPECT_EQ(r.x1, 2000) << "at the copied place";
    EXPECT_EQ(r.y2, 3400);
    EXPECT_EQ(identifiers(window), 2) << "the second paste found B2 / Elm";
}

TEST_F(Mpd5ModuleTest, DamagedStreamsAndFilesChangeNothing)
{
    const std::vector<std::string> before = DescribeMap(window);
    // Counts the objects of the receiving map's kernel, so one that a failed paste made but did
    // not put on a layer is noticed as well.
    const uint32_t objects = KernGiveAllObjectsAmount(rec.kernel);
    const MemoryFile good = copiedField();
    const std::vector<char> &bytes = good.Data();
    std::vector<char> noise(bytes.size());
    // A fixed seed gives the same noise in each run, so a failure can be repeated.
    std::mt19937 random(7);
    for (char &c : noise)
        c = char(random());
    std::vector<char> flipped = bytes; // a record length that points past the end
    for (size_t i = 140; i < flipped.size() && i < 148; ++i)
        flipped[i] = char(0xFF);
    // In order: nothing, the first half of a good stream, its first 60 bytes, noise of the same
    // length, and the good stream with the changed bytes. The two cuts end the data at different
    // depths.
    const std::vector<std::vector<char>> damaged = {
        {},
        {bytes.begin(), bytes.begin() + long(bytes.size() / 2)},
        {bytes.begin(), bytes.begin() + 60},
        noise,
        flipped,
    };
    for (size_t i = 0; i < damaged.size(); ++i) {
        // Cleared in each round, so the check for one message counts what this stream caused.
        catcher.messages.clear();
        MemoryFile stream(damaged[i].data(), damaged[i].size());
        EXPECT_EQ(paste(window, &stream, 0, 1, 0, 0), 0) << i;
        ASSERT_EQ(catcher.messages.size(), 1u) << i;
        EXPECT_EQ(catcher.messages[0].caption, "Gorm Import");
        EXPECT_NE(catcher.messages[0].text.find("cannot be read"), std::string::npos)
            << catcher.messages[0].text;
    }
    // A null stream has to be refused with 0 as well; what it reports is not checked, and the list
    // is cleared before the next check of messages.
    EXPECT_EQ(paste(window, nullptr, 0, 1, 0, 0), 0);
    // A document without objects is refused too, with its reason.
    ExtraWindow empty;
    // The document has a layer but no object on it, so it can be read without trouble and is
    // refused just for having nothing to merge.
    MakeLayer(empty.window, 3, "Nothing here");
    const std::string emptyFile = dir.path().toStdString() + "/empty.mpd";
    ASSERT_GE(MapSave(empty.window, emptyFile.c_str()), 1);
    catcher.messages.clear();
    EXPECT_EQ(import(window, emptyFile.c_str(), nullptr, 0), 0);
    ASSERT_EQ(catcher.messages.size(), 1u);
    EXPECT_NE(catcher.messages[0].text.find("holds no objects. Nothing was imported."), std::string::npos)
        << catcher.messages[0].text;
    // A file that does not exist, and a folder in place of a file.
    for (const std::string &file : {dir.path().toStdString() + "/missing.mpd", dir.path().toStdString()})
        EXPECT_EQ(import(window, file.c_str(), nullptr, 0), 0) << file;
    // Compared once at the end, after all the refusals, so a change made by one of them would show
    // here without telling which.
    EXPECT_EQ(DescribeMap(window), before);
    EXPECT_EQ(KernGiveAllObjectsAmount(rec.kernel), objects);
}

} // namespace
