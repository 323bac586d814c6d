// w7p's commands: list, convert, about and --version, the same on every system. What they
// ask of the system comes through code_page.h, console.h, files.h and backend.h.
#include "cli/commands.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <cstring>
#include <cstdio>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "cli/about.h"
#include "cli/backend.h"
#include "cli/code_page.h"
#include "cli/command_failure.h"
#include "cli/console.h"
#include "cli/files.h"
#include "core/playlist_format.h"
#include "formats/asx.h"
#include "formats/itunes.h"
#include "formats/playlist_formats.h"
#include "cli/table.h"
#include "core/text.h"
#include "formats/utf8.h"
#include "cli/w7p_playlist.h"

namespace w7p::cli {
namespace {

// As a file name, standard input or output.
constexpr std::string_view kStandard = "-";

struct Options {
    std::string plugin;
    std::string file, in, out;
    std::string from, to;  // format names that stand in for the extensions
    bool json = false, noTags = false, stripExt = false, strict = false, version = false;
    bool lf = false, slashes = false;
    std::vector<std::string> maps;  // FROM=TO
    std::string playlist;  // of a library: its name or number, or "all"
    unsigned codePage = 0, inCodePage = 0, outCodePage = 0;  // 0: not given
};

// The entries point into bytes, the text read (held where a move of the playlist leaves it,
// as a short string would not be), and into texts.
struct Playlist {
    const FormatInfo* format;
    unsigned codePage;
    std::unique_ptr<const std::string> bytes;
    std::vector<Entry> entries;
    std::string listAttributes;
    TextStore texts;
};

unsigned CheckedCodePage(const char* option, unsigned cp) {
    if (const char* problem = CodePageProblem(cp)) throw Failure{std::string(option) + " " + std::to_string(cp) + ": " + problem};
    return cp;
}

// The code page of one side: its own option, else --codepage, else the user's ANSI code page.
unsigned SideCodePage(const char* option, unsigned own, unsigned both) {
    if (own) return CheckedCodePage(option, own);
    return CheckedCodePage("--codepage", both ? both : AnsiCodePage());
}

class Session {
public:
    explicit Session(const Options& options)
        : options_(options),
          inCodePage_(SideCodePage("--in-codepage", options.inCodePage, options.codePage)),
          outCodePage_(SideCodePage("--out-codepage", options.outCodePage, options.codePage)) {}
    unsigned inCodePage() const { return inCodePage_; }
    unsigned outCodePage() const { return outCodePage_; }
    Progress& progress() { return progress_; }

