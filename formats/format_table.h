#pragma once
// The formats that the host knows, in one table: what names them on the command line and
// by extension, how each is read and written and in which code page.
#include <span>
#include <string>
#include <string_view>

#include "formats/destination.h"
#include "formats/encodings.h"
#include "formats/playlist.h"

namespace w7p {

enum class Format { W7p, M3u, M3u8, Pls, Xspf, Wpl, Zpl, Asx, B4s, Itunes, Plain };

// The text that a format is written in: a code page (the ANSI one, or --out-codepage) or
// UTF-8, for a playlist that Windows plays and for one that Linux or a Mac plays.
enum class WrittenText { CodePage, Utf8 };
struct TextFor {
    WrittenText windows, posix;
};

struct FormatInfo {
    Format format;
    std::string_view name;   // as --from and --to take it
    std::string_view shown;  // as messages name it
    std::string_view extensions[3];
    Playlist (*read)(std::string_view text, const ReadOptions& options);
    // Null for a format that w7p reads and does not write.
    WriteResult (*write)(const std::vector<Entry>& entries, const WriteOptions& options);
    Encoding encoding;
    // Has room for the #EXTINF attributes and directive lines of M3U.
    bool keepsM3uData;
    // Every path must be a line that the plug-in takes for a path, with backslashes.
    bool pathLines = false;
    // Why its lines end in CR LF alone, which --lf cannot change; empty when they need not.
    std::string_view fixedLineBreak = {};
    // How its text is written for each system.
    TextFor written = {WrittenText::Utf8, WrittenText::Utf8};
    // Only players of Windows play it: a playlist of it is for Windows whatever its paths are.
    bool windowsAlone = false;
};

// Whether the format is written in UTF-8 for the destination (rather than in a code page).
inline bool WritesUtf8(const FormatInfo& format, Destination destination) {
    return (IsPosix(destination) ? format.written.posix : format.written.windows) == WrittenText::Utf8;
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

}  // namespace w7p
