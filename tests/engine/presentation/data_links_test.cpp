// The column readers on small fixtures: a data-sheet window answering its
// messages, clipboard text (also other programs' and damaged text), and
// automation value arrays.
#include "engine/kernel/graph_classes.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/references.h"
#include "engine/presentation/data_links.h"
#include "engine/presentation/pres_records.h"
#include "platform/automation_bstr.h"
#include "platform/text_codec.h"
#include "platform/window.h"
#include "tests/engine/presentation/clipboard_fixture.h"
#include "tests/engine/presentation/presentation_window_fixture.h"

#include <QClipboard>
#include <QGuiApplication>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Rows = std::vector<std::string_view>;

// The rows of a buffer, freed here.
struct Read {
    char *rows = nullptr;
    int32_t count = -7; // "not set"
    ~Read() { PresRowsFree(rows); }
    Rows split() const { return PresRowsSplit(rows, count); }
};

// A data-sheet window over a table of cells (row-major, row 0 first).
struct Sheet {
    std::vector<std::string> names;
    std::vector<std::vector<std::string>> cells;
    LRESULT rowAnswer = -1; // -1: the row count in the high word
    bool fillWholeField = false;
    std::vector<int32_t> columnsAsked;
    HWND window = 0;

    Sheet()
    {
        makeWindow();
        PresSheetWindowRegister(window);
    }
    ~Sheet()
    {
        PresSheetWindowUnregister(window);
        DestroyWindow(window);
    }
    void makeWindow()
    {
        window = CreateHeadlessWindow([this](HWND, UINT msg, WPARAM, LPARAM l) -> LRESULT {
            switch (msg) {
            case SHEET_COLUMN_OF_NAME:
                for (size_t i = 0; i < names.size(); ++i)
                    if (names[i] == reinterpret_cast<const char *>(l))
                        return LRESULT(i);
                return -1;
            case SHEET_ROW_COUNT:
                return rowAnswer >= 0 ? rowAnswer : LRESULT(cells.size()) << 16;
            case SHEET_CELL_TEXT: {
                auto *cell = reinterpret_cast<SheetCell *>(l);
                columnsAsked.push_back(cell->column);
                if (fillWholeField) {
                    std::memset(cell->text, 'x', sizeof cell->text);
                    return 0;
                }
                const auto &row = cells.at(size_t(cell->row));
                const std::string text =
                    cell->column >= 0 && size_t(cell->column) < row.size() ? row[size_t(cell->column)] : "";
                std::snprintf(cell->text, sizeof cell->text, "%s", text.c_str());
                return 0;
            }
            default:
                return 0;
            }
        });
    }
};

class DataLinksTest : public AttachedPresentationWindowTest {
protected:
    void TearDown() override
    {
        ClipboardContent::Clear();
        AttachedPresentationWindowTest::TearDown();
    }
    OBJHANDLE column(const char *name, uint16_t linkType, uint32_t link, int32_t key, int32_t value)
    {
        if (!descr)
            descr = CreatePresDescr(rec.kernel, 1029, "p");
        const OBJHANDLE c = CreatePresCol(rec.kernel, descr);
        FillPresCol(rec.kernel, c, value, name, int32_t(link), linkType, "", key);
        return c;
    }
    OBJHANDLE descr = 0;
    std::vector<char *> held;
};

TEST_F(DataLinksTest, SheetColumns)
{
    Sheet sheet;
    sheet.names = {"Id", "Sales", "Staff"};
    sheet.cells = {{"a1", "10", "3"}, {"b2", "20", "4"}};
    {
        Read r;
        r.rows = ReadSheetColumn(sheet.window, 1, &r.count);
        EXPECT_EQ(r.split(), (Rows{"10", "20"}));
    }
    // Keys from the key column, values from the column of the name.
    const OBJHANDLE c = column("Staff", LINK_SHEET, sheet.window, 0, 99);
    Read keys, values;
    keys.count = 0;
    EXPECT_EQ(ReadColKeysValues(window, c, &keys.rows, &values.rows), 2);
    values.count = keys.count = 2;
    EXPECT_EQ(keys.split(), (Rows{"a1", "b2"}));
    EXPECT_EQ(values.split(), (Rows{"3", "4"}));
}

