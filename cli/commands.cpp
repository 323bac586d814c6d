// w7p's command line: parsed by the rows of the command table, then the command's run.
// What the commands ask of the system comes through code_page.h, console.h, files.h and
// backend.h.
#include "cli/commands.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command_failure.h"
#include "cli/command_table.h"
#include "cli/console.h"
#include "cli/files.h"
#include "cli/json_lines.h"
#include "disk/resolver.h"
#include "formats/code_pages.h"
#include "formats/format_table.h"
#include "formats/itunes.h"
#include "formats/plugin_calls.h"

namespace w7p::cli {
namespace {

// A list of arguments and the one argument after it (IN... OUT), or nulls. CLI11 gives the
// list every argument, so the last of them is taken back for the one after it.
std::pair<const OptionInfo*, const OptionInfo*> ListAndLast(const Command& command) {
    const OptionInfo* list = nullptr;
    for (const OptionInfo& option : command.options) {
        if (!IsArgument(option)) continue;
        if (list) return {list, &option};
        if (std::holds_alternative<std::vector<std::string> Options::*>(option.field)) list = &option;
    }
    return {nullptr, nullptr};
}

void TakeLastArgument(const Command& command, Options& o) {
    const auto [list, last] = ListAndLast(command);
    if (!last) return;
    std::vector<std::string>& all = o.*std::get<std::vector<std::string> Options::*>(list->field);
    if (all.size() < 2) throw CLI::RequiredError(std::string(last->name));
    o.*std::get<std::string Options::*>(last->field) = std::move(all.back());
    all.pop_back();
}

// The help of the argument after a list: required, though CLI11 cannot be told so (it would
// find it missing before TakeLastArgument fills it in).
class Formatter : public CLI::Formatter {
public:
    std::string make_option_usage(const CLI::Option* option) const override {
        const std::string usage = CLI::Formatter::make_option_usage(option);
        return takenBack_.count(option) ? usage.substr(1, usage.size() - 2) : usage;
    }
    std::string make_option_opts(const CLI::Option* option) const override {
        return CLI::Formatter::make_option_opts(option) + (takenBack_.count(option) ? " REQUIRED" : "");
    }
    void TakenBack(const CLI::Option* option) { takenBack_.insert(option); }

private:
    std::set<const CLI::Option*> takenBack_;
};

CLI::Option* Add(CLI::App& app, const OptionInfo& info, Options& o, bool takenBack = false) {
    const std::string name(info.name);
    CLI::Option* option = std::visit(
        [&](auto field) -> CLI::Option* {
            auto& value = o.*field;
            if constexpr (std::is_same_v<std::remove_reference_t<decltype(value)>, bool>) {
                return app.add_flag(name, value, info.help);
            } else {
                return app.add_option(name, value, info.help);
            }
        },
        info.field);
    if (!info.valueName.empty()) option->type_name(std::string(info.valueName));
    if (std::holds_alternative<std::vector<std::string> Options::*>(info.field) && !IsArgument(info))
        option->allow_extra_args(false);
    if (info.required && !takenBack) option->required();
    return option;
}

std::string Footer() {
    std::string footer = "FILE, IN and OUT may be - for standard input or output (name the format with --from or --to).\n"
                         "Exit status:";
    const std::span<const ExitStatus> statuses = ExitStatuses();
    for (std::size_t i = 0; i < statuses.size(); ++i) {
        footer.append(i == 0 ? " " : ", ").append(statuses[i].codes).append(" ").append(statuses[i].meaning);
    }
    return footer + ".";
}

const char* KindName(ValueKind kind) {
    switch (kind) {
    case ValueKind::None: return "flag";
    case ValueKind::File: return "file";
    case ValueKind::Folder: return "folder";
    case ValueKind::Format: return "format";
    case ValueKind::WrittenFormat: return "writtenFormat";
    case ValueKind::Number: return "number";
    case ValueKind::Mapping: return "mapping";
    case ValueKind::Text: return "text";
    case ValueKind::Choice: return "choice";
    }
    return "text";
}

// An option's row as the description gives it: the words that its value may be (formats,
// choices), whether it may be given more than once, and what it sets too.
nlohmann::ordered_json DescribedOption(const OptionInfo& option) {
    nlohmann::ordered_json values = nlohmann::ordered_json::array();
    for (const FormatInfo& format : Formats()) {
        if (option.kind == ValueKind::Format || (option.kind == ValueKind::WrittenFormat && format.write))
            values.push_back(format.name);
    }
    for (std::string_view choice : option.choices) values.push_back(choice);
    nlohmann::ordered_json row = {{"name", option.name},
                                  {"value", option.valueName},
                                  {"kind", KindName(option.kind)},
                                  {"values", values},
                                  {"repeatable", std::holds_alternative<std::vector<std::string> Options::*>(option.field)},
                                  {"required", option.required},
                                  {"help", option.help}};
    if (!option.implies.empty()) row["implies"] = option.implies;
    return row;
}

// w7p --describe: what this w7p knows, as one JSON object, for the page, tests and
// completions: the formats (each one's name, its extensions, whether w7p writes it and
// whether it has room for a tagged entry's title and duration), the code pages that
// --codepage takes with their names, the ANSI code page of each language, the commands and
// their options as the command table has them, the states of an entry on disk, the kinds of a
// library's playlists (and which are the user's own, those that --playlist all writes), and
// the limits on what it reads.
int PrintDescription() {
    nlohmann::ordered_json formats = nlohmann::ordered_json::array(), codePages = nlohmann::ordered_json::array();
    for (const FormatInfo& format : Formats()) {
        nlohmann::ordered_json extensions = nlohmann::ordered_json::array();
        for (std::string_view extension : format.extensions) {
            if (!extension.empty()) extensions.push_back(extension);
        }
        const bool titles = format.room == Room::Tagged || format.room == Room::AnyDuration;
        formats.push_back({{"name", format.name},
                           {"extensions", extensions},
                           {"writes", format.write != nullptr},
                           {"titles", titles}});
    }
    codePages.push_back({{"number", kUtf8CodePage}, {"name", CodePageName(kUtf8CodePage)}});
    for (const CodePage& page : CodePages()) {
        if (page.keepsAscii) codePages.push_back({{"number", page.number}, {"name", page.name}});
    }
    nlohmann::ordered_json languages = nlohmann::ordered_json::object();
    for (const auto& [cp, names] : LanguageTable()) {
        for (std::string_view rest = names; !rest.empty();) {
            const std::size_t space = rest.find(' ');
            languages[std::string(rest.substr(0, space))] = cp;
            rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
        }
    }
    nlohmann::ordered_json commands = nlohmann::ordered_json::array(), programOptions = nlohmann::ordered_json::array();
    for (const Command& command : Commands()) {
        if (command.hidden) continue;
        nlohmann::ordered_json options = nlohmann::ordered_json::array();
        for (const OptionInfo& option : command.options) options.push_back(DescribedOption(option));
        commands.push_back({{"name", command.name}, {"summary", command.summary}, {"options", options}});
    }
    for (const OptionInfo& option : ProgramOptions()) programOptions.push_back(DescribedOption(option));
    nlohmann::ordered_json states = nlohmann::ordered_json::array(), kinds = nlohmann::ordered_json::array();
    for (disk::EntryState state : disk::kEntryStates) states.push_back(disk::StateName(state));
    for (LibraryPlaylist::Kind kind : kPlaylistKinds) kinds.push_back({{"name", KindWord(kind)}, {"users", IsUsers(kind)}});
    const nlohmann::ordered_json description = {
        {"formats", formats},
        {"codePages", codePages},
        {"languages", {{"codePages", languages}, {"otherwise", kOtherLanguagesCodePage}}},
        {"commands", commands},
        {"programOptions", programOptions},
        {"entryStates", states},
        {"playlistKinds", kinds},
        {"limits", {{"inputBytes", kMaxFileSize}, {"warningsPerList", kMaxWarnings}}},
    };
    Output out;
    out.text() = description.dump(2) + "\n";
    return kDone;
}

int Run(int argc, char** argv) {
    // Asked for by the page, tests and scripts alone, so in no help.
    if (argc == 2 && std::string_view(argv[1]) == "--describe") return PrintDescription();
    Options o;
    CLI::App app("Lists, converts and describes W7P playlists through the BMK_PL_W7P.dll plug-in.", "w7p");
    // Linux paths start with "/"; they are no options.
    app.allow_windows_style_options(false);
    app.require_subcommand(0, 1);
    app.fallthrough();
    for (const OptionInfo& option : ProgramOptions()) Add(app, option, o);
    app.failure_message([](const CLI::App*, const CLI::Error& e) {
        return "w7p: " + std::string(e.what()) + "\nRun 'w7p --help' (or 'w7p COMMAND --help') for more information.\n";
    });
    app.footer(Footer());
    // Before the commands, which take it from the program.
    const auto formatter = std::make_shared<Formatter>();
    app.formatter(formatter);

    std::vector<std::pair<const Command*, CLI::App*>> subcommands;
    for (const Command& command : Commands()) {
        CLI::App* sub = app.add_subcommand(std::string(command.name), std::string(command.summary));
        const OptionInfo* last = ListAndLast(command).second;
        for (const OptionInfo& option : command.options) {
            CLI::Option* added = Add(*sub, option, o, &option == last);
            if (&option == last) formatter->TakenBack(added);
        }
        if (command.hidden) sub->group("");
        if (!command.footer.empty()) sub->footer(std::string(command.footer));
        subcommands.emplace_back(&command, sub);
    }
    const auto parsed = [&]() -> const Command* {
        for (const auto& [command, sub] : subcommands) {
            if (sub->parsed()) return command;
        }
        return nullptr;
    };

    try {
        app.parse(argc, argv);
        if (!o.version && !parsed()) throw CLI::RequiredError("A subcommand");
        if (const Command* command = parsed()) TakeLastArgument(*command, o);
    } catch (const CLI::ParseError& e) {
        // An unknown command is taken for an extra argument of the program itself.
        const std::vector<std::string> extra = app.remaining();
        if (!parsed() && !extra.empty() && !extra[0].starts_with("-")) {
            std::fprintf(stderr, "w7p: unknown command '%s' (the commands are %s)\n"
                                 "Run 'w7p --help' for more information.\n", extra[0].c_str(), CommandNames().c_str());
            return kFailed;
        }
        // Help goes out as any output does, so that a failed write of it fails the run.
        std::ostringstream help;
        const int code = app.exit(e, help, std::cerr);
        Output out;
        out.text() = help.str();
        return code == 0 ? kDone : kFailed;
    }
    if (o.version) return PrintVersion(o);
    if (const Command* command = parsed()) return command->run(o);
    return kFailed;
}

// What ends a failed run, on stderr as the run says its messages.
void Fail(const std::string& message, const std::string& notRead = {}) {
    if (SaysInJson()) {
        PrintJsonFailure(message, notRead);
    } else {
        std::fprintf(stderr, "w7p: %s\n", Printable(message).c_str());
    }
}

}  // namespace

int Main(std::vector<std::string> args) {
    if (args.empty()) args.emplace_back();
    args[0] = "w7p";  // usage messages name the program, not its path
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    try {
        return Run(static_cast<int>(argv.size()), argv.data());
    } catch (const CommandFailure& f) {
        Fail(f.message, f.notRead);
    } catch (const PluginFault& f) {
        Fail("the plug-in failed: " + f.className + ": " + f.message);
    } catch (const OutOfMemoryError&) {
        Fail(OutOfMemoryMessage());
    } catch (const std::bad_alloc&) {
        Fail(OutOfMemoryMessage());
    }
    return kFailed;
}

}  // namespace w7p::cli
