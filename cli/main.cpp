// w7p: lists, converts and describes W7P playlists through the BMK_PL_W7P.dll plug-in.
#include <windows.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "about.h"
#include "code_page.h"
#include "console.h"
#include "fast_heap.h"
#include "files.h"
#include "playlist_formats.h"
#include "plugin_host.h"
#include "table.h"
#include "w7p_playlist.h"

// A failed set-up of the shared heap is reported here instead of in a message box.
extern "C" __declspec(dllexport) void __stdcall W7pSetupMessage(const char* caption, const char* text) {
    // Goes to standard error, so the text cannot mix with a listing on standard output; it then
    // returns to its caller and does not end the program.
    std::fprintf(stderr, "w7p: %s: %s\n", caption, text);
}

namespace w7p::cli {
namespace {

// These become the exit status of the process. kWarned stands both for work done with warnings and
// for work that --strict stopped; Failure and usage errors end in kFailed.
enum Status { kDone = 0, kWarned = 1, kFailed = 2 };

// Ends the command with a one-line message and status 2.
struct Failure {
    // Without the "w7p: " in front or a newline at the end, as main adds both.
    std::string message;
};

// One object serves all commands: Run binds the command-line options to these fields and hands it
// to the command chosen. A field that the command does not take keeps its default.
struct Options {
    std::string plugin;
    std::string file, in, out;
    bool json = false, noTags = false, stripExt = false, strict = false;
    unsigned codePage = 0;  // 0: the user's ANSI code page
};

// A playlist as read: codePage says how the bytes of the entries' texts are to be understood,
// which the callers need for Recode.
struct Playlist {
    Format format;
    UINT codePage;
    std::vector<Entry> entries;
};

// What one run of a command shares: the code page, the progress line and the plug-in. It keeps a
// reference to the options, so they must outlive it.
class Session {
public:
    explicit Session(const Options& options) : options_(options) {
        // With --codepage 1251 this is 1251; with 0 it is what GetACP returns. Either is checked
        // here, so an unusable code page ends the command before a file is opened.
        codePage_ = options.codePage ? options.codePage : GetACP();
        if (const char* problem = CodePageProblem(codePage_)) {
            throw Failure{"--codepage " + std::to_string(codePage_) + ": " + problem};
        }
    }
    UINT codePage() const { return codePage_; }
    Progress& progress() { return progress_; }

