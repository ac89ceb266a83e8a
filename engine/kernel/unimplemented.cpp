/*
 * Gives linkable bodies to entry points that do no work, and keeps one count of changes. A stub
 * ignores its arguments and passes a fixed declaration text to ReportUnimplemented, which formats
 * one line for DebugMessage. Stubs returning int hand back that function's 0 directly, while those
 * with another return type go through the unimplemented template for a zero of their own type.
 * Stubs keep no state and can be called in any order. The change counter is separate from them:
 * one atomic number, reached only through its two functions.
 */
#include "engine/kernel/unimplemented.h"

#include "engine/kernel/debug_viewer.h"

#include <atomic>
#include <string>

// The declaration must be a non-null, null-terminated string, because it is appended to a
// std::string. For SBHide the viewer gets "fn: int __stdcall SBHide(struct HWND__ *)" and a
// newline.
int ReportUnimplemented(const char *declaration)
{
    // The joined string is a temporary that lives until the end of this statement, so the pointer
    // is good only while DebugMessage runs.
    DebugMessage((std::string("fn: ") + declaration + "\n").c_str());
    return 0;
}

namespace {

// Unsigned, so after 4294967295 the next bump brings it back to 0.
std::atomic<uint32_t> changeCounter{0};

} // namespace

// The 0 returned is a fixed result and not the count, which is read through ChangeCounterValue.
int ChangeCounterBump()
{
    // Atomic, so bumps from several threads are all counted. Relaxed order publishes nothing else:
    // a thread that sees the new count may not yet see the data whose change was counted.
    changeCounter.fetch_add(1, std::memory_order_relaxed);
    return 0;
}

// To learn whether something changed, compare two readings for inequality; "greater than" fails
// once the count has wrapped.
uint32_t ChangeCounterValue() { return changeCounter.load(std::memory_order_relaxed); }

// ReportUnimplemented for a stub that answers its type's zero.
template <class T>
T unimplemented(const char *declaration)
{
    // The int result is dropped because it does not convert to a pointer or handle. T{} then gives
    // null for pointers, 0 for LONG and DWORD, and '\0' for char. T appears in no parameter, so
    // each caller must name it.
    ReportUnimplemented(declaration);
    return T{};
}

// Each stub names its declaration as the engine's callers know it.

int TabletPtToScreen(HWND, POINT *, POINT *, LONG)
{
    // Neither point is written, so a caller that ignores the 0 goes on with whatever its output
    // point held before.
    return ReportUnimplemented(
        "int __stdcall TabletPtToScreen(struct HWND__ *,struct tagPOINT *,struct tagPOINT *,long)");
}

int TabletPtToMap(HWND, _COORDPT *, POINT *, LONG)
{
    return ReportUnimplemented(
        "int __stdcall TabletPtToMap(struct HWND__ *,struct _COORDPT *,struct tagPOINT *,long)");
}

int SBSetCellText(HWND, int, char *)
{
    return ReportUnimplemented("int __stdcall SBSetCellText(struct HWND__ *,int,char *)");
}

int SBGetCellText(HWND, int, char *, int)
{
    // The text buffer is left as it was, without even a terminator; a caller must not read it
    // unless it filled it beforehand.
    return ReportUnimplemented("int __stdcall SBGetCellText(struct HWND__ *,int,char *,int)");
}

int TextObjectTextGet(void *, char *, int)
{
    // The one text here that says __cdecl. The texts are plain literals that nothing checks
    // against the C++ signatures, so a changed signature needs its text changed by hand.
    return ReportUnimplemented("int __cdecl TextObjectTextGet(void *,char *,int)");
}

Z_BOUNDS *z_DeleteSubBounds(void *, void *, uint16_t)
{
    return unimplemented<Z_BOUNDS *>(
        "struct Z_BOUNDS * __stdcall z_DeleteSubBounds(void *,void *,unsigned short)");
}

int TextObjectLenGet(void *) { return ReportUnimplemented("int __stdcall TextObjectLenGet(void *)"); }

int TextObjectDisplay(HWND, HDC, void *, uint16_t, GraphDispl *)
{
    // Adjacent literals are joined with nothing between them, so the space ending "unsigned " must
    // stay or the report would read "unsignedshort".
    return ReportUnimplemented(
        "int __stdcall TextObjectDisplay(struct HWND__ *,struct HDC__ *,void *,unsigned "
        "short,struct GraphDispl *)");
}

int TextObjectAutoAdjust(void *, HWND, uint16_t)
{
    return ReportUnimplemented("int __stdcall TextObjectAutoAdjust(void *,struct HWND__ *,unsigned short)");
}

int TextObjectExtentSet(void *, HWND, uint16_t)
{
    return ReportUnimplemented("int __stdcall TextObjectExtentSet(void *,struct HWND__ *,unsigned short)");
}

HINSTANCE GetTaskData(HINSTANCE *, HINSTANCE *, HTASK *, char *, int)
{
    return unimplemented<HINSTANCE>(
        "struct HINSTANCE__ * __stdcall GetTaskData(struct HINSTANCE__ * *,struct "
        "HINSTANCE__ * *,struct HTASK__ * *,char *,int)");
}

// The result is '\0', which ends a C string early if a caller puts it into one.
char chDec() { return unimplemented<char>("char __stdcall chDec(void)"); }

int SBProgressStop(HWND, int)
{
    return ReportUnimplemented("int __stdcall SBProgressStop(struct HWND__ *,int)");
}

int LegendUpdt(void *, HWND, int)
{
    return ReportUnimplemented("int __stdcall LegendUpdt(void *,struct HWND__ *,int)");
}

int SBProgressUpdate(HWND, int, LONG)
{
    return ReportUnimplemented("int __stdcall SBProgressUpdate(struct HWND__ *,int,long)");
}

