#include "engine/presentation/data_links.h"

#include "engine/kernel/number_format.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/references.h"
#include "engine/kernel/window_record.h"
#include "engine/presentation/pres_records.h"
#include "engine/presentation/spreadsheet_link.h"
#include "engine/kernel/put_if_asked.h"
#include "platform/automation_bstr.h"
#include "platform/clipboard.h"
#include "platform/global_memory.h"
#include "platform/window.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>

namespace {

constexpr int kClipboardAttempts = 10;
constexpr int kClipboardIntervalMs = 20;

// Rows written into one malloc'ed block that grows by doubling; handed out
// as it stands. A block that cannot grow makes the result no data.
class RowWriter {
public:
    ~RowWriter() { std::free(block_); }
    void reserve(size_t n) { grow(n); }
    void add(std::string_view text)
    {
        if (failed_ || !grow(used_ + text.size() + 2))
            return;
        char *at = block_ + used_;
        if (!text.empty()) {
            std::memcpy(at, text.data(), text.size());
            // A NUL inside a cell would end the row early for every reader.
            if (std::memchr(at, 0, text.size()))
                std::replace(at, at + text.size(), '\0', ' ');
        }
        at[text.size()] = '\0';
        at[text.size() + 1] = '\n';
        used_ += text.size() + 2;
        ++count_;
    }
    // Rows given as lines each ended by CR LF, the whole of text: the
    // lines are copied in one block and each CR LF, as long as a row's
    // end, becomes it in place. A CR without its LF stays in the text.
    void addCrLfLines(std::string_view text)
    {
        if (failed_ || text.empty() || !grow(used_ + text.size()))
            return;
        char *at = block_ + used_;
        char *end = at + text.size();
        std::memcpy(at, text.data(), text.size());
        if (std::memchr(at, 0, text.size()))
            std::replace(at, end, '\0', ' ');
        for (char *p = at; (p = static_cast<char *>(std::memchr(p, '\r', size_t(end - p))));) {
            if (p + 1 < end && p[1] == '\n') {
                *p = '\0';
                ++count_;
            }
            ++p;
        }
        used_ += text.size();
    }
    int32_t count() const { return count_; }
    char *release()
    {
        if (failed_ || !grow(used_ + 1))
            return nullptr;
        block_[used_] = 0;
        char *out = block_;
        block_ = nullptr;
        return out;
    }

private:
    bool grow(size_t need)
    {
        if (need <= capacity_)
            return true;
        size_t capacity = std::max<size_t>(capacity_ * 2, 1024);
        while (capacity < need)
            capacity *= 2;
        char *bigger = static_cast<char *>(std::realloc(block_, capacity));
        if (!bigger) {
            failed_ = true;
            return false;
        }
        block_ = bigger;
        capacity_ = capacity;
        return true;
    }

