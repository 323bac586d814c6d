// The native w7p: the commands on the plug-in's core, in-process, with iconv and the POSIX
// locale in place of Windows.
#include <memory>
#include <string>
#include <vector>

#include "cli/posix/backend.h"
#include "cli/commands.h"
#include "cli/console.h"
#include "cli/files.h"

namespace w7p::cli {

std::unique_ptr<Backend> LoadBackend(const std::string& pluginOption, std::string& error) {
    if (!pluginOption.empty()) {
        error = "--plugin " + pluginOption + ": the native w7p loads no DLL; the Windows program (w7p.exe) does";
        return nullptr;
    }
    return std::make_unique<Backend>(Backend::FromEnvironment());
}

}  // namespace w7p::cli

int main(int argc, char** argv) {
    using namespace w7p;
    cli::UseBinaryOutput();
    cli::EndOnInterrupt();
    return cli::Main(std::vector<std::string>(argv, argv + argc));
}
