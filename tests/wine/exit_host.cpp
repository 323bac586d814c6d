// A host that ends its process with the plug-in still loaded and holding texts. At process
// exit the host's memory manager may be gone already, so the plug-in must not call it any
// more: every call into the manager after main has returned is printed, and the test fails
// on that line.
#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "host/plugin_host.h"

namespace {

volatile bool g_exiting = false;

void Say(const char* text) {
    DWORD written;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, static_cast<DWORD>(std::strlen(text)), &written, nullptr);
}

void* __stdcall Alloc(uint32_t size) {
    if (g_exiting) Say("manager called at exit\n");
    return w7p::host::ProcessHeapManager().Alloc(size);
}
void __stdcall Free(void* block) {
    if (g_exiting) Say("manager called at exit\n");
    w7p::host::ProcessHeapManager().Free(block);
}
void* __stdcall Realloc(void* block, uint32_t size) {
    if (g_exiting) Say("manager called at exit\n");
    return w7p::host::ProcessHeapManager().Realloc(block, size);
}

}  // namespace

int main() {
    using namespace w7p;
    static const W7pMemoryManager manager{Alloc, Free, Realloc};
    if (!host::PublishManager(manager)) return 2;
    std::string error;
    // Never unloaded: the plug-in goes with the process.
    host::Plugin* plugin = host::Plugin::Load(host::ProgramFolder() + L"BMK_PL_W7P.dll", &error).release();
    if (!plugin) {
        Say(error.c_str());
        return 2;
    }
    {
        const HostString ext = HostString::Copy(".W7P");
        // Texts only the plug-in holds: a title of its own, a line and a save text.
        if (plugin->In(HostString::Copy("@TAG:5,Song"), ext, false, true)) return 2;
        if (plugin->In(HostString::Copy("C:\\a\\song.mp3"), ext, false, true)) return 2;
        if (plugin->InSave(HostString::Copy("C:\\a\\song.mp3\r\n"), HostString::Copy("Song "), ext)) return 2;
    }
    std::atexit([] { g_exiting = true; });
    Say("main returns\n");
    return 0;
}
