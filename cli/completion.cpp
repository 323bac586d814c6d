/*
 * Turns the rows of the command table into a completion script for one of four shells.
 * CompletionScript picks a generator by the shell's name, and each generator starts from Places,
 * which boils the table down to one Place for the program followed by one for each command that is
 * not hidden. The generators differ in quoting and in how a shell is told about files, choices and
 * options, but draw on Choices for the words of a value. The Places hold pointers and views into
 * the tables, so they are good just as long as those are. The finished text is returned as a
 * string, and nothing is written here.
 */
#include "cli/completion.h"

#include <vector>

#include "cli/command_table.h"
#include "formats/format_table.h"

namespace w7p::cli {
namespace {

// CompletionScript compares against the same four names. A name added here without a branch there
// would be offered as a choice of "completion" and then yield no script.
constexpr std::string_view kShells[] = {"bash", "zsh", "fish", "powershell"};
// Doubles as a key: PowerShell's script looks the program's own place up under '-', while bash's
// replaces it by an empty string.
constexpr std::string_view kNoCommand = "-";  // no command can have this name

// What a shell offers at one place of the command line: before the command (the commands
// and the program's options) or after one (its options and arguments).
struct Place {
    // A view of the caller's name, not a copy.
    std::string_view command;  // kNoCommand before one
    std::vector<const OptionInfo*> options, arguments;
    std::vector<std::string_view> words;  // the commands, or the choices of an argument
    bool files = false;                   // an argument is a file
};

// A bool field marks a flag, which stands alone; a field of another type means that a value
// follows the option.
bool TakesValue(const OptionInfo& option) { return !std::holds_alternative<bool Options::*>(option.field); }
// A vector field collects values, so the option may be given more than once.
bool Repeats(const OptionInfo& option) { return std::holds_alternative<std::vector<std::string> Options::*>(option.field); }

// The names of the formats that w7p reads, or of those it writes.
std::vector<std::string_view> FormatNameList(bool written) {
    std::vector<std::string_view> names;
    for (const FormatInfo& format : Formats()) {
        // With written false every format passes; with it true, a format that has no write
        // function is left out.
        if (!written || format.write) names.push_back(format.name);
    }
    return names;
}

// The words that complete a value of this kind; empty for files and free values.
std::vector<std::string_view> Choices(const OptionInfo& option) {
    if (option.kind == ValueKind::Format || option.kind == ValueKind::WrittenFormat) {
        return FormatNameList(option.kind == ValueKind::WrittenFormat);
    }
    // Empty when the row lists no choices. The generators read an empty list as "no words to
    // offer".
    return {option.choices.begin(), option.choices.end()};
}

// Sorts a command's rows into options and arguments. It keeps the address of each row, so options
// must refer to rows that outlive the Place, never to a temporary copy.
Place PlaceOf(std::string_view name, std::span<const OptionInfo> options) {
    Place place{name, {}, {}, {}, false};
    for (const OptionInfo& option : options) {
        if (!IsArgument(option)) {
            place.options.push_back(&option);
            continue;
        }
        place.arguments.push_back(&option);
        // The argument's position is not kept: one file argument makes the whole place offer
        // files, and the choices of all its arguments share one word list.
        if (option.kind == ValueKind::File || option.kind == ValueKind::Folder) place.files = true;
        for (std::string_view word : Choices(option)) place.words.push_back(word);
    }
    return place;
}

std::vector<Place> Places() {
    // The program's place must stay first: the loop below adds the command names to places[0], and
    // Zsh takes its top-level rules from there.
    std::vector<Place> places{PlaceOf(kNoCommand, ProgramOptions())};
    for (const Command& command : Commands()) {
        if (command.hidden) continue;
        // Indexed afresh on each pass, because the push_back below may move the elements and would
        // leave a reference to the first one dangling.
        places[0].words.push_back(command.name);
        places.push_back(PlaceOf(command.name, command.options));
    }
    return places;
}

std::string Joined(const std::vector<std::string_view>& words, std::string_view between = " ") {
    std::string text;
    // The separator goes in once text holds something, so none leads or trails: "bash" and "zsh"
    // with "|" give "bash|zsh", and an empty list gives "".
    for (std::string_view word : words) text.append(text.empty() ? "" : between).append(word);
    return text;
}

// The text inside single quotes, for a shell where '\'' puts a quote in.
std::string Quoted(std::string_view text) {
    std::string out = "'";
    // The quote is closed, an escaped quote added and a new one opened: it's becomes 'it'\''s'.
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Builds two sets of case branches, lists (what a place offers) and values (what follows an option
// that takes a value), and sets them into a fixed function body.
std::string Bash() {
    const std::vector<Place> places = Places();
    std::vector<std::string_view> commands;
    for (const Place& place : places) {
        if (place.command != kNoCommand) commands.push_back(place.command);
    }
    std::string lists, values;
    for (const Place& place : places) {
        std::vector<std::string_view> options{"--help"};
        for (const OptionInfo* option : place.options) options.push_back(option->name);
        // Before a command the script's $command is empty, which the pattern '' matches.
        const std::string key = place.command == kNoCommand ? "''" : std::string(place.command);
        lists += "    " + key + ") options=" + Quoted(Joined(options)) + " words=" + Quoted(Joined(place.words)) +
                 (place.files ? " files=1" : "") + " ;;\n";
        for (const OptionInfo* option : place.options) {
            // After a flag no value is due, so it gets no branch and the script goes on to the
            // place's words and options.
            if (!TakesValue(*option)) continue;
            // Matched against $command:$prev: --to of convert gives "convert:--to", while an
            // option of the program starts with the bare colon.
            const std::string pattern = (place.command == kNoCommand ? "" : std::string(place.command)) + ":" +
                                        std::string(option->name);
            if (option->kind == ValueKind::Folder) {
                values += "    " + pattern + ") compopt -o filenames 2>/dev/null\n"
                          "        mapfile -t COMPREPLY < <(compgen -d -- \"$cur\"); return ;;\n";
            } else if (option->kind == ValueKind::File) {
                values += "    " + pattern + ") compopt -o filenames 2>/dev/null\n"
                          "        mapfile -t COMPREPLY < <(compgen -f -- \"$cur\"); return ;;\n";
            } else if (const std::vector<std::string_view> choices = Choices(*option); !choices.empty()) {
                values += "    " + pattern + ") mapfile -t COMPREPLY < <(compgen -W " + Quoted(Joined(choices)) +
                          " -- \"$cur\"); return ;;\n";
            } else {
                // A free value still needs its branch: the early return keeps the command's words
                // and files from being offered as if they were the value.
                values += "    " + pattern + ") return ;;\n";
            }
        }
    }
    // The order in the script matters. For --to=x bash passes the words --to, = and x, so prev is
    // first moved back over the equals sign; then the command is found among the words before the
    // cursor; the value branches come next and return before the general lists are tried. Files
    // are appended behind the words with -O, where a plain mapfile would overwrite them.
    return "# w7p's completion for bash, as `w7p completion bash` prints it.\n"
           "_w7p() {\n"
           "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
           "    local command= word options= words= files=\n"
           "    # --from=m3u: bash has split the word at the equals sign.\n"
           "    if [[ $cur == = ]]; then\n"
           "        cur=\n"
           "    elif [[ $prev == = ]]; then\n"
           "        prev=${COMP_WORDS[COMP_CWORD-2]}\n"
           "    fi\n"
           "    for word in \"${COMP_WORDS[@]:1:COMP_CWORD-1}\"; do\n"
           "        case $word in\n"
           "        " + Joined(commands, "|") + ") command=$word; break ;;\n"
           "        esac\n"
           "    done\n"
           "    # The value of an option: its choices, files, or nothing to offer.\n"
           "    case $command:$prev in\n" + values +
           "    esac\n"
           "    case $command in\n" + lists +
           "    esac\n"
           "    if [[ $cur == -* ]]; then\n"
           "        mapfile -t COMPREPLY < <(compgen -W \"$options\" -- \"$cur\")\n"
           "        return\n"
           "    fi\n"
           "    mapfile -t COMPREPLY < <(compgen -W \"$words\" -- \"$cur\")\n"
           "    if [[ -n $files ]]; then\n"
           "        compopt -o filenames 2>/dev/null\n"
           "        mapfile -t -O \"${#COMPREPLY[@]}\" COMPREPLY < <(compgen -f -- \"$cur\")\n"
           "    fi\n"
           "}\n"
           "complete -F _w7p w7p\n";
}

// A description inside the brackets of one of zsh's _arguments rules.
std::string ZshDescription(std::string_view text) {
    std::string out;
    for (char c : text) {
        // A bare ] would end the description early, and a colon separates the fields of a rule;
        // each gets a backslash, so a:b becomes a\:b.
        if (c == '[' || c == ']' || c == '\\' || c == ':') out += '\\';
        out += c;
    }
    return out;
}

std::string ZshAction(const OptionInfo& option) {
    if (option.kind == ValueKind::File) return "_files";
    if (option.kind == ValueKind::Folder) return "_files -/";
    const std::vector<std::string_view> choices = Choices(option);
    // An action of one space tells _arguments that a value is due but cannot be completed. Choices
    // become a list in parentheses, such as (bash zsh fish powershell).
    return choices.empty() ? std::string(" ") : std::string("(").append(Joined(choices)).append(")");
}

// Writes one _arguments rule a line. The SHELL argument of completion, for instance, becomes
// '1:SHELL:(bash zsh fish powershell)'.
std::string ZshRules(const Place& place, std::string_view indent) {
    std::string rules;
    std::size_t position = 0;
    for (const OptionInfo* option : place.options) {
        // Without the star zsh stops offering an option once it is on the line.
        std::string rule = Repeats(*option) ? "*" : "";
        rule += std::string(option->name) + (TakesValue(*option) ? "=" : "") + "[" + ZshDescription(option->help) + "]";
        if (TakesValue(*option)) rule += ":" + std::string(option->valueName) + ":" + ZshAction(*option);
        rules += std::string(indent) + Quoted(rule) + " \\\n";
    }
    for (const OptionInfo* argument : place.arguments) {
        // Arguments are numbered from 1 in table order, as the rules of _arguments count them.
        rules += std::string(indent) + Quoted(std::to_string(++position) + ":" + std::string(argument->name) + ":" +
                                              ZshAction(*argument)) + " \\\n";
    }
    // The last rule carries no continuation backslash, so the caller can add more rules or close
    // the branch with ";;". The (- *) stops zsh from offering anything else once --help is given.
    return rules + std::string(indent) + "'(- *)--help[print the help and end]'";
}

std::string Zsh() {
    const std::vector<Place> places = Places();
    std::string commands, arguments;
    for (const Command& command : Commands()) {
        if (command.hidden) continue;
        commands += "        " + Quoted(std::string(command.name) + ":" + std::string(command.summary)) + "\n";
    }
    for (const Place& place : places) {
        // The program's rules go into the outer _arguments call instead, through places[0].
        if (place.command == kNoCommand) continue;
        arguments += "        " + std::string(place.command) + ")\n            _arguments \\\n" +
                     ZshRules(place, "                ") + " ;;\n";
    }
    // The #compdef tag has to be the first line for zsh to autoload the file. The '*::' rule
    // narrows $words to the command and what follows it, which is why $words[1] names the command.
    // The closing test tells an autoloaded file, which must complete at once, from a sourced one,
    // which registers the function.
    return "#compdef w7p\n"
           "# w7p's completion for zsh, as `w7p completion zsh` prints it.\n"
           "_w7p() {\n"
           "    local curcontext=$curcontext state line\n"
           "    local -a commands=(\n" + commands +
           "    )\n"
           "    _arguments -C \\\n" + ZshRules(places[0], "        ") + " \\\n"
           "        '1: :->command' \\\n"
           "        '*:: :->argument' && return\n"
           "    case $state in\n"
           "    command) _describe -t commands 'w7p command' commands ;;\n"
           "    argument)\n"
           "        case $words[1] in\n" + arguments +
           "        esac ;;\n"
           "    esac\n"
           "}\n"
           "if [ \"$funcstack[1]\" = _w7p ]; then\n"
           "    _w7p \"$@\"\n"
           "else\n"
           "    compdef _w7p w7p\n"
           "fi\n";
}

// fish's single quotes take \' and \\.
std::string FishQuoted(std::string_view text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'' || c == '\\') out += '\\';
        out += c;
    }
    return out + "'";
}

// Writes one "complete" line for each thing on offer, under a condition that holds either before
// any command or after a given one. The opening -f turns file names off throughout, so places that
// take files must turn them on again with -F.
std::string Fish() {
    std::string script = "# w7p's completion for fish, as `w7p completion fish` prints it.\n"
                         "complete -c w7p -f\n";
    for (const Place& place : Places()) {
        const std::string when = place.command == kNoCommand
                                     ? "-n __fish_use_subcommand"
                                     : "-n " + FishQuoted("__fish_seen_subcommand_from " + std::string(place.command));
        const std::string complete = "complete -c w7p " + when;
        script += complete + " -s h -l help -d 'print the help and end'\n";
        for (const OptionInfo* option : place.options) {
            // fish wants a long option without its dashes: "--to" becomes "to". A name of fewer
            // than two characters would make substr throw.
            script += complete + " -l " + std::string(option->name.substr(2));
            if (TakesValue(*option)) {
                const std::vector<std::string_view> choices = Choices(*option);
                // -r asks for a value and -F allows files for it; -x asks for a value and offers
                // no files, so folders have to come from fish's own function.
                script += option->kind == ValueKind::File     ? " -r -F"
                          : option->kind == ValueKind::Folder ? " -x -a '(__fish_complete_directories)'"
                                                              : " -x";
                if (!choices.empty()) script += " -a " + FishQuoted(Joined(choices));
            }
            script += " -d " + FishQuoted(option->help) + "\n";
        }
        if (place.command == kNoCommand) {
            for (const Command& command : Commands()) {
                if (command.hidden) continue;
                script += complete + " -a " + std::string(command.name) + " -d " + FishQuoted(command.summary) + "\n";
            }
        } else {
            if (!place.words.empty()) script += complete + " -a " + FishQuoted(Joined(place.words)) + "\n";
            // Follows the words rather than replacing them, so a command can offer both.
            if (place.files) script += complete + " -F\n";
        }
    }
    return script;
}

std::string PowerShell() {
    // PowerShell doubles a single quote inside single quotes.
    const auto quoted = [](std::string_view text) {
        std::string out = "'";
        for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
        return out + "'";
    };
    const auto list = [&](const std::vector<std::string_view>& words) {
        std::string text = "@(";
        // Gives @('bash', 'zsh') for two words and @() for none, so the result is an array even
        // for a single word.
        for (std::size_t i = 0; i < words.size(); ++i) text += (i ? ", " : "") + quoted(words[i]);
        return text + ")";
    };
    std::string places, values;
    for (const Place& place : Places()) {
        // CLI11 supplies --help itself, so it is put in front of the options from the table.
        std::vector<std::string_view> options{"--help"};
        for (const OptionInfo* option : place.options) {
            options.push_back(option->name);
            // A value with no words to offer gets none, and PowerShell offers files.
            const std::vector<std::string_view> choices = Choices(*option);
            if (TakesValue(*option) && !choices.empty()) {
                // The key must be spelled as the script builds $key, command, space, option:
                // 'convert --to', or '- ' and the name for an option of the program.
                values += "        " + quoted(std::string(place.command) + " " + std::string(option->name)) + " = " +
                          list(choices) + "\n";
            }
        }
        places += "        " + quoted(place.command) + " = @{ options = " + list(options) + "; words = " +
                  list(place.words) + " }\n";
    }
    // $command starts as '-', the key of the program's place, and the first word that names a
    // command replaces it. A typed '-' is passed over there, since it is also a key of $places but
    // stands for standard input or output. The scan stops at the word that reaches the cursor, so
    // $previous is the word before the one being completed.
    return "# w7p's completion for PowerShell, as `w7p completion powershell` prints it. To have it in\n"
           "# every session, add to your profile ($PROFILE):\n"
           "#     w7p completion powershell | Out-String | Invoke-Expression\n"
           "Register-ArgumentCompleter -Native -CommandName 'w7p', 'w7p.exe' -ScriptBlock {\n"
           "    param($wordToComplete, $commandAst, $cursorPosition)\n"
           "    $places = @{\n" + places +
           "    }\n"
           "    $values = @{\n" + values +
           "    }\n"
           "    $command = '-'\n"
           "    $previous = ''\n"
           "    # The words before the one being completed.\n"
           "    foreach ($element in @($commandAst.CommandElements | Select-Object -Skip 1)) {\n"
           "        if ($element.Extent.EndOffset -ge $cursorPosition) { break }\n"
           "        $word = $element.ToString()\n"
           "        if ($command -eq '-' -and $word -ne '-' -and $places.ContainsKey($word)) { $command = $word }\n"
           "        $previous = $word\n"
           "    }\n"
           "    $key = \"$command $previous\"\n"
           "    if ($values.ContainsKey($key)) {\n"
           "        $candidates = $values[$key]\n"
           "    } elseif ($wordToComplete.StartsWith('-')) {\n"
           "        $candidates = $places[$command].options\n"
           "    } else {\n"
           "        # Where files go, no words: PowerShell then offers the files.\n"
           "        $candidates = $places[$command].words\n"
           "    }\n"
           "    $candidates | Where-Object { $_ -like \"$wordToComplete*\" } | ForEach-Object {\n"
           "        [System.Management.Automation.CompletionResult]::new($_, $_, 'ParameterValue', $_)\n"
           "    }\n"
           "}\n";
}

}  // namespace

// The span refers to a constant array, so callers may keep it.
std::span<const std::string_view> CompletionShells() { return kShells; }

// The match is exact, case included: "Bash" gives no script, and the caller decides how to report
// that.
std::optional<std::string> CompletionScript(std::string_view shell) {
    if (shell == "bash") return Bash();
    if (shell == "zsh") return Zsh();
    if (shell == "fish") return Fish();
    if (shell == "powershell") return PowerShell();
    return std::nullopt;
}

}  // namespace w7p::cli
