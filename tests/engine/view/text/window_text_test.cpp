/*
 * Exercises the window-level text calls: creating, changing and reading back a text, saving it in
 * a map file, and keeping the bounding rectangles of the lists that hold it. The tests make texts
 * with makeText or the map_text_ calls and then read the stored record through data(), so a getter
 * and a setter that share a mistake do not hide it. What is passed as "keep" or "default" differs
 * from one argument to the next, and several tests pin that down. The fixture's kernel pointer
 * must match the window record's, which matters once a test replaces the document.
 */
#include "text_fixture.h"

#include "engine/kernel/graph_classes.h"
#include "engine/kernel/graph_rect.h"
#include "engine/kernel/map_file.h"
#include "engine/kernel/references.h"

#include <climits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

TEST_F(TextTest, CreateExGetExRoundTrip)
{
    OBJHANDLE h = 77;
    const MAP_COORDPT anchor{1234, -5678};
    ASSERT_EQ(map_text_CreateEx(window, &h, "Round\r\ntrip", &anchor, "Times New Roman", 12,
                                TEXT_STYLE_BOLD | TEXT_STYLE_ITALIC, RGB(10, 20, 30), 300, 99,
                                TEXT_ALIGN_RIGHT | TEXT_LOCK_MAP, 0, 204, 1),
              1);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(GetOBJectClassID(kernel, h), CLASS_TEXT);
    EXPECT_NE(GetOBJectLayer(kernel, h), 0u) << "in the active layer";

    uint32_t length = 0;
    char buffer[64], face[64];
    MAP_COORDPT at{};
    int32_t size = 0;
    // The presets differ from the values expected below, so an output that the call leaves
    // unwritten fails its check.
    int style = 0, rotation = 0, escapement = 5, own = 0;
    COLORREF colour = 0;
    uint16_t flags = 0;
    uint8_t charSet = 0;
    EXPECT_EQ(map_text_GetEx(window, h, &length, buffer, sizeof buffer, &at, face, sizeof face, &size, &style,
                             &colour, &rotation, &escapement, &flags, &charSet, &own),
              12);
    // The length counts the terminator: 5 + 2 + 4 characters and the zero byte make 12, the same
    // as the call's return value.
    EXPECT_EQ(length, 12u);
    EXPECT_STREQ(buffer, "Round\r\ntrip");
    EXPECT_STREQ(face, "Times New Roman");
    EXPECT_EQ(at.x, 1234);
    EXPECT_EQ(at.y, -5678);
    EXPECT_EQ(size, 12);
    EXPECT_EQ(style, TEXT_STYLE_BOLD | TEXT_STYLE_ITALIC);
    EXPECT_EQ(colour, RGB(10, 20, 30));
    EXPECT_EQ(rotation, 300);
    // The creation was given 99 here, yet 0 is read back; the preset 5 shows that the output is
    // really written.
    EXPECT_EQ(escapement, 0);
    EXPECT_EQ(flags, TEXT_ALIGN_RIGHT | TEXT_LOCK_MAP);
    EXPECT_EQ(charSet, 204);
    EXPECT_EQ(own, 1);

    const TextObjectData d = data(h);
    EXPECT_EQ(d.selected.x, 1234) << "the head's selected point is the anchor";
    EXPECT_EQ(d.selected.y, -5678);
    EXPECT_EQ(d.mapHeight, PointSizeToMap(window, 12));
    EXPECT_EQ(d.colorMode, 1);
}

