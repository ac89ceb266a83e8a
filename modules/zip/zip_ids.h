// What the editor knows of the zip server: its ProgID and the dispatch ids
// of its members. The server itself is reached only through the registry.
#pragma once

#include "platform/automation_guid.h"

inline constexpr const char *kZipProgId = "XceedSoftware.XceedZip.4";
inline constexpr GUID kZipClsid = {
    0x3F2A7C40, 0x91D5, 0x4B6E, {0xA8, 0x31, 0x0C, 0x5E, 0x77, 0x21, 0x9B, 0x40}};
inline constexpr GUID kZipIid = {
    0x3F2A7C41, 0x91D5, 0x4B6E, {0xA8, 0x31, 0x0C, 0x5E, 0x77, 0x21, 0x9B, 0x40}};
// The zip file's name and the folder to unpack into.
inline constexpr int kZipFileNameId = 100;
inline constexpr int kUnzipToFolderId = 203;
