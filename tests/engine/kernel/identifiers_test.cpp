// Identifiers: the text order, the Id record and its messages, the sorted
// IdsList and its look-ups, SetID with its code and name texts, and undo of
// SetID down to the bytes of the saved document. The text objects come from
// a stand-in of the text floor's service that keeps the string in the data
// space of a Text and records how it was asked to make it.
#include "docmodel_fixture.h"

#include "engine/kernel/identifiers.h"
#include "engine/kernel/map_file.h"
#include "engine/kernel/settings.h"
#include "engine/kernel/store_upkeep.h"
#include "engine/kernel/undo.h"
#include "engine/kernel/upper_services.h"
#include "engine/kernel/window_record.h"
#include "platform/registry.h"
#include "tests/support/temp_settings.h"

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace docmodeltest;
namespace fs = std::filesystem;

// One call to identifierTextCreate, with the string, the face and the anchor copied, so a test can
// read them after the call has returned and its pointers are gone.
struct TextCreation {
    std::string string;
    _COORDPT anchor;
    std::string face;
    int32_t size;
    int style;
    uint16_t flags;
};

std::vector<TextCreation> &creations()
{
    static std::vector<TextCreation> calls;
    return calls;
}

// Reads the whole data space (last argument 0 reads, 1 writes) and cuts it at the first zero byte.
// For an identifier with values behind its text, such as "A1\tOak", a zero byte and 16 bytes of
// doubles, this gives "A1\tOak". Without a zero byte find returns npos and the whole data space
// comes back.
std::string dataString(OBJectKernel *kernel, OBJHANDLE h)
{
    const uint32_t n = DataSpaceSize(kernel, h);
    std::string s(n, '\0');
    TransferOBJectData(kernel, h, s.data(), n, 0);
    return s.substr(0, s.find('\0'));
}

// Puts three functions in the table through which SetID makes, reads and changes the texts that
// show a code or a name. The string lies as plain bytes in the data space of a CLASS_TEXT object,
// so dataString reads it back just as it reads an identifier.
void InstallTextStandIn(KernelUpperServices &services)
{
    services.identifierTextCreate = [](HWND window, const char *string, const _COORDPT *anchor,
                                       const char *face, int32_t size, int style,
                                       uint16_t flags) -> OBJHANDLE {
        creations().push_back({string, *anchor, face, size, style, flags});
        // The kernel is taken from the window's record, as the lambda has no test object to ask.
        // The window must therefore be one that has a record.
        OBJectKernel *kernel = GetWndRes(window)->kernel;
        // The new text goes to the active layer, whatever layer the carrier lies on.
        // NewIdentifierWithItsCodeText relies on this when it expects the code text on layer0.
        const OBJHANDLE layer = GetActiveLayer(kernel, GetRootOBJect(window, CLASS_LAYERS));
        const OBJHANDLE text = CreateOBJect(kernel, CLASS_TEXT);
        InsertLayerRef(kernel, text, layer);
        // The length counts the zero byte, so "A1" writes 3 bytes and a later read knows where the
        // string ends. The const_cast is needed because the same function also reads into its
        // buffer and so takes a pointer to writable bytes.
        TransferOBJectData(kernel, text, const_cast<char *>(string), uint32_t(std::strlen(string) + 1), 1);
        return text;
    };
    services.identifierTextGet = [](OBJectKernel *kernel, OBJHANDLE text, char *buffer, int size) {
        std::strncpy(buffer, dataString(kernel, text).c_str(), size_t(size));
        return 1;
    };
    services.identifierTextSet = [](OBJectKernel *kernel, HWND, OBJHANDLE text, const char *string) {
        // Grows the data space as a text does, telling the holders.
        TransferOBJectData(kernel, text, const_cast<char *>(string), uint32_t(std::strlen(string) + 1), 1);
        return 1;
    };
}

class IdentifierTest : public DocModelTest {
protected:
    void SetUp() override
    {
        DocModelTest::SetUp();
        // A fatal assertion in the base SetUp leaves only that function. Without this return the
        // lines below would go on with a document that was not set up.
        if (HasFatalFailure())
            return;
        // The vector is static, so calls left by an earlier test of the same process would
        // otherwise be counted here.
        creations().clear();
        InstallTextStandIn(kernelServices());
        record.settingsKey = &settings;
        record.undoEnabled = 1;
    }

    // Calls SetID with the fixture's roots and window, and gives back the identifier, or 0 when it
    // was refused or removed. For each show flag -1 deletes the text, 0 refreshes one that is
    // there and makes none, and 1 makes a missing one. With undo at its default 0 a test sets up
    // its document without recording steps.
    OBJHANDLE set(OBJHANDLE object, const char *code, const char *name, int showCode = 0, int showName = 0,
                  int *error = nullptr, int undo = 0)
    {
        return SetID(kernel, idsList, layers, groups, window, object, code, name, showCode, showName, error,
                     undo);
    }

    std::string text(OBJHANDLE id) { return dataString(kernel, id); }

    // Gives a copy of the record. A test that changes a field must write the copy back with
    // StoreField into the locked object, or the object keeps its old field.
    IdRecord rec(OBJHANDLE id) { return LoadField<IdRecord>(OBJectLock(kernel, id), 0); }

    // The identifier texts of the list in slot order.
    std::vector<std::string> listTexts()
    {
        std::vector<std::string> out;
        for (OBJHANDLE id : targets(idsList, REF_IDLIST_MEMBER))
            out.push_back(text(id));
        return out;
    }

    // Both look-ups give 0 when the identifier has no such text, which the tests use to tell a
    // hidden or deleted text from a shown one.
    OBJHANDLE codeText(OBJHANDLE id) { return FirstReference(kernel, id, REF_ID_TEXT1, nullptr); }
    OBJHANDLE nameText(OBJHANDLE id) { return FirstReference(kernel, id, REF_ID_TEXT2, nullptr); }

    // Writes values behind the identifier's text in the layout the kernel reads: text, zero byte,
    // then the doubles without padding. With "A1\tOak" and two values the text length is 6 + 1 = 7
    // and the data space 7 + 16 = 23 bytes. The record must be given both counts, as the values
    // are found from textLength and bounded by valueCount.
    void setValues(OBJHANDLE id, std::vector<double> values)
    {
        std::string data = text(id);
        data.push_back(0);
        const size_t textLength = data.size();
        data.append(reinterpret_cast<const char *>(values.data()), values.size() * sizeof(double));
        // The data space is sized before the transfer so that it holds text and values together. A
        // failed assertion here leaves only this helper, and the calling test runs on with the
        // identifier unchanged.
        ASSERT_NE(ReSizeOBJectData(kernel, id, uint32_t(data.size())), 0u);
        TransferOBJectData(kernel, id, data.data(), uint32_t(data.size()), 1);
        IdRecord r = rec(id);
        r.textLength = uint16_t(textLength);
        r.valueCount = uint16_t(values.size());
        StoreField(OBJectLock(kernel, id), 0, r);
    }

    TempSettingsFolders folders_; // a registry of its own: the defaults show
    SettingsRegKey settings;
};

// ---------------------------------------------------------------------------
// Text order

TEST(IdentifierText, CompareIsSignedBytewise)
{
    // The bytes compare as signed, unlike strcmp, which takes them as unsigned. 0xE9 is 233 - 256
    // = -23 and so comes before 'e' (101), while strcmp would put it after. A list sorted in one
    // order and searched in the other would lose identifiers with accents.
    struct Case {
        const char *a, *b;
        int expected;
    } cases[] = {
        {"A1\tOak", "A1\tOak", 0},
        {"", "", 0},
        {"A", "AB", -1},          // a prefix is the smaller
        {"AB", "A", 1},           //
        {"", "A", -1},            //
        {"\x80", "A", -1},        // 0x80 and above are negative
        {"\xE9t\xE9", "ete", -1}, // a Latin-1 accent before every plain letter
        {"z", "\xFF", 1},         //
        {"a\xFF", "a\x01", -1},   // -1 below 1
        {"A1\tAsh", "A1\tOak", -1},
        {"A1\t", "A1 ", -1}, // the tab before the space
    };
    // Each pair is compared both ways, so the result must turn its sign when the arguments change
    // places. Exactly -1, 0 and 1 are expected, not just a negative or positive number.
    for (const Case &c : cases) {
        EXPECT_EQ(IdTextCompare(c.a, c.b), c.expected) << c.a << " / " << c.b;
        EXPECT_EQ(IdTextCompare(c.b, c.a), -c.expected) << c.b << " / " << c.a;
    }
    // A null text counts as an empty one: equal to "" and before any text with a character.
    EXPECT_EQ(IdTextCompare(nullptr, ""), 0);
    EXPECT_EQ(IdTextCompare(nullptr, "a"), -1);
}

TEST(IdentifierText, FindCharacterComparesSignedBytes)
{
    // The byte 0xE9 in the array is -23 as a signed char, while the argument 0xE9 is the int 233.
    // The two are equal only after the argument is narrowed to a signed byte, which is what both
    // spellings of the same character check here.
    const char text[] = "ab\xE9\tcd";
    EXPECT_EQ(_hstrchr(text, '\t'), text + 3);
    EXPECT_EQ(_hstrchr(text, 0xE9), text + 2) << "0xE9 given as an int finds the byte";
    EXPECT_EQ(_hstrchr(text, -23), text + 2) << "and so does its signed form";
    EXPECT_EQ(_hstrchr(text, 'x'), nullptr);
    EXPECT_EQ(_hstrchr(nullptr, 'a'), nullptr);
}

