// w7p completion SHELL: a completion script for bash, zsh, fish or PowerShell.
#include <cstdio>

#include "cli/command_failure.h"
#include "cli/commands.h"
#include "cli/command_table.h"
#include "cli/completion.h"
#include "cli/console.h"
#include "cli/manual.h"

namespace w7p::cli {
namespace {

int Completion(const Options& options) {
    std::optional<std::string> script = CompletionScript(options.shell);
    if (!script) {
        const std::span<const std::string_view> known = CompletionShells();
        std::string shells;
        for (std::size_t i = 0; i < known.size(); ++i) {
            shells.append(i == 0 ? "" : i + 1 == known.size() ? " or " : ", ").append(known[i]);
        }
        throw CommandFailure{"completion " + ShownValue(options.shell) + ": not a shell that w7p knows (" + shells + ")"};
    }
    Output out;
    out.text() = std::move(*script);
    return kDone;
}

int Manual(const Options&) {
    Output out;
    out.text() = ManualPage();
    return kDone;
}

}  // namespace

Command CompletionCommand() {
    return {"completion",
            "Print a completion script for bash, zsh, fish or powershell (bash: source <(w7p completion bash))",
            {{"SHELL", "", "the shell: bash, zsh, fish or powershell", ValueKind::Choice, &Options::shell, true,
              CompletionShells()}},
            Completion};
}

// The manual page in roff, which the build installs: no command for users.
Command ManualCommand() {
    return {"manual", "Print the manual page in roff", {}, Manual, true};
}

}  // namespace w7p::cli