TEST_F(DataLinksTest, SheetEdgeCases)
{
    Sheet sheet;
    sheet.names = {"Id", "Sales"};
    sheet.cells = {{"a1", "10"}};
    // A sheet with nothing to offer: no buffer, the count not set.
    sheet.rowAnswer = 0;
    Read none;
    none.rows = ReadSheetColumn(sheet.window, 0, &none.count);
    EXPECT_EQ(none.rows, nullptr);
    EXPECT_EQ(none.count, -7);
    // An answer below 0x10000: an empty buffer and no rows.
    sheet.rowAnswer = 0xFFFF;
    Read empty;
    empty.rows = ReadSheetColumn(sheet.window, 0, &empty.count);
    EXPECT_NE(empty.rows, nullptr);
    EXPECT_EQ(empty.count, 0);
    // A cell filling its whole field is cut to 255 characters.
    sheet.rowAnswer = -1;
    sheet.fillWholeField = true;
    Read full;
    full.rows = ReadSheetColumn(sheet.window, 0, &full.count);
    ASSERT_EQ(full.count, 1);
    EXPECT_EQ(full.split()[0], std::string(255, 'x'));
    // A name the sheet does not know gives no value rows and no read of
    // column -1.
    sheet.fillWholeField = false;
    sheet.columnsAsked.clear();
    const OBJHANDLE c = column("Unknown", LINK_SHEET, sheet.window, 0, 0);
    Read keys, values;
    EXPECT_EQ(ReadColKeysValues(window, c, &keys.rows, &values.rows), 0);
    EXPECT_EQ(values.rows, nullptr);
    EXPECT_NE(keys.rows, nullptr);
    EXPECT_EQ(std::count(sheet.columnsAsked.begin(), sheet.columnsAsked.end(), -1), 0);
    // A window that is gone, or one that is no sheet (ids from a
    // document), reads nothing and is sent nothing.
    int sentToOther = 0;
    const HWND other = CreateHeadlessWindow([&](HWND, UINT, WPARAM, LPARAM) -> LRESULT {
        ++sentToOther;
        return 5 << 16;
    });
    for (const HWND bad : {HWND(0x7FFFFFF0), other}) {
        const OBJHANDLE c2 = column("Sales", LINK_SHEET, bad, 0, 0);
        Read k2, v2;
        EXPECT_EQ(ReadColKeysValues(window, c2, &k2.rows, &v2.rows), 0);
        EXPECT_EQ(k2.rows, nullptr);
        EXPECT_EQ(v2.rows, nullptr);
        Read direct;
        direct.rows = ReadSheetColumn(bad, 0, &direct.count);
        EXPECT_EQ(direct.rows, nullptr);
    }
    EXPECT_EQ(sentToOther, 0);
    DestroyWindow(other);
    // A sheet window that was closed.
    Sheet closed;
    DestroyWindow(closed.window);
    Read afterClose;
    afterClose.rows = ReadSheetColumn(closed.window, 0, &afterClose.count);
    EXPECT_EQ(afterClose.rows, nullptr);
}

TEST_F(DataLinksTest, ClipboardColumnReadTwiceSeesTheSameText)
{
    ClipboardContent clip;
    ASSERT_TRUE(clip.PutText("A\tB\r\n1\t2\r\n"));
    Read first, second;
    first.rows = ReadClipboardColumn(window, 1, &first.count);
    second.rows = ReadClipboardColumn(0, 0, &second.count);
    EXPECT_EQ(first.split(), (Rows{"B", "2"}));
    EXPECT_EQ(second.split(), (Rows{"A", "1"}));
    // Keys and values of a clipboard column.
    const OBJHANDLE c = column("v", LINK_CLIPBOARD, 0, 1, 0);
    Read keys, values;
    EXPECT_EQ(ReadColKeysValues(window, c, &keys.rows, &values.rows), 2);
    keys.count = values.count = 2;
    EXPECT_EQ(keys.split(), (Rows{"B", "2"}));
    EXPECT_EQ(values.split(), (Rows{"A", "1"}));
}

