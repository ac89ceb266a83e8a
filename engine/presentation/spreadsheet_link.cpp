/*
 * Links presentation columns to a spreadsheet over DDE and turns a copied range on the clipboard
 * into a wizard topic. ReadLinkTopic learns the letters that mark rows and columns from the link
 * item and reads the range with them. PresDdeConnect opens conversations, records which
 * presentations they serve and asks to be told of changes; a change arrives in PresDdeCallback and
 * goes through tellWindows to PresOnSheetChange. DisconnectPresColumns closes a conversation once
 * no presentation is left on it. The DDE instance, the link format and these records share one
 * lock, which is not held while presentations are actualized.
 */
#include "engine/presentation/spreadsheet_link.h"

#include "engine/kernel/graph_classes.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/gui_helpers.h"
#include "engine/kernel/module_startup.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/references.h"
#include "engine/kernel/settings.h"
#include "engine/kernel/window_record.h"
#include "engine/presentation/pres_records.h"
#include "engine/presentation/sheet_change.h"
#include "platform/beep.h"
#include "platform/clipboard.h"
#include "platform/ascii_case.h"
#include "platform/global_memory.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string_view>

namespace {

constexpr char kSubkey[] = "Presentations";
constexpr char kRowValue[] = "Excel Row";
constexpr char kColValue[] = "Excel Col";
constexpr int kClipboardAttempts = 10;
constexpr int kClipboardIntervalMs = 20;
// Names are dropped when a first-line cell runs longer than this.
constexpr size_t kNameLimit = 128;
// A copied range spanning more rows than this counts as whole columns.
constexpr int32_t kRowSpanLimit = 32000;

// Reached through withState, whose mutex is not recursive: a function passed to it must not call
// anything here that uses withState again.
struct State {
    std::mutex mutex;
    DWORD instance = 0;
    uint16_t linkFormat = 0;
    // Conversations opened here, with the presentations they serve.
    std::map<HCONV, std::set<std::pair<OBJectKernel *, OBJHANDLE>>> served;
    // Map windows whose presentations connected.
    std::set<HWND> windows;
};

State &state()
{
    static State s;
    return s;
}

// What f makes of the state, under its lock.
template <typename F>
auto withState(F &&f)
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    return f(s);
}

CONVCONTEXT g_context = {36, 0, 0, 0, 0, 0, {0, 0, 0}};

// The instance is created at the first need and then kept. PresDdeInstance only reads it, and so
// gives 0 until a connection has been tried.
DWORD ensureInstance()
{
    return withState([](State &s) {
        if (!s.instance)
            DdeInitializeA(&s.instance, PresDdeCallback, APPCMD_CLIENTONLY, 0);
        return s.instance;
    });
}

// The casts keep letters above 127 positive: 0xC4 is stored as 196. As a negative number it would
// fail the range test in PresDdeLetters.
void writeLetters(char row, char col)
{
    m_RegValueSet(kSubkey, kRowValue, int(uint8_t(row)));
    m_RegValueSet(kSubkey, kColValue, int(uint8_t(col)));
}

// The two codes left out above 0xC0 are the multiplication and division signs, which lie among the
// accented letters.
bool isLetter(unsigned char c)
{
    // Letters of Windows-1252: ASCII, and the accented ones above 0xC0.
    return IsAsciiLetter(char(c)) || (c >= 0xC0 && c != 0xD7 && c != 0xF7) || c == 0x8A || c == 0x8C ||
           c == 0x8E || c == 0x9A || c == 0x9C || c == 0x9E || c == 0x9F;
}

// The spreadsheet's name of a column counted from 0: A to Z, AA to ZZ, then
// AAA on. A first letter worked as index / 26 + 64 alone, as two letters
// are, named the 703rd column "[A" and those past it with any byte.
std::string spreadsheetColumnName(int32_t index)
{
    std::string name;
    // Works from the last letter to the first, with n counted from 1 because there is no letter
    // for zero. Index 27 gives n = 28: 27 % 26 is 1, a B, then n = 27 / 26 = 1 gives an A, so
    // "AB". Index 702 gives "AAA". A negative index is treated as 0, and 64 bits keep the added 1
    // from overflowing.
    for (int64_t n = int64_t(std::max(index, 0)) + 1; n > 0; n = (n - 1) / 26)
        name.insert(name.begin(), char('A' + (n - 1) % 26));
    return name;
}