    // Loaded when first needed, so that the formats of the host alone need no DLL.
    host::Plugin& Plugin() {
        // A second call returns the same plug-in, so converting W7P to W7P loads it once. The
        // reference holds as long as the Session does.
        if (plugin_) return *plugin_;
        const bool given = !options_.plugin.empty();
        // A name from --plugin is converted by SystemPath; the default is looked for in the
        // program's own folder, not in the current one.
        const std::wstring path = given ? SystemPath(options_.plugin) : host::ProgramFolder() + L"BMK_PL_W7P.dll";
        const std::string shown = given ? options_.plugin : Utf8(path);
        std::string error;
        plugin_ = host::Plugin::Load(path, &error);
        if (!plugin_) throw Failure{"cannot load the plug-in " + shown + ": " + error};
        return *plugin_;
    }

private:
    const Options& options_;
    UINT codePage_;
    Progress progress_;
    std::unique_ptr<host::Plugin> plugin_;
};

// A file name as messages show it: the empty name would vanish.
std::string Shown(const std::string& name) { return name.empty() ? "\"\"" : name; }

Format FormatOf(const std::string& name) {
    // Throws rather than returning nothing, so callers can use the format without a check.
    if (auto format = FormatForPath(name)) return *format;
    throw Failure{Shown(name) + ": not a playlist extension that w7p knows (.w7p, .m3u, .m3u8, .pls, .txt or .lst)"};
}

// The extension as the file name has it, dot and case included.
std::string ExtensionOf(const std::string& name) {
    // A dot before the last slash belongs to a folder: "my.lists\old" has no extension, while
    // "my.lists\old.W7P" gives ".W7P".
    const std::size_t slash = name.find_last_of("\\/");
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos || (slash != std::string::npos && dot < slash) ? std::string() : name.substr(dot);
}

// Prints the warnings, on lines of their own; true when they stop the work under --strict.
bool Stops(const Options& options, Session& session, std::string_view file, const std::vector<Warning>& warnings,
           bool& warned) {
    // No warnings leaves warned as it was, so a true from an earlier step is kept to the end of
    // the command.
    if (warnings.empty()) return false;
    session.progress().Done();
    PrintWarnings(file, warnings);
    // Set under --strict too, though the caller then returns through Refused, which gives the same
    // status.
    warned = true;
    return options.strict;
}

// Reads a playlist in its own code page; nullopt when --strict stops at its warnings.
std::optional<Playlist> Read(const std::string& name, const Options& options, Session& session, bool& warned) {
    // The format is found first, so an unknown extension fails before the file is read. The code
    // page starts as the session's and may turn to UTF-8 below.
    Playlist list{FormatOf(name), session.codePage(), {}};
    std::string bytes;
    // An empty error text means success.
    if (std::string error = ReadWholeFile(name, bytes); !error.empty()) throw Failure{"cannot read " + Shown(name) + ": " + error};
    ReadResult read;
    switch (list.format) {
    case Format::W7p:
        // Of the cases here, this one alone asks for the plug-in, so reading the other formats
        // does not load it. The flag is turned round: --no-tags makes the first setting false.
        read = ReadW7p(session.Plugin(), bytes, ExtensionOf(name), {!options.noTags, options.stripExt},
                       session.progress());
        break;
    case Format::M3u:
    case Format::M3u8:
        read = ReadM3u(bytes);
        break;
    case Format::Pls:
        read = ReadPls(bytes);
        break;
    case Format::Plain:
        read = ReadPlain(bytes);
        break;
    }
    // A text that starts with a UTF-8 byte-order mark says what it is, whatever its extension.
    if (list.format == Format::M3u8 || (list.format != Format::W7p && std::string_view(bytes).starts_with(kByteOrderMark))) {
        // .m3u8 counts as UTF-8 with or without the mark. W7P is left out of the test for the mark
        // and stays in the session's code page.
        list.codePage = CP_UTF8;
    }
    // Moved before the warnings are looked at, which stay behind in read.
    list.entries = std::move(read.entries);
    if (Stops(options, session, name, read.warnings, warned)) return std::nullopt;
    return list;
}

// Ends a command that --strict stopped: "nothing listed" prints "w7p: stopped by --strict; nothing
// listed". It returns 1, where a Failure would lead to 2.
int Refused(const std::string& what) {
    std::fprintf(stderr, "w7p: stopped by --strict; %s\n", what.c_str());
    return kWarned;
}

void PrintJson(const std::vector<Entry>& entries, Output& out) {
    // One object whose values are overwritten for each entry, so its texts keep their room.
    nlohmann::ordered_json line = {{"number", 0}, {"path", ""}, {"title", ""}, {"duration", nullptr}, {"tagged", false}};
    // These references point into the object's own storage, so no key may be added to it after
    // this line: ordered_json keeps its members in a vector, which may move them when it grows.
    nlohmann::ordered_json& number = line["number"];
    // get_ref throws unless the value is a string already, which is why path and title start as ""
    // and not as null.
    std::string& path = line["path"].get_ref<std::string&>();
    std::string& title = line["title"].get_ref<std::string&>();
    nlohmann::ordered_json& duration = line["duration"];
    nlohmann::ordered_json& tagged = line["tagged"];
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        number = i + 1;
        path = e.path;
        title = e.title;
        // A duration of -1 prints as null, 245 as 245. The type can change from one entry to the
        // next, so the reference above is to a JSON value and not to a number.
        duration = e.duration == -1 ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(e.duration);
        tagged = e.tagged;
        // Compact, one line an entry; bytes that are no valid UTF-8 are replaced instead of making
        // dump throw.
        out.text().append(line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace)).push_back('\n');
        out.Maybe();
    }
}

// Makes the layout from the whole list first, then numbers the rows from 1.
void PrintTable(const std::vector<Entry>& entries, Output& out) {
    const TableLayout layout = LayOut(entries);
    AppendHeading(out.text(), layout);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        AppendRow(out.text(), layout, i + 1, entries[i]);
        out.Maybe();
    }
}