int LegendOwnsDevPoint(void *, PresentationManager *, POINT *, _COORDPT *)
{
    return ReportUnimplemented("int __stdcall LegendOwnsDevPoint(void *,struct PresentationManager *,struct "
                               "tagPOINT *,struct _COORDPT *)");
}

int LegendGet(HWND, void **, DWORD)
{
    // The pointer behind the second argument is not set, so it must be initialised by the caller
    // before it can be tested.
    return ReportUnimplemented("int __stdcall LegendGet(struct HWND__ *,void * *,unsigned long)");
}

int TOPLOG(HWND, HWND, HWND *)
{
    // This text has a space before its parenthesis, so a search of the viewer's output for
    // "TOPLOG(" does not find it.
    return ReportUnimplemented("int __stdcall TOPLOG (struct HWND__ *,struct HWND__ *,struct HWND__ * *)");
}

int ToolBoxCreate(HWND, HWND, HWND *)
{
    return ReportUnimplemented(
        "int __stdcall ToolBoxCreate(struct HWND__ *,struct HWND__ *,struct HWND__ * *)");
}

int ToolsDelete(void *, HWND)
{
    return ReportUnimplemented("int __stdcall ToolsDelete(void *,struct HWND__ *)");
}

int MAP_SetToolbox(HWND, HWND)
{
    return ReportUnimplemented("int __stdcall MAP_SetToolbox(struct HWND__ *,struct HWND__ *)");
}

int PrintPicture(HWND, void *, HDC, UINT)
{
    return ReportUnimplemented(
        "int __stdcall PrintPicture(struct HWND__ *,void *,struct HDC__ *,unsigned int)");
}

int LEGDATA_LOCK(void *) { return ReportUnimplemented("int __stdcall LEGDATA_LOCK(void *)"); }

int LegendSetFont(void *, char *, int)
{
    return ReportUnimplemented("int __stdcall LegendSetFont(void *,char *,int)");
}

int LegendMoveVertex(void *, _COORDPT *, LONG, LONG)
{
    return ReportUnimplemented("int __stdcall LegendMoveVertex(void *,struct _COORDPT *,long,long)");
}

LONG DstrEditPasteSpecial(HWND, LONG, char *, int)
{
    return unimplemented<LONG>("long __stdcall DstrEditPasteSpecial(struct HWND__ *,long,char *,int)");
}

int DDE_DoTerminate(HWND) { return ReportUnimplemented("int __stdcall DDE_DoTerminate(struct HWND__ *)"); }

HBITMAP ExportClipBitmapPgon(HWND, void *)
{
    // A null handle comes back, so the caller receives no bitmap to own or delete.
    return unimplemented<HBITMAP>(
        "struct HBITMAP__ * __stdcall ExportClipBitmapPgon(struct HWND__ *,void *)");
}

void *ExportClipMeta(HWND, void *)
{
    return unimplemented<void *>("void * __stdcall ExportClipMeta(struct HWND__ *,void *)");
}

void *OnDstrAcClipFile(HWND, UINT, void **, DWORD)
{
    return unimplemented<void *>(
        "void * __stdcall OnDstrAcClipFile(struct HWND__ *,unsigned int,void * *,unsigned long)");
}

// Where only this overload is declared, a char * argument converts to void * and the call lands
// here, giving null.
char *OBJectSpaceBegin(void *) { return unimplemented<char *>("char * __stdcall OBJectSpaceBegin(void *)"); }

int SheetOpenFile(HWND, char *)
{
    return ReportUnimplemented("int __stdcall SheetOpenFile(struct HWND__ *,char *)");
}

int TDLL_DestroyBuffer(void *) { return ReportUnimplemented("int __stdcall TDLL_DestroyBuffer(void *)"); }

DWORD TDLL_RetrieveObjects(HWND, void *, void **, DWORD, DWORD *, DWORD *, int, int, int, int)
{
    // Both counts passed by pointer stay untouched; only the returned 0 says that no objects were
    // retrieved.
    return unimplemented<DWORD>("unsigned long __stdcall TDLL_RetrieveObjects(struct HWND__ *,void *,void * "
                                "*,unsigned long,unsigned long *,unsigned long *,int,int,int,int)");
}

DWORD TDLL_ProcessObjects(void *, LONG, LONG, LONG, int, int, int, int, int)
{
    return unimplemented<DWORD>(
        "unsigned long __stdcall TDLL_ProcessObjects(void *,long,long,long,int,int,int,int,int)");
}

int TDLL_PrepareObjects(HWND, void *, void **, DWORD, LONG, int)
{
    return ReportUnimplemented(
        "int __stdcall TDLL_PrepareObjects(struct HWND__ *,void *,void * *,unsigned long,long,int)");
}

// Callers get null here, and TDLL_DestroyBuffer frees nothing whatever it is given.
void *TDLL_CreateBuffer() { return unimplemented<void *>("void * __stdcall TDLL_CreateBuffer(void)"); }

int SBHide(HWND) { return ReportUnimplemented("int __stdcall SBHide(struct HWND__ *)"); }

HWND SBNew(HWND, uint16_t, int, int, int, int)
{
    return unimplemented<HWND>(
        "struct HWND__ * __stdcall SBNew(struct HWND__ *,unsigned short,int,int,int,int)");
}

int SBDelete(HWND) { return ReportUnimplemented("int __stdcall SBDelete(struct HWND__ *)"); }

int TextObjectCopy(void **, void *)
{
    // The destination pointer is not written, so no copy exists and the caller gains nothing to
    // release.
    return ReportUnimplemented("int __stdcall TextObjectCopy(void * *,void *)");
}