// ---------------------------------------------------------------------------
// The record and its messages

TEST_F(IdentifierTest, NewIdHoldsTheInitialRecordAndEmptyText)
{
    const OBJHANDLE id = CreateOBJect(kernel, CLASS_ID);
    ASSERT_NE(id, 0u);
    const IdRecord r = rec(id);
    EXPECT_EQ(r.mask, 0);
    EXPECT_EQ(r.lineStyle, 0);
    // The record starts with a width of 1 although its mask is 0. The mask decides whether an
    // attribute counts, which is why InfoLines sees "No LineWidth" for a fresh identifier.
    EXPECT_EQ(r.lineWidth, 1u);
    EXPECT_EQ(r.colour, 0xFFFFFFFFu);
    EXPECT_EQ(r.hatch, 0xFFFF);
    EXPECT_EQ(r.valueCount, 0);
    // The text length counts the tab between code and name and the closing zero byte, so an
    // identifier with neither code nor name has length 2, not 0.
    EXPECT_EQ(r.textLength, 2);
    EXPECT_EQ(r.colourFlag, 0u);
    // Asserted before the memcmp below, which reads two bytes. The data space may be larger than
    // the text needs.
    ASSERT_GE(DataSpaceSize(kernel, id), 2u);
    EXPECT_EQ(std::memcmp(DataSpaceBegin(OBJectLock(kernel, id)), "\t", 2), 0) << "a tab and a zero byte";
    EXPECT_EQ(IdValueGet(kernel, id, 0), DBL_MAX) << "no values";
}

TEST_F(IdentifierTest, InfoLines)
{
    const OBJHANDLE object = makeObject(layer0);
    const OBJHANDLE id = set(object, "A1", "Oak");
    ASSERT_NE(id, 0u);
    auto lines = [&] {
        std::vector<std::string> out;
        char buffer[160];
        for (WPARAM n = 0; n < 20 && SendOBJectMessage(kernel, 0, id, 0, OBJM_INFOLINE, n, LPARAM(buffer));
             ++n)
            out.push_back(buffer);
        return out;
    };
    // The mask of a new identifier is 0, so the four attributes are reported as missing. The size
    // line gives the text length less 2, for the tab and the zero byte: "A1\tOak" has length 7 and
    // prints 5, the characters of code and name together.
    EXPECT_EQ(lines(),
              (std::vector<std::string>{"-- <Id> OBJECT INFORMATIONS -----------", "No FillColor",
                                        "No FillPattern", "No LineStyle", "No LineWidth",
                                        "Id Strings size: 5", "Id Strings: A1\tOak", "Number of values: 0"}));
    // The mask leaves out GD_FILLPATTERN, yet the pattern 5 is expected in its line further down.
    GraphDispl g{GD_FILLCOLOR | GD_LINESTYLE | GD_LINEWIDTH, 0, 3, 7, 0x00112233, 5, 0};
    SendOBJectMessage(kernel, 0, id, 0, GRM_SETATTRIBUTES, 0, LPARAM(&g));
    setValues(id, {1.0, 2.5, -3, 4e10, 5, 6});
    const std::vector<std::string> more = lines();
    // The line with the values appears only when there are some: the eight lines from before and
    // this one make nine. Six values are stored and five are printed, each followed by its
    // separator, the last one too.
    ASSERT_EQ(more.size(), 9u);
    EXPECT_EQ(more[1], "FillColor:   00112233");
    EXPECT_EQ(more[2], "FillPattern: 0005");
    EXPECT_EQ(more[3], "LineStyle: 3");
    EXPECT_EQ(more[4], "LineWidth: 7");
    EXPECT_EQ(more[7], "Number of values: 6");
    EXPECT_EQ(more[8], "Values: 1 ,2.5 ,-3 ,4e+10 ,5 ,") << "at most five values";
}

TEST_F(IdentifierTest, AttributesAsFillOrLineColour)
{
    const OBJHANDLE id = CreateOBJect(kernel, CLASS_ID);
    // wParam 0: a fill colour; the line colour bit never goes into the mask.
    GraphDispl in{GD_LINECOLOR | GD_FILLCOLOR | GD_FILLPATTERN | GD_LINEWIDTH, 0xAA, 2, 300, 0xBB, 9, 0};
    // The answer is the mask that was passed in, with GD_LINECOLOR still set, although the
    // record's own mask leaves that bit out. The two must not be taken for one another.
    EXPECT_EQ(SendOBJectMessage(kernel, 0, id, 0, GRM_SETATTRIBUTES, 0, LPARAM(&in)), LRESULT(in.mask));
    IdRecord r = rec(id);
    EXPECT_EQ(r.mask, GD_FILLCOLOR | GD_FILLPATTERN | GD_LINEWIDTH);
    EXPECT_EQ(r.colour, 0xBBu);
    EXPECT_EQ(r.colourFlag, 0u);
    EXPECT_EQ(r.lineWidth, 300u) << "the whole width is kept";
    // The identifier holds a fill colour at this point and no line colour. The returned mask joins
    // the caller's bits with the identifier's, and the caller's structure is filled only with what
    // the identifier supplies.
    GraphDispl out{GD_LINECOLOR, 0x11, 0, 0, 0, 0, 0};
    EXPECT_EQ(SendOBJectMessage(kernel, 0, id, 0, GRM_GETATTRIBUTES, 1, LPARAM(&out)),
              LRESULT(GD_LINECOLOR | GD_FILLCOLOR | GD_FILLPATTERN | GD_LINEWIDTH));
    EXPECT_EQ(out.fillColor, 0xBBu);
    EXPECT_EQ(out.lineColor, 0x11u) << "the caller's colour stays";
    EXPECT_EQ(out.fillPattern, 9);

    // wParam non-zero: the colour is a line colour, and no fill is supplied.
    EXPECT_NE(SendOBJectMessage(kernel, 0, id, 0, GRM_SETATTRIBUTES, 1, LPARAM(&in)), 0);
    r = rec(id);
    // The record has one colour field for both uses. The same structure now gives 0xAA, its line
    // colour, instead of 0xBB, and colourFlag tells later readers which of the two the field
    // holds.
    EXPECT_EQ(r.colour, 0xAAu);
    EXPECT_EQ(r.colourFlag, 1u);
    // The caller brings both colours, so this shows who wins where both sides have one: the
    // identifier replaces the line colour, and the fill stays because the identifier no longer has
    // a fill to give.
    GraphDispl caller{GD_FILLCOLOR | GD_LINECOLOR, 0x22, 0, 0, 0x33, 0, 0};
    const LRESULT mask = SendOBJectMessage(kernel, 0, id, 0, GRM_GETATTRIBUTES, 1, LPARAM(&caller));
    EXPECT_EQ(caller.lineColor, 0xAAu) << "the identifier's colour wins with wParam 1";
    EXPECT_EQ(caller.fillColor, 0x33u) << "the caller's fill stays";
    EXPECT_TRUE(mask & GD_LINECOLOR);
    // The structure is filled afresh, as the call before has overwritten its line colour with 0xAA
    // and a second check on it would prove nothing.
    caller = {GD_LINECOLOR, 0x22, 0, 0, 0, 0, 0};
    SendOBJectMessage(kernel, 0, id, 0, GRM_GETATTRIBUTES, 0, LPARAM(&caller));
    EXPECT_EQ(caller.lineColor, 0x22u) << "the caller's colour wins with wParam 0";
}

TEST_F(IdentifierTest, ValuesThroughObjectsAndMessages)
{
    const OBJHANDLE object = makeObject(layer0);
    const OBJHANDLE id = set(object, "V", "");
    ASSERT_NE(id, 0u);
    setValues(id, {1.5, -2.0});
    // IdValueGet and IdValueSet take either the identifier or an object that carries one, so the
    // same value can be reached by both handles.
    EXPECT_EQ(IdValueGet(kernel, object, 1), -2.0) << "through the carrier";
    EXPECT_EQ(IdValueSet(kernel, object, 0, 7.0), 1.5) << "the old value";
    EXPECT_EQ(IdValueGet(kernel, id, 0), 7.0);
    // Two values are stored, so index 2 is the first that is refused. DBL_MAX stands for "no such
    // value" in reading and in writing, where a successful call returns the value it replaced.
    EXPECT_EQ(IdValueSet(kernel, id, 2, 1.0), DBL_MAX) << "n not below the count";
    EXPECT_EQ(IdValueGet(kernel, id, 2), DBL_MAX);
    EXPECT_EQ(IdValueGet(kernel, makeObject(layer0), 0), DBL_MAX) << "no identifier";

    double v = 0;
    // The message carries the index in wParam and a pointer to a double in lParam, and answers
    // with that pointer when it succeeds. A null pointer gives 0, as the last of these messages
    // checks.
    EXPECT_EQ(SendOBJectMessage(kernel, 0, id, 0, GRM_GETVALUE, 1, LPARAM(&v)), LPARAM(&v));
    EXPECT_EQ(v, -2.0);
    v = 9.0;
    EXPECT_EQ(SendOBJectMessage(kernel, 0, id, 0, GRM_SETVALUE, 1, LPARAM(&v)), LPARAM(&v));
    EXPECT_EQ(IdValueGet(kernel, id, 1), 9.0);
    EXPECT_EQ(SendOBJectMessage(kernel, 0, id, 0, GRM_GETVALUE, 1, 0), 0);
    // The default procedure of a carrier passes GRM_SETVALUE on.
    v = 4.0;
    SendOBJectMessage(kernel, 0, object, 0, GRM_SETVALUE, 0, LPARAM(&v));
    EXPECT_EQ(IdValueGet(kernel, id, 0), 4.0);
}

