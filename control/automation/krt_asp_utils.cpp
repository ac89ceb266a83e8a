/*
 * Fetches payloads from a list of map servers over a short text protocol on TCP, and reads
 * registry strings for scripts. GetMapProperty and GetMapFeature build the request text.
 * SendRequest reads the server list once, then runs Exchange with the server PickServer names
 * until one succeeds or none is available. Failure marks stay in servers_, so later requests on
 * the same object pass over a server that failed a short while ago. When no server is left, the
 * text of the last numbered failure is returned in the payload's place.
 */
#include "control/automation/krt_asp_utils.h"

#include "control/automation/library_objects.h"
#include "control/automation/object_ids.h"
#include "control/krtmap_module.h"
#include "platform/registry.h"
#include "platform/socket.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>

namespace {

constexpr size_t kHeaderBuffer = 256;
constexpr size_t kPayloadRead = 256;
constexpr char kTrailer[] = "#End";
constexpr size_t kTrailerSize = 4;
// The server list and a looked-up value are read into buffers of these sizes.
constexpr size_t kListChars = 255;
constexpr size_t kValueBuffer = 512;

// Failures of one exchange that have no number of their own: the server is
// marked failed and the error text stays as it was.
constexpr int kOtherFailure = -1;
// The payload's memory could not be had.
constexpr int kNoMemory = -2;

// A string value of HKEY_LOCAL_MACHINE cut to at most limit bytes; nothing
// when the key or the value cannot be read.
std::optional<std::string> ReadMachineString(const std::string &subkey, const std::string &name, size_t limit)
{
    HKEY key = 0;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, subkey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return std::nullopt;
    DWORD type = 0;
    DWORD size = 0;
    std::optional<std::string> text;
    // The first query asks for the size alone, the second fills a buffer of that size.
    if (RegQueryValueExA(key, name.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
        std::string data(size, '\0');
        if (RegQueryValueExA(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE *>(data.data()),
                             &size) == ERROR_SUCCESS) {
            data.resize(std::min<size_t>(size, data.size()));
            // The stored size may count the terminating zero or bytes after it, so the text ends
            // at the first zero; the limit cuts what remains.
            data.resize(std::min(strnlen(data.c_str(), data.size()), limit));
            text = std::move(data);
        }
    }
    RegCloseKey(key);
    return text;
}

bool Contains(const char *data, size_t size, std::string_view what)
{
    return std::string_view(data, size).find(what) != std::string_view::npos;
}

// N of the header "SendData <N>": digits after the blanks; 0 when there are
// none, and anything too large for 32 bits reads as more than the limit.
uint64_t PayloadSize(std::string_view header)
{
    // Skips the eight letters of "SendData", which the caller has already compared. "SendData
    // 1024" gives 1024.
    size_t i = 8;
    while (i < header.size() && (header[i] == ' ' || header[i] == '\t'))
        ++i;
    uint64_t n = 0;
    // The cap is applied again after each digit, so n * 10 stays far within 64 bits however many
    // digits the server sends.
    for (; i < header.size() && header[i] >= '0' && header[i] <= '9'; ++i)
        n = std::min<uint64_t>(n * 10 + uint64_t(header[i] - '0'), uint64_t(UINT32_MAX) + 1);
    return n;
}

// One exchange with a server: the error number (0 on success) and, on
// success, the payload.
int Exchange(const std::string &host, const std::string &request, std::string &payload)
{
    // The numbers 1 to 13 rise with the steps of the exchange and reach the script through
    // ErrorText, so a new step should not shift the existing ones.
    TcpSocket socket;
    if (!socket.Create())
        return 1;
    if (!socket.Connect(host, KrtASPUtils::kPort, KrtASPUtils::kTimeoutMs))
        return 2;
    if (!socket.SetTimeouts(KrtASPUtils::kTimeoutMs, KrtASPUtils::kTimeoutMs))
        return kOtherFailure;
    if (socket.Send(request.data(), request.size()) != long(request.size()))
        return 3;

    // The header line, ending at the first CR LF.
    char header[kHeaderBuffer] = {};
    // The header line with its CR LF has to fit into these 255 bytes; a longer one ends the
    // exchange with 5.
    const size_t capacity = kHeaderBuffer - 1;
    long n = socket.Receive(header, capacity);
    if (n <= 0)
        return 4;
    size_t got = size_t(n);
    // TCP may deliver the line in pieces. Each receive appends to the bytes held and the whole
    // block is searched again, so a CR LF split over two receives is found too.
    while (!Contains(header, got, "\r\n")) {
        if (got >= capacity)
            return 5;
        n = socket.Receive(header + got, capacity - got);
        if (n <= 0)
            return 6;
        got += size_t(n);
    }
    if (got < 8)
        return 7;
    if (std::memcmp(header, "SendData", 8) != 0)
        return 8;
    const std::string_view block(header, got);
    const size_t lineEnd = block.find("\r\n");
    const uint64_t size = PayloadSize(block.substr(0, lineEnd));
    // The size is the server's word, so it is held to 1 to 2097152 bytes before any memory is
    // taken for it.
    if (size < 1 || size > KrtASPUtils::kMaxPayload)
        return 9;
    if (lineEnd == std::string_view::npos)
        return 10;

    try {
        payload.assign(size_t(size), '\0');
    } catch (const std::bad_alloc &) {
        return kNoMemory;
    }
    // The bytes after the header line are the payload's first bytes, then
    // the trailer's.
    size_t pos = lineEnd + 2;
    // The receives for the header may have brought payload bytes along. "SendData 10" with its CR
    // LF takes 13 bytes: if 20 have arrived, 7 go into the payload here and the loop below fetches
    // the other 3.
    size_t have = std::min(got - pos, payload.size());
    std::copy_n(header + pos, have, payload.begin());
    pos += have;
    while (have < payload.size()) {
        // Asks for no more than the payload still lacks; bytes beyond it belong to the trailer and
        // would be missing from its check.
        n = socket.Receive(payload.data() + have, std::min(kPayloadRead, payload.size() - have));
        if (n <= 0)
            return 11;
        have += size_t(n);
    }
    // The trailer is the four bytes right after the payload, wherever they
    // arrived.
    char trailer[kTrailerSize] = {};
    // Whatever the payload left of the first block starts the trailer. With a 12-byte header line,
    // a payload of 5 and 19 bytes received, pos is 17 and two trailer bytes are here already. When
    // the payload used up the block, pos equals got and nothing is copied.
    size_t trailerHave = std::min(got - pos, kTrailerSize);
    std::copy_n(header + pos, trailerHave, trailer);
    while (trailerHave < kTrailerSize) {
        n = socket.Receive(trailer + trailerHave, kTrailerSize - trailerHave);
        if (n <= 0)
            return 12;
        trailerHave += size_t(n);
    }
    if (std::memcmp(trailer, kTrailer, kTrailerSize) != 0)
        return 13;
    return 0;
}

std::string ErrorText(int error, const std::string &host)
{
    switch (error) {
    case 1:
        return "CreateSocket error!";
    case 2:
        return "ConnectSocket to : [" + host + "] error!";
    case 3:
        return "SendSocket error!";
    default:
        return "Error nr " + std::to_string(error);
    }
}

// Nothing becomes a null string of type VT_BSTR, so the result keeps the member's declared type.
// VariantClear first releases what the result held.
void SetResult(MemberCall &c, const std::optional<std::string> &text)
{
    if (text) {
        c.SetString(*text);
        return;
    }
    VariantClear(&c.result());
    c.result().vt = VT_BSTR;
    c.result().bstrVal = nullptr;
}

} // namespace

std::shared_ptr<const MemberTable> KrtASPUtils::Table()
{
    using O = DispatchObject;
    using C = MemberCall;
    auto self = [](O &o) -> KrtASPUtils & { return static_cast<KrtASPUtils &>(o); };
    static const auto table = LibraryTable(ClassInfo{
        .className = "KrtASPUtils",
        .progId = "KrtLib.KrtASPUtils",
        .clsid = kKrtASPUtilsClsid,
        .dispatchIid = kIKrtASPUtilsIid,
        .interfaceName = "IKrtASPUtils",
        .members =
            {
                {.name = "RegGetStringLM",
                 .type = VT_BSTR,
                 .params = {VT_BSTR, VT_BSTR},
                 .get = [](O &, C &c) { c.SetString(RegGetStringLM(c.String(0), c.String(1))); }},
                {.name = "GetMapProperty",
                 .type = VT_BSTR,
                 .params = {VT_BSTR, VT_BSTR, VT_BSTR},
                 .get =
                     [self](O &o, C &c) {
                         const std::string parameters = c.String(2);
                         // The member declares three parameters, so a script's empty text still
                         // adds its semicolon to the request; passing null to leave it out is open
                         // to C++ callers.
                         SetResult(c, self(o).GetMapProperty(c.String(0), c.String(1), &parameters));
                     }},
                {.name = "GetMapFeature",
                 .type = VT_BSTR,
                 .params = {VT_BSTR, VT_BSTR, VT_BSTR},
                 .get =
                     [self](O &o, C &c) {
                         SetResult(c, self(o).GetMapFeature(c.String(0), c.String(1), c.String(2)));
                     }},
            },
    });
    return table;
}

KrtASPUtils::KrtASPUtils()
    : DispatchObject(Table()), clock_([] { return int64_t(std::time(nullptr)); }), lock_(KrtMapModule())
{
}

KrtASPUtils::~KrtASPUtils() = default;

std::string KrtASPUtils::RegGetStringLM(const std::string &subkey, const std::string &valueName)
{
    return ReadMachineString(subkey, valueName, kValueBuffer - 1).value_or("NULL");
}

void KrtASPUtils::LoadServerList()
{
    // Without a readable list the local machine is the one server.
    ParseServerList(ReadMachineString(kServerKey, kServerValue, kListChars).value_or("127.0.0.1"));
}

void KrtASPUtils::ParseServerList(std::string_view list)
{
    // Every part between semicolons makes a slot, an empty one too: "a;b" gives two. Parts after
    // the 32nd are walked over but not kept, and a host is cut to 63 characters. Slots are
    // appended to those already held.
    for (;;) {
        const size_t end = list.find(';');
        if (servers_.size() < size_t(kMaxServers))
            servers_.push_back({.host = std::string(list.substr(0, std::min(end, kMaxHost)))});
        if (end == std::string_view::npos)
            break;
        list.remove_prefix(end + 1);
    }
    for (ServerSlot &slot : servers_)
        slot.available = true;
}

int KrtASPUtils::PickServer()
{
    // More than the retry interval must have passed: a server that failed at 1000 is offered again
    // at 1121, not at 1120. The first available slot wins, so the list's order is the order of
    // preference and later servers are asked while earlier ones are marked failed.
    const int64_t now = clock_();
    for (ServerSlot &slot : servers_)
        if (!slot.available && now - slot.failureTime > kRetrySeconds)
            slot.available = true;
    for (size_t i = 0; i < servers_.size(); ++i)
        if (servers_[i].available)
            return int(i);
    return -1;
}

std::optional<std::string> KrtASPUtils::SendRequest(const std::string &text)
{
    // Reading the list a second time would append its servers again, so the flag is set once, even
    // when the fallback address was used.
    if (!listRead_) {
        LoadServerList();
        listRead_ = true;
    }
    const std::string request = "GetJpeg " + text + "\r\n";
    std::string errorText;
    // A failure marks its server, which makes the next pick move on to another one. An earlier
    // server whose retry interval runs out meanwhile is picked again.
    for (int i; (i = PickServer()) >= 0;) {
        ServerSlot &slot = servers_[size_t(i)];
        std::string payload;
        const int error = Exchange(slot.host, request, payload);
        if (error == 0)
            return payload;
        // Lack of memory says nothing about the server, so it stays available and no other one is
        // asked.
        if (error == kNoMemory)
            return std::nullopt;
        if (error != kOtherFailure)
            errorText = ErrorText(error, slot.host);
        slot.available = false;
        slot.failureTime = clock_();
    }
    return errorText;
}

std::optional<std::string> KrtASPUtils::GetMapFeature(const std::string &service, const std::string &feature,
                                                      const std::string &parameters)
{
    return SendRequest("#" + service + ";" + feature + ";" + parameters);
}

std::optional<std::string> KrtASPUtils::GetMapProperty(const std::string &service, const std::string &map,
                                                       const std::string *parameters)
{
    // Service "s", map "m" and parameters "p" give "#s;Map=m;p", which SendRequest puts between
    // "GetJpeg " and CR LF.
    std::string text = "#" + service + ";Map=" + map;
    if (parameters)
        text += ";" + *parameters;
    return SendRequest(text);
}