TEST_F(DataLinksTest, ClipboardTextOfAnyShape)
{
    struct Case {
        const char *what;
        std::string text;
        int32_t column;
        Rows want;
    };
    const Case cases[] = {
        {"ragged rows", "a\tb\tc\r\nd\r\ne\tf\r\n", 1, {"b", "", "f"}},
        {"no tabs", "one\r\ntwo\r\n", 0, {"one", "two"}},
        {"no tabs, a column beyond", "one\r\ntwo\r\n", 2, {"", ""}},
        {"LF-only lines", "a\tb\nc\td\n", 1, {"b", "d"}},
        {"CR-only lines", "a\tb\rc\td\r", 0, {"a", "c"}},
        {"no end after the last line", "a\tb\r\nc\td", 1, {"b", "d"}},
        {"an empty line", "a\r\n\r\nb\r\n", 0, {"a", "", "b"}},
        {"empty text", "", 0, {}},
        {"a negative column", "a\tb\r\n", -1, {""}},
    };
    for (const Case &c : cases) {
        ClipboardContent clip;
        ASSERT_TRUE(clip.PutText(c.text));
        Read r;
        r.rows = ReadClipboardColumn(0, c.column, &r.count);
        ASSERT_NE(r.rows, nullptr) << c.what;
        EXPECT_EQ(r.count, int32_t(c.want.size())) << c.what;
        EXPECT_EQ(r.split(), c.want) << c.what;
    }
    // No text at all: no buffer, the count not set.
    ClipboardContent::Clear();
    Read none;
    none.rows = ReadClipboardColumn(0, 0, &none.count);
    EXPECT_EQ(none.rows, nullptr);
    EXPECT_EQ(none.count, -7);
}

TEST_F(DataLinksTest, ClipboardTextOfAnotherProgramAndAHugeCell)
{
    // Another program's text goes through the clipboard's conversion to
    // Windows-1252; what has no character there does not end the cells.
    const QString other = QStringLiteral("id\t\u20AC5\t\u2713 ok\r\nx\ty\tz\r\n");
    QGuiApplication::clipboard()->setText(other);
    Read euro, check;
    euro.rows = ReadClipboardColumn(0, 1, &euro.count);
    check.rows = ReadClipboardColumn(0, 2, &check.count);
    ASSERT_EQ(euro.count, 2);
    EXPECT_EQ(euro.split(), (Rows{"\x80"
                                  "5",
                                  "y"}));
    ASSERT_EQ(check.count, 2);
    EXPECT_EQ(check.split()[0], ToWindows1252(QStringLiteral("\u2713 ok")));
    EXPECT_EQ(check.split()[1], "z");

    std::string huge(10 * 1024 * 1024, 'h');
    ClipboardContent clip;
    ASSERT_TRUE(clip.PutText("k\t" + huge + "\r\nk2\tsmall\r\n"));
    Read big;
    big.rows = ReadClipboardColumn(0, 1, &big.count);
    ASSERT_EQ(big.count, 2);
    EXPECT_EQ(big.split()[0].size(), huge.size());
    EXPECT_EQ(big.split()[1], "small");
}