    // Loaded when first needed, so that the formats of the host alone need no DLL.
    Backend& Plugin() {
        if (plugin_) return *plugin_;
        std::string error;
        plugin_ = LoadBackend(options_.plugin, error);
        if (!plugin_) throw Failure{error};
        return *plugin_;
    }

private:
    const Options& options_;
    unsigned inCodePage_, outCodePage_;
    Progress progress_;
    std::unique_ptr<Backend> plugin_;
};

std::string Counted(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// A file name as messages show it: the empty name would vanish, and "-" is no file.
std::string Shown(const std::string& name, bool output = false) {
    if (name == kStandard) return output ? "standard output" : "standard input";
    return name.empty() ? "\"\"" : name;
}

// By the option that names it, else by the file name's extension.
const FormatInfo& FormatOf(const std::string& name, const std::string& named, bool output) {
    const char* option = output ? "--to" : "--from";
    if (!named.empty()) {
        if (const FormatInfo* format = FormatNamed(named)) return *format;
        throw Failure{std::string(option) + " " + named + ": not a format that w7p knows (" + FormatNames() + ")"};
    }
    if (name == kStandard) {
        throw Failure{Shown(name, output) + " has no extension to tell its format; name it with " + option + " (" +
                      FormatNames() + ")"};
    }
    if (const FormatInfo* format = FormatForPath(name)) return *format;
    throw Failure{Shown(name) + ": not a playlist extension that w7p knows (" + FormatExtensions() + ")"};
}

// The extension to hand the plug-in: the file's own when it names W7P, in whatever case,
// else the format's, so that a W7P text under another name or from a pipe reads the same.
std::string W7pExtension(const std::string& name) {
    const std::size_t slash = name.find_last_of("\\/");
    const std::size_t dot = name.rfind('.');
    const bool has = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    const std::string extension = has ? name.substr(dot) : std::string();
    const FormatInfo* format = FormatForPath(extension);
    return format && format->format == Format::W7p ? extension : std::string(kFormatExtension);
}

// Prints the warnings, on lines of their own; true when they stop the work under --strict.
bool Stops(const Options& options, Session& session, std::string_view file, const std::vector<Warning>& warnings,
           bool& warned) {
    if (warnings.empty()) return false;
    session.progress().Done();
    PrintWarnings(file, warnings);
    warned = true;
    return options.strict;
}

// A playlist's bytes, as UTF-8 when they were UTF-16, and their code page.
struct Text {
    std::string bytes;
    unsigned codePage;
    std::vector<Warning> warnings;
};

Text ReadText(const std::string& name, const FormatInfo& format, Session& session) {
    Text text{{}, session.inCodePage(), {}};
    std::string& bytes = text.bytes;
    const std::string error = name == kStandard ? ReadStandardInput(bytes) : ReadWholeFile(name, bytes);
    if (!error.empty()) throw Failure{"cannot read " + Shown(name) + ": " + error};
    std::vector<Warning>& warnings = text.warnings;
    switch (DetectCoding(bytes, format.encoding)) {
    case TextCoding::Utf16Le:
    case TextCoding::Utf16Be: {
        const ByteOrderMark mark = ByteOrderMarkOf(bytes);
        if (!format.read) {
            throw Failure{Shown(name) + ": the text is " + std::string(ByteOrderMarkName(mark)) +
                          " (it starts with that byte-order mark), but W7P text is in an ANSI code page; "
                          "saved from an editor as ANSI it reads"};
        }
        std::size_t bad = 0;
        bytes = Utf8FromUtf16(bytes, mark == ByteOrderMark::Utf16Be, bad);
        if (bad) {
            warnings.push_back({0, 0, "the " + std::string(ByteOrderMarkName(mark)) + " text holds " +
                                          Counted(bad, "piece", "pieces") +
                                          " that are no characters (a lone surrogate or a last odd byte); "
                                          "read as replacement characters"});
        }
        text.codePage = kUtf8CodePage;
        break;
    }
    case TextCoding::Utf8:
        text.codePage = kUtf8CodePage;
        break;
    case TextCoding::CodePage:
        break;
    }
    return text;
}

W7pReadFlags ReadFlags(const Options& options) { return {!options.noTags, options.stripExt}; }

const FormatInfo& InputFormat(const std::string& name, const Options& options) {
    const FormatInfo& format = FormatOf(name, options.from, false);
    if (!options.playlist.empty() && format.format != Format::Itunes) {
        throw Failure{"--playlist " + options.playlist + ": " + Shown(name) +
                      " is no iTunes or Music library, the one kind of file that holds playlists to choose from"};
    }
    return format;
}

Library LibraryOf(std::string_view bytes, const std::string& name) {
    Library library = ReadLibrary(bytes);
    if (!library.refused.empty()) throw Failure{Shown(name) + ": " + library.refused};
    return library;
}

// The entries of the library's playlist that choice names.
ReadResult ChosenPlaylist(std::string_view bytes, const std::string& name, const std::string& choice) {
    const Library library = LibraryOf(bytes, name);
    if (choice.empty()) {
        throw Failure{Shown(name) + " is an iTunes or Music library of " +
                      Counted(library.playlists.size(), "playlist", "playlists") +
                      ": choose one with --playlist NAME or NUMBER ('w7p list " + Shown(name) +
                      "' shows them), or write them all into a folder with --playlist all"};
    }
    std::string error;
    const std::optional<std::size_t> index = ChoosePlaylist(library, choice, error);
    if (!index) throw Failure{"--playlist " + choice + ": " + error};
    ReadResult read = LibraryPlaylistEntries(library, *index);
    read.warnings.insert(read.warnings.begin(), library.warnings.begin(), library.warnings.end());
    return read;
}

// Reads a playlist in its own code page; nullopt when --strict stops at its warnings.
std::optional<Playlist> Read(const std::string& name, const Options& options, Session& session, bool& warned) {
    const FormatInfo& format = InputFormat(name, options);
    Text text = ReadText(name, format, session);
    std::vector<Warning>& warnings = text.warnings;
    Playlist list{&format, text.codePage, std::make_unique<const std::string>(std::move(text.bytes)), {}, {}, {}};
    const std::string& bytes = *list.bytes;
    ReadResult read = format.format == Format::Itunes ? ChosenPlaylist(bytes, name, options.playlist)
                      : format.read                   ? format.read(bytes)
                                                      : ReadW7p(session.Plugin(), bytes, W7pExtension(name),
                                                                ReadFlags(options), session.progress());
    if (!read.refused.empty()) throw Failure{Shown(name) + ": " + read.refused};
    list.entries = std::move(read.entries);
    list.listAttributes = std::move(read.listAttributes);
    list.texts = std::move(read.texts);
    warnings.insert(warnings.end(), read.warnings.begin(), read.warnings.end());
    if (Stops(options, session, Shown(name), warnings, warned)) return std::nullopt;
    return list;
}

int Refused(const std::string& what) {
    std::fprintf(stderr, "w7p: stopped by --strict; %s\n", what.c_str());
    return kWarned;
}

// Appends text as a JSON string, as nlohmann::json's dump writes it (control characters as
// \u00XX, the rest of the UTF-8 as it stands), or false when the text is no valid UTF-8.
bool AppendJsonString(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out.push_back('"');
    for (std::size_t i = 0; i < text.size();) {
        // Printable ASCII, most of any text, goes over in runs between its quotes and backslashes.
        std::string_view printable = text.substr(i, PrintableAsciiPrefix(text.substr(i)));
        i += printable.size();
        for (std::size_t at; (at = FindEither(printable, '"', '\\')) != std::string_view::npos;) {
            out.append(printable.substr(0, at)).push_back('\\');
            out.push_back(printable[at]);
            printable.remove_prefix(at + 1);
        }
        out.append(printable);
        if (i == text.size()) break;
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            const std::size_t start = i;
            if (!NextCodePoint(text, i)) return false;
            out.append(text.substr(start, i - start));
            continue;
        }
        ++i;
        switch (c) {
        case '\b': out.append("\\b"); break;
        case '\f': out.append("\\f"); break;
        case '\n': out.append("\\n"); break;
        case '\r': out.append("\\r"); break;
        case '\t': out.append("\\t"); break;
        default:
            if (c < 0x20) {
                out.append("\\u00").push_back(kHex[c >> 4]);
                out.push_back(kHex[c & 0xF]);
            } else {
                out.push_back(static_cast<char>(c));
            }
        }
    }
    out.push_back('"');
    return true;
}

void AppendJsonNumber(std::string& out, std::int64_t n) {
    char digits[24];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
}

// The line as nlohmann::json writes it, which replaces what is no valid UTF-8.
std::string JsonLineOfLibrary(const EntryView& e, std::size_t number) {
    const nlohmann::ordered_json line = {{"number", number},
                                         {"path", std::string(e.path)},
                                         {"title", std::string(e.title)},
                                         {"duration", e.duration == -1 ? nlohmann::ordered_json(nullptr)
                                                                       : nlohmann::ordered_json(e.duration)},
                                         {"tagged", e.tagged}};
    return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// The line of an entry whose texts are printable ASCII of a few hundred bytes, as most are,
// composed in room of its own and appended once: under Wine every small append is a call
// into msvcrt, and those were most of what --json cost. False for any other entry.
bool AppendAsciiJsonLine(std::string& out, const EntryView& e, std::size_t number) {
    constexpr std::size_t kLongest = 512;
    if (e.path.size() > kLongest || e.title.size() > kLongest || PrintableAsciiPrefix(e.path) != e.path.size() ||
        PrintableAsciiPrefix(e.title) != e.title.size())
        return false;
    char line[4 * kLongest + 128];  // each text escaped at most twice its length
    char* p = line;
    auto put = [&](std::string_view piece) {
        std::memcpy(p, piece.data(), piece.size());
        p += piece.size();
    };
    auto putString = [&](std::string_view text) {
        *p++ = '"';
        for (const char c : text) {
            if (c == '"' || c == '\\') *p++ = '\\';
            *p++ = c;
        }
        *p++ = '"';
    };
    put("{\"number\":");
    p = std::to_chars(p, p + 24, number).ptr;
    put(",\"path\":");
    putString(e.path);
    put(",\"title\":");
    putString(e.title);
    put(",\"duration\":");
    if (e.duration == -1) {
        put("null");
    } else {
        p = std::to_chars(p, p + 24, e.duration).ptr;
    }
    put(e.tagged ? std::string_view(",\"tagged\":true}\n") : std::string_view(",\"tagged\":false}\n"));
    out.append(line, static_cast<std::size_t>(p - line));
    return true;
}

// Written by hand: a JSON value built and dumped for each entry cost more than all the rest
// of listing it; the library still writes a line whose texts are no valid UTF-8.
void PrintJson(const std::vector<EntryView>& entries, Output& out) {
    std::string& text = out.text();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const EntryView& e = entries[i];
        if (AppendAsciiJsonLine(text, e, i + 1)) {
            out.Maybe();
            continue;
        }
        const std::size_t start = text.size();
        text.append("{\"number\":");
        AppendJsonNumber(text, static_cast<std::int64_t>(i + 1));
        text.append(",\"path\":");
        bool valid = AppendJsonString(text, e.path);
        text.append(",\"title\":");
        valid = valid && AppendJsonString(text, e.title);
        text.append(",\"duration\":");
        if (e.duration == -1) {
            text.append("null");
        } else {
            AppendJsonNumber(text, e.duration);
        }
        text.append(e.tagged ? ",\"tagged\":true}" : ",\"tagged\":false}");
        if (!valid) text.replace(start, std::string::npos, JsonLineOfLibrary(e, i + 1));
        text.push_back('\n');
        out.Maybe();
    }
}

void PrintTable(const std::vector<EntryView>& entries, Output& out) {
    const TableLayout layout = LayOut(entries);
    AppendHeading(out.text(), layout);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        AppendRow(out.text(), layout, i + 1, entries[i]);
        out.Maybe();
    }
}

// A library's playlists, one a row (or a JSON object a line): number, entries, kind, name.
int ListLibrary(const Options& options, Session& session, const FormatInfo& format) {
    bool warned = false;
    Text text = ReadText(options.file, format, session);
    const Library library = LibraryOf(text.bytes, options.file);
    text.warnings.insert(text.warnings.end(), library.warnings.begin(), library.warnings.end());
    if (Stops(options, session, Shown(options.file), text.warnings, warned)) return Refused("nothing listed");
    session.progress().Done();
    Output out;
    std::string& t = out.text();
    const std::vector<LibraryPlaylist>& all = library.playlists;
    if (options.json) {
        for (std::size_t i = 0; i < all.size(); ++i) {
            const std::string_view kind = KindName(all[i].kind);
            const nlohmann::ordered_json line = {{"number", i + 1},
                                                 {"name", all[i].name},
                                                 {"entries", all[i].items.size()},
                                                 {"kind", kind.empty() ? "playlist" : std::string(kind)}};
            t.append(line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace)).push_back('\n');
            out.Maybe();
        }
        return warned ? kWarned : kDone;
    }
    const std::size_t numberWidth = std::max<std::size_t>(1, std::to_string(all.size()).size());
    std::size_t entriesWidth = 7, kindWidth = 4;
    for (const LibraryPlaylist& p : all) {
        entriesWidth = std::max(entriesWidth, std::to_string(p.items.size()).size());
        kindWidth = std::max(kindWidth, KindName(p.kind).size());
    }
    auto cell = [&t](std::string_view text, std::size_t width, bool right) {
        const std::string pad(width > text.size() ? width - text.size() : 0, ' ');
        t.append(right ? pad : "").append(text).append(right ? "" : pad).append("  ");
    };
    cell("#", numberWidth, true);
    cell("Entries", entriesWidth, true);
    cell("Kind", kindWidth, false);
    t.append("Name\n");
    for (std::size_t i = 0; i < all.size(); ++i) {
        cell(std::to_string(i + 1), numberWidth, true);
        cell(std::to_string(all[i].items.size()), entriesWidth, true);
        cell(KindName(all[i].kind), kindWidth, false);
        t.append(Printable(all[i].name)).push_back('\n');
        out.Maybe();
    }
    return warned ? kWarned : kDone;
}