// Reads, recodes to UTF-8, then prints. Both steps before the printing may warn, and under
// --strict either one ends the command with nothing on standard output.
int List(const Options& options) {
    Session session(options);
    bool warned = false;
    std::optional<Playlist> list = Read(options.file, options, session, warned);
    if (!list) return Refused("nothing listed");
    WarningList recoding;
    // Called whatever the code page, while Convert skips it when input and output agree. A bad
    // path is replaced rather than left out, so the row numbers stay those of the file.
    Recode(list->entries, list->codePage, CP_UTF8, BadPath::Replace, recoding, session.progress());
    if (Stops(options, session, options.file, recoding.Take(), warned)) return Refused("nothing listed");
    // No progress line while the entries go to what may be the same terminal.
    session.progress().Done();
    Output out;
    if (options.json) {
        PrintJson(list->entries, out);
    } else {
        PrintTable(list->entries, out);
    }
    return warned ? kWarned : kDone;
}

// Reads, recodes where the code pages differ, writes the new text in memory and stores it last, so
// a stop at any earlier step leaves the output file untouched.
int Convert(const Options& options) {
    Session session(options);
    // Looked up before the input is read, so an unknown output extension fails at once.
    const Format outFormat = FormatOf(options.out);
    bool warned = false;
    std::optional<Playlist> list = Read(options.in, options, session, warned);
    const std::string notWritten = options.out + " not written";
    if (!list) return Refused(notWritten);

    // Entries keep their numbers from the input in every later warning.
    std::vector<std::uint32_t> numbers(list->entries.size());
    // numbers[i] is the input number of the entry now at i. Recode gets the list too, since it may
    // leave entries out: with the second of three gone, it must hold 1 and 3.
    for (std::size_t i = 0; i < numbers.size(); ++i) numbers[i] = static_cast<std::uint32_t>(i + 1);
    // .m3u8 is written in UTF-8, the other formats in the session's code page, even when the input
    // was UTF-8.
    const UINT outCodePage = outFormat == Format::M3u8 ? CP_UTF8 : session.codePage();
    // With equal code pages, such as from an .m3u with a byte-order mark to .m3u8, the texts pass
    // unchanged and the numbers stay 1, 2, 3 and so on.
    if (list->codePage != outCodePage) {
        WarningList recoding;
        Recode(list->entries, list->codePage, outCodePage, BadPath::LeaveOut, recoding, session.progress(), &numbers);
        if (Stops(options, session, options.in, recoding.Take(), warned)) return Refused(notWritten);
    }

    WriteResult written;
    switch (outFormat) {
    case Format::W7p:
        written = WriteW7p(session.Plugin(), list->entries, ExtensionOf(options.out), session.progress());
        break;
    case Format::M3u:
    case Format::M3u8:
        written = WriteM3u(list->entries);
        break;
    case Format::Pls:
        written = WritePls(list->entries);
        break;
    case Format::Plain:
        written = WritePlain(list->entries);
        break;
    }
    for (Warning& w : written.warnings) {
        // The writer counts the entries it was given, from 1; 0 means a warning about no single
        // entry and is left alone. If the input's entry 2 was left out, a warning for written
        // entry 2 becomes numbers[1], which is 3.
        if (w.entry) w.entry = numbers[w.entry - 1];
    }
    // The last chance to refuse: past this point the file is written.
    if (Stops(options, session, options.in, written.warnings, warned)) return Refused(notWritten);
    session.progress().Done();
    if (std::string error = WriteWholeFile(options.out, written.text); !error.empty()) {
        throw Failure{"cannot write " + Shown(options.out) + ": " + error};
    }
    // Status 1 here still means that the output was written.
    return warned ? kWarned : kDone;
}

int About(const Options& options) {
    // The about command has no --codepage of its own, so the session takes the user's code page;
    // it is needed here for the plug-in.
    Session session(options);
    Output out;
    out.text() = AboutText(session.Plugin());
    return kDone;
}

// Called for both list and convert, with both bound to the same fields. That cannot clash, as one
// run takes a single command.
void AddReadingOptions(CLI::App& command, Options& o) {
    command.add_flag("--no-tags", o.noTags, "ignore W7P tag lines: every title is made from its path (UseTags 0)");
    command.add_flag("--strip-ext", o.stripExt, "have the plug-in cut the last four characters off made-up titles (StripExt 1)");
    command.add_option("--codepage", o.codePage, "the ANSI code page of W7P, .m3u, .pls and plain files (default: the user's)");
    command.add_flag("--strict", o.strict, "refuse a file with warnings: print every warning, then list or write nothing, with status 1");
}