// The number that follows position i (digits only); false without one or
// beyond 9 digits.
bool numberAt(std::string_view text, size_t i, int32_t *value)
{
    size_t j = i;
    int64_t v = 0;
    // Nine digits make at most 999999999, which fits the 32-bit result. A tenth digit makes the
    // whole number fail below instead of being cut off.
    while (j < text.size() && j - i < 9 && text[j] >= '0' && text[j] <= '9')
        v = v * 10 + (text[j++] - '0');
    if (j == i || (j < text.size() && text[j] >= '0' && text[j] <= '9'))
        return false;
    *value = int32_t(v);
    return true;
}

// The range of a link item in the learned letters: the first column index,
// the first and last rows (0 and 0 for whole columns). false when the item
// names no column.
bool parseLinkItem(std::string_view item, char row, char col, int32_t *firstColumn, int32_t *firstRow,
                   int32_t *lastRow)
{
    const size_t colon = item.find(':');
    const std::string_view first = item.substr(0, colon);
    // The search starts behind a leading row letter, so that letter is not taken for the column's.
    // With R and C, "R2C3:R10C3" gives column index 2 and rows 2 to 10; "C3:C5" gives column index
    // 2 and no rows.
    const size_t colAt = first.find(col, first.size() && first[0] == row ? 1 : 0);
    int32_t column = 0;
    if (colAt == std::string_view::npos || !numberAt(first, colAt + 1, &column) || column < 1)
        return false;
    *firstColumn = column - 1;
    int32_t r1 = 0, r2 = 0;
    const bool haveFirst = !first.empty() && first[0] == row && numberAt(first, 1, &r1);
    bool haveLast = false;
    if (colon != std::string_view::npos) {
        const std::string_view second = item.substr(colon + 1);
        haveLast = !second.empty() && second[0] == row && numberAt(second, 1, &r2);
    } else {
        // Without a colon the item is a single cell, so "R5C2" has 5 as both its first and last
        // row.
        r2 = r1;
        haveLast = haveFirst;
    }
    // Unusable rows do not make the item fail; they turn it into whole columns. Rows 1 to 40000
    // span 39999, above the limit, and become 0 and 0, as do rows in reverse order or past 65535.
    if (!haveFirst || !haveLast || r1 > r2 || r2 - r1 > kRowSpanLimit || r1 < 1 || r2 > 0xFFFF)
        r1 = r2 = 0;
    *firstRow = r1;
    *lastRow = r2;
    return true;
}

// The column names of a copied range's first line; empty when a cell runs
// past the limit.
std::vector<std::string> firstLineNames(std::string_view text, int32_t firstColumn)
{
    std::vector<std::string> names;
    size_t i = 0;
    for (;;) {
        const size_t start = i;
        while (i < text.size() && text[i] != '\t' && text[i] != '\r' && text[i] != '\n')
            ++i;
        // One cell that is too long drops the whole line, and ReadLinkTopic then adds no topic. A
        // cell of exactly 128 bytes still passes.
        if (i - start > kNameLimit)
            return {};
        const std::string_view cell = text.substr(start, i - start);
        // A cell without a letter, such as "1997", is taken for data and not a heading, so the
        // column is named by its position: with firstColumn 2 the second cell has index 3 and its
        // name ends in "D". The loop runs at least once, so even an empty text yields one such
        // name.
        const bool letter =
            std::any_of(cell.begin(), cell.end(), [](char c) { return isLetter(uint8_t(c)); });
        const int32_t index = firstColumn + int32_t(names.size());
        names.push_back(letter ? std::string(cell)
                               : LoadStringMapOr(728, "Column ") + spreadsheetColumnName(index));
        if (i >= text.size() || text[i] != '\t')
            break;
        ++i;
    }
    return names;
}