TEST_F(IdentifierTest, DamagedRecordsAreReadWithinTheirDataSpace)
{
    const OBJHANDLE object = makeObject(layer0);
    const OBJHANDLE id = set(object, "ABCDEFGHIJKL", "name");
    ASSERT_NE(id, 0u);
    // Values claimed beyond the data space, a text length past its end and
    // no zero byte.
    IdRecord r = rec(id);
    // 500 values would take 4000 bytes and the text is said to be 4000 long, while the data space
    // is cut to 5 bytes without a zero. A reader that believed the record would run far past the
    // object, so each reader has to be held to the size of the data space.
    r.valueCount = 500;
    r.textLength = 4000;
    StoreField(OBJectLock(kernel, id), 0, r);
    ASSERT_NE(ReSizeOBJectData(kernel, id, 5), 0u);
    std::memcpy(DataSpaceBegin(OBJectLock(kernel, id)), "ABCDE", 5);
    EXPECT_EQ(IdValueGet(kernel, id, 0), DBL_MAX);
    EXPECT_EQ(IdValueSet(kernel, id, 3, 1.0), DBL_MAX);
    char code[ID_CODE_MAX + 1], name[ID_NAME_MAX + 1];
    // Filled with '#' so that the empty name below can only come from a zero byte that the call
    // wrote.
    std::memset(name, '#', sizeof name);
    GetIDOBJs(kernel, id, code, name, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_STREQ(code, "ABCDE") << "the code stops at the end of the data space";
    EXPECT_STREQ(name, "");
    char line[160];
    // wParam 6 is the line with the strings, as counted in InfoLines. Its text also ends with the
    // data space, after "ABCDE".
    EXPECT_EQ(SendOBJectMessage(kernel, 0, id, 0, OBJM_INFOLINE, 6, LPARAM(line)), 1);
    EXPECT_STREQ(line, "Id Strings: ABCDE");
    // The record still claims values, so the line for them is answered, though none lies within
    // the data space.
    EXPECT_EQ(SendOBJectMessage(kernel, 0, id, 0, OBJM_INFOLINE, 8, LPARAM(line)), 1);

    // Repair: the text length from the data, no values.
    EXPECT_EQ(SendOBJectMessage(kernel, 0, id, 0, OBJM_REPAIRED, 0, 0), 0);
    // With no zero byte in the data the repaired length is the whole data space, here 5.
    EXPECT_EQ(rec(id).textLength, 5);
    EXPECT_EQ(rec(id).valueCount, 0);
    // A zero byte now stands at index 2, so the repaired length is 3: two characters and the zero.
    // wParam 8 is the last value that still repairs, and the next block shows 9 leaving a wrong
    // length as it is.
    std::memcpy(DataSpaceBegin(OBJectLock(kernel, id)), "AB\0DE", 5);
    SendOBJectMessage(kernel, 0, id, 0, OBJM_REPAIRED, 8, 0);
    EXPECT_EQ(rec(id).textLength, 3);
    r = rec(id);
    r.textLength = 77;
    StoreField(OBJectLock(kernel, id), 0, r);
    SendOBJectMessage(kernel, 0, id, 0, OBJM_REPAIRED, 9, 0);
    EXPECT_EQ(rec(id).textLength, 77) << "wParam 9 and above repair nothing";
    // The size line subtracts in full width: a length of 1 prints as the
    // 32-bit unsigned of -1, not of a 16-bit difference.
    r.textLength = 1;
    StoreField(OBJectLock(kernel, id), 0, r);
    char sizeLine[160];
    EXPECT_EQ(SendOBJectMessage(kernel, 0, id, 0, OBJM_INFOLINE, 5, LPARAM(sizeLine)), 1);
    EXPECT_STREQ(sizeLine, "Id Strings size: 4294967295");

    StoreField<uint16_t>(OBJectLock(kernel, idsList), IDSLIST_REPAIR_WORD, 0x55);
    EXPECT_EQ(SendOBJectMessage(kernel, 0, idsList, 0, OBJM_REPAIRED, 3, 0), 1);
    EXPECT_EQ(LoadField<uint16_t>(OBJectLock(kernel, idsList), IDSLIST_REPAIR_WORD), 0);
    EXPECT_EQ(SendOBJectMessage(kernel, 0, idsList, 0, OBJM_INFOLINE, 0, 0), 0);
}

// A text without its tab (as a damaged document may hold one) has a code
// and no name: the name is not read from the values behind the zero byte,
// nor carried from there into the identifier's next text.
TEST_F(IdentifierTest, TextWithoutTabHasNoName)
{
    const OBJHANDLE object = makeObject(layer0);
    const OBJHANDLE id = set(object, "A1", "Oak");
    ASSERT_NE(id, 0u);
    double value = 0;
    // The bytes of the double are all printable letters. A reader that looked for the name past
    // the zero byte would therefore return "Zzzzzzzz", and the checks below would show it.
    std::memcpy(&value, "Zzzzzzzz", sizeof value); // bytes a name could hold
    // The explicit length 3 keeps the zero byte of "A1" in the string, so the data is 3 bytes of
    // text and 8 of value, 11 in all. Built from "A1" alone, the string would end before the zero.
    const std::string data = std::string("A1", 3) + std::string(reinterpret_cast<const char *>(&value), 8);
    ASSERT_NE(ReSizeOBJectData(kernel, id, uint32_t(data.size())), 0u);
    std::memcpy(DataSpaceBegin(OBJectLock(kernel, id)), data.data(), data.size());
    IdRecord r = rec(id);
    r.textLength = 3;
    r.valueCount = 1;
    StoreField(OBJectLock(kernel, id), 0, r);

    char code[ID_CODE_MAX + 1], name[ID_NAME_MAX + 1];
    std::memset(name, '#', sizeof name);
    GetIDOBJs(kernel, id, code, name, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_STREQ(code, "A1");
    EXPECT_STREQ(name, "");
    // A null name means "keep the present one", so SetID has to read the name from the damaged
    // text. The new text "B2\t" with its zero byte takes 4 bytes instead of 3, and the value must
    // move along by one byte to come back unchanged.
    EXPECT_EQ(set(object, "B2", nullptr), id);
    EXPECT_EQ(text(id), "B2\t") << "the name kept is the empty one";
    EXPECT_EQ(IdValueGet(kernel, id, 0), value);
}

// A message as its receiver saw it. The defaulted comparison lets a whole vector of them be
// checked at once, order included.
struct Received {
    OBJHANDLE receiver;
    uint16_t message;
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const Received &) const = default;
};

// The recorder below is a class procedure without captures, so it needs a place outside the test
// body to store what it receives. The test clears it first, as it is static.
std::vector<Received> &received()
{
    static std::vector<Received> calls;
    return calls;
}

TEST_F(IdentifierTest, SumMeasureGoesToTheTextsOnly)
{
    const OBJHANDLE object = makeObject(layer0);
    const OBJHANDLE id = set(object, "S", "Sum", 1, 1);
    ASSERT_NE(id, 0u);
    // Notes only GRM_SUMMEASURE and hands each message on to the default graphic procedure, so the
    // objects go on answering while they are watched.
    auto recorder = [](OBJectKernel *k, OBJHANDLE sender, OBJHANDLE receiver, uint16_t subCode,
                       uint16_t message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message == GRM_SUMMEASURE)
            received().push_back({receiver, message, wParam, lParam});
        return DefGraphOBjectProc(k, sender, receiver, subCode, message, wParam, lParam);
    };
    received().clear();
    // Both classes are watched: the texts, which should get the message, and CLASS_POLYLINE, so
    // that a message to the carrier would show up as an extra entry. The expected order is code
    // text first, then name text, with wParam and lParam passed on unchanged.
    SetOBJectClassFN(CLASS_TEXT, recorder);
    SetOBJectClassFN(CLASS_POLYLINE, recorder);
    EXPECT_EQ(SendOBJectMessage(kernel, 0, id, 0, GRM_SUMMEASURE, 5, 77), 0);
    EXPECT_EQ(received(), (std::vector<Received>{{codeText(id), GRM_SUMMEASURE, 5, 77},
                                                 {nameText(id), GRM_SUMMEASURE, 5, 77}}))
        << "not to the carrier";
}

// ---------------------------------------------------------------------------
// The list, its order and its look-ups

