// The editor's wrapper of the remote API of a hand-held device ("RAPI.DLL",
// bound by name on first use, so the editor runs without it): connecting
// with a time-out, folders, copies to the device in blocks of 4,096 bytes
// with progress and cancel, file tests and listings, and calls of functions
// of a library on the device. Texts cross as UTF-16 converted from and to
// the editor's single-byte strings. Everything runs on the calling thread.
#pragma once

#include "platform/rapi.h"

#include <cstdint>
#include <functional>
#include <string>

// The library and its entry points, looked up by name after loading; a
// missing library or entry point leaves the pointer null, and every
// operation then fails quietly in its own way.
struct TRapiBinding {
    explicit TRapiBinding(const std::string &library);
    bool Loaded() const { return module != 0; }

    // The one binding of the program, to kRapiLibraryName, made on first
    // use and kept for the life of the process.
    static TRapiBinding &Shared();

    HMODULE module = 0;
    PFN_CeRapiInitEx InitEx = nullptr;
    PFN_CeRapiUninit Uninit = nullptr;
    PFN_CeRapiInvoke Invoke = nullptr;
    PFN_CeCreateFile CreateFile = nullptr;
    PFN_CeWriteFile WriteFile = nullptr;
    PFN_CeCloseHandle CloseHandle = nullptr;
    PFN_CeCreateDirectory CreateDirectory = nullptr;
    PFN_CeFindFirstFile FindFirstFile = nullptr;
    PFN_CeFindNextFile FindNextFile = nullptr;
    PFN_CeFindClose FindClose = nullptr;
};

class TCeRapi {
public:
    // LastError codes.
    static constexpr uint32_t kNoDeviceFile = 1;
    static constexpr uint32_t kNoLocalFile = 2;
    static constexpr uint32_t kNoConnection = 4;
    // The largest input of Invoke, in characters.
    static constexpr size_t kMaxInvokeInput = 126;
    static constexpr uint32_t kBlockSize = 4096;

    explicit TCeRapi(TRapiBinding &binding = TRapiBinding::Shared());
    ~TCeRapi();
    TCeRapi(const TCeRapi &) = delete;
    TCeRapi &operator=(const TCeRapi &) = delete;

    // Starts a connection and waits up to the time-out for the device to
    // answer; a failure ends the connection attempt ("CeRapiUninit").
    bool Connect(uint32_t timeoutMs);
    // Ends the connection, then Connect with 1 ms.
    bool CheckConnection();
    // "CeRapiUninit".
    void Disconnect();
    bool CreateFolder(const std::string &devicePath);
    // Copies the local file to the device file in blocks, with progress
    // after each block; gives the bytes written. The local file is opened
    // first: when it cannot be, LastError := 2 and the device file is left
    // as it was. A device file that cannot be created: LastError := 1. A
    // write that fails or the handler's cancel ends the copy early, so the
    // result is then below the local file's size.
    int64_t CopyToDevice(const std::string &localFile, const std::string &deviceFile);
    // CheckConnection, then whether the device file opens for reading; no
    // connection: LastError := 4.
    bool FileExists(const std::string &deviceFile);
    // A listing: FindFirst, then FindNext until the name comes back empty,
    // then FindClose.
    void FindFirst(const std::string &mask, std::string &name);
    void FindNext(std::string &name);
    void FindFirstEx(const std::string &mask, std::string &name, uint32_t &attributes, uint32_t &size);
    void FindNextEx(std::string &name, uint32_t &attributes, uint32_t &size);
    bool FindClose();
    // Calls the function of the device library with the input text (at most
    // 126 characters, else the error box "<TCeRapi.Invoke> input too big.")
    // and gives its output text; true when the call succeeded.
    bool Invoke(const std::string &library, const std::string &function, std::string &output,
                const std::string &input);

    // An invoke's output as text: UTF-16 up to its first zero, but never
    // beyond the size the call returned.
    static std::string OutputText(const BYTE *output, DWORD size);

    uint32_t LastError = 0;
    HRESULT LastResult = S_OK;
    CE_FIND_DATA FindData{};
    // Sender, percentage, cancel.
    std::function<void(TCeRapi &, int, bool &)> OnProgress;

private:
    TRapiBinding &binding_;
    HANDLE find_ = INVALID_HANDLE_VALUE;
    bool more_ = false;
};

// The editor's single-byte text as the device's UTF-16 and back.
std::u16string ToDeviceText(const std::string &text);
std::string FromDeviceText(const WCHAR *text, size_t limit);