int List(const Options& options) {
    Session session(options);
    bool warned = false;
    const FormatInfo& format = InputFormat(options.file, options);
    if (format.format == Format::Itunes && (options.playlist.empty() || options.playlist == "all")) {
        return ListLibrary(options, session, format);
    }
    // W7P entries point into the text they were read from (kept for them), so that a long
    // playlist is held once; the other formats' entries hold their own texts.
    Text text;
    W7pListing w7p;
    std::optional<Playlist> list;
    std::vector<EntryView>& entries = w7p.entries;
    if (!format.read) {
        text = ReadText(options.file, format, session);
        w7p = ListW7p(session.Plugin(), text.bytes, W7pExtension(options.file), ReadFlags(options), session.progress());
        text.warnings.insert(text.warnings.end(), w7p.warnings.begin(), w7p.warnings.end());
        if (Stops(options, session, Shown(options.file), text.warnings, warned)) return Refused("nothing listed");
        WarningList recoding;
        RecodeForScreen(entries, text.codePage, recoding, session.progress(), w7p.texts);
        if (Stops(options, session, Shown(options.file), recoding.Take(), warned)) return Refused("nothing listed");
    } else {
        list = Read(options.file, options, session, warned);
        if (!list) return Refused("nothing listed");
        WarningList recoding;
        Recode(list->entries, list->codePage, kUtf8CodePage, BadPath::Replace, recoding, session.progress(), list->texts);
        if (Stops(options, session, Shown(options.file), recoding.Take(), warned)) return Refused("nothing listed");
        entries.assign(list->entries.begin(), list->entries.end());
    }
    // No progress line while the entries go to what may be the same terminal.
    session.progress().Done();
    Output out;
    if (options.json) {
        PrintJson(entries, out);
    } else {
        PrintTable(entries, out);
    }
    return warned ? kWarned : kDone;
}

