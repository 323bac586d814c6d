/* Stands in for a plug-in that lacks two of the fourteen exports, BMK_PL_Out_1 and
   BMK_PL_In: a host must refuse it and name the first that is missing. */
#include <windows.h>

#define STUB(name) __declspec(dllexport) void __stdcall name(void) {}
STUB(BMK_PL_Time)
STUB(BMK_PL_PlayLitsInfo)
STUB(BMK_PL_DllInfo)
STUB(BMK_PL_OutSave)
STUB(BMK_PL_InSave)
STUB(BMK_PL_Ext)
STUB(BMK_PL_About)
STUB(BMK_PL_Count)
STUB(BMK_PL_ExtInfo)
STUB(BMK_PL_Info)
STUB(BMK_PL_Clear)
STUB(BMK_PL_Out_2)