TEST_F(IdentifierTest, ListKeepsTextOrderAndFinds)
{
    // The codes are chosen so that other orders would fail. "\xC4z" starts with the signed byte
    // -60 and comes first, "B10" comes before "B2" because '1' is below '2', and "Z" (90) comes
    // before "a" (97).
    const char *codes[] = {"M", "B2", "\xC4z", "a", "B10", "Z"};
    std::vector<OBJHANDLE> ids;
    for (const char *c : codes)
        ids.push_back(set(makeObject(layer0), c, "n"));
    for (OBJHANDLE id : ids)
        ASSERT_NE(id, 0u);
    EXPECT_EQ(listTexts(), (std::vector<std::string>{"\xC4z\tn", "B10\tn", "B2\tn", "M\tn", "Z\tn", "a\tn"}));
    // With six identifiers in slots 0 to 5, slot 6 must hold the link to the root. Identifiers
    // thus fill the front of the list without a gap, the range a binary search by text needs.
    EXPECT_EQ(GetNthReferenceID(kernel, idsList, int32_t(ids.size())), REF_ROOT_BACK)
        << "the link to AllOBJects follows every Id";

    // Changing a code re-sorts; the list stays findable by binary search.
    EXPECT_EQ(set(FirstReference(kernel, ids[0], REF_ID_USER, nullptr), "0", nullptr), ids[0]);
    EXPECT_EQ(listTexts(), (std::vector<std::string>{"\xC4z\tn", "0\tn", "B10\tn", "B2\tn", "Z\tn", "a\tn"}));
    for (const char *c : {"0", "B2", "\xC4z", "a", "B10", "Z"}) {
        const int32_t slot = FindIDSlot(kernel, idsList, c, "n");
        ASSERT_GE(slot, 0) << c;
        EXPECT_EQ(text(GetNthReferenced(kernel, idsList, slot)), std::string(c) + "\tn");
    }
    // With both texts given, a miss is any negative number and not always -1, so only the sign is
    // checked. RemovalUndoneBringsTheIdentifierBack shows it to be the complement of the slot
    // where the text would go.
    EXPECT_LT(FindIDSlot(kernel, idsList, "B3", "n"), 0);
    EXPECT_LT(FindIDSlot(kernel, idsList, "B2", "m"), 0);
}

TEST_F(IdentifierTest, FindBySlotCodeOrName)
{
    const OBJHANDLE oak = makeObject(layer0), ash = makeObject(layer0);
    const OBJHANDLE idOak = set(oak, "A1", "Oak"), idAsh = set(ash, "B7", "Ash");
    ASSERT_NE(idOak, 0u);
    ASSERT_NE(idAsh, 0u);
    const int32_t oakSlot = FindReference(kernel, idsList, REF_IDLIST_MEMBER, idOak);
    EXPECT_EQ(FindIDSlot(kernel, idsList, "A1", "Oak"), oakSlot);
    // The three forms must agree on the slot. A code begins the sorted text and can be searched
    // for, while a name stands behind the tab and gives no order to search by.
    EXPECT_EQ(FindIDSlot(kernel, idsList, "A1", nullptr), oakSlot) << "by code alone";
    EXPECT_EQ(FindIDSlot(kernel, idsList, nullptr, "Oak"), oakSlot) << "by name, walking the list";
    EXPECT_EQ(FindIDSlot(kernel, idsList, "B7", nullptr),
              FindReference(kernel, idsList, REF_IDLIST_MEMBER, idAsh));
    EXPECT_EQ(FindIDSlot(kernel, idsList, "A", nullptr), -1) << "a code is matched whole";
    EXPECT_EQ(FindIDSlot(kernel, idsList, nullptr, "Elm"), -1);
    EXPECT_EQ(FindIDSlot(kernel, idsList, nullptr, nullptr), -1);
    EXPECT_EQ(FindIDSlot(kernel, 0, "A1", "Oak"), -1);

    // This look-up answers with the object that carries the identifier, not with the identifier,
    // and with 0 when nothing matches.
    EXPECT_EQ(FindOBJectByIDText(window, "A1", "Oak"), oak);
    EXPECT_EQ(FindOBJectByIDText(window, nullptr, "Ash"), ash);
    EXPECT_EQ(FindOBJectByIDText(window, "Q", nullptr), 0u);
    EXPECT_EQ(FindOBJectByIDText(0, "A1", "Oak"), 0u);
}

TEST_F(IdentifierTest, CompareIdsRanksIdsFirstAndOthersByHandle)
{
    const OBJHANDLE a = CreateOBJect(kernel, CLASS_ID), b = CreateOBJect(kernel, CLASS_ID);
    // The 4 bytes are 'B', the tab, 'x' and the zero byte. Identifier a keeps its initial text, a
    // lone tab (9), which sorts before 'B' (66).
    TransferOBJectData(kernel, b, const_cast<char *>("B\tx"), 4, 1);
    const OBJHANDLE p = makeObject(), q = makeObject();
    EXPECT_EQ(CompareIDs(kernel, 0, a, 0, b), -1) << "the empty text first";
    EXPECT_EQ(CompareIDs(kernel, 0, b, 0, a), 1);
    EXPECT_EQ(CompareIDs(kernel, 0, a, 0, a), 0);
    EXPECT_LT(CompareIDs(kernel, 0, b, 0, p), 0) << "an Id before any other object";
    EXPECT_GT(CompareIDs(kernel, 0, p, 0, a), 0);
    // Objects that are not identifiers have no text to compare and are ordered by handle, so the
    // order is still a full one. Ranking identifiers before them keeps other references of the
    // list behind its members.
    EXPECT_EQ(CompareIDs(kernel, 0, p, 0, q), p < q ? -1 : 1);
    // 0x7FFF0 names no object in this document. A missing first object gives -2 and a missing
    // second one 2, values apart from the -1 and 1 of a text comparison, so a caller can tell the
    // cases apart.
    EXPECT_EQ(CompareIDs(kernel, 0, 0x7FFF0, 0, a), -2);
    EXPECT_EQ(CompareIDs(kernel, 0, a, 0, 0x7FFF0), 2);
}

TEST_F(IdentifierTest, GetIdObjectsFillsEveryOutput)
{
    const OBJHANDLE object = makeObject(layer0);
    const OBJHANDLE id = set(object, "ABCDEFGHIJKL", "Oak", 1, 1);
    ASSERT_NE(id, 0u);
    // One byte longer than a full code needs and filled with '#'. With 12 characters and the zero
    // byte in the first 13 places, the 14th must still be '#', which shows that the call stops at
    // its limit.
    char code[ID_CODE_MAX + 2], name[ID_NAME_MAX + 1];
    std::memset(code, '#', sizeof code);
    OBJHANDLE user = 0, list = 0, t1 = 0, t2 = 0;
    int32_t slot = -5;
    GetIDOBJs(kernel, id, code, name, &user, &list, &slot, &t1, &t2);
    EXPECT_EQ(std::string(code, 14), std::string("ABCDEFGHIJKL\0#", 14)) << "12 characters and the zero";
    EXPECT_STREQ(name, "Oak");
    EXPECT_EQ(user, object);
    EXPECT_EQ(list, idsList);
    EXPECT_EQ(slot, FindReference(kernel, idsList, REF_IDLIST_MEMBER, id));
    EXPECT_EQ(t1, codeText(id));
    EXPECT_EQ(t2, nameText(id));
    EXPECT_NE(t1, 0u);
    EXPECT_EQ(IsFromIDText(kernel, t1), 1);
    EXPECT_EQ(IsFromIDText(kernel, t2), 1);
    EXPECT_EQ(IsFromIDText(kernel, object), 0);
    EXPECT_EQ(GetIDWnd(window, object), id);
    // A null identifier writes nothing.
    slot = -5;
    GetIDOBJs(kernel, 0, code, name, &user, &list, &slot, &t1, &t2);
    EXPECT_EQ(slot, -5);
    GetIDOBJs(kernel, object, code, name, &user, &list, &slot, &t1, &t2);
    EXPECT_EQ(slot, -5) << "an object that is not an Id";
}

// ---------------------------------------------------------------------------
// SetID

TEST_F(IdentifierTest, NewIdentifierWithItsCodeText)
{
    const OBJHANDLE object = makeObject(layer0, {-7, -3, 2, 20});
    const OBJHANDLE id = set(object, "A1", "Oak", 1, 0);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(text(id), "A1\tOak");
    EXPECT_EQ(rec(id).textLength, 7);
    EXPECT_EQ(GetID(kernel, object), id);
    EXPECT_EQ(GetNthReferenceID(kernel, object, 0), REF_ID)
        << "the identifier is the object's first reference";
    EXPECT_EQ(listTexts(), std::vector<std::string>{"A1\tOak"});

    ASSERT_EQ(creations().size(), 1u) << "only the code text is shown";
    const TextCreation &t = creations()[0];
    EXPECT_EQ(t.string, "A1");
    // The rectangle is -7, -3, 2, 20. In x the sum is -7 + 2 = -5 and its half -2, where rounding
    // down would give -3. In y the sum is -3 + 20 = 17 and its half 8.
    EXPECT_EQ(t.anchor.x, -2) << "the centre, the half rounded toward zero";
    EXPECT_EQ(t.anchor.y, 8);
    EXPECT_EQ(t.face, "Arial");
    EXPECT_EQ(t.size, 10);
    EXPECT_EQ(t.style, 0);
    EXPECT_EQ(t.flags, 9) << "centred, standing above the anchor";
    const OBJHANDLE code = codeText(id);
    ASSERT_NE(code, 0u);
    EXPECT_EQ(dataString(kernel, code), "A1");
    EXPECT_EQ(GetOBJectLayer(kernel, code), layer0);
    EXPECT_EQ(nameText(id), 0u);
}

