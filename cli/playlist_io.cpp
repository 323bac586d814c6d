/*
 * Turns the name of an input into a playlist or a library, and keeps what a command shares while
 * it does so: the two code pages, the plug-in and whether anything was warned about. A read
 * settles the format, loads the whole text and its code page, hands the bytes to the format's
 * reader and then gives the gathered warnings to the session. Failures leave as a thrown
 * CommandFailure, while an empty optional means that the warnings were shown and --strict ends the
 * work. Names and counts for messages are worded here too, so that reading and refusing speak
 * alike.
 */
#include "cli/playlist_io.h"

#include <algorithm>
#include <cstdio>

#include "cli/code_page.h"
#include "cli/code_page_hint.h"
#include "cli/command_failure.h"
#include "cli/commands.h"
#include "cli/files.h"
#include "cli/json_lines.h"
#include "disk/system.h"
#include "formats/code_pages.h"
#include "formats/encodings.h"
#include "formats/format_text.h"
#include "formats/paths.h"
#include "formats/utf8.h"
#include "formats/xml_text.h"

namespace w7p::cli {
namespace {

// Gives cp back unchanged or throws; option goes into the message so that the user sees which
// setting to correct.
unsigned CheckedCodePage(const char* option, unsigned cp) {
    if (const char* problem = CodePageProblem(cp))
        throw CommandFailure{std::string(option) + " " + std::to_string(cp) + ": " + problem};
    return cp;
}

// The code page of one side: its own option, else --codepage, else the user's ANSI code page.
unsigned SideCodePage(const char* option, unsigned own, unsigned both) {
    // Zero stands for an option not given. With --codepage 1252 and --in-codepage 65001, the input
    // side gets 65001 and the output side 1252.
    if (own) return CheckedCodePage(option, own);
    return CheckedCodePage("--codepage", both ? both : AnsiCodePage());
}

}  // namespace

// Compares addresses, so the name's own extension is kept just when it leads to this very format
// entry. With a format forced on another extension, or on standard input, the format's first
// extension is used instead, which needs the format to list at least one.
std::string ExtensionFor(const std::string& name, const FormatInfo& format) {
    const std::string_view extension = FileExtension(name);
    return FormatForPath(extension) == &format ? std::string(extension) : std::string(format.extensions[0]);
}

namespace {

// The reason is passed twice: within the full message that names the file, and alone as the
// failure's second value.
CommandFailure NotRead(const std::string& name, const std::string& why) {
    return CommandFailure{Shown(name) + ": not read: " + why, why};
}

// The code page that the XML declaration of bytes names, 0 for none; one that w7p does not
// read is refused. UTF-16 named in a text that is none is taken for the UTF-8 that it is
// (as a tool that converts the text and keeps its declaration leaves it).
unsigned DeclaredCodePage(std::string_view bytes, const std::string& name) {
    const std::string_view declared = DeclaredEncoding(bytes);
    // Zero tells ReadText to go on with what DetectCoding found. The prefix test also takes in
    // utf-16le and utf-16be.
    if (declared.empty() || StartsWithNoCase(declared, "utf-16")) return 0;
    const unsigned cp = CodePageOfCharset(declared);
    // A charset with no code page and one whose page has a problem are refused alike, as guessing
    // another page would quietly change the characters.
    if (!cp || CodePageProblem(cp)) {
        throw NotRead(name, "its XML declaration names encoding " + std::string(declared) +
                                ", which w7p does not read (it reads UTF-8, UTF-16 and the code pages that "
                                "--codepage takes)");
    }
    return cp;
}

// The bytes of the file, as UTF-8 when they were UTF-16 or XML in the code page that its
// declaration names, and their code page.
// readsAs: the code page that the text plainly reads as, when it is read in another; else 0.
std::unique_ptr<const std::string> ReadText(const std::string& name, const FormatInfo& format, Session& session,
                                            unsigned& codePage, unsigned& readsAs, std::vector<Warning>& warnings) {
    // Held by pointer so that the text keeps its address when ReadPlaylist later moves it into the
    // playlist.
    auto bytes = std::make_unique<std::string>();
    const std::string error = name == kStandard ? ReadStandardInput(*bytes) : ReadWholeFile(name, *bytes);
    if (!error.empty()) throw CommandFailure{"cannot read " + Shown(name) + ": " + error};
    // The session's page is the starting value; it stands unless the declaration or the coding
    // found below replaces it.
    codePage = session.inCodePage();
    const TextCoding coding = DetectCoding(*bytes, format.text.read);
    const bool utf16 = coding == TextCoding::Utf16Le || coding == TextCoding::Utf16Be;
    // Checked before any decoding, while offsets still count the bytes of the file. The offset
    // starts at 0 and the message at 1, so a zero at the very start is reported as byte 1.
    if (const std::optional<std::size_t> zero = FirstZero(*bytes, coding)) {
        throw NotRead(name, (utf16 ? "the " + std::string(Utf16Name(coding)) + " text holds a zero character"
                                   : std::string("it holds a zero byte")) +
                                " (byte " + std::to_string(*zero + 1) + "), which no text does: binary data, no playlist");
    }
    // The declaration wins over the guesses, not over a byte-order mark.
    if (IsXml(format.text.read) && !utf16 && ByteOrderMarkOf(*bytes) == ByteOrderMark::None) {
        // A declaration of UTF-8, or none, falls through to the switch, where the coding found in
        // the bytes decides.
        if (const unsigned declared = DeclaredCodePage(*bytes, name); declared && declared != kUtf8CodePage) {
            std::string utf8;
            if (!DecodeCodePage(declared, *bytes, utf8)) {
                warnings.push_back({0, 0, "the text holds bytes that are no text in " + CodePageName(declared) +
                                              ", which its XML declaration names; read as replacement characters"});
            }
            *bytes = std::move(utf8);
            // The bytes are UTF-8 from here on, so the page must say so, or a caller such as
            // Append would recode them a second time. Returning now also skips the switch, whose
            // coding was found in the bytes before they were decoded.
            codePage = kUtf8CodePage;
            return bytes;
        }
    }
    switch (coding) {
    case TextCoding::Utf16Le:
    case TextCoding::Utf16Be: {
        const std::string shown(Utf16Name(coding));
        // A format read as ANSI has no UTF-16 reading, so the text is refused instead of
        // converted.
        if (format.text.read == Encoding::Ansi) {
            throw NotRead(name, "the text is " + shown + " (it starts with that byte-order mark), but " +
                                    std::string(format.shown) +
                                    " text is in an ANSI code page; saved from an editor as ANSI it reads");
        }
        // bad counts the pieces that could not be converted. They cost a warning, not the read, so
        // --strict is what makes them stop the command.
        std::size_t bad = 0;
        *bytes = Utf8FromUtf16(*bytes, coding == TextCoding::Utf16Be, bad);
        if (bad) {
            warnings.push_back({0, 0, "the " + shown + " text holds " + Counted(bad, "piece", "pieces") +
                                          (bad == 1 ? " that is no character" : " that are no characters") +
                                          " (a lone surrogate or a last odd byte); "
                                          "read as replacement characters"});
        }
        codePage = kUtf8CodePage;
        break;
    }
    case TextCoding::Utf8:
        codePage = kUtf8CodePage;
        break;
    case TextCoding::CodePage: {
        // Already read as UTF-8, so there is no second reading to point out.
        if (codePage == kUtf8CodePage) break;
        // UTF-8 here and bytes that are no UTF-8 there: the code page wins, which turns the
        // UTF-8 into other characters; said once, with the way to the other reading.
        const std::optional<std::size_t> bad =
            format.text.read == Encoding::Ansi ? std::nullopt : FirstNonUtf8AmongUtf8(*bytes);
        if (bad) {
            char byte[8];
            // The cast keeps a byte above 0x7F from being widened as a negative number: 0xE9
            // prints as "0xE9", not as "0xFFFFFFE9". With its end mark that takes 5 of the 8
            // places.
            std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned char>((*bytes)[*bad]));
            warnings.push_back({LineOfOffset(*bytes, *bad), 0,
                                "the text holds UTF-8, but this line's byte " + std::string(byte) +
                                    " is no UTF-8; read in " + CodePageName(codePage) +
                                    " (--in-codepage 65001 reads it as UTF-8)",
                                "readsAs"});
            // Only noted for the caller: codePage keeps the page asked for, and the bytes stay as
            // they are.
            readsAs = kUtf8CodePage;
        } else if (const std::optional<unsigned> other = OtherCodePage(*bytes, codePage)) {
            // Said, with the way to the other reading; the text is still read as asked.
            const std::string number = std::to_string(*other);
            // The hint must name the option that would take effect. SideCodePage prefers
            // --in-codepage, so where that was given, advice to change --codepage would do
            // nothing.
            const char* option = session.options().inCodePage ? "--in-codepage " : "--codepage ";
            const std::string name(ListedCodePage(*other)->name);  // the hint names only listed pages
            warnings.push_back({0, 0,
                                "the text reads as code page " + number + " (" + name + "), not " +
                                    std::to_string(codePage) + "; " + option + number + " reads it so",
                                "readsAs"});
            readsAs = *other;
        }
        break;
    }
    }
    return bytes;
}

}  // namespace