TEST_F(DataLinksTest, VariantColumns)
{
    VARIANT empty{}, seven{}, half{}, single{}, byRef{}, text{}, other{}, longText{}, refToVariant{};
    VariantInit(&empty);
    seven.vt = VT_I4;
    seven.lVal = 7;
    half.vt = VT_R8;
    half.dblVal = 2.5;
    single.vt = VT_R4;
    single.fltVal = -0.125f;
    int32_t referenced = -42;
    byRef.vt = VT_I4 | VT_BYREF;
    byRef.plVal = &referenced;
    text.vt = VT_BSTR;
    text.bstrVal = BstrFromWindows1252("caf\xE9");
    other.vt = VT_BOOL;
    other.boolVal = -1;
    longText.vt = VT_BSTR;
    longText.bstrVal = BstrFromWindows1252(std::string(400, 'L'));
    refToVariant.vt = VT_VARIANT | VT_BYREF;
    refToVariant.pvarVal = &half;
    const VARIANT *elements[] = {&empty, &seven, &half,     &single,      &byRef,
                                 &text,  &other, &longText, &refToVariant};
    const uint32_t id = PresValueArrayRegister(elements, 9);
    Read r;
    r.rows = ReadVariantColumn(id, &r.count);
    EXPECT_EQ(r.split(),
              (Rows{"", "7", "2.50", "-0.12", "-42", "caf\xE9", "", std::string(255, 'L'), "2.50"}));

    // Automation columns: keys and values from their arrays.
    const VARIANT *keyElements[] = {&seven, &text};
    const VARIANT *valueElements[] = {&half, &byRef};
    const uint32_t keysId = PresValueArrayRegister(keyElements, 2);
    const uint32_t valuesId = PresValueArrayRegister(valueElements, 2);
    const OBJHANDLE c = column("v", LINK_VARIANT, valuesId, int32_t(keysId), 0);
    Read keys, values;
    EXPECT_EQ(ReadColKeysValues(window, c, &keys.rows, &values.rows), 2);
    keys.count = values.count = 2;
    EXPECT_EQ(keys.split(), (Rows{"7", "caf\xE9"}));
    EXPECT_EQ(values.split(), (Rows{"2.50", "-42"}));

    // Arrays of different lengths: the count is the shorter one's, so that
    // no reader walks past the end of a list.
    const VARIANT *oneKey[] = {&seven};
    const uint32_t shortKeys = PresValueArrayRegister(oneKey, 1);
    const OBJHANDLE uneven = column("u", LINK_VARIANT, valuesId, int32_t(shortKeys), 0);
    Read k1, v2;
    EXPECT_EQ(ReadColKeysValues(window, uneven, &k1.rows, &v2.rows), 1);
    k1.count = v2.count = 1;
    EXPECT_EQ(k1.split(), (Rows{"7"}));
    char *x = nullptr, *v = nullptr, *y = nullptr;
    const OBJHANDLE unevenXY = column("xy", LINK_VARIANT, valuesId, int32_t(keysId), int32_t(shortKeys));
    EXPECT_EQ(ReadColXYValues(window, unevenXY, &x, &v, &y), 1);
    PresRowsFree(x);
    PresRowsFree(v);
    PresRowsFree(y);
    PresValueArrayUnregister(shortKeys);

    // Unknown ids, empty arrays: no data.
    PresValueArrayUnregister(id);
    const uint32_t none = PresValueArrayRegister(elements, 0);
    for (uint32_t bad : {id, none, 0u}) {
        Read b;
        b.rows = ReadVariantColumn(bad, &b.count);
        EXPECT_EQ(b.rows, nullptr) << bad;
        EXPECT_EQ(b.count, -7) << bad;
    }
    PresValueArrayUnregister(none);
    PresValueArrayUnregister(keysId);
    PresValueArrayUnregister(valuesId);
    VariantClear(&text);
    VariantClear(&longText);
}

// Numbers at the ends of the double's range print with over 300 digits: their
// rows keep every digit and read back as the value handed over, where a row
// cut like a long string would read as a number 10^50 times smaller.
TEST_F(DataLinksTest, VariantNumbersKeepEveryDigit)
{
    const double values[] = {1e300, -1.7976931348623157e308, 3.4e38};
    VARIANT elements[3]{};
    elements[0].vt = VT_R8;
    elements[0].dblVal = values[0];
    elements[1].vt = VT_R8;
    elements[1].dblVal = values[1];
    elements[2].vt = VT_R4;
    elements[2].fltVal = float(values[2]);
    const VARIANT *pointers[] = {&elements[0], &elements[1], &elements[2]};
    const uint32_t id = PresValueArrayRegister(pointers, 3);
    Read r;
    r.rows = ReadVariantColumn(id, &r.count);
    ASSERT_EQ(r.count, 3);
    const Rows rows = r.split();
    for (size_t i = 0; i < 3; ++i) {
        const std::string row(rows[i]);
        SCOPED_TRACE(row);
        EXPECT_GT(row.size(), 38u);
        double read = 0;
        std::from_chars(row.data(), row.data() + row.size(), read);
        EXPECT_EQ(read, i == 2 ? double(float(values[2])) : values[i]);
    }
    PresValueArrayUnregister(id);
}