TEST_F(IdentifierTest, TextSettingsComeFromTheTextSection)
{
    const DWORD size = 14, bold = 1, italic = 1, format = 0x21;
    ASSERT_EQ(settings.SetValue("Text", "Size", &size, 0), 1);
    ASSERT_EQ(settings.SetValue("Text", "Bold", &bold, 0), 1);
    ASSERT_EQ(settings.SetValue("Text", "Italic", &italic, 0), 1);
    ASSERT_EQ(settings.SetValue("Text", "Format", &format, 0), 1);
    // The width of this rectangle is 4294967294, more than 32 bits can hold with a sign, so a
    // centre computed as left plus half the width in int32_t would overflow. The true centre is
    // exactly 0.
    const OBJHANDLE object = makeObject(layer0, {INT32_MIN + 1, INT32_MIN + 1, INT32_MAX, INT32_MAX});
    ASSERT_NE(set(object, "C", "Name", 1, 1), 0u);
    ASSERT_EQ(creations().size(), 2u);
    // The code text gets 0x29 and the name text 0x21. The 0x20 comes from the stored format and is
    // kept for both, while the bit 8 marks the text that stands above the anchor. Both texts share
    // that anchor, so the bit keeps them from covering each other.
    EXPECT_EQ(creations()[0].flags, 0x20 | 9);
    EXPECT_EQ(creations()[1].flags, 0x20 | 1) << "the name text below the anchor";
    EXPECT_EQ(creations()[1].string, "Name");
    EXPECT_EQ(creations()[0].size, 14);
    // Bold and italic are two settings in the registry and reach the text service as one style
    // number, 6 for both together.
    EXPECT_EQ(creations()[0].style, 6);
    EXPECT_EQ(creations()[0].anchor.x, 0) << "no overflow near the limits";
    EXPECT_EQ(creations()[0].anchor.y, 0);
}

