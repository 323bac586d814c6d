// w7p for Windows: the commands on BMK_PL_W7P.dll, loaded as a player loads it.
#include <windows.h>

#include <cstdio>
#include <memory>

#include "cli/windows/backend.h"
#include "cli/commands.h"
#include "cli/console.h"
#include "host/fast_heap.h"
#include "cli/files.h"
#include "cli/windows/system_paths.h"
#include "windows/wide_text.h"

// A failed set-up of the shared heap is reported here instead of in a message box.
extern "C" __declspec(dllexport) void __stdcall W7pSetupMessage(const char* caption, const char* text) {
    std::fprintf(stderr, "w7p: %s: %s\n", caption, text);
}

namespace w7p::cli {

std::unique_ptr<Backend> LoadBackend(const std::string& pluginOption, std::string& error) {
    const bool given = !pluginOption.empty();
    const std::wstring path = given ? SystemPath(pluginOption) : host::ProgramFolder() + L"BMK_PL_W7P.dll";
    const std::string shown = given ? pluginOption : Utf8(path);
    std::string reason;
    std::unique_ptr<host::Plugin> plugin = host::Plugin::Load(path, &reason);
    if (!plugin) error = "cannot load the plug-in " + shown + ": " + reason;
    return plugin;
}

}  // namespace w7p::cli

int main() {
    using namespace w7p;
    cli::UseBinaryOutput();
    cli::EndOnInterrupt();
    // Before the plug-in loads, so that both sides share one heap from the first text on.
    if (!host::PublishManager(host::FastHeapManager())) {
        std::fputs("w7p: cannot publish the shared heap: its address is taken\n", stderr);
        return cli::kFailed;
    }
    return cli::Main(cli::CommandLineArguments());
}
