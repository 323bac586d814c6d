#pragma once
// The host's own playlist formats: extended M3U, PLS and a plain list of paths.
// W7P goes through the plug-in; these are read and written here. Texts are bytes
// exactly as they stand in the file; converting code pages is the caller's job.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host_string.h"
#include "playlist_format.h"

namespace w7p {

// One playlist entry as the whole host sees it.
struct Entry {
    std::string path;
    // Without the trailing space that marks a tag title in W7P.
    std::string title;
    // -1: none. Only PLS gives an untagged entry one (a Length without a Title).
    std::int32_t duration = -1;
    // The entry came with a tag line, #EXTINF or PLS title, and is written with one.
    bool tagged = false;

    friend bool operator==(const Entry&, const Entry&) = default;
};

// M3u and M3u8 share one reader and writer; they differ in the code page the caller uses
// (the ANSI one for .m3u, UTF-8 for .m3u8).
enum class Format { W7p, M3u, M3u8, Pls, Plain };

// By the extension of the file name's last part, ignoring case: .w7p, .m3u, .m3u8, .pls,
// .txt and .lst; anything else has no format.
std::optional<Format> FormatForPath(std::string_view path);

struct Line {
    std::size_t number;  // 1-based
    std::string_view text;
};

// Walks the lines of a text. A line ends at CR LF, LF or a lone CR; a break at the very
// end opens no further line. A UTF-8 byte-order mark at the start is skipped (unless
// told not to: W7P has none, so its first line goes to the plug-in as it stands), and
// the rest of that first line is line 1.
class LineCursor {
public:
    explicit LineCursor(std::string_view text, bool skipByteOrderMark = true);
    bool Next(Line& line);

private:
    std::string_view text_;
    std::size_t pos_ = 0;
    std::size_t number_ = 0;
};

std::vector<Line> SplitLines(std::string_view text);

// line: where a reader met it (1-based); entry: which entry a writer met it at (1-based).
// The other one is 0.
struct Warning {
    std::size_t line = 0;
    std::size_t entry = 0;
    std::string message;
};
// A list holds at most this many warnings; a last one then says how many more there were.
inline constexpr std::size_t kMaxWarnings = 100;

// Collects warnings: keeps the first kMaxWarnings and counts the rest, so that a text of
// nothing but faulty lines cannot fill memory with them.
class WarningList {
public:
    void AtLine(std::size_t line, std::string_view message) { Add(line, 0, message); }
    void AtEntry(std::size_t entry, std::string_view message) { Add(0, entry, message); }
    std::vector<Warning> Take();

private:
    void Add(std::size_t line, std::size_t entry, std::string_view message);
    std::vector<Warning> list_;
    std::size_t more_ = 0;
};

inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

struct ReadResult {
    std::vector<Entry> entries;
    std::vector<Warning> warnings;
};

// Extended M3U. "#EXTINF:duration,title" tags the next path line; the title is everything
// after the first comma. Anything between the duration and that comma (the attributes of
// IPTV lists) is passed over, and a fraction of the duration is dropped. A duration that
// is not a number in the 32-bit range is warned about and the entry keeps its title
// without a duration. Other lines that begin with "#" are comments; lines of nothing but
// spaces and tabs are skipped; every other line is a path, byte for byte.
ReadResult ReadM3u(std::string_view text);
// PLS: FileN, TitleN and LengthN of [playlist], keys in any case, blanks around keys and
// values dropped, entries in order of N
// whatever order the file has them in; gaps are fine. A TitleN tags its entry; LengthN
// missing or -1 means no duration. Keys of other sections are passed over.
ReadResult ReadPls(std::string_view text);
// One path a line; blank lines are skipped.
ReadResult ReadPlain(std::string_view text);


struct WriteResult {
    std::string text;
    std::vector<Warning> warnings;
};

// Every writer ends each line with lineBreak (CR LF, LF or CR) and leaves out, with a
// warning, an entry whose path is blank or holds a line break, as no reader could get it
// back. A line break in a title becomes a space, with a warning.

// "#EXTM3U", then an #EXTINF line before every tagged entry's path. An untagged entry has
// no #EXTINF and so keeps no duration. A path that begins with "#" reads back as a comment
// and is left out.
WriteResult WriteM3u(const std::vector<Entry>& entries, std::string_view lineBreak = kLineBreak);
// [playlist], FileN, TitleN (tagged entries only) and LengthN for N from 1, then
// NumberOfEntries and Version=2. Blanks at either end of a path or title do not come back, as
// PLS readers drop them.
WriteResult WritePls(const std::vector<Entry>& entries, std::string_view lineBreak = kLineBreak);
// The paths alone.
WriteResult WritePlain(const std::vector<Entry>& entries, std::string_view lineBreak = kLineBreak);

// The entry for what the plug-in read from a W7P file. A title from a tag line loses the
// space that the plug-in gives every tag title, and the entry is tagged with the duration;
// a title that the plug-in made from the path is kept whole, spaces and all, and the
// duration is not the entry's.
Entry EntryFromW7p(std::string path, std::string title, std::int32_t duration, bool fromTagLine);
// The title to hand the plug-in for saving: a tagged entry's title with the space that
// makes it a tag title; the empty title, so no tag line, for an untagged one.
HostString W7pTitle(const Entry& entry);

// Why the plug-in would not read the entry back the same once saved, or null when it
// would: its path text and tag line must each stay one line, the path must be a line the
// plug-in takes for a path, and it must not hold the tag marker, which makes the plug-in
// read the line as a tag line instead.
const char* W7pSaveProblem(const Entry& entry);

}  // namespace w7p
