// The exported functions. Each export body runs inside Run, which releases whatever the
// call held before the failure, if any, is raised from the export's own frame.
#include <windows.h>

#include "boundary.h"

using namespace w7p;

extern "C" {

__stdcall std::int32_t BMK_PL_Time() { return g_state.duration; }

__stdcall void BMK_PL_PlayLitsInfo(std::int32_t, std::int32_t duration, std::int32_t, std::int32_t, char*) {
    g_state.duration = duration;
}

__stdcall void BMK_PL_Clear(std::int32_t) { Clear(g_state); }

__stdcall void BMK_PL_Out_1(char** out) { HandOut(out, g_state.path); }
__stdcall void BMK_PL_Out_2(char** out) { HandOut(out, g_state.title); }
__stdcall void BMK_PL_OutSave(char** out) { HandOut(out, g_state.saveText); }

__stdcall void BMK_PL_In(std::int32_t, char* line, char* extension, std::uint32_t stripExt, std::uint32_t useTags) {
    RaiseToHost(Run([&] {
        const HostString lineRef = HostString::Share(line);
        const HostString extensionRef = HostString::Share(extension);
        ReadLine(g_state, lineRef, extensionRef.view(), IsOne(stripExt), IsOne(useTags), g_readerEnv);
    }));
}

__stdcall void BMK_PL_InSave(std::int32_t, char* pathText, char* title, char* extension) {
    RaiseToHost(Run([&] {
        const HostString pathRef = HostString::Share(pathText);
        const HostString titleRef = HostString::Share(title);
        const HostString extensionRef = HostString::Share(extension);
        WriteEntry(g_state, pathRef.view(), titleRef.view(), extensionRef.view(), g_writerEnv);
    }));
}

}  // extern "C"