std::vector<PathMapping> Mappings(const Options& options) {
    std::vector<PathMapping> mappings;
    for (const std::string& option : options.maps) {
        std::string error;
        std::optional<PathMapping> mapping = ParsePathMapping(option, error);
        if (!mapping) throw Failure{"--map " + option + ": " + error};
        mappings.push_back(std::move(*mapping));
    }
    return mappings;
}

// Rewrites the paths, which stand in code page cp, as the target wants them (RewritePath,
// which works on UTF-8), leaving out with a warning what cannot be one of its paths.
// A path that changes is kept in texts.
void RewritePaths(std::vector<Entry>& entries, unsigned cp, const PathRewrite& rewrite, WarningList& warnings,
                  Progress& progress, std::vector<std::uint32_t>& numbers, TextStore& texts) {
    std::string path;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        progress.Step("rewriting paths", i, entries.size());
        Entry& entry = entries[i];
        // An ASCII path is the same bytes in UTF-8. Bytes that are no text in cp stay as they
        // are: the separators that matter are ASCII.
        path.assign(entry.path);
        if (cp != kUtf8CodePage && !IsAscii(path) && !RecodeText(path, cp, kUtf8CodePage)) path.assign(entry.path);
        const PathChange change = RewritePath(path, rewrite);
        bool keep = true;
        if (change == PathChange::Unfit) {
            warnings.AtEntry(numbers[i], "\"" + path + "\" cannot be a W7P path line (a URL or a POSIX path); entry left "
                                         "out (--map FROM=TO rewrites the beginnings of paths)");
            keep = false;
        } else if (change == PathChange::Rewritten && cp != kUtf8CodePage && !IsAscii(path)) {
            std::string bytes = path;
            if (RecodeText(bytes, kUtf8CodePage, cp)) {
                entry.path = texts.Keep(bytes);
            } else {
                warnings.AtEntry(numbers[i], "the path, rewritten as \"" + path + "\", holds characters that " +
                                                 CodePageName(cp) + " cannot hold; entry left out");
                keep = false;
            }
        } else if (change == PathChange::Rewritten) {
            entry.path = texts.Keep(path);
        }
        if (!keep) continue;
        if (kept != i) {
            entries[kept] = std::move(entry);
            numbers[kept] = numbers[i];
        }
        ++kept;
    }
    entries.resize(kept);
    numbers.resize(kept);
}

