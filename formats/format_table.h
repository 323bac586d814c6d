#pragma once
// The formats that the host knows, in one table, a row each: what names a format on the
// command line and by extension, how it is read and written, how its text is encoded, what
// it keeps of an entry, whether it is read only or a library of playlists, who plays it. The
// rest of the host asks the row and names no format.
#include <span>
#include <string>
#include <string_view>

#include "formats/destination.h"
#include "formats/encodings.h"
#include "formats/playlist.h"

namespace w7p {

struct Library;

// The text that a format is written in: a code page (the ANSI one, or --out-codepage) or
// UTF-8, for a playlist that Windows plays and for one that Linux or a Mac plays.
enum class WrittenText { CodePage, Utf8 };
struct TextFor {
    WrittenText windows, posix;
};

// How a format's text is read, and how it is written for each system.
struct TextRules {
    Encoding read;
    TextFor written;
};

// What a format's text has room for beside each entry's path.
// Path: the path alone; convert says what it leaves out.
// OwnAttributes: a title and a duration only where its own attributes carry them (WPL's,
// read from WPL); its writer says what it leaves out of the other entries.
// Tagged: a tagged entry's title and duration.
// AnyDuration: those, and an untagged entry's duration too (a PLS Length without a Title).
enum class Room { Path, OwnAttributes, Tagged, AnyDuration };

// How a format's text holds a path.
// AsGiven: as it stands.
// PathLines: as a line that the plug-in takes for a path, with backslashes.
// Uris: as a file: URI, or a relative URI with slashes, percent-encoded.
enum class Paths { AsGiven, PathLines, Uris };

// Who reads and writes a format's text: the host's own code, or the plug-in (through
// PluginCalls, handed the file's extension).
enum class Handler { Host, Plugin };

// Of a format whose files hold playlists to choose from: how such a file is read, and what
// messages call one.
struct LibraryReading {
    Library (*read)(std::string_view text);
    std::string_view called;  // "an iTunes or Music library"
};

struct FormatInfo {
    std::string_view name;   // as --from and --to take it
    std::string_view shown;  // as messages name it
    std::string_view extensions[3];
    Playlist (*read)(std::string_view text, const ReadOptions& options);
    // Null for a format that w7p reads and does not write.
    WriteResult (*write)(const std::vector<Entry>& entries, const WriteOptions& options);
    TextRules text;
    Room room;
    // The kinds of extras (formats/playlist.h) that it reads and writes; a target keeps those
    // of a playlist that are of its kinds.
    std::span<const ExtraKind* const> extras = {};
    Handler handler = Handler::Host;
    Paths paths = Paths::AsGiven;
    // Why its lines end in CR LF alone, which --lf cannot change; empty when they need not.
    std::string_view fixedLineBreak = {};
    // Null for a playlist; read, the format gives every entry of the file (all its tracks).
    const LibraryReading* library = nullptr;
    // Only players of Windows play it: a playlist of it is for Windows whatever its paths are.
    bool windowsAlone = false;
};

// Whether the format is written in UTF-8 for the destination (rather than in a code page).
inline bool WritesUtf8(const FormatInfo& format, Destination destination) {
    const TextFor& written = format.text.written;
    return (IsPosix(destination) ? written.posix : written.windows) == WrittenText::Utf8;
}

std::span<const FormatInfo> Formats();
// By the extension of the file name's last part, ignoring case; null when no format has it.
const FormatInfo* FormatForPath(std::string_view path);
// By its name as --from and --to take it, ignoring case; null when none has it.
const FormatInfo* FormatNamed(std::string_view name);
// "w7p, m3u, m3u8, pls or txt", for messages and help; of the formats that w7p writes alone,
// for the output's.
std::string FormatNames();
std::string WrittenFormatNames();
// ".w7p, .m3u, .m3u8, .pls, .txt or .lst".
std::string FormatExtensions();
// What the libraries of the table are called, without an article: "iTunes or Music library".
std::string LibraryNames();
// The formats for which which(format) holds, as prose names them: "W7P, M3U and plain lists".
std::string FormatsInWords(bool (*which)(const FormatInfo& format));
// All of them, as a README names them: "W7P, ... and plain lists (and reads ZPL, ...)".
std::string FormatsReadAndWritten();

// How the format's text is read and, unless w7p only reads it, written, in the words of the
// manual and the docs: "read in UTF-8, or in the ANSI code page when it is not UTF-8, written
// in UTF-8 for Linux and a Mac, in the ANSI code page for Windows".
std::string TextWords(const FormatInfo& format);
// What the format keeps of a playlist, in those words: "path, title, duration, and from M3U
// or M3U8 into M3U or M3U8: the #EXTINF attributes and ...".
std::string KeptWords(const FormatInfo& format);

// Leaves out of the playlist what the target has no room for: the extras of kinds that it
// does not keep, and where it keeps no more than the path, the titles and durations; with a
// warning for each kind of them, which says of how many entries.
void LeaveOutWhatHasNoRoom(Playlist& list, const FormatInfo& target, WarningList& notes);

}  // namespace w7p
