// Object store: one kernel per map document, objects as bank blocks that
// start with an OBJectHead, addressed by handle.
#pragma once

#include "engine/map_export.h"
#include "engine/kernel/kernel_types.h"

// Kernel
// A store of a program without the floors above: its services are the
// record of an engine not started (EngineServicesNotStarted).
MAP_EXPORT OBJectKernel *KernelNew();
// A store whose services are the record given, which outlives it.
MAP_EXPORT OBJectKernel *KernelNew(const EngineServiceParts &services);
MAP_EXPORT int KernelDelete(OBJectKernel *kernel);
int32_t KernelSetEmptyFlag(OBJectKernel *kernel, int32_t flag);
int32_t KernGetEmptyFlag(OBJectKernel *kernel);
MAP_EXPORT uint32_t KernGiveAllObjectsAmount(OBJectKernel *kernel);
MAP_EXPORT uint32_t KernelGetHandlesCount(OBJectKernel *kernel);
MAP_EXPORT OBJHANDLE KernelGetNextHandle(OBJectKernel *kernel, OBJHANDLE handle);

// Objects
MAP_EXPORT OBJHANDLE CreateOBJect(OBJectKernel *kernel, uint16_t classId);
MAP_EXPORT int32_t OBJectDelete(OBJectKernel *kernel, OBJHANDLE handle);
MAP_EXPORT int32_t KillOBJect(OBJectKernel *kernel, OBJHANDLE handle);
OBJHANDLE ReSizeOBJect(OBJectKernel *kernel, OBJHANDLE handle, int32_t delta);
OBJHANDLE ReSizeOBJExported(OBJectKernel *kernel, OBJHANDLE handle, int32_t delta, int flag);
// The size that resizing by delta bytes gives a block of the head's class
// and reference offset, with the size, data offset and slot count given:
// the change rounded to whole slots, the block to 16 bytes, never below what
// its slots (and, with dataSpace, its fixed part; else its data space) need.
// Above 0x7FFFFFF0 when the block would be too big.
int64_t ResizedBlockSize(const OBJectHead *head, uint32_t size, uint32_t dataOffset, uint32_t refsHeld,
                         int32_t delta, bool dataSpace);
MAP_EXPORT OBJHANDLE ReSizeOBJectData(OBJectKernel *kernel, OBJHANDLE handle, uint32_t n);
MAP_EXPORT char *OBJectLock(OBJectKernel *kernel, OBJHANDLE handle);
MAP_EXPORT OBJectHead *HeadLock(OBJectKernel *kernel, OBJHANDLE handle);
OBJectHead *OBJectSpaceBegin(char *fixedData);
OBJHANDLE GetOBJectHandle(OBJectKernel *kernel, const char *fixedData);
MAP_EXPORT char *DataSpaceBegin(char *fixedData);
char *DataSpaceEnd(char *fixedData);
MAP_EXPORT uint32_t DataSpaceSize(OBJectKernel *kernel, OBJHANDLE handle);
uint32_t HeadDataOffset(OBJectKernel *kernel, OBJHANDLE handle);
uint32_t HeadRefsOffset(OBJectKernel *kernel, OBJHANDLE handle);
uint32_t GetOBJectSize(OBJectKernel *kernel, OBJHANDLE handle);
uint32_t OBJectSizeBank(OBJectKernel *kernel, OBJHANDLE handle);
uint32_t TransferOBJectData(OBJectKernel *kernel, OBJHANDLE handle, void *buffer, uint32_t n, int write);
uint16_t SetOBJectFlag(OBJectKernel *kernel, OBJHANDLE handle, uint16_t mask, int set);
MAP_EXPORT uint16_t GetOBJectFlag(OBJectKernel *kernel, OBJHANDLE handle, uint16_t mask);
MAP_EXPORT int IsOBJectDeleted(OBJectKernel *kernel, OBJHANDLE handle);
MAP_EXPORT int IsUndoneObj(OBJectKernel *kernel, OBJHANDLE handle);
// 1 when the object exists and is part of the document: neither hidden by
// undo (an undone addition or deletion, a saved copy) nor deleted.
MAP_EXPORT int IsOBJectInDocument(OBJectKernel *kernel, OBJHANDLE handle);
MAP_EXPORT uint16_t GetOBJectClassID(OBJectKernel *kernel, OBJHANDLE handle);
OBJectClassDescr *GetOBJectClassDescr(OBJectKernel *kernel, OBJHANDLE handle);
OBJectClassDescrKernel *GetOBJectClassDescrKernel(OBJectKernel *kernel, OBJHANDLE handle);
OBJectClassDescrKernel *GetOBJectClassKernelDescr(OBJectKernel *kernel, OBJHANDLE handle);
uint32_t GetNumberOfOBJectsKernel(OBJectKernel *kernel, uint16_t classId);
uint32_t GetNumberOfOBJects(uint16_t classId);
int KernelTimerCompactBank();
int ReadGormIni(uint16_t, void *);

// The switch that lets the one visible internal error be shown.
void EnableInternalErrorMessages();
void DisableInternalErrorMessages();
int GetStateInternalErrorMessages();

// Internal to the kernel: the store's reports.
void KernelInternalError(const char *text);
void KernelBadHandleError(OBJHANDLE handle);
// Reports it, and its box when the switch is on (visible_error.h).
void KernelVisibleInternalError(const char *text);