void tellWindows(HCONV conversation)
{
    // Walks a copy, because the calls below take the same lock and the set can change while
    // presentations are actualized.
    const std::set<HWND> windows = withState([](State &s) { return s.windows; });
    for (const HWND window : windows) {
        const _WNDRES *rec = GetWndRes(window);
        if (!rec || !rec->kernel) {
            // A window that has lost its record or kernel is forgotten here; nothing else takes it
            // out of the set. Erasing is harmless to the loop, which walks the copy.
            withState([window](State &s) { s.windows.erase(window); });
            continue;
        }
        OBJectKernel *kernel = rec->kernel;
        const OBJHANDLE list = GetRootOBJect(window, CLASS_PRESLIST);
        for (int32_t p = 0, n = P_Count(kernel, list); p < n; ++p) {
            const OBJHANDLE descr = P_GetNth(kernel, list, p);
            for (int32_t c = 0, m = C_Count(kernel, descr); c < m; ++c) {
                PresColumnRecord r;
                // An equal conversation number is not enough, as the record's number may have been
                // read from a document. The conversation must also have been opened here for this
                // very presentation.
                if (PresColumnRead(kernel, C_GetNth(kernel, descr, c), &r) && r.linkType == LINK_DDE &&
                    r.conversation == conversation && PresConversationServes(conversation, kernel, descr))
                    PresOnSheetChange(window, 0, LPARAM(conversation));
                // The window may have been closed by what ran.
                if (!GetWndRes(window))
                    break;
            }
            if (!GetWndRes(window))
                break;
        }
    }
}

} // namespace

DWORD PresDdeInstance()
{
    return withState([](State &s) { return s.instance; });
}

// A presentation is known by its kernel and handle together, so equal handles in two kernels stay
// apart.
bool PresConversationServes(HCONV conversation, OBJectKernel *kernel, OBJHANDLE descr)
{
    return withState([&](State &s) {
        const auto it = s.served.find(conversation);
        return it != s.served.end() && it->second.count({kernel, descr});
    });
}

void PresDdeLetters(char *rowLetter, char *columnLetter)
{
    // Each letter falls back on its own, to R or C, when its value lies outside 33 to 255, as the
    // starting 0 does.
    int row = 0, col = 0;
    m_RegValueGet(kSubkey, kRowValue, &row);
    m_RegValueGet(kSubkey, kColValue, &col);
    *rowLetter = row > 32 && row < 256 ? char(row) : 'R';
    *columnLetter = col > 32 && col < 256 ? char(col) : 'C';
}