    char *block_ = nullptr;
    size_t used_ = 0, capacity_ = 0;
    int32_t count_ = 0;
    bool failed_ = false;
};

struct ValueArray {
    const VARIANT *const *elements;
    int32_t count;
};

std::mutex &arraysMutex()
{
    static std::mutex m;
    return m;
}

std::map<uint32_t, ValueArray> &arrays()
{
    static std::map<uint32_t, ValueArray> a;
    return a;
}

std::string variantText(const VARIANT &v, int depth)
{
    const bool byRef = (v.vt & VT_BYREF) != 0;
    switch (v.vt & VT_TYPEMASK) {
    case VT_I2:
        return byRef ? (v.piVal ? std::to_string(*v.piVal) : std::string()) : std::to_string(v.iVal);
    case VT_I4:
        return byRef ? (v.plVal ? std::to_string(*v.plVal) : std::string()) : std::to_string(v.lVal);
    case VT_R4:
        return byRef ? (v.pfltVal ? CNumberFixed(*v.pfltVal, 2) : std::string()) : CNumberFixed(v.fltVal, 2);
    case VT_R8:
        return byRef ? (v.pdblVal ? CNumberFixed(*v.pdblVal, 2) : std::string()) : CNumberFixed(v.dblVal, 2);
    case VT_BSTR: {
        // Only a string is held to the row text's length: a number's row
        // keeps every digit (the largest doubles print with over 300), as a
        // number cut to 255 characters would read back as another value.
        const BSTR s = byRef ? (v.pbstrVal ? *v.pbstrVal : nullptr) : v.bstrVal;
        std::string text = s ? BstrToWindows1252(s) : std::string();
        if (text.size() > kVariantRowLimit)
            text.resize(kVariantRowLimit);
        return text;
    }
    case VT_VARIANT:
        if (byRef && v.pvarVal && depth < 8)
            return variantText(*v.pvarVal, depth + 1);
        return {};
    default:
        return {};
    }
}

struct ColumnContext {
    OBJectKernel *kernel = nullptr;
    PresColumnRecord column{};
    OBJHANDLE descr = 0;
};

bool columnContext(HWND window, OBJHANDLE column, ColumnContext *c)
{
    const _WNDRES *rec = GetWndRes(window);
    if (!rec || !rec->kernel || !PresColumnRead(rec->kernel, column, &c->column))
        return false;
    c->kernel = rec->kernel;
    int32_t pos = -1;
    c->descr = FirstReference(rec->kernel, column, REF_PRES_COLUMN_BACK, &pos);
    return true;
}

// The conversation of a spreadsheet column when it can be trusted: opened
// in this process for the column's presentation, alive, about the column's
// topic; 0 otherwise (the read then comes from the clipboard).
HCONV trustedConversation(const ColumnContext &c)
{
    const HCONV conversation = c.column.conversation;
    std::string topic;
    if (!conversation || !PresConversationServes(conversation, c.kernel, c.descr) ||
        !DdeConversationTopic(conversation, &topic))
        return 0;
    const std::string own(c.column.topic, strnlen(c.column.topic, sizeof c.column.topic));
    return topic == own ? conversation : 0;
}

int32_t firstRowOf(uint32_t link) { return int32_t(link & 0xFFFF); }
int32_t lastRowOf(uint32_t link) { return int32_t(link >> 16); }

// Reads the lists of a column's link: its numbered columns (the key column
// and those beside it) and the column's own values. A column whose link is
// of no kind read here reads nothing.
class LinkReader {
public:
    LinkReader(HWND window, const ColumnContext &c)
        : window_(window), r_(c.column), conversation_(r_.linkType == LINK_DDE ? trustedConversation(c) : 0)
    {
    }

    bool Readable() const
    {
        return r_.linkType == LINK_SHEET || r_.linkType == LINK_DDE || r_.linkType == LINK_CLIPBOARD ||
               r_.linkType == LINK_VARIANT;
    }

    char *Numbered(int32_t column, int32_t *count) const
    {
        switch (r_.linkType) {
        case LINK_SHEET:
            return ReadSheetColumn(HWND(r_.link), column, count);
        case LINK_DDE:
            return ReadDdeColumn(conversation_, column, firstRowOf(r_.link), lastRowOf(r_.link), count);
        case LINK_CLIPBOARD:
            return ReadClipboardColumn(window_, column, count);
        case LINK_VARIANT:
            return ReadVariantColumn(uint32_t(column), count);
        default:
            return nullptr;
        }
    }

    // A sheet finds the values' column by the column's name; value arrays
    // give the values' array in the link.
    char *Values(int32_t *count) const
    {
        switch (r_.linkType) {
        case LINK_SHEET: {
            const HWND sheet = HWND(r_.link);
            const LRESULT index =
                PresIsSheetWindow(sheet) ? SendMessageA(sheet, SHEET_COLUMN_OF_NAME, 0, LPARAM(r_.name)) : -1;
            return index >= 0 ? ReadSheetColumn(sheet, int32_t(index), count) : nullptr;
        }
        case LINK_VARIANT:
            return ReadVariantColumn(r_.link, count);
        default:
            return Numbered(r_.valueColumn, count);
        }
    }

private:
    HWND window_;
    const PresColumnRecord &r_;
    HCONV conversation_;
};

} // namespace

void PresRowsFree(char *rows) { std::free(rows); }

