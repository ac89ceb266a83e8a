// The identity of the map control library beyond what its hosts share with
// it (platform/map_control_contract.h): the type library, the property
// pages, the point and rectangle classes, type names and version.
#pragma once

#include "platform/map_control_contract.h"

inline constexpr GUID kKrtMapLibId = {
    0x2CD73564, 0x4AC1, 0x11D1, {0x85, 0xD5, 0x00, 0xA0, 0x24, 0x57, 0x17, 0xF8}};
inline constexpr GUID kMapPropPageClsid = {
    0x2CD73568, 0x4AC1, 0x11D1, {0x85, 0xD5, 0x00, 0xA0, 0x24, 0x57, 0x17, 0xF8}};
inline constexpr GUID kPropPageAboutClsid = {
    0x9DE52783, 0xF272, 0x11D2, {0xA3, 0xB3, 0x00, 0xA0, 0x24, 0x57, 0x18, 0x03}};
inline constexpr GUID kKrtPointClsid = {
    0xEB50B7E8, 0x90AE, 0x11D1, {0xAE, 0xC5, 0x00, 0xA0, 0x24, 0x57, 0x17, 0xF8}};
inline constexpr GUID kIKrtPointIid = {
    0xEB50B7E7, 0x90AE, 0x11D1, {0xAE, 0xC5, 0x00, 0xA0, 0x24, 0x57, 0x17, 0xF8}};
inline constexpr GUID kKrtRectClsid = {
    0x9F61A6E3, 0x9249, 0x11D1, {0xAE, 0xC5, 0x00, 0xA0, 0x24, 0x57, 0x17, 0xF8}};
inline constexpr GUID kIKrtRectIid = {
    0x9F61A6E2, 0x9249, 0x11D1, {0xAE, 0xC5, 0x00, 0xA0, 0x24, 0x57, 0x17, 0xF8}};

inline constexpr const char *kMapCtrlTypeName = "Krt Map Control";
inline constexpr const char *kMapPropPageTypeName = "Krt Map Property Page";
inline constexpr const char *kPropPageAboutTypeName = "AboutKrtMapControl";
// The version the control registers and persists its properties with.
inline constexpr int kControlVersionMajor = 2;
inline constexpr int kControlVersionMinor = 7;
inline constexpr uint32_t kControlVersion = (uint32_t(kControlVersionMajor) << 16) | kControlVersionMinor;
inline constexpr uint32_t kControlMiscStatus = 0x20191;