extern "C" {

int32_t GetDdeId() { return 0; }

// Setting 0 makes the next GetDdeLinkFmt register the "Link" format again.
uint16_t SetDdeLinkFmt(uint16_t format)
{
    return withState([format](State &s) { return s.linkFormat = format; });
}

uint16_t GetDdeLinkFmt()
{
    return withState([](State &s) {
        if (!s.linkFormat)
            s.linkFormat = uint16_t(RegisterClipboardFormatA("Link"));
        return s.linkFormat;
    });
}

CONVCONTEXT *GetDdeContextAddress() { return &g_context; }

int32_t IsLinkAvailable()
{
    // Reads the format without registering it. While it is still 0, only
    // ClipboardLinkTextAvailable decides.
    const uint16_t format = withState([](State &s) { return s.linkFormat; });
    if (IsClipboardFormatAvailable(CF_TEXT) && format && IsClipboardFormatAvailable(format))
        return 1;
    return ClipboardLinkTextAvailable() ? 1 : 0;
}

// Tries three sources in turn: the item itself, the stored letters, then a table of known pairs.
// Letters found in the item or the table are stored, so a later item that shows only one of them
// can still be read. When all three fail, the outputs are left untouched.
int32_t LearnDdeLetters(const char *item, char *rowLetter, char *columnLetter)
{
    if (!item || !*item || !rowLetter || !columnLetter)
        return 0;
    const char first = item[0];
    if (const char *colon = std::strchr(item, ':')) {
        // Looks for a capital between the first row number and the colon: "Z1S1:Z5S1" gives Z and
        // S. Whole columns such as "C3:C5" have none there and go on to the stored letters.
        for (const char *p = item + 2; p < colon; ++p) {
            if (*p >= 'A' && *p <= 'Z') {
                *rowLetter = first;
                *columnLetter = *p;
                writeLetters(first, *p);
                return 1;
            }
        }
    }
    int row = 0, col = 0;
    m_RegValueGet(kSubkey, kRowValue, &row);
    m_RegValueGet(kSubkey, kColValue, &col);
    // The stored pair counts only if the item begins with one of its letters; otherwise it belongs
    // to some other notation.
    if (row && col && (uint8_t(first) == row || uint8_t(first) == col)) {
        *rowLetter = char(row);
        *columnLetter = char(col);
        return 1;
    }
    static const char pairs[3][2] = {{'R', 'C'}, {'Z', 'S'}, {'W', 'K'}};
    for (const auto &pair : pairs) {
        if (first == pair[0] || first == pair[1]) {
            *rowLetter = pair[0];
            *columnLetter = pair[1];
            writeLetters(pair[0], pair[1]);
            return 1;
        }
    }
    return 0;
}

int32_t ReadLinkTopic(PresTopicList *list)
{
    if (!list)
        return 0;
    // Registers the format if need be, so that a link can be found on the clipboard even at the
    // first call.
    const UINT linkFormat = GetDdeLinkFmt();
    if (!IsClipboardFormatAvailable(linkFormat) && !IsClipboardFormatAvailable(CF_TEXT))
        return 0;
    if (!OpenClipboardRetry(0, kClipboardAttempts, kClipboardIntervalMs))
        return 0;
    // A format's bytes (a text's up to its NUL); false when it is not there.
    const auto take = [](UINT format, bool text, std::string *out) {
        const HGLOBAL h = GetClipboardData(format);
        const char *p = h ? static_cast<const char *>(GlobalLock(h)) : nullptr;
        if (!p)
            return false;
        // The link data is taken at its full size, since it holds several texts with NULs between
        // them; stopping at the first NUL would lose the topic and the item.
        out->assign(p, text ? strnlen(p, GlobalSize(h)) : GlobalSize(h));
        GlobalUnlock(h);
        return true;
    };
    std::string text, link;
    const bool haveText = take(CF_TEXT, true, &text), haveLink = take(linkFormat, false, &link);
    // The bytes have been copied, so the clipboard is given back before the parsing starts.
    CloseClipboard();
    if (!haveText && !haveLink)
        return 0;

    PresTopic topic;
    topic.name = "Clipboard";
    if (haveLink) {
        // Application, topic and item, each ended by a NUL; a text without
        // its NUL ends at the data's end.
        std::string_view rest(link);
        std::string_view parts[3];
        // "App\0Topic\0R1C1:R5C2\0" gives the three parts in order; parts that are not there stay
        // empty.
        for (auto &part : parts) {
            const size_t nul = rest.find('\0');
            part = rest.substr(0, nul);
            rest = nul == std::string_view::npos ? std::string_view() : rest.substr(nul + 1);
        }
        const std::string item(parts[2]);
        char row = 0, col = 0;
        int32_t firstColumn = 0, firstRow = 0, lastRow = 0;
        // If the item cannot be read, the topic keeps the name "Clipboard", starts at column 0 and
        // has no rows, so the copied text can still be used alone.
        if (LearnDdeLetters(item.c_str(), &row, &col) &&
            parseLinkItem(item, row, col, &firstColumn, &firstRow, &lastRow)) {
            topic.name = std::string(parts[0]);
            topic.detail = std::string(parts[1]);
            topic.firstColumn = firstColumn;
            topic.firstRow = firstRow;
            topic.lastRow = lastRow;
        }
    }
    const std::vector<std::string> names = firstLineNames(text, topic.firstColumn);
    // The last column must be at least the second of the sheet. One name at column 0 makes 0 + 1 =
    // 1 and is refused; one name at column 1 makes 2 and is accepted.
    if (names.empty() || topic.firstColumn + int32_t(names.size()) < 2)
        return 0;
    for (const std::string &name : names)
        topic.columnNames += name + '\n';
    topic.idColumn = topic.firstColumn;
    list->topics.push_back(std::move(topic));
    return 1;
}

int32_t PresDdeConnect(HWND window, OBJHANDLE descr)
{
    OBJectKernel *kernel = PresKernelOf(window);
    if (!kernel)
        return 1;
    withState([window](State &s) { s.windows.insert(window); });
    // A presentation made again opens its conversations anew.
    DisconnectPresColumns(kernel, descr);
    std::string lastTopic;
    HCONV current = 0;
    int32_t largest = 0;
    for (int32_t i = 0, n = C_Count(kernel, descr); i < n; ++i) {
        const OBJHANDLE column = C_GetNth(kernel, descr, i);
        PresColumnRecord r;
        if (!PresColumnRead(kernel, column, &r) || r.linkType != LINK_DDE)
            continue;
        const std::string topic(r.topic, strnlen(r.topic, sizeof r.topic));
        // Neighbouring columns with the same topic share a conversation; topics in the order A, B,
        // A open three. After a failed attempt current is 0, so the next column tries again,
        // whatever its topic.
        if (topic != lastTopic || !current) {
            const DWORD instance = ensureInstance();
            const HSZ service = DdeCreateStringHandleA(instance, kSpreadsheetService, CP_WINANSI);
            const HSZ hszTopic = DdeCreateStringHandleA(instance, topic.c_str(), CP_WINANSI);
            current = DdeConnect(instance, service, hszTopic, &g_context);
            DdeFreeStringHandle(instance, service);
            DdeFreeStringHandle(instance, hszTopic);
            if (current)
                lastTopic = topic;
            else
                MessageBeep(0);
        }
        // The presentation is entered once however many of its columns share the conversation,
        // which lets DisconnectPresColumns remove it with a single erase.
        if (current)
            withState([&](State &s) { s.served[current].insert({kernel, descr}); });
        // Written after a failure too, so that 0 replaces an old conversation number in the
        // record.
        r.conversation = current;
        PresColumnWrite(kernel, column, r);
        largest = std::max(largest, r.valueColumn);
    }
    // One request spans the columns from the first to the largest index in use: with the letter C
    // and largest 4 the item is "C1:C5".
    if (largest != 0 && current) {
        char row = 'R', col = 'C';
        PresDdeLetters(&row, &col);
        char item[40];
        // Counted from 1 past the largest index a document can store.
        std::snprintf(item, sizeof item, "%c1:%c%lld", col, col, (long long)largest + 1);
        const DWORD instance = ensureInstance();
        const HSZ hsz = DdeCreateStringHandleA(instance, item, CP_WINANSI);
        // XTYPF_NODATA asks for word of a change without the data itself, and TIMEOUT_ASYNC
        // returns without waiting for the spreadsheet's answer.
        DdeClientTransaction(nullptr, 0, current, hsz, CF_TEXT, XTYP_ADVSTART | XTYPF_NODATA, TIMEOUT_ASYNC,
                             nullptr);
        DdeFreeStringHandle(instance, hsz);
    }
    return 1;
}

void DisconnectPresColumns(OBJectKernel *kernel, OBJHANDLE descr)
{
    for (int32_t i = 0, n = C_Count(kernel, descr); i < n; ++i) {
        PresColumnRecord r;
        if (!PresColumnRead(kernel, C_GetNth(kernel, descr, i), &r) || r.linkType != LINK_DDE ||
            !r.conversation)
            continue;
        // Only conversations opened for this presentation (an id read from
        // a document may name another one's), the last it served ending.
        const bool last = withState([&](State &s) {
            const auto it = s.served.find(r.conversation);
            // When two columns share a conversation, the first one takes the presentation out; the
            // second finds nothing to erase and so cannot close the conversation again.
            if (it == s.served.end() || !it->second.erase({kernel, descr}) || !it->second.empty())
                return false;
            s.served.erase(it);
            return true;
        });
        // Closed only after the lock is released, because a DDE callback running meanwhile could
        // need it.
        if (last)
            DdeDisconnect(r.conversation);
    }
}

HDDEDATA PresDdeCallback(UINT type, UINT, HCONV conversation, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR)
{
    switch (type) {
    case XTYP_CONNECT:
        return 1;
    case XTYP_ADVDATA:
        // The data handle is ignored, as changes are asked for without data; the conversation
        // alone tells which presentations to actualize.
        tellWindows(conversation);
        return DDE_FACK;
    default:
        return 0;
    }
}

} // extern "C"