// The text defaults are kept between labels only while the registry stays
// as it was: each change below shows on the next label made.
TEST_F(IdentifierTest, TextSettingsChangedBetweenLabelsShowOnTheNext)
{
    const DWORD size14 = 14, size20 = 20, format = 0x21;
    ASSERT_EQ(settings.SetValue("Text", "Size", &size14, 0), 1);
    ASSERT_EQ(settings.SetValue("Text", "Format", &format, 0), 1);
    const std::string section = settings.path + "\\Text";
    // Deletes the value with the registry functions themselves and not through the settings
    // object. Defaults kept from the label before must be given up after such a change too.
    auto deleteFormat = [&] {
        HKEY key = 0;
        ASSERT_EQ(RegOpenKeyExA(settings.root, section.c_str(), 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
        EXPECT_EQ(RegDeleteValueA(key, "Format"), ERROR_SUCCESS);
        RegCloseKey(key);
    };
    // Declared outside the steps so that the second folder stays in force until the test body
    // ends. It is then destroyed before the fixture's folders_, so the two are undone in the
    // reverse of their order.
    std::unique_ptr<TempSettingsFolders> otherFolders;
    // The expected values build on one another, since a step changes one setting and leaves the
    // earlier ones. After "a new face" the size is still 20 from the step before, and only another
    // registry folder brings back Arial, 10 and 9 together.
    struct Step {
        const char *what;
        std::function<void()> change;
        const char *face;
        int32_t size;
        uint16_t flags;
    };
    const std::vector<Step> steps = {
        {"as set", [] {}, "Arial", 14, 0x20 | 9},
        {"unchanged", [] {}, "Arial", 14, 0x20 | 9},
        {"a new size", [&] { ASSERT_EQ(settings.SetValue("Text", "Size", &size20, 0), 1); }, "Arial", 20,
         0x20 | 9},
        {"a new face", [&] { ASSERT_EQ(SettingsStringSet(&settings, "Text", "FaceName", "Courier"), 1); },
         "Courier", 20, 0x20 | 9},
        {"the format removed", deleteFormat, "Courier", 20, 9},
        {"another registry folder", [&] { otherFolders = std::make_unique<TempSettingsFolders>(); }, "Arial",
         10, 9},
    };
    int label = 0;
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        creations().clear();
        const OBJHANDLE object = makeObject(layer0);
        // Each step takes a new object and a new code, "L1", "L2" and so on. A code used before
        // would be refused as a duplicate, and no text would be made to look at.
        ASSERT_NE(set(object, ("L" + std::to_string(++label)).c_str(), nullptr, 1, 0), 0u);
        ASSERT_EQ(creations().size(), 1u);
        EXPECT_EQ(creations()[0].face, step.face);
        EXPECT_EQ(creations()[0].size, step.size);
        EXPECT_EQ(creations()[0].flags, step.flags);
    }
}

TEST_F(IdentifierTest, DuplicateCodeAndNameAreRefused)
{
    const OBJHANDLE first = makeObject(layer0), second = makeObject(layer0);
    const OBJHANDLE id = set(first, "A1", "Oak");
    ASSERT_NE(id, 0u);
    int error = 0;
    EXPECT_EQ(set(second, "A1", "Oak", 1, 1, &error), 0u);
    EXPECT_EQ(error, ID_ERROR_EXISTS);
    EXPECT_EQ(GetID(kernel, second), 0u);
    // The refusal comes before anything is made: the second object gets no identifier and no text,
    // although both texts were asked for.
    EXPECT_TRUE(creations().empty());
    EXPECT_EQ(listTexts().size(), 1u);

    // Changing another identifier into an existing one is refused too.
    const OBJHANDLE other = set(second, "B1", "Oak");
    ASSERT_NE(other, 0u);
    error = 0;
    // Only the code is given, but the check is made on the whole new text. The kept name "Oak"
    // joins "A1" to "A1\tOak", which the first object already has, and the identifier keeps its
    // old text.
    EXPECT_EQ(set(second, "A1", nullptr, 0, 0, &error), 0u);
    EXPECT_EQ(error, ID_ERROR_EXISTS);
    EXPECT_EQ(text(other), "B1\tOak");
    // A name alone names a different identifier from one with a code.
    EXPECT_NE(set(makeObject(layer0), nullptr, "Oak"), 0u);
    // Codes that differ only past the 12 characters kept are the same code.
    EXPECT_NE(set(makeObject(layer0), "ABCDEFGHIJKLmn", "x"), 0u);
    error = 0;
    EXPECT_EQ(set(makeObject(layer0), "ABCDEFGHIJKLop", "x", 0, 0, &error), 0u);
    EXPECT_EQ(error, ID_ERROR_EXISTS);
}

TEST_F(IdentifierTest, LongAndControlCharactersAreCut)
{
    const OBJHANDLE object = makeObject(layer0);
    const OBJHANDLE id = set(object, "ABCDEFGHIJKLMNOPQRST", std::string(40, 'n').c_str());
    ASSERT_NE(id, 0u);
    EXPECT_EQ(text(id), "ABCDEFGHIJKL\t" + std::string(32, 'n'));
    // The tab ends the code after "X", as a tab inside a code would be read as the start of the
    // name. The name is written as two literals because "\x05b" would be taken as one hexadecimal
    // escape, swallowing the 'b'.
    EXPECT_EQ(set(object, "X\tY",
                  "a\x05"
                  "b"),
              id);
    EXPECT_EQ(text(id), "X\ta") << "a byte below 10 would end the part when read";
}

TEST_F(IdentifierTest, NullKeepsThePartAndValuesSurvive)
{
    const OBJHANDLE object = makeObject(layer0);
    const OBJHANDLE id = set(object, "A1", "Oak");
    ASSERT_NE(id, 0u);
    // The values lie behind the text in the same data space, so each rewrite of the text has to
    // carry them along. The texts here all have six characters and their length stays 7. The move
    // to another offset is covered by TextWithoutTabHasNoName.
    setValues(id, {3.5, 4.5});
    GraphDispl g{GD_LINEWIDTH, 0, 0, 5, 0, 0, 0};
    SendOBJectMessage(kernel, 0, id, 0, GRM_SETATTRIBUTES, 0, LPARAM(&g));
    EXPECT_EQ(set(object, nullptr, "Elm"), id);
    EXPECT_EQ(text(id), "A1\tElm");
    EXPECT_EQ(set(object, "C9", nullptr), id);
    EXPECT_EQ(text(id), "C9\tElm");
    EXPECT_EQ(rec(id).textLength, 7);
    EXPECT_EQ(IdValueGet(kernel, id, 1), 4.5);
    EXPECT_EQ(IdValueGet(kernel, id, 0), 3.5);
    EXPECT_EQ(rec(id).lineWidth, 5u);
    EXPECT_EQ(set(object, nullptr, nullptr), id) << "nothing to change";
    EXPECT_EQ(text(id), "C9\tElm");
}

TEST_F(IdentifierTest, EmptyCodeAndNameRemoveTheIdentifierAndItsTexts)
{
    const OBJHANDLE object = makeObject(layer0);
    const OBJHANDLE id = set(object, "A1", "Oak", 1, 1);
    ASSERT_NE(id, 0u);
    const OBJHANDLE t1 = codeText(id), t2 = nameText(id);
    ASSERT_NE(t1, 0u);
    ASSERT_NE(t2, 0u);
    EXPECT_EQ(set(object, "", ""), 0u);
    EXPECT_EQ(GetID(kernel, object), 0u);
    // A class of 0 means that no object has this handle any more. Identifier and texts must all
    // go, and the layer must be left with the carrier as its one member, or the document would
    // keep texts that belong to nothing.
    EXPECT_EQ(GetOBJectClassID(kernel, id), 0) << "the identifier is gone";
    EXPECT_EQ(GetOBJectClassID(kernel, t1), 0);
    EXPECT_EQ(GetOBJectClassID(kernel, t2), 0);
    EXPECT_TRUE(listTexts().empty());
    EXPECT_EQ(targets(layer0, REF_LAYER_MEMBER), std::vector<OBJHANDLE>{object});
    EXPECT_EQ(set(object, "", ""), 0u) << "nothing to remove";

    // An empty code with the name left alone removes an identifier that has
    // no name, and so does an empty name with an identifier without code.
    ASSERT_NE(set(object, "A1", nullptr), 0u);
    EXPECT_EQ(set(object, "", nullptr), 0u);
    EXPECT_EQ(GetID(kernel, object), 0u);
    ASSERT_NE(set(object, nullptr, "Oak"), 0u);
    EXPECT_EQ(set(object, nullptr, ""), 0u);
    EXPECT_EQ(GetID(kernel, object), 0u);
    // An empty code on an identifier with a name only clears the code.
    const OBJHANDLE kept = set(object, "A1", "Oak");
    EXPECT_EQ(set(object, "", nullptr), kept);
    EXPECT_EQ(text(kept), "\tOak");
}

TEST_F(IdentifierTest, ShowFlagsDeleteKeepOrRefreshTheTexts)
{
    const OBJHANDLE object = makeObject(layer0);
    const OBJHANDLE id = set(object, "A1", "Oak", 1, 1);
    ASSERT_NE(id, 0u);
    const OBJHANDLE t1 = codeText(id), t2 = nameText(id);
    ASSERT_NE(t1, 0u);
    // Made after the texts and so last on the layer. Its place tells whether a later call drew the
    // texts again, because that moves them behind it.
    const OBJHANDLE other = makeObject(layer0); // drawn after the texts

    // Same text, shown: nothing changes, not even the drawing order.
    EXPECT_EQ(set(object, "A1", "Oak", 1, 1), id);
    EXPECT_EQ(targets(layer0, REF_LAYER_MEMBER).back(), other);
    // Show 0 refreshes: the texts are set again and drawn last.
    EXPECT_EQ(set(object, "A2", nullptr, 0, 0), id);
    EXPECT_EQ(dataString(kernel, t1), "A2");
    EXPECT_EQ(targets(layer0, REF_LAYER_MEMBER), (std::vector<OBJHANDLE>{object, other, t1, t2}));
    EXPECT_EQ(codeText(id), t1) << "the same text object";
    // Show -1 deletes the code text; the name text stays.
    EXPECT_EQ(set(object, nullptr, nullptr, -1, 0), id);
    EXPECT_EQ(codeText(id), 0u);
    EXPECT_EQ(GetOBJectClassID(kernel, t1), 0);
    EXPECT_EQ(nameText(id), t2);
    EXPECT_EQ(dataString(kernel, t2), "Oak");
    // Both null with show code 1 brings the code text back with the code.
    EXPECT_EQ(set(object, nullptr, nullptr, 1, 0), id);
    ASSERT_NE(codeText(id), 0u);
    EXPECT_EQ(dataString(kernel, codeText(id)), "A2");
    // An empty name deletes the name text, a new one is not made without
    // an active layer.
    EXPECT_EQ(set(object, nullptr, "", 1, 1), id);
    EXPECT_EQ(nameText(id), 0u);
    // Layers root and window are both 0, so there is no root to use and no window to take it from.
    // The missing text must not stop the change itself: the name is stored and the identifier
    // returned.
    EXPECT_EQ(SetID(kernel, idsList, 0, groups, 0, object, nullptr, "Elm", 1, 1, nullptr, 0), id);
    EXPECT_EQ(nameText(id), 0u) << "no Layers root, no active layer";
    EXPECT_EQ(text(id), "A2\tElm");
}

TEST_F(IdentifierTest, TextsJoinTheObjectsGroup)
{
    const OBJHANDLE object = makeObject(layer0);
    // The group is made before the identifier, so the two texts can only have come into it through
    // SetID. They follow the carrier, code text before name text.
    const OBJHANDLE group = makeGroup(aspect, {object});
    const OBJHANDLE id = set(object, "G", "Grp", 1, 1);
    ASSERT_NE(id, 0u);
    const std::vector<OBJHANDLE> members = targets(group, REF_GROUP_MEMBER);
    EXPECT_EQ(members, (std::vector<OBJHANDLE>{object, codeText(id), nameText(id)}));
}

TEST_F(IdentifierTest, RootsComeFromTheWindowAndBadArgumentsChangeNothing)
{
    const OBJHANDLE object = makeObject(layer0);
    // The kernel and the three roots are left out and have to be found from the window. Both the
    // new list entry and the code text show that they were.
    EXPECT_NE(SetID(nullptr, 0, 0, 0, window, object, "W", "Win", 1, 0, nullptr, 0), 0u);
    EXPECT_EQ(creations().size(), 1u);
    EXPECT_EQ(listTexts(), std::vector<std::string>{"W\tWin"});

    const size_t before = KernGiveAllObjectsAmount(kernel);
    EXPECT_EQ(SetID(kernel, idsList, layers, groups, window, 0, "X", "Y", 1, 1, nullptr, 0), 0u);
    EXPECT_EQ(SetID(kernel, idsList, layers, groups, window, 0x7FFF0, "X", "Y", 1, 1, nullptr, 0), 0u);
    EXPECT_EQ(SetID(kernel, idsList, layers, groups, window, idsList, "X", "Y", 1, 1, nullptr, 0), 0u);
    // Here the window is 0 as well, so the list cannot be filled in. The object made in this call
    // is the one by which the count below may grow.
    EXPECT_EQ(SetID(kernel, 0, layers, groups, 0, makeObject(layer0), "X", "Y", 1, 1, nullptr, 0), 0u)
        << "a new identifier needs a list";
    EXPECT_EQ(KernGiveAllObjectsAmount(kernel), before + 1) << "only the test's object was made";
}

TEST_F(IdentifierTest, NullAndForeignHandlesGiveFailureValues)
{
    const OBJHANDLE object = makeObject(layer0);
    const OBJHANDLE id = set(object, "A1", "Oak");
    ASSERT_NE(id, 0u);
    EXPECT_EQ(GetID(nullptr, object), 0u);
    EXPECT_EQ(GetID(kernel, 0x7FFF0), 0u);
    EXPECT_EQ(GetIDWnd(0, object), 0u);
    EXPECT_EQ(IsFromIDText(nullptr, object), 0);
    EXPECT_EQ(FindIDSlot(nullptr, idsList, "A1", "Oak"), -1);
    // An object that is not a list is only required to give a negative number, while a missing
    // list, kernel or object must give exactly -1.
    EXPECT_LT(FindIDSlot(kernel, object, "A1", "Oak"), 0) << "not a list";
    EXPECT_EQ(FindIDSlot(kernel, 0x7FFF0, "A1", "Oak"), -1);
    EXPECT_EQ(IdValueGet(nullptr, id, 0), DBL_MAX);
    EXPECT_EQ(IdValueSet(nullptr, id, 0, 1.0), DBL_MAX);
    EXPECT_EQ(IdValueGet(kernel, 0x7FFF0, 0), DBL_MAX);
    EXPECT_EQ(SetID(nullptr, idsList, layers, groups, 0, object, "B", "C", 0, 0, nullptr, 0), 0u);
    EXPECT_EQ(SendOBJectMessage(kernel, 0, object, 0, OBJM_REPAIRED, 0, 0), 0);
    EXPECT_EQ(text(id), "A1\tOak") << "nothing changed";
}

// ---------------------------------------------------------------------------
// Undo down to the saved document

class IdentifierUndoTest : public IdentifierTest {
protected:
    void SetUp() override
    {
        IdentifierTest::SetUp();
        // The process number keeps test processes that run at the same time out of each other's
        // folder, as each removes its whole folder at the end.
        dir_ = fs::temp_directory_path() / ("identifier_test_" + std::to_string(getpid()));
        fs::create_directories(dir_);
    }

    void TearDown() override
    {
        fs::remove_all(dir_);
        IdentifierTest::TearDown();
    }

    // The saved document's bytes, with its object records by handle and its
    // other records, which name what differs when two saves do.
    struct Saved {
        std::map<uint32_t, std::vector<char>> objects;
        std::vector<std::vector<char>> documentRecords;
        std::vector<char> whole;
        bool operator==(const Saved &) const = default;
    };

    // Names the records that differ.
    static std::string differences(const Saved &a, const Saved &b)
    {
        std::string out;
        // Two bits for each handle: 1 for a record in the first save, 2 for one in the second. 3
        // means that both have it and the bytes are compared, 1 alone means that it is lost, 2
        // alone that it is new.
        std::map<uint32_t, int> handles;
        for (const auto &[h, bytes] : a.objects)
            handles[h] |= 1;
        for (const auto &[h, bytes] : b.objects)
            handles[h] |= 2;
        for (const auto &[h, in] : handles) {
            if (in != 3) {
                out += " object " + std::to_string(h) + (in == 1 ? " only before;" : " only after;");
                continue;
            }
            const std::vector<char> &x = a.objects.at(h), &y = b.objects.at(h);
            if (x == y)
                continue;
            // Counts the equal bytes at the start, held to the shorter record. If records of 40
            // and 48 bytes agree as far as the first one goes, the message says "from byte 40".
            size_t at = 0;
            while (at < std::min(x.size(), y.size()) && x[at] == y[at])
                ++at;
            out += " object " + std::to_string(h) + " (" + std::to_string(x.size()) + "/" +
                   std::to_string(y.size()) + " bytes) from byte " + std::to_string(at) + ";";
        }
        if (a.documentRecords != b.documentRecords)
            out += " document records;";
        // Reached only when the sorted parts agree. The object records are kept by handle, so a
        // changed order of them in the file shows here, as does a difference in the file header.
        if (out.empty() && a.whole != b.whole)
            out += " the bytes between the records;";
        return out;
    }

    // Saves to the same path each time and reads the file back whole, then walks its records. A
    // failed save is noted with EXPECT, as a gtest ASSERT returns nothing and cannot stand in a
    // function that returns a value.
    Saved save()
    {
        const fs::path p = dir_ / "doc.mpd";
        EXPECT_EQ(MapSave(window, p.c_str()), 1);
        std::ifstream in(p, std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        Saved s;
        s.whole = bytes;
        size_t at = sizeof(MapFileHeader);
        while (at + sizeof(MapRecordHead) <= bytes.size()) {
            MapRecordHead h;
            // Copied out instead of read through a cast pointer, because a record may start at any
            // byte offset and need not be aligned for the structure.
            std::memcpy(&h, bytes.data() + at, sizeof h);
            if (h.kind == MAPREC_END)
                break;
            std::vector<char> body(bytes.begin() + long(at + sizeof h),
                                   bytes.begin() + long(at + sizeof h + h.length));
            if (h.kind == MAPREC_OBJECT)
                s.objects[h.tag] = body;
            else
                s.documentRecords.push_back(body);
            // The length in the head counts the body alone, so the next record starts after the
            // head and that many bytes.
            at += sizeof h + h.length;
        }
        return s;
    }

    // A document with a few objects and identifiers, some in a group.
    OBJHANDLE populate()
    {
        for (int i = 0; i < 5; ++i)
            makeObject(layer0, {i * 10, 0, i * 10 + 5, 5});
        // This is the object handed back, without an identifier but in a group. A test that gives
        // it one also covers the texts joining that group and leaving it again on undo.
        const OBJHANDLE grouped = makeObject(layer0, {100, 100, 200, 200});
        makeGroup(aspect, {grouped, makeObject(layer0)});
        // The two codes leave room on each side: "A0" goes before them, "M5" between them and "ZZ"
        // behind them. A test can so choose where in the list its identifier lands.
        EXPECT_NE(set(makeObject(layer0), "K1", "Kept", 1, 1), 0u);
        EXPECT_NE(set(makeObject(layer0), "Z9", "Last", 1, 0), 0u);
        return grouped;
    }

    fs::path dir_;
};

TEST_F(IdentifierUndoTest, NewIdentifierUndoneGivesTheSameDocument)
{
    const OBJHANDLE object = populate();
    const Saved before = save();
    // Closes whatever step is open, so that the call below is recorded in a step of its own. The
    // same call after SetID closes that step, and one Undo_Undo then takes back exactly this
    // identifier.
    Undo_SetNewStep(window, kernel, UNDO_OP_NONE);
    const OBJHANDLE id = set(object, "M5", "Mid", 1, 1, nullptr, 1);
    ASSERT_NE(id, 0u);
    ASSERT_NE(codeText(id), 0u);
    Undo_SetNewStep(window, kernel, UNDO_OP_NONE);
    const Saved after = save();
    // Shows that the save notices the new identifier. Without it the equality after undo could
    // hold just because the file never changed.
    EXPECT_FALSE(after == before);
    ASSERT_EQ(Undo_Undo(kernel), 1);
    EXPECT_EQ(GetID(kernel, object), 0u);
    const Saved undone = save();
    EXPECT_TRUE(undone == before) << differences(before, undone);

    ASSERT_EQ(Undo_Redo(kernel), 1);
    // Redo brings back the same handle, not a new object, so references recorded by handle still
    // fit.
    EXPECT_EQ(GetID(kernel, object), id);
    EXPECT_EQ(listTexts(), (std::vector<std::string>{"K1\tKept", "M5\tMid", "Z9\tLast"}));
    EXPECT_GE(FindIDSlot(kernel, idsList, "M5", "Mid"), 0);
}

TEST_F(IdentifierUndoTest, ChangedIdentifierUndoneGivesTheSameDocument)
{
    const OBJHANDLE object = populate();
    const OBJHANDLE id = set(object, "A0", "First", 1, 1);
    ASSERT_NE(id, 0u);
    makeObject(layer0); // the texts are not drawn last
    const Saved before = save();
    Undo_SetNewStep(window, kernel, UNDO_OP_NONE);
    // A new code moves the identifier from first to last in the list and
    // redraws both texts.
    ASSERT_EQ(set(object, "ZZ", "Second name, longer", 0, 0, nullptr, 1), id);
    Undo_SetNewStep(window, kernel, UNDO_OP_NONE);
    EXPECT_EQ(listTexts(), (std::vector<std::string>{"K1\tKept", "Z9\tLast", "ZZ\tSecond name, longer"}));
    ASSERT_EQ(Undo_Undo(kernel), 1);
    // Putting back the old text is not enough, as the identifier had moved from slot 0 to slot 2.
    // Undo must also return it to its old slot, or the binary search would miss it and the saved
    // bytes would differ.
    EXPECT_EQ(listTexts(), (std::vector<std::string>{"A0\tFirst", "K1\tKept", "Z9\tLast"}))
        << "the list is in order again";
    const Saved undone = save();
    EXPECT_TRUE(undone == before) << differences(before, undone);
    for (const char *code : {"A0", "K1", "Z9"})
        EXPECT_GE(FindIDSlot(kernel, idsList, code, nullptr), 0) << code;

    ASSERT_EQ(Undo_Redo(kernel), 1);
    EXPECT_EQ(listTexts(), (std::vector<std::string>{"K1\tKept", "Z9\tLast", "ZZ\tSecond name, longer"}));
    EXPECT_GE(FindIDSlot(kernel, idsList, "ZZ", "Second name, longer"), 0);
    EXPECT_EQ(dataString(kernel, codeText(id)), "ZZ");
}

TEST_F(IdentifierUndoTest, RemovalUndoneBringsTheIdentifierBack)
{
    const OBJHANDLE object = populate();
    const OBJHANDLE id = set(object, "R", "Removed", 1, 1);
    ASSERT_NE(id, 0u);
    const OBJHANDLE t1 = codeText(id);
    Undo_SetNewStep(window, kernel, UNDO_OP_NONE);
    EXPECT_EQ(set(object, "", "", 0, 0, nullptr, 1), 0u);
    EXPECT_EQ(GetID(kernel, object), 0u);
    // The list now holds K1 and Z9, and "R" would go between them at slot 1. A miss gives the
    // complement of that slot, ~1 = -2, so a caller can learn the place for a new entry from it.
    EXPECT_EQ(FindIDSlot(kernel, idsList, "R", "Removed"), ~1) << "hidden, out of the list";
    ASSERT_EQ(Undo_Undo(kernel), 1);
    EXPECT_EQ(GetID(kernel, object), id);
    EXPECT_EQ(codeText(id), t1);
    EXPECT_EQ(FindOBJectByIDText(window, "R", "Removed"), object);
}

} // namespace

// Several identifiers of one step take texts that move them across one
// another in the list: undo and redo give back each list in text order and
// the same document.
TEST_F(IdentifierUndoTest, SeveralChangedIdentifiersOfOneStepComeBackInTextOrder)
{
    populate();
    // The codes start next to one another and end spread over the list: A4 and B0 before K1, M3
    // after it, Z5 before Z9 and ZZ last. Slots recorded for one change are thus shifted by the
    // others of the same step.
    const char *const before[] = {"C1", "C2", "C3", "C4", "C5"};
    const char *const after[] = {"Z5", "A4", "ZZ", "B0", "M3"};
    std::vector<OBJHANDLE> objects;
    for (const char *code : before) {
        objects.push_back(makeObject(layer0));
        ASSERT_NE(set(objects.back(), code, "n", 1, 0), 0u);
    }
    const OBJHANDLE fresh = makeObject(layer0); // the texts are not drawn last
    const std::vector<std::string> listBefore = listTexts();
    // std::string compares bytes as unsigned and the list as signed. The two orders agree here
    // because the texts hold plain ASCII only.
    ASSERT_TRUE(std::is_sorted(listBefore.begin(), listBefore.end()));
    const Saved saved = save();

    Undo_SetNewStep(window, kernel, UNDO_OP_NONE);
    for (size_t i = 0; i < objects.size(); ++i)
        ASSERT_NE(set(objects[i], after[i], "n", 1, 0, nullptr, 1), 0u) << after[i];
    // An identifier made new in the same step as the changes, so undo has to remove one entry and
    // move five others back.
    ASSERT_NE(set(fresh, "D7", "new", 1, 0, nullptr, 1), 0u);
    Undo_SetNewStep(window, kernel, UNDO_OP_NONE);
    const std::vector<std::string> listAfter = listTexts();
    ASSERT_TRUE(std::is_sorted(listAfter.begin(), listAfter.end()));
    ASSERT_NE(listAfter, listBefore);

    // The second round undoes what a redo has built, which would fail if the redo had restored the
    // texts without what a further undo needs.
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(Undo_Undo(kernel), 1);
        EXPECT_EQ(listTexts(), listBefore) << "round " << round;
        const Saved undone = save();
        EXPECT_TRUE(undone == saved) << differences(saved, undone);
        for (const char *code : before)
            EXPECT_GE(FindIDSlot(kernel, idsList, code, "n"), 0) << code;
        ASSERT_EQ(Undo_Redo(kernel), 1);
        EXPECT_EQ(listTexts(), listAfter) << "round " << round;
        for (const char *code : after)
            EXPECT_GE(FindIDSlot(kernel, idsList, code, "n"), 0) << code;
    }
}

