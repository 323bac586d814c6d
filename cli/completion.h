#pragma once
// Completion scripts for the shells, made from the command table: the commands, their
// options, the format names where a format goes and files where a file goes.
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace w7p::cli {

// "bash", "zsh", "fish", "powershell".
std::span<const std::string_view> CompletionShells();
// The script for one of those shells; none for another name.
std::optional<std::string> CompletionScript(std::string_view shell);

}  // namespace w7p::cli