const FormatInfo& OutputFormat(const Options& options) {
    const FormatInfo& outFormat = FormatOf(options.out, options.to, true);
    if (outFormat.readOnly) throw Failure{"w7p reads " + std::string(outFormat.shown) + " but does not write it"};
    if (options.lf && !outFormat.write) throw Failure{"--lf: W7P text ends every line in CR LF, as the plug-in writes it"};
    if (options.slashes && !outFormat.write) throw Failure{"--slashes: W7P path lines take backslashes"};
    return outFormat;
}

// Writes the playlist read from shownIn into the file out (or standard output) in outFormat.
int WriteConverted(const Options& options, Session& session, Playlist* list, const FormatInfo& outFormat,
                   const std::string& out, const std::string& shownIn, bool& warned) {
    const PathRewrite rewrite{Mappings(options), !outFormat.write, options.slashes};
    const std::string shownOut = Shown(out, true);
    const std::string notWritten = shownOut + " not written";
    if (!list) return Refused(notWritten);
    const std::size_t total = list->entries.size();

    // Entries keep their numbers from the input in every later warning.
    std::vector<std::uint32_t> numbers(list->entries.size());
    for (std::size_t i = 0; i < numbers.size(); ++i) numbers[i] = static_cast<std::uint32_t>(i + 1);
    WarningList notes;
    if (!outFormat.keepsM3uData) {
        WarnM3uDataLeftOut(list->entries, list->listAttributes, outFormat.shown, notes);
        list->listAttributes.clear();
    }
    if (outFormat.format != Format::Asx) WarnXmlDataLeftOut(list->entries, outFormat.shown, notes);
    const bool utf8 = outFormat.encoding == Encoding::Utf8 || outFormat.encoding == Encoding::Utf8OrAnsi;
    const unsigned outCodePage = utf8 ? kUtf8CodePage : session.outCodePage();
    if (list->codePage != outCodePage) {
        Recode(list->entries, list->codePage, outCodePage, BadPath::LeaveOut, notes, session.progress(), list->texts,
               &numbers);
        if (!RecodeText(list->listAttributes, list->codePage, outCodePage)) {
            notes.AtLine(0, "the #EXTM3U attributes hold text that " + CodePageName(outCodePage) +
                                " cannot hold; written with replacement characters");
        }
    }
    if (!rewrite.Idle()) RewritePaths(list->entries, outCodePage, rewrite, notes, session.progress(), numbers, list->texts);
    if (Stops(options, session, shownIn, notes.Take(), warned)) return Refused(notWritten);

    // A file's text goes into its temporary file as it is made, a piece at a time, so that
    // it is never held whole; standard output gets it whole at the end, as a file would
    // once in place. What fails with the file is said where a write of the whole text
    // would have said it: after the warnings, and only if the file is to be replaced.
    const bool toFile = out != kStandard;
    FileWriter file;
    std::string fileError = toFile ? file.Open(out) : std::string();
    TextPieces pieces;
    if (toFile) {
        pieces = [&](std::string_view piece) {
            if (fileError.empty()) fileError = file.Write(piece);
        };
    }
    const WriteOptions layout(options.lf ? "\n" : kLineBreak, list->listAttributes, pieces);
    HostString saved;  // the W7P text for standard output, where the plug-in made it
    WriteResult written = outFormat.write ? outFormat.write(list->entries, layout)
                                          : WriteW7p(session.Plugin(), list->entries, W7pExtension(out),
                                                     session.progress(), pieces, saved);
    for (Warning& w : written.warnings) {
        if (w.entry) w.entry = numbers[w.entry - 1];
    }
    if (Stops(options, session, shownIn, written.warnings, warned)) return Refused(notWritten);
    session.progress().Done();
    const std::string tally = std::to_string(written.written) + " of " + Counted(total, "entry", "entries") + " written";
    if (written.written == 0 && toFile && IsExistingFile(out)) {
        std::fprintf(stderr, "w7p: %s; %s is left as it was rather than replaced by an empty playlist\n", tally.c_str(),
                     shownOut.c_str());
        return kWarned;
    }
    if (toFile) {
        if (fileError.empty()) fileError = file.Commit();
        if (!fileError.empty()) throw Failure{"cannot write " + shownOut + ": " + fileError};
    } else {
        Output out;
        if (outFormat.write) {
            out.text() = std::move(written.text);
        } else {
            out.text().assign(saved.view());
        }
    }
    if (written.written < total) std::fprintf(stderr, "w7p: %s\n", tally.c_str());
    return warned ? kWarned : kDone;
}

