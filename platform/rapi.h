// The records, codes and entry points of the remote API of a hand-held
// device, declared once for the module that provides them ("RAPI.DLL",
// modules/rapi/) and for the editor, which binds them by name at run time.
// Device strings are null-terminated UTF-16; device paths use "\".
#pragma once

#include "platform/automation_unknown.h"
#include "platform/registry.h" // the system error numbers
#include "platform/types.h"

#include <cstdint>

using WCHAR = char16_t;

inline constexpr int MAX_PATH = 260;

struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};

// The record of an asynchronous initialisation: the caller clears it and
// sets cbSize; the module fills the event, which it signals once the device
// answered, and the outcome.
struct RAPIINIT {
    DWORD cbSize;
    HANDLE heRapiInit;
    HRESULT hrRapiInit;
};

struct CE_FIND_DATA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwOID;
    WCHAR cFileName[MAX_PATH];
};

inline const HANDLE INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(intptr_t(-1));

inline constexpr DWORD GENERIC_READ = 0x80000000;
inline constexpr DWORD GENERIC_WRITE = 0x40000000;
inline constexpr DWORD FILE_SHARE_READ = 1;
inline constexpr DWORD FILE_SHARE_WRITE = 2;
inline constexpr DWORD CREATE_ALWAYS = 2;
inline constexpr DWORD OPEN_EXISTING = 3;

inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x20;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
// On a device: a folder that is a storage card.
inline constexpr DWORD FILE_ATTRIBUTE_TEMPORARY = 0x100;

inline constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
inline constexpr DWORD ERROR_WRITE_FAULT = 29;
inline constexpr DWORD ERROR_MOD_NOT_FOUND = 126;
inline constexpr DWORD ERROR_PROC_NOT_FOUND = 127;
inline constexpr DWORD ERROR_ALREADY_EXISTS = 183;
inline constexpr DWORD ERROR_NOT_CONNECTED = 2250;
inline constexpr DWORD ERROR_TIMEOUT = 1460;

// The failure code of a system error number (S_OK for 0).
constexpr HRESULT HRESULT_FROM_WIN32(DWORD error)
{
    return error == 0 ? S_OK : HRESULT((error & 0xFFFF) | 0x80070000u);
}

// The entry points, by the names the module exports ("extern C").
using PFN_CeRapiInitEx = HRESULT (*)(RAPIINIT *init);
using PFN_CeRapiUninit = HRESULT (*)();
// The output, when there is one, is a block of *outputSize bytes that the
// module allocates with malloc and the caller releases with free; the input
// stays the caller's. stream and reserved are not used.
using PFN_CeRapiInvoke = HRESULT (*)(const WCHAR *library, const WCHAR *function, DWORD inputSize,
                                     BYTE *input, DWORD *outputSize, BYTE **output, void *stream,
                                     DWORD reserved);
using PFN_CeCreateFile = HANDLE (*)(const WCHAR *name, DWORD access, DWORD share, void *security,
                                    DWORD creation, DWORD attributes, HANDLE templateFile);
using PFN_CeWriteFile = BOOL (*)(HANDLE file, const void *buffer, DWORD count, DWORD *written,
                                 void *overlapped);
using PFN_CeCloseHandle = BOOL (*)(HANDLE object);
using PFN_CeCreateDirectory = BOOL (*)(const WCHAR *path, void *security);
using PFN_CeFindFirstFile = HANDLE (*)(const WCHAR *mask, CE_FIND_DATA *data);
using PFN_CeFindNextFile = BOOL (*)(HANDLE find, CE_FIND_DATA *data);
using PFN_CeFindClose = BOOL (*)(HANDLE find);

// The module's file name, loaded by bare name (the program's folder first).
inline constexpr const char *kRapiLibraryName = "RAPI.DLL";

// The emulated device: a local folder named by kDeviceFolderVariable stands
// for the device's root. A folder directly below it that holds a file named
// kStorageCardMarker is a storage card. kDeviceStateVariable set to "none"
// makes the initialisation fail (no device), to "timeout" makes it never
// signal its event. The device library "Skerrow Connect" appends the calls
// that register map sets to the file named by kDeviceLogVariable, else to
// kDeviceLogName in the device's root folder.
inline constexpr const char *kDeviceFolderVariable = "MAP_DEVICE_DIR";
inline constexpr const char *kDeviceStateVariable = "MAP_DEVICE_STATE";
inline constexpr const char *kDeviceLogVariable = "MAP_DEVICE_LOG";
inline constexpr const char *kStorageCardMarker = ".storage-card";
inline constexpr const char *kDeviceLogName = "Skerrow Connect.log";