// Both pages are settled and checked once, here, so a code page that w7p cannot use throws before
// this session reads a file.
Session::Session(const Options& options)
    : options_(options),
      inCodePage_(SideCodePage("--in-codepage", options.inCodePage, options.codePage)),
      outCodePage_(SideCodePage("--out-codepage", options.outCodePage, options.codePage)) {}

// Loads the plug-in at the first call and gives the same one afterwards. A failed load leaves
// plugin_ empty and throws, so callers get a working reference or none.
Backend& Session::Plugin() {
    if (plugin_) return *plugin_;
    std::string error;
    plugin_ = LoadBackend(options_.plugin, error);
    if (!plugin_) throw CommandFailure{error};
    return *plugin_;
}

// Built at first use, and building it loads the plug-in; a command whose formats don't ask for it
// runs without one.
PluginCalls& Session::Calls() {
    if (!calls_) calls_ = std::make_unique<BackendCalls>(Plugin());
    return *calls_;
}

// Shows the warnings and tells whether the caller must give up. An empty list returns false before
// anything is touched; otherwise warned_ is set with or without --strict, so Status reports it
// even when the work goes on. The progress display is ended first, ahead of the printed lines.
bool Session::StopsAtWarnings(std::string_view file, const std::vector<Warning>& warnings) {
    if (warnings.empty()) return false;
    progress_.Done();
    if (SaysInJson()) {
        PrintJsonWarnings(file, warnings);
    } else {
        PrintWarnings(file, warnings);
    }
    warned_ = true;
    return options_.strict;
}

