/* Stands in for a plug-in whose shared-heap set-up fails: while loading it reports the
   failure through the host program's W7pSetupMessage, as the real plug-in does, and then
   refuses to load. */
#include <windows.h>

#include "w7p_plugin.h"

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
    (void)module;
    (void)reserved;
    if (reason != DLL_PROCESS_ATTACH) return TRUE;
    HMODULE program = GetModuleHandleA(NULL);
    FARPROC found = GetProcAddress(program, "W7pSetupMessage");
    if (!found) found = GetProcAddress(program, "W7pSetupMessage@8");
    W7pSetupMessageFn report = (W7pSetupMessageFn)(void*)found;
    if (report) report(W7P_SETUP_CAPTION, W7P_SETUP_RELOCATED);
    return FALSE;
}
