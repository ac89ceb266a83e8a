/*
 * Drives a hand-held device through entry points looked up by name, testing each pointer before
 * its call so that a missing library becomes an ordinary failure result. Paths and texts go out
 * through ToDeviceText, and file names and invoke output come back through FromDeviceText.
 * FileExists renews the connection itself; the copy, folder, listing and invoke calls rely on an
 * earlier successful Connect. A listing is kept in find_, more_ and FindData, which run one entry
 * ahead of what the caller has received.
 */
#include "editor/exchange/ce_rapi.h"

#include "editor/shell/support/file_routines.h"
#include "editor/shell/support/messages.h"

#include "platform/event.h"
#include "platform/file.h"
#include "platform/module.h"
#include "platform/text_codec.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The cast takes its type from the field, and nothing checks it against the library: each name
// must be paired with the field of the same signature. A name that is not found leaves the field
// null.
template <class T>
void Bind(HMODULE module, const char *name, T &entry)
{
    entry = reinterpret_cast<T>(GetProcAddress(module, name));
}

} // namespace

std::u16string ToDeviceText(const std::string &text) { return FromWindows1252(text).toStdU16String(); }

// The limit counts UTF-16 units, not bytes. Reading ends at the first zero or at the limit, so an
// array filled to its last unit needs no terminator.
std::string FromDeviceText(const WCHAR *text, size_t limit)
{
    if (!text)
        return {};
    size_t n = 0;
    while (n < limit && text[n] != 0)
        ++n;
    return ToWindows1252(QString::fromUtf16(text, qsizetype(n)));
}

TRapiBinding::TRapiBinding(const std::string &library) : module(LoadLibraryA(library.c_str()))
{
    if (!module)
        return;
    Bind(module, "CeRapiInitEx", InitEx);
    Bind(module, "CeRapiUninit", Uninit);
    Bind(module, "CeRapiInvoke", Invoke);
    Bind(module, "CeCreateFile", CreateFile);
    Bind(module, "CeWriteFile", WriteFile);
    Bind(module, "CeCloseHandle", CloseHandle);
    Bind(module, "CeCreateDirectory", CreateDirectory);
    Bind(module, "CeFindFirstFile", FindFirstFile);
    Bind(module, "CeFindNextFile", FindNextFile);
    Bind(module, "CeFindClose", FindClose);
}

TRapiBinding &TRapiBinding::Shared()
{
    // Never deleted, so the reference held by a TCeRapi still works in a destructor that runs at
    // program exit.
    static TRapiBinding *binding = new TRapiBinding(kRapiLibraryName); // kept for the process
    return *binding;
}

TCeRapi::TCeRapi(TRapiBinding &binding) : binding_(binding) {}

// Closes an open listing but does not end the connection; that takes a call of Disconnect.
TCeRapi::~TCeRapi() { FindClose(); }

bool TCeRapi::Connect(uint32_t timeoutMs)
{
    if (!binding_.InitEx)
        return false;
    RAPIINIT init{};
    init.cbSize = sizeof(init);
    const HRESULT call = binding_.InitEx(&init);
    HRESULT outcome = call;
    if (SUCCEEDED(call)) {
        // The call only starts the connection; the event tells when it is decided, and hrRapiInit
        // then holds the result. Without an event there is nothing to wait for, which counts as a
        // failure.
        const DWORD waited = init.heRapiInit ? WaitForSingleObject(init.heRapiInit, timeoutMs) : WAIT_FAILED;
        if (waited == WAIT_OBJECT_0)
            outcome = init.hrRapiInit;
        else if (waited == WAIT_TIMEOUT)
            outcome = HRESULT_FROM_WIN32(ERROR_TIMEOUT);
        else
            outcome = E_FAIL;
    }
    if (SUCCEEDED(call) && SUCCEEDED(outcome))
        return true;
    // Also reached after a time-out, when the start itself succeeded and is still pending; it has
    // to be ended before another attempt.
    Disconnect();
    return false;
}

// Drops the current connection first, so that the answer comes from a new one and not from a state
// left by a device since removed.
bool TCeRapi::CheckConnection()
{
    Disconnect();
    return Connect(1);
}

void TCeRapi::Disconnect()
{
    if (binding_.Uninit)
        binding_.Uninit();
}

bool TCeRapi::CreateFolder(const std::string &devicePath)
{
    return binding_.CreateDirectory && binding_.CreateDirectory(ToDeviceText(devicePath).c_str(), nullptr);
}