// Every playlist of the user's own in the library, each into a file of its name in the folder
// options.out.
int ConvertLibrary(const Options& options, Session& session, const FormatInfo& inFormat) {
    if (options.to.empty()) {
        throw Failure{"--playlist all writes a file for each playlist into the folder " + Shown(options.out) +
                      ": name their format with --to (" + FormatNames() + ")"};
    }
    if (options.out == kStandard) throw Failure{"--playlist all writes into a folder, not to standard output"};
    const FormatInfo& outFormat = OutputFormat(options);
    bool warned = false;
    Text text = ReadText(options.in, inFormat, session);
    const Library library = LibraryOf(text.bytes, options.in);
    text.warnings.insert(text.warnings.end(), library.warnings.begin(), library.warnings.end());
    if (Stops(options, session, Shown(options.in), text.warnings, warned)) return Refused("nothing written");
    if (const std::string error = MakeFolder(options.out); !error.empty()) {
        throw Failure{"cannot make the folder " + Shown(options.out) + ": " + error};
    }
    std::vector<std::size_t> chosen;
    std::vector<std::string> names;
    for (std::size_t i = 0; i < library.playlists.size(); ++i) {
        if (!IsUsers(library.playlists[i].kind)) continue;
        chosen.push_back(i);
        names.push_back(library.playlists[i].name);
    }
    const std::vector<std::string> files = SafeFileNames(names, outFormat.extensions[0]);
    const bool separated = options.out.ends_with('/') || options.out.ends_with('\\');
    int status = kDone;
    for (std::size_t k = 0; k < chosen.size(); ++k) {
        ReadResult read = LibraryPlaylistEntries(library, chosen[k]);
        const std::string shownIn = Shown(options.in) + " (playlist " + std::to_string(chosen[k] + 1) + ")";
        Playlist list{&inFormat, text.codePage, nullptr, std::move(read.entries), {}, std::move(read.texts)};
        bool listWarned = false;
        const bool stops = Stops(options, session, shownIn, read.warnings, listWarned);
        const std::string out = options.out + (separated ? "" : "/") + files[k];
        const int one = stops ? Refused(Shown(out, true) + " not written")
                              : WriteConverted(options, session, &list, outFormat, out, shownIn, listWarned);
        status = std::max(status, listWarned && one == kDone ? int{kWarned} : one);
    }
    return std::max(status, warned ? int{kWarned} : int{kDone});
}

