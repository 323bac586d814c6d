#pragma once
// w7p's commands, one row each: the name, a summary, the options and what runs it. The
// program's help, its usage errors and its list of commands all come from the rows, so
// that a command is one file (its row and its run) and one line in Commands().
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace w7p::cli {

// Everything any command's options can set.
struct Options {
    std::string plugin;
    // file and in: the playlist at hand, one of files (check) or inputs (convert) in turn.
    std::string file, in, out;
    std::vector<std::string> files, inputs;
    std::string from, to;  // format names that stand in for the extensions
    std::string shell;
    bool json = false, noTags = false, stripExt = false, strict = false, version = false;
    bool lf = false, slashes = false, keepTagLines = false, force = false, dedupe = false;
    bool dryRun = false;  // export: list, write nothing
    std::vector<std::string> maps;  // FROM=TO
    // Where the entries are on disk (check, convert).
    std::string base;
    std::vector<std::string> relink;
    bool resolve = false, dropMissing = false, relative = false, absolute = false;
    unsigned codePage = 0, inCodePage = 0, outCodePage = 0;  // 0: not given
    std::string playlist;  // of a library: its name or number, or "all"
    std::string forSystem;  // --for: the system that will play it
};

// What an option's value is, for a shell to complete it. Format: the name of a format that
// w7p reads; WrittenFormat: of one that it writes.
enum class ValueKind { None, File, Folder, Format, WrittenFormat, Number, Mapping, Text, Choice };

struct OptionInfo {
    // "--json" for an option, "FILE" for an argument in its place.
    std::string_view name;
    // What the help shows for its value ("FORMAT"); empty for a flag and an argument.
    std::string_view valueName;
    std::string help;
    ValueKind kind;
    std::variant<bool Options::*, unsigned Options::*, std::string Options::*, std::vector<std::string> Options::*>
        field;
    bool required = false;
    // The words that a Choice takes.
    std::span<const std::string_view> choices = {};
    // Another option that this one sets too ("--resolve").
    std::string_view implies = {};
};

struct Command {
    std::string_view name;
    std::string_view summary;
    std::vector<OptionInfo> options;
    int (*run)(const Options& options);
    // Left out of the help and the completions: for the build, not for users.
    bool hidden = false;
    // What its help says after the options.
    std::string_view footer = {};
};

// An argument in its place ("FILE"), not an option.
inline bool IsArgument(const OptionInfo& option) { return !option.name.starts_with("-"); }
// Arguments in their place, one or more (IN...).
inline bool IsArgumentList(const OptionInfo& option) {
    return IsArgument(option) && std::holds_alternative<std::vector<std::string> Options::*>(option.field);
}

// Each command's row, from its own file.
Command ListCommand();
Command ConvertCommand();
Command MergeCommand();
Command ExportCommand();
Command CheckCommand();
Command AboutCommand();
Command CompletionCommand();
Command ManualCommand();
// --version: w7p's version, then the plug-in's; status 2 when the plug-in cannot be asked.
int PrintVersion(const Options& options);

// The rows in the order the help shows them.
std::span<const Command> Commands();
// The options of the program itself, before any command.
std::span<const OptionInfo> ProgramOptions();

// The options that every command that reads a playlist takes.
std::vector<OptionInfo> ReadingOptions();

// "list, convert and about".
std::string CommandNames();

// The exit statuses, as the help says them.
struct ExitStatus {
    std::string_view codes;
    std::string_view meaning;
};
std::span<const ExitStatus> ExitStatuses();

}  // namespace w7p::cli