TEST_F(TextTest, GetExBufferIsLimitedAndTerminated)
{
    const OBJHANDLE h = makeText("0123456789", {0, 0}, 10, 0, 0, 2);
    uint32_t length = 0;
    char buffer[8];
    // The filler shows how far the call writes into the buffer.
    std::memset(buffer, '#', sizeof buffer);
    int own = 9;
    // The limit of 5 includes the terminator, so four characters fit. The return value is the
    // count put in the buffer, while length still reports the whole text, 10 characters and the
    // terminator.
    EXPECT_EQ(map_text_GetEx(window, h, &length, buffer, 5, nullptr, nullptr, 0, nullptr, nullptr, nullptr,
                             nullptr, nullptr, nullptr, nullptr, &own),
              5);
    EXPECT_EQ(length, 11u);
    // The explicit length 6 keeps the embedded zero in the comparison: four characters, the
    // terminator, then a filler byte that must be untouched.
    EXPECT_EQ(std::string(buffer, 6), std::string("0123\0#", 6));
    EXPECT_EQ(own, 0) << "colour mode 2 is not the own-colour flag";
    // No outputs at all, and handles that are not texts.
    EXPECT_EQ(map_text_GetEx(window, h, nullptr, nullptr, 0, nullptr, nullptr, 0, nullptr, nullptr, nullptr,
                             nullptr, nullptr, nullptr, nullptr, nullptr),
              0);
    // A layer is a live object of another class, so this tests the class check and not just a
    // lookup that finds nothing.
    const OBJHANDLE layer = GetOBJectLayer(kernel, h);
    EXPECT_EQ(map_text_GetEx(window, layer, &length, buffer, 5, nullptr, nullptr, 0, nullptr, nullptr,
                             nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
              0);
    EXPECT_EQ(map_text_SetEx(window, layer, "x", nullptr, nullptr, 1, 0, 0, 0, 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(map_text_SetEx(window, 0, "x", nullptr, nullptr, 1, 0, 0, 0, 0, 0, 0, 0, 0), 0);
}

TEST_F(TextTest, SetExKeepsWhatItIsNotGiven)
{
    const OBJHANDLE h = makeText("keep", {100, 200}, 14, 0);
    // The style goes straight into the record because makeText creates its texts with style 0,
    // which could not show whether a style was kept.
    TextObjectData before = data(h);
    before.style = TEXT_STYLE_UNDERLINE;
    store(h, before);
    // Null keeps the string, anchor and face, 0 keeps the size and -1 keeps the style. Colour and
    // colour mode have no such value: the final 0 replaces the mode 1 that makeText set.
    ASSERT_EQ(map_text_SetEx(window, h, nullptr, nullptr, nullptr, 0, -1, RGB(1, 1, 1), 0, 0, 0, 0, 0, 0), 1);
    const TextObjectData d = data(h);
    EXPECT_EQ(d.textLength, 4u);
    EXPECT_EQ(d.anchorX, 100);
    EXPECT_STREQ(d.faceName, "Arial");
    EXPECT_EQ(d.size, 14) << "0 is not stored";
    EXPECT_EQ(d.style, TEXT_STYLE_UNDERLINE) << "-1 is not stored";
    EXPECT_EQ(d.ownColor, RGB(1, 1, 1));
    EXPECT_EQ(d.colorMode, 0);
    // Style 0 is stored by the extended form.
    map_text_SetEx(window, h, nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(data(h).style, 0);
}

TEST_F(TextTest, SetExKeepsAMapLockedHeightUnlessItsSizeOrLockChanges)
{
    // At the fixture's page scale one point is about 353 map units: a map
    // height of 1000 shows as 3 points, which alone would give 1058.
    constexpr int32_t kHeight = 1000;
    const struct {
        const char *what;
        uint16_t storedLock, givenLock;
        int32_t storedHeight; // 0: not computed yet
        int32_t givenSize;    // 0: the size the text shows
        int32_t height;       // 0: the given size's height
    } cases[] = {
        {"the same size and lock", TEXT_LOCK_MAP, TEXT_LOCK_MAP, kHeight, 0, kHeight},
        {"the same size and lock, alignment changed", TEXT_LOCK_MAP, TEXT_LOCK_MAP | TEXT_ALIGN_RIGHT,
         kHeight, 0, kHeight},
        {"a new size", TEXT_LOCK_MAP, TEXT_LOCK_MAP, kHeight, 24, 0},
        {"locked to the map anew", 0, TEXT_LOCK_MAP, kHeight, 0, 0},
        {"a height not computed yet", TEXT_LOCK_MAP, TEXT_LOCK_MAP, 0, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The 12 points give a map height of their own at creation; the record is then overwritten
        // with the height the case needs.
        const OBJHANDLE h = makeText("x", {0, 0}, 12, c.storedLock);
        TextObjectData d = data(h);
        d.mapHeight = c.storedHeight;
        store(h, d);
        // For a map-locked text, 1e-6 * 2835 * 1000 + 0.5 = 3.3 is truncated to 3 points. A height
        // of 0 must skip this step, because the recalculation would fill it in from the size and
        // the case would no longer test a missing height.
        if (c.storedHeight)
            TextObjectRecalcRect(window, h); // the size follows the height
        // The shown size is passed explicitly and not as 0, so the call has to recognise an
        // unchanged size by its value. Passing 3 back must leave the height at 1000.
        const int32_t size = c.givenSize ? c.givenSize : data(h).size;
        ASSERT_EQ(map_text_SetEx(window, h, nullptr, nullptr, nullptr, size, -1, RGB(1, 1, 1), 0, 0,
                                 c.givenLock, 0, 0, 1),
                  1);
        EXPECT_EQ(data(h).mapHeight, c.height ? c.height : PointSizeToMap(window, size));
    }
}

TEST_F(TextTest, BaseCreateTakesTheLayerColourForMinusOne)
{
    OBJHANDLE h = 0;
    const MAP_COORDPT anchor{5, 6};
    std::string longFace(100, 'f');
    // The base form has no colour mode argument; the colour decides it. 0xFFFFFFFF gives mode 0,
    // another colour gives mode 1 as below.
    ASSERT_EQ(map_text_Create(window, &h, "base", &anchor, longFace.c_str(), 0, 0, 0xFFFFFFFFu, 0, 0, 0, 0),
              1);
    TextObjectData d = data(h);
    EXPECT_EQ(d.colorMode, 0);
    EXPECT_EQ(d.ownColor, 0xFFFFFFFFu);
    EXPECT_EQ(d.size, 10) << "a new text given no size takes the default, not an invisible 0";
    // A face name of 100 characters is cut to 63 and still ends in a terminator, or this string
    // would run on.
    EXPECT_EQ(std::string(d.faceName), std::string(63, 'f'));
    ASSERT_EQ(map_text_Create(window, &h, "own", &anchor, nullptr, 9, 0, RGB(7, 8, 9), 0, 0, 0, 0), 1);
    d = data(h);
    EXPECT_EQ(d.colorMode, 1);
    EXPECT_EQ(d.ownColor, RGB(7, 8, 9));
    EXPECT_EQ(d.size, 9);
}

// A new text given a size of 0 or less is made with the default size, so
// that it is drawn and has a rectangle; a later change with such a size
// keeps the text's own.
TEST_F(TextTest, ANewTextWithoutASizeTakesTheDefault)
{
    const MAP_COORDPT anchor{100, 200};
    // INT32_MIN is included because its negation does not fit in 32 bits.
    for (const int32_t given : {0, -1, -12, INT32_MIN}) {
        SCOPED_TRACE(given);
        for (const bool extended : {false, true}) {
            OBJHANDLE h = 0;
            if (extended)
                ASSERT_EQ(
                    map_text_CreateEx(window, &h, "Mill", &anchor, "Arial", given, 0, 0, 0, 0, 0, 0, 0, 1),
                    1);
            else
                ASSERT_EQ(map_text_Create(window, &h, "Mill", &anchor, "Arial", given, 0, 0, 0, 0, 0, 0), 1);
            ASSERT_NE(h, 0u);
            EXPECT_EQ(data(h).size, 10);
            if (extended)
                EXPECT_NE(data(h).mapHeight, 0) << "the height follows the size";
            // 24 differs from the default of 10, so the next call shows whether the text's own
            // size is kept or the default is applied again.
            ASSERT_EQ(map_text_SetEx(window, h, nullptr, nullptr, nullptr, 24, -1, 0, 0, 0, 0, 0, 0, 1), 1);
            ASSERT_EQ(map_text_SetEx(window, h, nullptr, nullptr, nullptr, given, -1, 0, 0, 0, 0, 0, 0, 1),
                      1);
            EXPECT_EQ(data(h).size, 24) << "a change without a size keeps the text's own";
        }
    }
}

// A size past what a text keeps stops at the largest instead of wrapping to
// a negative size that draws nothing.
TEST_F(TextTest, ASizePastTheLargestStopsThere)
{
    const MAP_COORDPT anchor{100, 200};
    // 32768 is the first value past the 16-bit field. The low 16 bits of 40000 would read as
    // -25536, but those of 70000 as 4464, a plausible wrong size that a test for negative sizes
    // alone would miss.
    for (const int32_t given : {32768, 40000, 70000, INT32_MAX}) {
        SCOPED_TRACE(given);
        OBJHANDLE h = 0;
        ASSERT_EQ(map_text_Create(window, &h, "Mill", &anchor, "Arial", given, 0, 0, 0, 0, 0, 0), 1);
        ASSERT_NE(h, 0u);
        EXPECT_EQ(data(h).size, INT16_MAX);
        // Puts the size back to 24, so that the largest size seen afterwards comes from the
        // extended call and is not left over from the creation.
        ASSERT_EQ(map_text_Set(window, h, nullptr, nullptr, nullptr, 24, 0, 0, 0, 0, 0, 0), 1);
        ASSERT_EQ(map_text_SetEx(window, h, nullptr, nullptr, nullptr, given, -1, 0, 0, 0, 0, 0, 0, 1), 1);
        EXPECT_EQ(data(h).size, INT16_MAX);
    }
}

TEST_F(TextTest, CreateWithoutAWindowRecordMakesNothing)
{
    const HWND bare = CreateHeadlessWindow(nullptr);
    OBJHANDLE h = 5;
    const MAP_COORDPT anchor{0, 0};
    // The call returns 1 even though no text is made; the handle, set from 5 to 0, is what tells
    // the caller.
    EXPECT_EQ(map_text_CreateEx(bare, &h, "x", &anchor, "Arial", 10, 0, 0, 0, 0, 0, 0, 0, 1), 1);
    EXPECT_EQ(h, 0u);
    DestroyWindow(bare);
}

TEST_F(TextTest, MapFileKeepsTextsByteForByte)
{
    // Covers a rotated text of two lines, a string longer than a text keeps, and an empty one.
    std::vector<OBJHANDLE> texts = {
        makeText("first line\r\nsecond", {100, 200}, 12, TEXT_ALIGN_HCENTER, 450),
        makeText(std::string(2100, 'z').c_str(), {-300, 400}, 20, TEXT_LOCK_SCREEN),
        makeText("", {0, 0}, 8, TEXT_LOCK_MAP, 0, 0)};
    // Copies the whole block, head included, so that the bytes outlive the kernel deleted below.
    // The lambda reads rec.kernel at each call and therefore serves both the old and the reloaded
    // document.
    auto snapshot = [&](OBJHANDLE h) {
        const OBJectHead *head = HeadLock(rec.kernel, h);
        return std::vector<char>(reinterpret_cast<const char *>(head),
                                 reinterpret_cast<const char *>(head) + head->size);
    };
    std::vector<std::vector<char>> before;
    for (OBJHANDLE h : texts)
        before.push_back(snapshot(h));
    const std::string path = (folders.path() + "/texts.mpd").toStdString();
    ASSERT_EQ(MapSave(window, path.c_str()), 1);
    // Read back as the control does: the old document goes first.
    KernelDelete(rec.kernel);
    // The pointer is cleared since its kernel is gone; the read below is expected to set it to the
    // new one.
    rec.kernel = nullptr;
    OBJHANDLE root = 0;
    OBJectKernel *read = nullptr;
    ASSERT_EQ(ReadMapToKern(window, path.c_str(), &root, &read, 0), 1);
    ASSERT_EQ(rec.kernel, read);
    rec.rootObject = root;
    // data() locks through the fixture's own pointer, which would otherwise still name the deleted
    // kernel.
    kernel = read;
    for (size_t i = 0; i < texts.size(); ++i) {
        ASSERT_EQ(GetOBJectClassID(read, texts[i]), CLASS_TEXT);
        const std::vector<char> after = snapshot(texts[i]);
        // The head is left out of the byte comparison; only its data offset and size are compared,
        // further down.
        const size_t fixed = OBJ_HEAD_SIZE + TEXT_FIXED_SIZE;
        ASSERT_GE(after.size(), fixed);
        EXPECT_EQ(std::vector<char>(after.begin() + OBJ_HEAD_SIZE, after.begin() + fixed),
                  std::vector<char>(before[i].begin() + OBJ_HEAD_SIZE, before[i].begin() + fixed))
            << "fixed data of text " << i;
        // The data space: the text and its terminator.
        OBJectHead ha{}, hb{};
        std::memcpy(&ha, after.data(), sizeof ha);
        std::memcpy(&hb, before[i].data(), sizeof hb);
        ASSERT_EQ(ha.dataOffset, hb.dataOffset);
        ASSERT_EQ(ha.size, hb.size);
        EXPECT_EQ(std::vector<char>(after.begin() + ha.dataOffset, after.end()),
                  std::vector<char>(before[i].begin() + hb.dataOffset, before[i].end()))
            << "text of text " << i;
    }
    // The 2100 characters were already cut to 2046 at creation, as the matching sizes above show,
    // and the file keeps that length.
    EXPECT_EQ(data(texts[1]).textLength, 2046u);
}

} // namespace

namespace {

// The rectangle of a list against the one its members make, "" when equal.
std::string staleBound(OBJectKernel *kernel, OBJHANDLE list)
{
    _COORDRECT want;
    InitBoundRect(&want);
    // Goes one level down only: a layer is measured against its texts, the root against the
    // rectangles its layers report.
    for (OBJHANDLE m : ReferenceTargets(kernel, list, REF_LAYER_MEMBER)) {
        _COORDRECT r{};
        SendOBJectMessage(kernel, 0, m, 0, GRM_GETBOUNDRECT, 0, LPARAM(&r));
        SumBoundRect(&want, &r);
    }
    _COORDRECT now{};
    SendOBJectMessage(kernel, 0, list, 0, GRM_GETBOUNDRECT, 0, LPARAM(&now));
    std::ostringstream out;
    if (!(now == want))
        out << "rectangle " << now << " for " << want;
    return out.str();
}

} // namespace

// Texts set again (moved, resized, given shorter strings) in random order,
// anchors at the ends of the 32-bit plane among them: after each call the
// layer and the layers root keep exactly the rectangle of their members,
// not the one a text has left.
TEST_F(TextTest, RandomSetsLeaveLayerAndRootRectanglesTight)
{
    // The fixed seed lets a failing round be repeated with the same build. The order in which the
    // picks inside one call's arguments are evaluated is up to the compiler, so another build may
    // run another sequence.
    std::mt19937 rng(1517);
    auto pick = [&](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(rng)); };
    std::vector<OBJHANDLE> texts;
    for (int k = 0; k < 5; ++k)
        texts.push_back(makeText("Text", {1000 * k, 2000 * k}, 10, 0));
    const OBJHANDLE layer = GetOBJectLayer(kernel, texts[0]);
    const OBJHANDLE root = GetRootOBJect(window, CLASS_LAYERS);
    ASSERT_NE(layer, 0u);
    ASSERT_NE(root, 0u);
    // Anchors at or within 3 units of the 32-bit limits make a text's extent reach past the range,
    // where unguarded sums would wrap.
    const int32_t ends[] = {0, 5, -40000, 40000, INT32_MAX, INT32_MIN, INT32_MAX - 3, INT32_MIN + 3};
    const char *strings[] = {"A", "Text", "A much longer text than the others", "Two\r\nlines", ""};
    const int sizes[] = {1, 10, 72, 400, 32767};
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const OBJHANDLE h = texts[size_t(pick(int(texts.size())))];
        // Each coordinate is chosen on its own: half the time an entry of ends, otherwise a value
        // from -40000 to 39999.
        const MAP_COORDPT at{pick(2) ? ends[pick(8)] : pick(80000) - 40000,
                             pick(2) ? ends[pick(8)] : pick(80000) - 40000};
        // About one round in three passes no anchor, so the rectangle also has to follow changes
        // of string, size, rotation or lock alone.
        const bool moves = pick(3) != 0;
        ASSERT_EQ(map_text_SetEx(window, h, pick(2) ? strings[pick(5)] : nullptr, moves ? &at : nullptr,
                                 nullptr, sizes[pick(5)], 0, RGB(0, 0, 0), pick(4) * 450, 0,
                                 uint16_t(pick(2) ? TEXT_LOCK_MAP : 0), 0, 0, 1),
                  1);
        // The layer is checked before the root because the root's expected rectangle is built from
        // what the layer reports; a stale layer would make the second check meaningless.
        ASSERT_EQ(staleBound(kernel, layer), "") << "layer";
        ASSERT_EQ(staleBound(kernel, root), "") << "layers root";
    }
}