int Convert(const Options& options) {
    Session session(options);
    const FormatInfo& inFormat = InputFormat(options.in, options);
    if (inFormat.format == Format::Itunes && options.playlist == "all") return ConvertLibrary(options, session, inFormat);
    const FormatInfo& outFormat = OutputFormat(options);
    bool warned = false;
    std::optional<Playlist> list = Read(options.in, options, session, warned);
    return WriteConverted(options, session, list ? &*list : nullptr, outFormat, options.out, Shown(options.in), warned);
}

int About(const Options& options) {
    Session session(options);
    Output out;
    out.text() = AboutText(session.Plugin());
    return kDone;
}

// The program's version, then the plug-in's; status 2 when the plug-in cannot be asked.
int Version(const Options& options) {
    std::string text = "w7p " W7P_VERSION "\n";
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    Session session(options);
    Output out;
    out.text() = PluginVersion(session.Plugin()) + "\n";
    return kDone;
}

void AddReadingOptions(CLI::App& command, Options& o) {
    command.add_option("--from", o.from, "the input's format, whatever its extension: " + FormatNames())
        ->type_name("FORMAT");
    command.add_flag("--no-tags", o.noTags, "ignore W7P tag lines: every title is made from its path (UseTags 0)");
    command.add_flag("--strip-ext", o.stripExt, "have the plug-in cut the last four characters off made-up titles (StripExt 1)");
    command.add_option("--codepage", o.codePage,
                       "the ANSI code page of W7P, and of .m3u, .pls and plain lists that are not UTF-8 or UTF-16 "
                       "(default: the user's)")
        ->type_name("N");
    command.add_option("--in-codepage", o.inCodePage, "the ANSI code page of the input alone (default: --codepage)")
        ->type_name("N");
    command.add_flag("--strict", o.strict, "refuse a file with warnings: print every warning, then list or write nothing, with status 1");
}