// An identifier made in a step and given its name in the same step redraws
// its code text, which that step made: undo and redo give the documents
// before and after the step.
TEST_F(IdentifierUndoTest, IdentifierMadeAndNamedInOneStepUndoesAndRedoesWhole)
{
    const OBJHANDLE object = populate();
    // A code text that was there before the step opens. It is the counterpart to the text made
    // inside the step when Undo_AddedLately is asked below.
    const OBJHANDLE older =
        codeText(GetNthReferenced(kernel, idsList, FindIDSlot(kernel, idsList, "K1", "Kept")));
    ASSERT_NE(older, 0u);
    makeObject(layer0); // the texts are not drawn last
    const Saved before = save();
    Undo_SetNewStep(window, kernel, UNDO_OP_NONE);
    const OBJHANDLE id = set(object, "M5", "", 1, 0, nullptr, 1);
    ASSERT_NE(id, 0u);
    const OBJHANDLE made = codeText(id);
    ASSERT_NE(made, 0u);
    EXPECT_TRUE(Undo_AddedLately(kernel, made, 64)) << "the open step made it";
    // The last argument limits how many records are looked at, so with 0 even a text made a moment
    // ago is not found.
    EXPECT_FALSE(Undo_AddedLately(kernel, made, 0)) << "looked at no record";
    EXPECT_FALSE(Undo_AddedLately(kernel, older, 64)) << "an older step made it";
    // Show 0 for the code redraws a text that the same open step has made, and show 1 for the name
    // makes a second one. Undo then has to remove an object that was both added and changed in one
    // step, and redo has to give it its final state.
    ASSERT_EQ(set(object, nullptr, "Mid", 0, 1, nullptr, 1), id);
    Undo_SetNewStep(window, kernel, UNDO_OP_NONE);
    EXPECT_FALSE(Undo_AddedLately(kernel, made, 64)) << "the step is closed";
    const Saved after = save();
    ASSERT_FALSE(after == before);

    ASSERT_EQ(Undo_Undo(kernel), 1);
    const Saved undone = save();
    EXPECT_TRUE(undone == before) << differences(before, undone);
    ASSERT_EQ(Undo_Redo(kernel), 1);
    const Saved redone = save();
    EXPECT_TRUE(redone == after) << differences(after, redone);
}

