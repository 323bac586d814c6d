#include <windows.h>

#include "plugin/boundary.h"
#include "plugin/runtime.h"
#include "plugin/shared_heap.h"
#include "w7p_plugin.h"

using namespace w7p;

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) {
        switch (JoinSharedHeap()) {
            case JoinResult::Relocated:
                ShowSetupMessage(W7P_SETUP_RELOCATED);
                return FALSE;
            case JoinResult::AlreadyReserved:
                ShowSetupMessage(W7P_SETUP_RESERVED);
                return FALSE;
            default:
                break;
        }
        try {
            ReadSystemSettings();
        } catch (...) {
            // Too little memory to start: fail the load rather than let the exception out.
            LeaveSharedHeap();
            return FALSE;
        }
    } else if (reason == DLL_PROCESS_DETACH) {
        // At process exit the host's manager may be gone already; the memory goes with the process.
        if (reserved) return TRUE;
        g_state.path = HostString();
        g_state.title = HostString();
        g_state.saveText = HostString();
        LeaveSharedHeap();
        ReleaseRuntime();
    }
    return TRUE;
}