int Run(int argc, char** argv) {
    Options o;
    CLI::App app("Lists, converts and describes W7P playlists through the BMK_PL_W7P.dll plug-in.", "w7p");
    // Linux paths start with "/"; they are no options.
    app.allow_windows_style_options(false);
    app.require_subcommand(0, 1);
    app.fallthrough();
    app.add_option("--plugin", o.plugin, std::string(kPluginOptionHelp));
    app.add_flag("--version", o.version, "print the version of w7p and of the plug-in");
    app.failure_message([](const CLI::App*, const CLI::Error& e) {
        return "w7p: " + std::string(e.what()) + "\nRun 'w7p --help' (or 'w7p COMMAND --help') for more information.\n";
    });
    app.footer("FILE, IN and OUT may be - for standard input or output (name the format with --from or --to).\n"
               "Exit status: 0 done, 1 done with warnings, 2 usage error or a file that cannot be read or "
               "written, 130, 143 or 129 stopped by Ctrl-C or SIGINT, SIGTERM or SIGHUP before the output was in place.");

    CLI::App* list = app.add_subcommand("list", "Print a playlist's entries as a table: number, duration, title, path");
    list->add_option("FILE", o.file, "the playlist (" + FormatExtensions() + ", or - for standard input)")->required();
    list->add_flag("--json", o.json, "one JSON object a line: number, path, title, duration, tagged");
    list->add_option("--playlist", o.playlist,
                     "of an iTunes or Music library: list this playlist's entries (by its name or number) "
                     "rather than the playlists")
        ->type_name("NAME|NUMBER");
    AddReadingOptions(*list, o);

    CLI::App* convert = app.add_subcommand(
        "convert", "Convert a playlist into another format, chosen by the files' extensions or by --from and --to");
    convert->add_option("IN", o.in, "the playlist to read (- for standard input)")->required();
    convert->add_option("OUT", o.out, "the playlist to write (- for standard output); replaced whole, or left alone on failure")
        ->required();
    convert->add_option("--to", o.to, "the output's format, whatever its extension: " + FormatNames())
        ->type_name("FORMAT");
    AddReadingOptions(*convert, o);
    convert->add_option("--out-codepage", o.outCodePage, "the ANSI code page of the output alone (default: --codepage)")
        ->type_name("N");
    convert->add_option("--map", o.maps,
                        "rewrite paths that begin with FROM to begin with TO instead (Windows and POSIX "
                        "paths alike; repeatable, the longest FROM wins)")
        ->allow_extra_args(false)
        ->type_name("FROM=TO");
    convert->add_option("--playlist", o.playlist,
                        "of an iTunes or Music library: convert this playlist (by its name or number), or with "
                        "all every playlist of the user's, each into OUT, a folder, as NAME.EXT")
        ->type_name("NAME|NUMBER|all");
    convert->add_flag("--slashes", o.slashes, "write relative paths with slashes instead of backslashes (not for W7P)");
    convert->add_flag("--lf", o.lf, "end the lines of the output in LF instead of CR LF (not for W7P)");

    CLI::App* about = app.add_subcommand("about", "Print what the plug-in says about itself and its version resource");

    try {
        app.parse(argc, argv);
        if (!o.version && !list->parsed() && !convert->parsed() && !about->parsed()) {
            throw CLI::RequiredError("A subcommand");
        }
    } catch (const CLI::ParseError& e) {
        // An unknown command is taken for an extra argument of the program itself.
        const std::vector<std::string> extra = app.remaining();
        if (!list->parsed() && !convert->parsed() && !about->parsed() && !extra.empty() && !extra[0].starts_with("-")) {
            std::fprintf(stderr, "w7p: unknown command '%s' (the commands are list, convert and about)\n"
                                 "Run 'w7p --help' for more information.\n", extra[0].c_str());
            return kFailed;
        }
        const int code = app.exit(e, std::cout, std::cerr);
        std::cout.flush();
        return code == 0 ? kDone : kFailed;
    }
    if (o.version) return Version(o);
    if (list->parsed()) return List(o);
    if (convert->parsed()) return Convert(o);
    if (about->parsed()) return About(o);
    return kFailed;
}

}  // namespace

int Main(std::vector<std::string> args) {
    if (args.empty()) args.emplace_back();
    args[0] = "w7p";  // usage messages name the program, not its path
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    try {
        return Run(static_cast<int>(argv.size()), argv.data());
    } catch (const Failure& f) {
        std::fprintf(stderr, "w7p: %s\n", Printable(f.message).c_str());
    } catch (const OutOfMemoryError&) {
        std::fprintf(stderr, "w7p: %s\n", OutOfMemoryMessage().c_str());
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "w7p: %s\n", OutOfMemoryMessage().c_str());
    }
    return kFailed;
}

}  // namespace w7p::cli