namespace {

std::mutex &sheetsMutex()
{
    static std::mutex m;
    return m;
}

std::set<HWND> &sheets()
{
    static std::set<HWND> s;
    return s;
}

} // namespace

void PresSheetWindowRegister(HWND sheet)
{
    std::lock_guard lock(sheetsMutex());
    if (sheet)
        sheets().insert(sheet);
}

void PresSheetWindowUnregister(HWND sheet)
{
    std::lock_guard lock(sheetsMutex());
    sheets().erase(sheet);
}

bool PresIsSheetWindow(HWND sheet)
{
    {
        std::lock_guard lock(sheetsMutex());
        if (!sheets().count(sheet))
            return false;
    }
    return IsWindow(sheet) != 0;
}

std::vector<std::string_view> PresRowsSplit(const char *rows, int32_t count)
{
    std::vector<std::string_view> out;
    if (!rows)
        return out;
    for (int32_t i = 0; i < count; ++i) {
        const size_t n = std::strlen(rows);
        out.emplace_back(rows, n);
        rows += n + 2;
    }
    return out;
}

uint32_t PresValueArrayRegister(const VARIANT *const *elements, int32_t count)
{
    static uint32_t next = 1;
    std::lock_guard lock(arraysMutex());
    const uint32_t id = next++;
    arrays()[id] = {elements, count};
    return id;
}

void PresValueArrayUnregister(uint32_t id)
{
    std::lock_guard lock(arraysMutex());
    arrays().erase(id);
}

char *SplitTextColumn(std::string_view text, int32_t column, int32_t *count)
{
    RowWriter rows;
    rows.reserve(text.size() / 8 + 64);
    const char *p = text.data();
    const char *end = p + text.size();
    while (p < end) {
        // The line ends at its first CR or LF.
        const void *lf = std::memchr(p, '\n', size_t(end - p));
        const char *lineEnd = lf ? static_cast<const char *>(lf) : end;
        if (const void *cr = std::memchr(p, '\r', size_t(lineEnd - p)))
            lineEnd = static_cast<const char *>(cr);
        // The cell at the index.
        std::string_view cell(p, size_t(lineEnd - p));
        bool found = column >= 0;
        for (int32_t i = 0; found && i < column; ++i) {
            const size_t tab = cell.find('\t');
            found = tab != cell.npos;
            cell.remove_prefix(found ? tab + 1 : 0);
        }
        rows.add(found ? cell.substr(0, cell.find('\t')) : std::string_view());
        p = lineEnd;
        if (p < end) {
            if (*p == '\r' && p + 1 < end && p[1] == '\n')
                ++p;
            ++p;
        }
    }
    PutIfAsked(count, rows.count());
    return rows.release();
}