int Run(int argc, char** argv) {
    // Declared before app, which keeps references to these fields and fills them in parse.
    Options o;
    CLI::App app("Lists, converts and describes W7P playlists through the BMK_PL_W7P.dll plug-in.", "w7p");
    // Linux paths start with "/"; they are no options.
    app.allow_windows_style_options(false);
    app.require_subcommand(1);
    // Lets --plugin stand after the command too, as in "w7p list --plugin my.dll a.w7p".
    // Subcommands take this setting over when they are added, so it must come before
    // add_subcommand.
    app.fallthrough();
    app.add_option("--plugin", o.plugin, "the plug-in DLL to use (default: BMK_PL_W7P.dll beside w7p)");
    app.failure_message([](const CLI::App*, const CLI::Error& e) {
        return "w7p: " + std::string(e.what()) + "\nRun 'w7p --help' (or 'w7p COMMAND --help') for more information.\n";
    });
    app.footer("Exit status: 0 done, 1 done with warnings, 2 usage error or a file that cannot be read or "
               "written, 130 interrupted.");

    CLI::App* list = app.add_subcommand("list", "Print a playlist's entries as a table: number, duration, title, path");
    list->add_option("FILE", o.file, "the playlist (.w7p, .m3u, .m3u8, .pls, .txt, .lst)")->required();
    list->add_flag("--json", o.json, "one JSON object a line: number, path, title, duration, tagged");
    AddReadingOptions(*list, o);

    CLI::App* convert = app.add_subcommand("convert", "Convert a playlist into another format, chosen by the files' extensions");
    convert->add_option("IN", o.in, "the playlist to read")->required();
    convert->add_option("OUT", o.out, "the playlist to write; replaced whole, or left alone on failure")->required();
    AddReadingOptions(*convert, o);

    CLI::App* about = app.add_subcommand("about", "Print what the plug-in says about itself and its version resource");

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // An unknown command is taken for an extra argument of the program itself.
        const std::vector<std::string> extra = app.remaining();
        // "w7p lst" leaves "lst" over and gets the message below; "w7p --lst" starts with a dash
        // and goes on to the library's own error.
        if (!list->parsed() && !convert->parsed() && !about->parsed() && !extra.empty() && !extra[0].starts_with("-")) {
            std::fprintf(stderr, "w7p: unknown command '%s' (the commands are list, convert and about)\n"
                                 "Run 'w7p --help' for more information.\n", extra[0].c_str());
            return kFailed;
        }
        // A request for help arrives as an exception as well, with code 0 and its text on standard
        // output. The library's nonzero codes all become 2.
        const int code = app.exit(e, std::cout, std::cerr);
        std::cout.flush();
        return code == 0 ? kDone : kFailed;
    }
    if (list->parsed()) return List(o);
    if (convert->parsed()) return Convert(o);
    if (about->parsed()) return About(o);
    // parse has made sure that a command was given, so one of the tests above holds; this gives
    // the function a value on its last path.
    return kFailed;
}

}  // namespace
}  // namespace w7p::cli

int main() {
    using namespace w7p;
    cli::UseBinaryOutput();
    cli::EndOnInterrupt();
    // Before the plug-in loads, so that both sides share one heap from the first text on.
    if (!host::PublishManager(host::FastHeapManager())) {
        // Ends before the arguments are read or the plug-in can be loaded.
        std::fputs("w7p: cannot publish the shared heap: its address is taken\n", stderr);
        return cli::kFailed;
    }
    std::vector<std::string> args = cli::CommandLineArguments();
    // Makes sure that there is an args[0] for the next line to set.
    if (args.empty()) args.emplace_back();
    args[0] = "w7p";  // usage messages name the program, not its Windows path
    std::vector<char*> argv;
    // The pointers lead into the strings of args, so they are taken once args is complete, and
    // args must stay unchanged until Run returns.
    for (std::string& a : args) argv.push_back(a.data());
    try {
        return cli::Run(static_cast<int>(argv.size()), argv.data());
    } catch (const cli::Failure& f) {
        // Messages can hold file names from the command line, so they go through Printable before
        // they reach the terminal.
        std::fprintf(stderr, "w7p: %s\n", cli::Printable(f.message).c_str());
    } catch (const cli::PluginError& e) {
        std::fprintf(stderr, "w7p: the plug-in failed: %s\n", cli::Printable(e.message).c_str());
    } catch (const OutOfMemoryError&) {
        std::fprintf(stderr, "w7p: %s\n", cli::OutOfMemoryMessage().c_str());
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "w7p: %s\n", cli::OutOfMemoryMessage().c_str());
    }
    // Each handler above prints its line and comes here, so an exception caught there ends in
    // status 2.
    return cli::kFailed;
}
