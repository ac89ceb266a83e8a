// A client of the conversation service, in the form of the Dynamic Data
// Exchange management calls: instances with a callback, string handles,
// conversations with a service about a topic, synchronous requests of an
// item's text and advise loops whose data arrive through the callback,
// data handles.
//
// A service is a Unix-domain stream socket named after the service in one
// private folder of the user (mode 0700, owned by the user): the folder
// named by MAP_DDE_DIR, else $XDG_RUNTIME_DIR/map-dde, else
// /tmp/map-dde-<uid>. Nothing listens on a network. The frames are those
// of platform/dde_framing.h.
//
// Handles are 32-bit ids in this layer's tables, never reused, so a stale
// id read from a document finds nothing.
//
// Threads: the callback runs on the thread that made the conversation, from
// its event loop (Qt's), for XTYP_ADVDATA and, when a server goes away,
// XTYP_DISCONNECT. A synchronous request waits for its own answer; advise
// data arriving meanwhile is kept and handed to the callback afterwards,
// in order. Without an event loop no callback runs.
#pragma once

#include "platform/types.h"

#include <string>

using HCONV = uint32_t;
using HSZ = uint32_t;
using HDDEDATA = uint32_t;
using ULONG_PTR = uintptr_t;

using PFNCALLBACK = HDDEDATA (*)(UINT type, UINT format, HCONV conversation, HSZ hsz1, HSZ hsz2,
                                 HDDEDATA data, ULONG_PTR data1, ULONG_PTR data2);

inline constexpr DWORD APPCMD_CLIENTONLY = 0x00000010;
inline constexpr int CP_WINANSI = 1004;

inline constexpr UINT XTYPF_NOBLOCK = 0x0002;
inline constexpr UINT XTYPF_NODATA = 0x0004;
inline constexpr UINT XTYPF_ACKREQ = 0x0008;
inline constexpr UINT XTYP_ADVDATA = 0x4010;
inline constexpr UINT XTYP_ADVSTART = 0x1030;
inline constexpr UINT XTYP_CONNECT = 0x1062;
inline constexpr UINT XTYP_DISCONNECT = 0x00C2;
inline constexpr UINT XTYP_REQUEST = 0x20B0;

inline constexpr DWORD TIMEOUT_ASYNC = 0xFFFFFFFF;
inline constexpr HDDEDATA DDE_FACK = 0x8000;
inline constexpr DWORD DDE_FNOTPROCESSED = 0x0000;

inline constexpr UINT DMLERR_NO_ERROR = 0;
inline constexpr UINT DMLERR_INVALIDPARAMETER = 0x4006;

struct CONVCONTEXT {
    UINT cb;
    UINT wFlags;
    UINT wCountryID;
    int iCodePage;
    DWORD dwLangID;
    DWORD dwSecurity;
    DWORD qos[3];
};
static_assert(sizeof(CONVCONTEXT) == 36);

// A new instance (*instance 0 in) with its callback: DMLERR_NO_ERROR and
// its id; DMLERR_INVALIDPARAMETER for a null instance or callback.
UINT DdeInitializeA(DWORD *instance, PFNCALLBACK callback, DWORD command, DWORD reserved);

HSZ DdeCreateStringHandleA(DWORD instance, const char *text, int codePage);
BOOL DdeFreeStringHandle(DWORD instance, HSZ string);

// A conversation with the service about the topic; 0 when the service does
// not exist, refuses the topic or does not answer within 2 s.
HCONV DdeConnect(DWORD instance, HSZ service, HSZ topic, const CONVCONTEXT *context);
BOOL DdeDisconnect(HCONV conversation);
// The topic of a live conversation; false for an id that finds none or a
// conversation whose server has gone.
bool DdeConversationTopic(HCONV conversation, std::string *topic);

// XTYP_REQUEST (synchronous: timeout in ms): the data handle of the answer,
// 0 when refused, timed out or the conversation is gone.
// XTYP_ADVSTART (| XTYPF_NODATA), with TIMEOUT_ASYNC: non-zero once sent.
HDDEDATA DdeClientTransaction(const BYTE *data, DWORD length, HCONV conversation, HSZ item, UINT format,
                              UINT type, DWORD timeout, DWORD *result);

// A data handle's bytes (valid until the handle is freed) and their size.
BYTE *DdeAccessData(HDDEDATA data, DWORD *size);
BOOL DdeUnaccessData(HDDEDATA data);
BOOL DdeFreeDataHandle(HDDEDATA data);

// The folder of the services' sockets (not created), and a service's
// socket path in it; empty for a name that cannot be a socket there.
std::string DdeServiceFolder();
std::string DdeServicePath(const std::string &service);