extern "C" {

char *ReadSheetColumn(HWND sheet, int32_t column, int32_t *count)
{
    if (!PresIsSheetWindow(sheet))
        return nullptr;
    const LRESULT answer = SendMessageA(sheet, SHEET_ROW_COUNT, 0, 0);
    if (answer == 0)
        return nullptr;
    const int32_t rowCount = int32_t(HIWORD(uintptr_t(answer)));
    RowWriter rows;
    for (int32_t row = 0; row < rowCount; ++row) {
        SheetCell cell{};
        cell.row = row;
        cell.column = column;
        SendMessageA(sheet, SHEET_CELL_TEXT, 0, LPARAM(&cell));
        cell.text[sizeof cell.text - 1] = 0;
        rows.add(cell.text);
    }
    PutIfAsked(count, rows.count());
    return rows.release();
}

char *ReadDdeColumn(HCONV conversation, int32_t column, int32_t firstRow, int32_t lastRow, int32_t *count)
{
    char row = 'R', col = 'C';
    PresDdeLetters(&row, &col);
    char item[64];
    if (firstRow != 0)
        std::snprintf(item, sizeof item, "%c%d%c%lld:%c%d%c%lld", row, firstRow, col, (long long)column + 1,
                      row, lastRow, col, (long long)column + 1);
    else
        std::snprintf(item, sizeof item, "%c%lld", col, (long long)column + 1);
    HDDEDATA data = 0;
    const DWORD instance = PresDdeInstance();
    if (conversation && instance) {
        const HSZ hsz = DdeCreateStringHandleA(instance, item, CP_WINANSI);
        data = DdeClientTransaction(nullptr, 0, conversation, hsz, CF_TEXT, XTYP_REQUEST,
                                    kDdeRequestTimeoutMs, nullptr);
        DdeFreeStringHandle(instance, hsz);
    }
    if (!data)
        return ReadClipboardColumn(0, column, count);
    DWORD size = 0;
    const char *bytes = reinterpret_cast<const char *>(DdeAccessData(data, &size));
    // Every line ended by CR LF is a row; text after the last one is not.
    const std::string_view answer = bytes ? std::string_view(bytes, size) : std::string_view();
    const size_t last = answer.rfind("\r\n");
    RowWriter rows;
    rows.addCrLfLines(answer.substr(0, last == answer.npos ? 0 : last + 2));
    DdeUnaccessData(data);
    DdeFreeDataHandle(data);
    PutIfAsked(count, rows.count());
    return rows.release();
}

char *ReadClipboardColumn(HWND, int32_t column, int32_t *count)
{
    if (!IsClipboardFormatAvailable(CF_TEXT))
        return nullptr;
    if (!OpenClipboardRetry(0, kClipboardAttempts, kClipboardIntervalMs))
        return SplitTextColumn({}, column, count);
    char *rows = nullptr;
    const HGLOBAL data = GetClipboardData(CF_TEXT);
    const char *p = data ? static_cast<const char *>(GlobalLock(data)) : nullptr;
    // Split where the clipboard keeps the text, without a copy of it.
    rows = SplitTextColumn(p ? std::string_view(p, strnlen(p, GlobalSize(data))) : std::string_view(), column,
                           count);
    if (p)
        GlobalUnlock(data);
    CloseClipboard();
    return rows;
}

char *ReadVariantColumn(uint32_t array, int32_t *count)
{
    ValueArray a{};
    {
        std::lock_guard lock(arraysMutex());
        const auto it = arrays().find(array);
        if (it == arrays().end())
            return nullptr;
        a = it->second;
    }
    if (!a.elements || a.count < 1)
        return nullptr;
    RowWriter rows;
    for (int32_t i = 0; i < a.count; ++i) {
        rows.add(a.elements[i] ? variantText(*a.elements[i], 0) : std::string());
    }
    PutIfAsked(count, rows.count());
    return rows.release();
}

int32_t ReadColKeysValues(HWND window, OBJHANDLE column, char **keys, char **values)
{
    ColumnContext c;
    if (!keys || !values || !columnContext(window, column, &c))
        return 0;
    const LinkReader link(window, c);
    if (!link.Readable())
        return 0;
    // Lists of one column may come with different numbers of rows (value
    // arrays of automation): the count is that of the shortest, so that no
    // reader walks past the end of a list.
    int32_t nk = 0, nv = 0;
    *keys = link.Numbered(c.column.keyColumn, &nk);
    *values = link.Values(&nv);
    return *keys && *values ? std::min(nk, nv) : 0;
}

int32_t ReadColXYValues(HWND window, OBJHANDLE column, char **x, char **values, char **y)
{
    ColumnContext c;
    if (!x || !values || !y || !columnContext(window, column, &c))
        return 0;
    const LinkReader link(window, c);
    if (!link.Readable())
        return 0;
    const PresColumnRecord &r = c.column;
    int32_t nx = 0, ny = 0, nv = 0;
    *x = link.Numbered(r.keyColumn, &nx);
    // The y list stands beside the x list; value arrays name its array in
    // the value column's word.
    // The last index a document can store has no column beside it.
    if (r.linkType == LINK_VARIANT || r.keyColumn < INT32_MAX)
        *y = link.Numbered(r.linkType == LINK_VARIANT ? r.valueColumn : r.keyColumn + 1, &ny);
    else
        *y = nullptr;
    *values = link.Values(&nv);
    return *x && *y && *values ? std::min({nx, ny, nv}) : 0;
}

} // extern "C"