// A result of 0 is also what an empty local file gives, since the loop is then skipped and the
// device file is created empty. LastError is written on failure only, so clear it beforehand to
// tell the cases apart.
int64_t TCeRapi::CopyToDevice(const std::string &localFile, const std::string &deviceFile)
{
    File local;
    if (!local.Open(localFile, File::Mode::Read)) {
        LastError = kNoLocalFile;
        return 0;
    }
    const HANDLE device = binding_.CreateFile
                              ? binding_.CreateFile(ToDeviceText(deviceFile).c_str(), GENERIC_WRITE,
                                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)
                              : INVALID_HANDLE_VALUE;
    if (device == INVALID_HANDLE_VALUE) {
        LastError = kNoDeviceFile;
        return 0;
    }
    const int64_t size = int64_t(local.Size());
    int64_t remaining = size, total = 0;
    std::vector<char> block(kBlockSize);
    bool cancel = false;
    // A file of 9,000 bytes goes in blocks of 4,096, 4,096 and 808, reporting 46, 91 and 100 per
    // cent.
    while (remaining > 0 && !cancel) {
        const auto n = DWORD(std::min<int64_t>(kBlockSize, remaining));
        if (local.Read(block.data(), n) != n)
            break;
        DWORD written = 0;
        const bool wrote =
            binding_.WriteFile && binding_.WriteFile(device, block.data(), n, &written, nullptr);
        // Added before the test, so that the bytes of a partial write count in the result.
        total += written;
        if (!wrote || written != n)
            break;
        // The current block is still part of remaining here, hence the added n. A cancel set by
        // the handler takes effect at the loop's next test, with this block already written and
        // counted.
        if (OnProgress)
            OnProgress(*this, int(std::nearbyint(double(n + size - remaining) * 100.0 / double(size))),
                       cancel);
        remaining -= n;
    }
    if (binding_.CloseHandle)
        binding_.CloseHandle(device);
    return total;
}

// False with LastError untouched means that the connection was made but the file did not open.
bool TCeRapi::FileExists(const std::string &deviceFile)
{
    if (!CheckConnection()) {
        LastError = kNoConnection;
        return false;
    }
    if (!binding_.CreateFile)
        return false;
    const HANDLE h = binding_.CreateFile(ToDeviceText(deviceFile).c_str(), GENERIC_READ,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                         FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    if (binding_.CloseHandle)
        binding_.CloseHandle(h);
    return true;
}

void TCeRapi::FindFirst(const std::string &mask, std::string &name)
{
    uint32_t attributes = 0, size = 0;
    FindFirstEx(mask, name, attributes, size);
}

void TCeRapi::FindNext(std::string &name)
{
    uint32_t attributes = 0, size = 0;
    FindNextEx(name, attributes, size);
}

void TCeRapi::FindFirstEx(const std::string &mask, std::string &name, uint32_t &attributes, uint32_t &size)
{
    FindClose(); // a listing left open before
    std::memset(&FindData, 0, sizeof(FindData));
    find_ = binding_.FindFirstFile ? binding_.FindFirstFile(ToDeviceText(mask).c_str(), &FindData)
                                   : INVALID_HANDLE_VALUE;
    // From here on, more_ says that FindData holds an entry not yet handed out; FindNextEx hands
    // out the first one too.
    more_ = find_ != INVALID_HANDLE_VALUE;
    FindNextEx(name, attributes, size);
}

// Hands out the entry read ahead, then fetches the next. With two files, FindFirstEx gives the
// first and loads the second, the next call gives the second and finds no more, and the one after
// gives an empty name with zero attributes and size.
void TCeRapi::FindNextEx(std::string &name, uint32_t &attributes, uint32_t &size)
{
    if (!more_) {
        name.clear();
        attributes = 0;
        size = 0;
        return;
    }
    name = FromDeviceText(FindData.cFileName, MAX_PATH);
    attributes = FindData.dwFileAttributes;
    size = FindData.nFileSizeLow;
    more_ = binding_.FindNextFile && binding_.FindNextFile(find_, &FindData);
}

// May be called at any time; false also when no listing was open. The handle is forgotten even if
// closing fails, so it is never closed twice.
bool TCeRapi::FindClose()
{
    more_ = false;
    if (find_ == INVALID_HANDLE_VALUE)
        return false;
    const bool closed = binding_.FindClose && binding_.FindClose(find_);
    find_ = INVALID_HANDLE_VALUE;
    return closed;
}

bool TCeRapi::Invoke(const std::string &library, const std::string &function, std::string &output,
                     const std::string &input)
{
    output.clear();
    const std::u16string wide = ToDeviceText(input);
    constexpr size_t kInputBytes = 256;
    // The terminating zero counts: 126 characters take 254 bytes and pass, 127 take 256 and are
    // refused. LastResult keeps its earlier value then.
    if ((wide.size() + 1) * sizeof(WCHAR) >= kInputBytes) {
        ErrorMessage("<TCeRapi.Invoke> input too big.");
        return false;
    }
    if (!binding_.Invoke) {
        LastResult = HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
        return false;
    }
    // The whole zeroed buffer is sent whatever the text's length, and its zeros terminate the
    // text.
    BYTE buffer[kInputBytes] = {};
    std::memcpy(buffer, wide.data(), wide.size() * sizeof(WCHAR));
    DWORD outputSize = 0;
    BYTE *result = nullptr;
    LastResult = binding_.Invoke(ToDeviceText(library).c_str(), ToDeviceText(function).c_str(), kInputBytes,
                                 buffer, &outputSize, &result, nullptr, 0);
    // The returned block belongs to this method and is freed even when it is empty or the call
    // failed; a failed call may thus still give output text.
    if (result) {
        if (outputSize != 0)
            output = OutputText(result, outputSize);
        std::free(result);
    }
    return SUCCEEDED(LastResult);
}

// Whole units only: of 7 bytes, 3 units are read and the last byte is dropped. The copy is needed
// because a byte pointer need not be aligned for WCHAR.
std::string TCeRapi::OutputText(const BYTE *output, DWORD size)
{
    if (!output || size < sizeof(WCHAR))
        return {};
    std::vector<WCHAR> units(size / sizeof(WCHAR));
    std::memcpy(units.data(), output, units.size() * sizeof(WCHAR));
    return FromDeviceText(units.data(), units.size());
}