int Session::Status() const { return warned_ ? kWarned : kDone; }

// Zero takes the plural: "0 playlists", "1 playlist", "2 playlists".
std::string Counted(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The side matters only for "-", which stands for a different stream on each.
std::string Shown(const std::string& name, Side side) {
    if (name == kStandard) return side == Side::Output ? "standard output" : "standard input";
    return ShownValue(name);
}

std::string ShellQuoted(const std::string& given) {
    const bool windows = disk::SystemPathStyle() == disk::PathStyle::Windows;
    // A name that starts with "-" would be taken for an option, quoted or not.
    const std::string name = given.starts_with('-') ? (windows ? ".\\" : "./") + given : given;
    // The characters that need no quotes beside letters and digits. Windows paths need the
    // backslash; in a POSIX shell it would escape the next character, so there it brings quotes.
    const std::string_view plain = windows ? "._-\\/:" : "._-/:@%+=,";
    // An empty name has to be quoted, or it would vanish from the command line. Bytes from 0x80 up
    // pass as they are, which leaves UTF-8 letters unquoted.
    const bool bare = !name.empty() && std::all_of(name.begin(), name.end(), [&](char c) {
        return static_cast<unsigned char>(c) >= 0x80 || IsDigit(c) || (AsciiLower(c) >= 'a' && AsciiLower(c) <= 'z') || plain.find(c) != std::string_view::npos;
    });
    if (bare) return name;
    if (windows) return "\"" + name + "\"";
    std::string quoted = "'";
    // Nothing can be escaped inside single quotes, so a quote closes them, adds an escaped one and
    // opens them again: it's becomes 'it'\''s'.
    for (const char c : name) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// A format named by option wins over the extension, and an unknown one throws instead of falling
// back to it. Standard input has no extension, so it needs the option.
const FormatInfo& FormatOf(const std::string& name, const std::string& named, Side side) {
    const char* option = side == Side::Output ? "--to" : "--from";
    const std::string names = side == Side::Output ? WrittenFormatNames() : FormatNames();
    if (!named.empty()) {
        if (const FormatInfo* format = FormatNamed(named)) return *format;
        throw CommandFailure{std::string(option) + " " + named + ": not a format that w7p knows (" + names + ")"};
    }
    if (name == kStandard) {
        throw CommandFailure{Shown(name, side) + " has no extension to tell its format; name it with " + option +
                             " (" + names + ")"};
    }
    if (const FormatInfo* format = FormatForPath(name)) return *format;
    throw CommandFailure{Shown(name) + ": not a playlist extension that w7p knows (" + FormatExtensions() + ")"};
}

// Adds to FormatOf the rule that --playlist goes with a library. Merge therefore empties that
// option for each input that is none before it calls ReadPlaylist, which comes through here.
const FormatInfo& InputFormat(const std::string& name, const Options& options) {
    const FormatInfo& format = FormatOf(name, options.from, Side::Input);
    if (!options.playlist.empty() && !format.library) {
        throw CommandFailure{"--playlist " + options.playlist + ": " + Shown(name) + " is no " + LibraryNames() +
                             ", the one kind of file that holds playlists to choose from"};
    }
    return format;
}

namespace {

// Needs format.library to be set; the callers test it or come from one that does.
Library LibraryOf(std::string_view bytes, const std::string& name, const FormatInfo& format) {
    Library library = format.library->read(bytes);
    if (!library.refused.empty()) throw NotRead(name, library.refused);
    return library;
}

// The entries of the library's playlist that choice names, the library's own warnings first.
Playlist ChosenPlaylist(std::string_view bytes, const std::string& name, const FormatInfo& format,
                        const std::string& choice) {
    const Library library = LibraryOf(bytes, name, format);
    // Asked after the library is read, because the message tells how many playlists it holds.
    if (choice.empty()) {
        throw CommandFailure{Shown(name) + " is " + std::string(format.library->called) + " of " +
                      Counted(library.playlists.size(), "playlist", "playlists") +
                      ": choose one with --playlist NAME or NUMBER (w7p list " + ShellQuoted(name) +
                      " shows them), or write them all into a folder with --playlist all"};
    }
    std::string error;
    const std::optional<std::size_t> index = ChoosePlaylist(library, choice, error);
    if (!index) throw CommandFailure{"--playlist " + choice + ": " + error};
    Playlist read = LibraryPlaylistEntries(library, *index);
    read.warnings.insert(read.warnings.begin(), library.warnings.begin(), library.warnings.end());
    return read;
}

}  // namespace

// Reports the warnings of the text and of the library together, before a caller takes playlists
// out of it. The returned library still holds its own warnings, which have been shown by then.
std::optional<Library> ReadLibraryFile(const std::string& name, const FormatInfo& format, Session& session,
                                       unsigned& codePage) {
    std::vector<Warning> warnings;
    unsigned readsAs = 0;
    const std::unique_ptr<const std::string> bytes = ReadText(name, format, session, codePage, readsAs, warnings);
    Library library = LibraryOf(*bytes, name, format);
    warnings.insert(warnings.end(), library.warnings.begin(), library.warnings.end());
    if (session.StopsAtWarnings(Shown(name), warnings)) return std::nullopt;
    return library;
}

std::optional<Playlist> ReadPlaylist(const std::string& name, Session& session) {
    const Options& options = session.options();
    const FormatInfo& format = InputFormat(name, options);
    unsigned codePage = 0;
    std::vector<Warning> warnings;
    unsigned readsAs = 0;
    std::unique_ptr<const std::string> bytes = ReadText(name, format, session, codePage, readsAs, warnings);
    const std::string extension = ExtensionFor(name, format);
    ReadOptions how;
    // Passed as a function so that the plug-in is loaded only if the reader asks for it. It refers
    // to the session, which must outlive these options.
    how.plugin = [&session]() -> PluginCalls& { return session.Calls(); };
    how.extension = extension;
    how.useTags = !options.noTags;
    how.stripExt = options.stripExt;
    how.progress = &session.progress();
    Playlist list = format.library ? ChosenPlaylist(*bytes, name, format, options.playlist) : format.read(*bytes, how);
    // A refusal comes before the warnings are shown, so the ones gathered until then are dropped
    // with the text.
    if (!list.refused.empty()) throw NotRead(name, list.refused);
    list.bytes = std::move(bytes);
    list.codePage = codePage;
    list.readsAs = readsAs;
    warnings.insert(warnings.end(), list.warnings.begin(), list.warnings.end());
    // They were copied to the list that the session shows, so leaving them here would let a caller
    // report them twice.
    list.warnings.clear();
    if (session.StopsAtWarnings(Shown(name), warnings)) return std::nullopt;
    return list;
}

// Gives the exit status for a command to return, kWarned and not a failure's. What is the outcome
// in words, as in "w7p: stopped by --strict; standard output not written".
int Refused(const std::string& what) {
    if (SaysInJson()) {
        PrintJsonFailure("stopped by --strict; " + what);
        return kWarned;
    }
    std::fprintf(stderr, "w7p: stopped by --strict; %s\n", what.c_str());
    return kWarned;
}

// The writing counterpart of the options built in ReadPlaylist: the plug-in is again loaded on
// demand through the session, which must live until the writing is done.
WriteOptions WriteOptionsFor(std::string_view extension, std::string_view lineBreak, TextPieces pieces,
                             Session& session) {
    WriteOptions how(lineBreak, std::move(pieces));
    how.plugin = [&session]() -> PluginCalls& { return session.Calls(); };
    how.extension = extension;
    how.progress = &session.progress();
    return how;
}

}  // namespace w7p::cli