TEST_F(DataLinksTest, UnknownLinkTypesReadNothing)
{
    const OBJHANDLE c = column("v", 9, 0, 0, 0);
    char *keys = reinterpret_cast<char *>(1), *values = reinterpret_cast<char *>(1);
    EXPECT_EQ(ReadColKeysValues(window, c, &keys, &values), 0);
    EXPECT_EQ(keys, reinterpret_cast<char *>(1));
    EXPECT_EQ(values, reinterpret_cast<char *>(1));
    EXPECT_EQ(ReadColKeysValues(window, descr, &keys, &values), 0); // not a column
}

} // namespace

namespace {

// Columns placed by coordinates: X at the key index, Y after it (or the
// arrays named by the key and value words), values as for keyed columns.
TEST_F(DataLinksTest, CoordinateColumns)
{
    struct Result {
        Rows x, values, y;
    };
    auto readXY = [&](OBJHANDLE c, int32_t want) {
        char *x = nullptr, *v = nullptr, *y = nullptr;
        EXPECT_EQ(ReadColXYValues(window, c, &x, &v, &y), want);
        Result r{PresRowsSplit(x, want), PresRowsSplit(v, want), PresRowsSplit(y, want)};
        held.push_back(x);
        held.push_back(v);
        held.push_back(y);
        return r;
    };

    ClipboardContent clip;
    ASSERT_TRUE(clip.PutText("id\tE\tN\tpop\r\na\tW0.125\tN51.5\t10\r\nb\t1.5\t2.5\t20\r\n"));
    const Result fromClipboard = readXY(column("pop", LINK_CLIPBOARD, 0, 1, 3), 3);
    EXPECT_EQ(fromClipboard.x, (Rows{"E", "W0.125", "1.5"}));
    EXPECT_EQ(fromClipboard.y, (Rows{"N", "N51.5", "2.5"}));
    EXPECT_EQ(fromClipboard.values, (Rows{"pop", "10", "20"}));
    // The last index a document can store: no column beside it, no data,
    // and no index wrapping past it.
    char *x = nullptr, *v = nullptr, *y = nullptr;
    EXPECT_EQ(ReadColXYValues(window, column("pop", LINK_CLIPBOARD, 0, INT32_MAX, 3), &x, &v, &y), 0);
    EXPECT_EQ(y, nullptr);
    held.push_back(x);
    held.push_back(v);
    Read dde;
    dde.rows = ReadDdeColumn(0, INT32_MAX, 2, 40, &dde.count);
    EXPECT_EQ(dde.count, 3) << "a spreadsheet that cannot answer: the clipboard's lines";

    Sheet sheet;
    sheet.names = {"Id", "X", "Y", "Sales"};
    sheet.cells = {{"a", "100", "200", "7"}, {"b", "300", "400", "8"}};
    const Result fromSheet = readXY(column("Sales", LINK_SHEET, sheet.window, 1, 0), 2);
    EXPECT_EQ(fromSheet.x, (Rows{"100", "300"}));
    EXPECT_EQ(fromSheet.y, (Rows{"200", "400"}));
    EXPECT_EQ(fromSheet.values, (Rows{"7", "8"}));

    VARIANT x1{}, x2{}, y1{}, y2{}, v1{}, v2{};
    for (auto [v, n] : {std::pair{&x1, 1}, {&x2, 2}, {&y1, 3}, {&y2, 4}, {&v1, 5}, {&v2, 6}}) {
        v->vt = VT_I4;
        v->lVal = n;
    }
    const VARIANT *xs[] = {&x1, &x2}, *ys[] = {&y1, &y2}, *vs[] = {&v1, &v2};
    const uint32_t xId = PresValueArrayRegister(xs, 2), yId = PresValueArrayRegister(ys, 2),
                   vId = PresValueArrayRegister(vs, 2);
    const Result fromArrays = readXY(column("v", LINK_VARIANT, vId, int32_t(xId), int32_t(yId)), 2);
    EXPECT_EQ(fromArrays.x, (Rows{"1", "2"}));
    EXPECT_EQ(fromArrays.y, (Rows{"3", "4"}));
    EXPECT_EQ(fromArrays.values, (Rows{"5", "6"}));
    for (uint32_t id : {xId, yId, vId})
        PresValueArrayUnregister(id);
    for (char *p : held)
        PresRowsFree(p);
}

} // namespace
