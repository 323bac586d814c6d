// The exported functions. Each takes the plug-in for its call (EnterCall) and lets it go
// (LeaveCall, or EndCall after a body that can fail). Such a body runs inside Run, which
// releases whatever the call held before the failure, if any, is raised from the
// export's own frame. Text arguments are used under the host's references (Lent, ViewOf).
#include <windows.h>

#include "plugin/boundary.h"

using namespace w7p;

extern "C" {

// One aligned 32-bit read, which no other call can tear: it needs no turn of its own.
__stdcall std::int32_t BMK_PL_Time() { return g_state.duration; }

__stdcall void BMK_PL_PlayLitsInfo(std::int32_t, std::int32_t duration, std::int32_t, std::int32_t, char*) {
    EnterCall();
    g_state.duration = duration;
    LeaveCall();
}

__stdcall void BMK_PL_Clear(std::int32_t) {
    EnterCall();
    Clear(g_state);
    LeaveCall();
}

__stdcall void BMK_PL_Out_1(char** out) {
    EnterCall();
    HandOut(out, g_state.path);
    LeaveCall();
}
__stdcall void BMK_PL_Out_2(char** out) {
    EnterCall();
    HandOut(out, g_state.title);
    LeaveCall();
}
__stdcall void BMK_PL_OutSave(char** out) {
    EnterCall();
    HandOut(out, g_state.saveText);
    LeaveCall();
}

__stdcall void BMK_PL_In(std::int32_t, char* line, char* extension, std::uint32_t stripExt, std::uint32_t useTags) {
    EnterCall();
    EndCall(Run([&] {
        const Lent lent(line);
        ReadLine(g_state, lent.text(), ViewOf(extension), IsOne(stripExt), IsOne(useTags), g_readerEnv);
    }));
}

__stdcall void BMK_PL_InSave(std::int32_t, char* pathText, char* title, char* extension) {
    EnterCall();
    EndCall(Run([&] {
        WriteEntry(g_state, ViewOf(pathText), ViewOf(title), ViewOf(extension), g_writerEnv);
    }));
}

}  // extern "C"
