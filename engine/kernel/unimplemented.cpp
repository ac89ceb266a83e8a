#include "engine/kernel/unimplemented.h"

#include "engine/kernel/debug_viewer.h"

#include <atomic>
#include <string>

int ReportUnimplemented(const char *declaration)
{
    DebugMessage((std::string("fn: ") + declaration + "\n").c_str());
    return 0;
}

namespace {

std::atomic<uint32_t> changeCounter{0};

} // namespace

int ChangeCounterBump()
{
    changeCounter.fetch_add(1, std::memory_order_relaxed);
    return 0;
}

uint32_t ChangeCounterValue() { return changeCounter.load(std::memory_order_relaxed); }

// ReportUnimplemented for a stub that answers its type's zero.
template <class T>
T unimplemented(const char *declaration)
{
    ReportUnimplemented(declaration);
    return T{};
}

// Each stub names its declaration as the engine's callers know it: a stub
// answers its return type's zero.
#define MAP_STUB(Return, name, parameters, declaration)                                                      \
    Return name parameters { return unimplemented<Return>(declaration); }

MAP_STUB(int, TabletPtToScreen, (HWND, POINT *, POINT *, LONG),
         "int __stdcall TabletPtToScreen(struct HWND__ *,struct tagPOINT *,struct tagPOINT *,long)")
MAP_STUB(int, TabletPtToMap, (HWND, _COORDPT *, POINT *, LONG),
         "int __stdcall TabletPtToMap(struct HWND__ *,struct _COORDPT *,struct tagPOINT *,long)")
MAP_STUB(int, SBSetCellText, (HWND, int, char *), "int __stdcall SBSetCellText(struct HWND__ *,int,char *)")
MAP_STUB(int, SBGetCellText, (HWND, int, char *, int),
         "int __stdcall SBGetCellText(struct HWND__ *,int,char *,int)")
MAP_STUB(int, TextObjectTextGet, (void *, char *, int), "int __cdecl TextObjectTextGet(void *,char *,int)")
MAP_STUB(Z_BOUNDS *, z_DeleteSubBounds, (void *, void *, uint16_t),
         "struct Z_BOUNDS * __stdcall z_DeleteSubBounds(void *,void *,unsigned short)")
MAP_STUB(int, TextObjectLenGet, (void *), "int __stdcall TextObjectLenGet(void *)")
MAP_STUB(int, TextObjectDisplay, (HWND, HDC, void *, uint16_t, GraphDispl *),
         "int __stdcall TextObjectDisplay(struct HWND__ *,struct HDC__ *,void *,unsigned short,struct "
         "GraphDispl *)")
MAP_STUB(int, TextObjectAutoAdjust, (void *, HWND, uint16_t),
         "int __stdcall TextObjectAutoAdjust(void *,struct HWND__ *,unsigned short)")
MAP_STUB(int, TextObjectExtentSet, (void *, HWND, uint16_t),
         "int __stdcall TextObjectExtentSet(void *,struct HWND__ *,unsigned short)")
MAP_STUB(HINSTANCE, GetTaskData, (HINSTANCE *, HINSTANCE *, HTASK *, char *, int),
         "struct HINSTANCE__ * __stdcall GetTaskData(struct HINSTANCE__ * *,struct HINSTANCE__ * *,struct "
         "HTASK__ * *,char *,int)")
MAP_STUB(char, chDec, (), "char __stdcall chDec(void)")
MAP_STUB(int, SBProgressStop, (HWND, int), "int __stdcall SBProgressStop(struct HWND__ *,int)")
MAP_STUB(int, LegendUpdt, (void *, HWND, int), "int __stdcall LegendUpdt(void *,struct HWND__ *,int)")
MAP_STUB(int, SBProgressUpdate, (HWND, int, LONG), "int __stdcall SBProgressUpdate(struct HWND__ *,int,long)")
MAP_STUB(int, LegendOwnsDevPoint, (void *, PresentationManager *, POINT *, _COORDPT *),
         "int __stdcall LegendOwnsDevPoint(void *,struct PresentationManager *,struct tagPOINT *,struct "
         "_COORDPT *)")
MAP_STUB(int, LegendGet, (HWND, void **, DWORD),
         "int __stdcall LegendGet(struct HWND__ *,void * *,unsigned long)")
