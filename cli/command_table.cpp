/*
 * Builds the static rows that the command-line parser, its help and the JSON description read.
 * Each field in a row is a pointer to a member of Options, so the rows hold no parsed values and
 * the parser binds them to the Options of its own run. The tables handed out as spans are
 * function-local statics, built on first use and unchanged afterwards.
 */
#include "cli/command_table.h"

#include "formats/format_table.h"

namespace w7p::cli {

std::span<const Command> Commands() {
    // Static because Run keeps pointers to these rows and to their options until the chosen
    // command has run; a vector built on each call would leave them dangling.
    static const std::vector<Command> commands{ListCommand(),  CheckCommand(),      ConvertCommand(), MergeCommand(), ExportCommand(),
                                                 AboutCommand(), CompletionCommand(), ManualCommand()};
    return commands;
}

std::span<const OptionInfo> ProgramOptions() {
    static const std::vector<OptionInfo> options{
        {"--plugin", "DLL",
         "the plug-in DLL that the Windows program loads (default: BMK_PL_W7P.dll beside the program); the "
         "native w7p loads none: it runs the plug-in's core in-process",
         ValueKind::File, &Options::plugin},
        {"--version", "", "print the version of w7p and of the plug-in", ValueKind::None, &Options::version},
    };
    return options;
}

// Returned by value, unlike the tables above, so that a command's row can own its copy and add
// options to it.
std::vector<OptionInfo> ReadingOptions() {
    return {
        {"--from", "FORMAT", "the input's format, whatever its extension: " + FormatNames(), ValueKind::Format,
         &Options::from},
        {"--no-tags", "", "ignore W7P tag lines: every title is made from its path (UseTags 0)", ValueKind::None,
         &Options::noTags},
        {"--strip-ext", "", "have the plug-in cut the last four characters off made-up titles (StripExt 1)",
         ValueKind::None, &Options::stripExt},
        {"--codepage", "N",
         "the ANSI code page of " +
             FormatsInWords([](const FormatInfo& f) { return f.text.read == Encoding::Ansi; }) + ", and of " +
             FormatsInWords([](const FormatInfo& f) {
                 return f.text.read == Encoding::AnsiOrUtf8 || f.text.read == Encoding::XmlOrAnsi;
             }) +
             " that are not UTF-8 or UTF-16 (default: the user's)",
         ValueKind::Number, &Options::codePage},
        {"--in-codepage", "N", "the ANSI code page of the input alone (default: --codepage)", ValueKind::Number,
         &Options::inCodePage},
        {"--strict", "",
         "refuse a file with warnings: print every warning, then list or write nothing, with status 1",
         ValueKind::None, &Options::strict},
    };
}

std::string CommandNames() {
    // Hidden commands are dropped before joining, so that " and " falls before the last name shown
    // even when the last row is hidden.
    std::vector<std::string_view> shown;
    for (const Command& command : Commands()) {
        if (!command.hidden) shown.push_back(command.name);
    }
    std::string names;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        // Of three names, the second gets ", " and the third " and "; a single name gets neither.
        if (i > 0) names.append(i + 1 == shown.size() ? " and " : ", ");
        names.append(shown[i]);
    }
    return names;
}

std::span<const ExitStatus> ExitStatuses() {
    // The help's footer joins these with commas and adds the full stop, so no meaning ends in one.
    static constexpr ExitStatus statuses[] = {
        {"0", "done"},
        {"1", "done with warnings"},
        {"2", "usage error, or a file that cannot be read or written or of which nothing could be read"},
        {"130, 143 or 129", "stopped by Ctrl-C or SIGINT, SIGTERM or SIGHUP before the output was in place"},
    };
    return statuses;
}

}  // namespace w7p::cli
