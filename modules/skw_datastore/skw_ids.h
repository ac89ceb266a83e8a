// What callers know of the mobile GIS datastore server: its ProgID and the
// ids of its class and dispatch interface. The server itself is reached
// only through the registry.
#pragma once

#include "platform/automation_guid.h"

inline constexpr const char *kSkwDataStoreProgId = "SkerrowExgAuto.DataStore";
inline constexpr GUID kSkwDataStoreClsid = {
    0xAEAEBEF6, 0x144E, 0x11D4, {0x8A, 0x02, 0x00, 0x80, 0xAD, 0x50, 0x74, 0x8A}};
inline constexpr GUID kSkwDataStoreIid = {
    0xAEAEBED4, 0x144E, 0x11D4, {0x8A, 0x02, 0x00, 0x80, 0xAD, 0x50, 0x74, 0x8A}};