// Random SetID calls (new, renamed, shown, hidden, removed, refused) with
// undo and redo among them: after every call the list stays in strict text
// order with every identifier found by its texts, every object carries at
// most one identifier that names it back, and every text object belongs to
// its identifier.
TEST_F(IdentifierUndoTest, RandomCallsKeepTheListAndLinksWhole)
{
    populate();
    std::vector<OBJHANDLE> objects;
    for (int i = 0; i < 8; ++i)
        objects.push_back(makeObject(layer0, {i * 20, 0, i * 20 + 10, 10}));
    // The few parts make equal texts, and so refusals, likely among eight objects. The list also
    // has the empty part, null for "keep", a space, and 0xE9, which sorts below the letters as a
    // signed byte.
    const char *const parts[] = {"", "A", "A1", "B", "\xE9", "A\xE9", "Oak", "Ash", "A B", nullptr};
    const int shows[] = {-1, 0, 1};
    // The seed is fixed, and the standard fixes the numbers this generator gives. Together with
    // the plain remainder in pick, this repeats the same calls in each run, so a failing step can
    // be run again.
    std::mt19937 random(20261217);
    const auto pick = [&](auto &array) -> auto & { return array[random() % std::size(array)]; };
    // Checks the rules that must hold between calls. Its assertions return only from this lambda,
    // which is why the loop asks HasFatalFailure after it.
    const auto check = [&](const std::string &what) {
        const std::vector<OBJHANDLE> ids = targets(idsList, REF_IDLIST_MEMBER);
        // Each neighbour must be strictly smaller than the next, which rules out two identifiers
        // with the same text as well as a wrong order.
        for (size_t i = 1; i < ids.size(); ++i)
            ASSERT_LT(IdTextCompare(text(ids[i - 1]).c_str(), text(ids[i]).c_str()), 0)
                << what << ": " << text(ids[i - 1]) << " / " << text(ids[i]);
        for (OBJHANDLE id : ids) {
            char code[ID_CODE_MAX + 1] = {}, name[ID_NAME_MAX + 1] = {};
            OBJHANDLE list = 0, t1 = 0, t2 = 0;
            GetIDOBJs(kernel, id, code, name, nullptr, &list, nullptr, &t1, &t2);
            ASSERT_EQ(list, idsList) << what;
            // An empty part is passed as "" and not as null, so the search uses the full text. An
            // identifier with just the name "Oak" is looked up as "\tOak" and must be found in its
            // own slot.
            const int32_t slot = FindIDSlot(kernel, idsList, code, name);
            ASSERT_GE(slot, 0) << what << ": " << text(id);
            ASSERT_EQ(GetNthReferenced(kernel, idsList, slot), id) << what;
            // Links are followed both ways: the carrier named by the identifier must name it back,
            // and so must each text. A change that updates one side only fails here.
            for (OBJHANDLE user : targets(id, REF_ID_USER))
                ASSERT_EQ(GetID(kernel, user), id) << what;
            if (t1)
                ASSERT_EQ(FirstReference(kernel, t1, REF_ID_TEXT1_BACK, nullptr), id) << what;
            if (t2)
                ASSERT_EQ(FirstReference(kernel, t2, REF_ID_TEXT2_BACK, nullptr), id) << what;
        }
        for (OBJHANDLE object : objects) {
            ASSERT_LE(targets(object, REF_ID).size(), 1u) << what;
            if (const OBJHANDLE id = GetID(kernel, object)) {
                const std::vector<OBJHANDLE> users = targets(id, REF_ID_USER);
                ASSERT_NE(std::find(users.begin(), users.end(), object), users.end()) << what;
                ASSERT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << what << ": not listed";
            }
        }
    };
    // The saved document at each step of the history, and where undo and
    // redo stand in it: undo and redo give back the bytes of their step, and
    // a call that records nothing changes nothing.
    std::vector<Saved> states{save()};
    // The index of the saved state that the document should match now. States before it can be
    // reached by undo, those after it by redo.
    size_t at = 0;
    for (int step = 0; step < 200; ++step) {
        const unsigned action = random() % 10;
        std::string what = "step " + std::to_string(step);
        if (action == 0) {
            what += " undo";
            // The assertion compares the old index and then lowers it. An undo that reports
            // success at state 0 therefore fails at once, as there is no earlier state to go back
            // to.
            if (Undo_Undo(kernel))
                ASSERT_GT(at--, 0u) << what;
        } else if (action == 1) {
            what += " redo";
            if (Undo_Redo(kernel))
                ASSERT_LT(++at, states.size()) << what;
        } else {
            const OBJHANDLE object = pick(objects);
            const char *code = pick(parts), *name = pick(parts);
            const int sc = pick(shows), sn = pick(shows);
            what += std::string(" set ") + (code ? code : "(null)") + "/" + (name ? name : "(null)") + " " +
                    std::to_string(sc) + std::to_string(sn);
            // The undo position tells whether the call recorded anything. A refused call, or one
            // that had nothing to change, leaves it as it was and must add no state.
            const int before = Undo_GetPositionCurStep(kernel);
            int error = 0;
            set(object, code, name, sc, sn, &error, 1);
            if (Undo_GetPositionCurStep(kernel) != before) {
                Undo_SetNewStep(window, kernel, 260);
                // A recorded call ends the line of redo. With five states and the index at 2, the
                // index becomes 3, states 0 to 2 are kept, and the new save becomes state 3.
                states.resize(++at);
                states.push_back(save());
            }
        }
        check(what);
        if (HasFatalFailure())
            return;
        // Compared after each action, calls that recorded nothing included. For those the index
        // has not moved, so even an unrecorded change to the document would show up as a
        // difference.
        const Saved now = save();
        ASSERT_TRUE(now == states[at]) << what << ":" << differences(states[at], now);
    }
}
