#include "cli/w7p_playlist.h"

#include <algorithm>

#include "core/playlist_format.h"
#include "core/text.h"

namespace w7p::cli {
namespace {

// A failure of the plug-in that ends the work, such as its heap running out.
template <class PluginFailure>
Failure Fatal(const PluginFailure& failure) {
    return {"the plug-in failed: " + failure.className + ": " + failure.message};
}

bool IsBlank(std::string_view line) { return line.find_first_not_of(" \t") == std::string_view::npos; }

// The lines that the plug-in passes over by design.
bool IsHeaderOrInfoLine(std::string_view line) {
    return line == kHeaderLine.substr(0, kHeaderLine.size() - kLineBreak.size()) || line.starts_with(kInfoPrefix);
}

bool HoldsMarkerInAnyCase(std::string_view line) {
    for (std::size_t at = line.find('@'); at != std::string_view::npos; at = line.find('@', at + 1)) {
        const std::string_view rest = line.substr(at, kTagMarker.size());
        if (rest.size() == kTagMarker.size() &&
            std::equal(rest.begin(), rest.end(), kTagMarker.begin(),
                       [](char a, char b) { return AsciiLower(a) == AsciiLower(b); }))
            return true;
    }
    return false;
}

std::string IgnoredLineMessage(std::string_view line) {
    if (HoldsMarkerInAnyCase(line))
        return "line ignored: the tag marker is \"" + std::string(kTagMarker) + "\", in capitals";
    return "line ignored: neither a tag line nor a path line (a path line has a drive, as in C:\\..., "
           "or a backslash and a dot)";
}

// Hands every entry to take(path line, the line that the title was made from, title,
// duration, whether it came from a tag line) and returns the warnings.
template <class Take>
std::vector<Warning> ReadLines(Backend& plugin, std::string_view text, std::string_view extension,
                               W7pReadFlags flags, Progress& progress, Take take) {
    WarningList warnings;
    const HostString ext = HostString::Copy(extension);
    if (text.starts_with(kByteOrderMark)) {
        warnings.AtLine(1, "the file starts with a UTF-8 byte-order mark, which W7P files have none of; "
                           "it stays part of the first line, which is then no path line");
    }
    plugin.Clear();
    LineCursor cursor(text, false);
    Line line;
    std::size_t pendingTag = 0;  // the line of a tag line that still waits for its path line
    HostString title = plugin.Title();  // what the plug-in reports after each line: the next line's "before"
    std::string_view titleLine;  // the line during which the plug-in made that title
    while (cursor.Next(line)) {
        progress.Step("reading", static_cast<std::size_t>(line.text.data() - text.data()), text.size());
        const HostString lineText = HostString::Copy(line.text);
        // Held across the call, so that a title the plug-in makes during it cannot get its address.
        const HostString titleBefore = std::move(title);
        if (auto failure = plugin.In(lineText, ext, flags.stripExt, flags.useTags)) {
            title = titleBefore;  // a refused line changes nothing
            if (failure->className != "EConvertError") throw Fatal(*failure);
            const std::size_t marker = line.text.find(kTagMarker);
            const bool noComma = marker != std::string_view::npos && line.text.find(',', marker) == std::string_view::npos;
            warnings.AtLine(line.number,
                            noComma ? failure->message + "; the tag line has no comma after its duration" : failure->message);
            continue;
        }
        // The plug-in keeps a reference to its path, so the text of an earlier path line
        // stays alive and no later line can be allocated at its address.
        const HostString path = plugin.Path();
        title = plugin.Title();
        const bool newTitle = title.chars() != titleBefore.chars();
        if (newTitle) titleLine = line.text;
        const bool pathLine = !path.empty() && path.chars() == lineText.chars();
        // A tag line followed by any other line is lost: its entry is not read.
        if (pendingTag && !pathLine) warnings.AtLine(pendingTag, "tag line without a path line after it");
        const bool tagLine = Pos(kTagMarker, line.text) != 0;
        pendingTag = !pathLine && newTitle && tagLine ? line.number : 0;
        const bool afterByteOrderMark = line.number == 1 && text.starts_with(kByteOrderMark);
        if (!pathLine && !tagLine && !IsBlank(line.text) && !IsHeaderOrInfoLine(line.text) && !afterByteOrderMark)
            warnings.AtLine(line.number, IgnoredLineMessage(line.text));
        if (pathLine && line.text.starts_with(kInfoPrefix))
            warnings.AtLine(line.number, "the info line reads as a path line (its date holds a backslash) "
                                         "and is taken for an entry");
        if (!pathLine) continue;
        // A title the plug-in made during the path line came from the path; one it already
        // held came from the tag line before, if tag lines are read at all.
        const bool fromTagLine = flags.useTags && !newTitle && !title.empty();
        take(line.text, titleLine, title.view(), plugin.Duration(), fromTagLine);
    }
    if (pendingTag) warnings.AtLine(pendingTag, "tag line without a path line after it");
    plugin.Clear();
    return warnings.Take();
}

// The piece as it stands in line, or null when it stands nowhere in it.
const char* Within(std::string_view line, std::string_view piece) {
    if (line.ends_with(piece)) return line.data() + line.size() - piece.size();
    const std::size_t at = line.find(piece);
    return at == std::string_view::npos ? nullptr : line.data() + at;
}

// The plug-in's title where it stands in the line it was made from (most are bytes of that
// line), else a copy in texts: the plug-in's own text does not outlive its next call.
std::string_view Placed(std::string_view path, std::string_view titleLine, std::string_view title, TextStore& texts) {
    const char* at = title.empty() ? path.data() : Within(titleLine, title);
    return at ? std::string_view(at, title.size()) : texts.Keep(title);
}

// Hands the plug-in's save text on in pieces: the plug-in is cleared once it holds a piece's
// worth. A clear keeps the count that brings the header and info lines, and each entry's
// text depends only on the duration set before it and its own texts, so that the pieces
// make the very text of one whole save.
class SavePieces {
public:
    // What a tag line holds beside its title, about: the marker, a duration, a comma, CR LF.
    static constexpr std::size_t kTagLineExtra = 16;
    SavePieces(Backend& plugin, const TextPieces& pieces) : plugin_(plugin), pieces_(pieces) {}
    void Saved(std::size_t size) {
        held_ += size;
        if (held_ >= kPieceSize) HandOn();
    }
    void HandOn() {
        const HostString saved = plugin_.SaveText();
        if (!saved.empty()) pieces_(saved.view());
        plugin_.Clear();
        held_ = 0;
    }

private:
    Backend& plugin_;
    const TextPieces& pieces_;
    std::size_t held_ = 0;
};

}  // namespace

ReadResult ReadW7p(Backend& plugin, std::string_view text, std::string_view extension, W7pReadFlags flags,
                   Progress& progress) {
    ReadResult result;
    result.warnings = ReadLines(plugin, text, extension, flags, progress,
                                [&](std::string_view path, std::string_view titleLine, std::string_view title,
                                    std::int32_t duration, bool fromTagLine) {
                                    result.entries.push_back(EntryFromW7p(
                                        path, Placed(path, titleLine, title, result.texts), duration, fromTagLine));
                                });
    return result;
}

W7pListing ListW7p(Backend& plugin, std::string_view text, std::string_view extension, W7pReadFlags flags,
                   Progress& progress) {
    W7pListing listing;
    // Room for as many entries as a playlist of tag and path lines of some 60 bytes each
    // would hold: growing by doubling copied and faulted in twice the list, a tenth of the
    // time of a long listing. Room untouched costs no memory.
    listing.entries.reserve(text.size() / 128 + 16);
    listing.warnings = ReadLines(
        plugin, text, extension, flags, progress,
        [&](std::string_view path, std::string_view titleLine, std::string_view title, std::int32_t duration,
            bool fromTagLine) {
            std::string_view shown = Placed(path, titleLine, title, listing.texts);
            if (fromTagLine && EndsWithSpace(shown)) shown.remove_suffix(1);
            listing.entries.emplace_back(path, shown, fromTagLine ? duration : -1, fromTagLine);
        });
    return listing;
}

WriteResult WriteW7p(Backend& plugin, const std::vector<Entry>& entries, std::string_view extension,
                     Progress& progress, const TextPieces& pieces, HostString& saved) {
    WriteResult result;
    WarningList warnings;
    const HostString ext = HostString::Copy(extension);
    SavePieces handOn(plugin, pieces);
    plugin.Clear();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        progress.Step("saving", i, entries.size());
        const Entry& entry = entries[i];
        if (const char* problem = W7pSaveProblem(entry)) {
            warnings.AtEntry(i + 1, problem);
            continue;
        }
        plugin.SetDuration(entry.duration);
        const HostString pathText = HostString::Join({entry.path, kLineBreak});
        const HostString title = W7pTitle(entry);
        if (auto failure = plugin.InSave(pathText, title, ext)) throw Fatal(*failure);
        ++result.written;
        if (pieces) handOn.Saved(pathText.size() + title.size() + SavePieces::kTagLineExtra);
    }
    if (pieces) {
        handOn.HandOn();
    } else {
        saved = plugin.SaveText();
        plugin.Clear();
    }
    result.warnings = warnings.Take();
    return result;
}

}  // namespace w7p::cli