MAP_STUB(int, TOPLOG, (HWND, HWND, HWND *),
         "int __stdcall TOPLOG (struct HWND__ *,struct HWND__ *,struct HWND__ * *)")
MAP_STUB(int, ToolBoxCreate, (HWND, HWND, HWND *),
         "int __stdcall ToolBoxCreate(struct HWND__ *,struct HWND__ *,struct HWND__ * *)")
MAP_STUB(int, ToolsDelete, (void *, HWND), "int __stdcall ToolsDelete(void *,struct HWND__ *)")
MAP_STUB(int, MAP_SetToolbox, (HWND, HWND), "int __stdcall MAP_SetToolbox(struct HWND__ *,struct HWND__ *)")
MAP_STUB(int, PrintPicture, (HWND, void *, HDC, UINT),
         "int __stdcall PrintPicture(struct HWND__ *,void *,struct HDC__ *,unsigned int)")
MAP_STUB(int, LEGDATA_LOCK, (void *), "int __stdcall LEGDATA_LOCK(void *)")
MAP_STUB(int, LegendSetFont, (void *, char *, int), "int __stdcall LegendSetFont(void *,char *,int)")
MAP_STUB(int, LegendMoveVertex, (void *, _COORDPT *, LONG, LONG),
         "int __stdcall LegendMoveVertex(void *,struct _COORDPT *,long,long)")
MAP_STUB(LONG, DstrEditPasteSpecial, (HWND, LONG, char *, int),
         "long __stdcall DstrEditPasteSpecial(struct HWND__ *,long,char *,int)")
MAP_STUB(int, DDE_DoTerminate, (HWND), "int __stdcall DDE_DoTerminate(struct HWND__ *)")
MAP_STUB(HBITMAP, ExportClipBitmapPgon, (HWND, void *),
         "struct HBITMAP__ * __stdcall ExportClipBitmapPgon(struct HWND__ *,void *)")
MAP_STUB(void *, ExportClipMeta, (HWND, void *), "void * __stdcall ExportClipMeta(struct HWND__ *,void *)")
MAP_STUB(void *, OnDstrAcClipFile, (HWND, UINT, void **, DWORD),
         "void * __stdcall OnDstrAcClipFile(struct HWND__ *,unsigned int,void * *,unsigned long)")
MAP_STUB(char *, OBJectSpaceBegin, (void *), "char * __stdcall OBJectSpaceBegin(void *)")
MAP_STUB(int, SheetOpenFile, (HWND, char *), "int __stdcall SheetOpenFile(struct HWND__ *,char *)")
MAP_STUB(int, TDLL_DestroyBuffer, (void *), "int __stdcall TDLL_DestroyBuffer(void *)")
MAP_STUB(DWORD, TDLL_RetrieveObjects, (HWND, void *, void **, DWORD, DWORD *, DWORD *, int, int, int, int),
         "unsigned long __stdcall TDLL_RetrieveObjects(struct HWND__ *,void *,void * *,unsigned "
         "long,unsigned long *,unsigned long *,int,int,int,int)")
MAP_STUB(DWORD, TDLL_ProcessObjects, (void *, LONG, LONG, LONG, int, int, int, int, int),
         "unsigned long __stdcall TDLL_ProcessObjects(void *,long,long,long,int,int,int,int,int)")
MAP_STUB(int, TDLL_PrepareObjects, (HWND, void *, void **, DWORD, LONG, int),
         "int __stdcall TDLL_PrepareObjects(struct HWND__ *,void *,void * *,unsigned long,long,int)")
MAP_STUB(void *, TDLL_CreateBuffer, (), "void * __stdcall TDLL_CreateBuffer(void)")
MAP_STUB(int, SBHide, (HWND), "int __stdcall SBHide(struct HWND__ *)")
MAP_STUB(HWND, SBNew, (HWND, uint16_t, int, int, int, int),
         "struct HWND__ * __stdcall SBNew(struct HWND__ *,unsigned short,int,int,int,int)")
MAP_STUB(int, SBDelete, (HWND), "int __stdcall SBDelete(struct HWND__ *)")
MAP_STUB(int, TextObjectCopy, (void **, void *), "int __stdcall TextObjectCopy(void * *,void *)")

#undef MAP_STUB
