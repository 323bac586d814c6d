#include "formats/w7p.h"

#include <algorithm>

#include "core/playlist_format.h"
#include "core/text.h"
#include "formats/format_text.h"
#include "formats/line_cursor.h"
#include "formats/w7p_entries.h"

namespace w7p {
namespace {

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
    SavePieces(PluginCalls& plugin, const TextPieces& pieces) : plugin_(plugin), pieces_(pieces) {}
    void Saved(std::size_t size) {
        held_ += size;
        if (held_ >= kPieceSize) PassOn();
    }
    void PassOn() {
        const HostString saved = plugin_.SaveText();
        if (!saved.empty()) pieces_(saved.view());
        plugin_.Clear();
        held_ = 0;
    }

private:
    PluginCalls& plugin_;
    const TextPieces& pieces_;
    std::size_t held_ = 0;
};

}  // namespace

Playlist ReadW7p(std::string_view text, const ReadOptions& options) {
    Playlist list;
    // Room for as many entries as a playlist of tag and path lines of some 60 bytes each
    // would hold: growing by doubling copied and faulted in twice the list, a tenth of the
    // time of a long listing. Room untouched costs no memory.
    list.entries.reserve(text.size() / 128 + 16);
    PluginCalls& plugin = options.plugin();
    WarningList warnings;
    const HostString ext = HostString::Copy(options.extension);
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
        options.Step("reading", static_cast<std::size_t>(line.text.data() - text.data()), text.size());
        const HostString lineText = HostString::Copy(line.text);
        // Held across the call, so that a title the plug-in makes during it cannot get its address.
        const HostString titleBefore = std::move(title);
        if (auto failure = plugin.In(lineText, ext, options.stripExt, options.useTags)) {
            title = titleBefore;  // a refused line changes nothing
            if (failure->className != "EConvertError") throw *failure;
            const std::size_t marker = line.text.find(kTagMarker);
            const bool noComma = marker != std::string_view::npos && line.text.find(',', marker) == std::string_view::npos;
            warnings.AtLine(line.number,
                            noComma ? failure->message + "; the tag line has no comma after its duration" : failure->message,
                            "refusedLine");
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
        if (tagLine && !options.useTags) {
            warnings.AtEntry(list.entries.size() + 1, "a tag line, which with tags ignored the plug-in reads as a "
                                                      "path line (it holds a backslash and a dot)");
        }
        // A title the plug-in made during the path line came from the path; one it already
        // held came from the tag line before, if tag lines are read at all.
        const bool fromTagLine = options.useTags && !newTitle && !title.empty();
        list.entries.push_back(
            EntryFromW7p(line.text, Placed(line.text, titleLine, title.view(), list.texts), plugin.Duration(), fromTagLine));
    }
    if (pendingTag) warnings.AtLine(pendingTag, "tag line without a path line after it");
    plugin.Clear();
    list.warnings = warnings.Take();
    return list;
}

WriteResult WriteW7p(const std::vector<Entry>& entries, const WriteOptions& options) {
    WriteResult result;
    WarningList warnings;
    PluginCalls& plugin = options.plugin();
    const HostString ext = HostString::Copy(options.extension);
    SavePieces pieces(plugin, options.pieces);
    plugin.Clear();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        options.Step("saving", i, entries.size());
        const Entry& entry = entries[i];
        if (const char* problem = W7pSaveProblem(entry)) {
            warnings.AtEntry(i + 1, problem);
            continue;
        }
        plugin.SetDuration(entry.duration);
        const HostString pathText = HostString::Join({entry.path, kLineBreak});
        const HostString title = W7pTitle(entry);
        if (auto failure = plugin.InSave(pathText, title, ext)) throw *failure;
        ++result.written;
        if (options.pieces) pieces.Saved(pathText.size() + title.size() + SavePieces::kTagLineExtra);
    }
    if (options.pieces) {
        pieces.PassOn();
    } else {
        result.text = plugin.SaveText().view();
        plugin.Clear();
    }
    result.warnings = warnings.Take();
    return result;
}

}  // namespace w7p
