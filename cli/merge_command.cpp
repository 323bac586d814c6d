// w7p merge: one playlist of the entries of several, in their order, each input read in its
// own format and code page, then written as convert writes one.
#include <algorithm>
#include <memory>
#include <optional>

#include "cli/code_page.h"
#include "cli/command_failure.h"
#include "cli/command_table.h"
#include "cli/commands.h"
#include "cli/conversion.h"
#include "cli/destination.h"
#include "cli/disk_entries.h"
#include "cli/playlist_io.h"
#include "disk/system.h"
#include "formats/itunes.h"

namespace w7p::cli {
namespace {

// The move of relative paths from one folder to another, as RebaseFor makes it for an output.
Rebase RebaseBetween(const std::string& from, const std::string& to) {
    const disk::PathStyle style = disk::SystemPathStyle();
    disk::SplitPath back = disk::Split(disk::RelativePath(from, to, style), style);
    return {std::move(back.root), std::move(back.components), disk::Split(from, style).components.size()};
}

// The playlists that one input gives, each with its name for messages: itself, or of a
// library the one that --playlist names, or with all each of the user's own; nullopt when
// --strict stops at their warnings.
std::optional<std::vector<std::pair<std::string, Playlist>>> PlaylistsOf(const std::string& input,
                                                                         const FormatInfo& format, Session& session) {
    const Options& options = session.options();
    std::vector<std::pair<std::string, Playlist>> lists;
    if (format.library && options.playlist == "all") {
        unsigned codePage = 0;
        const std::optional<Library> library = ReadLibraryFile(input, format, session, codePage);
        if (!library) return std::nullopt;
        for (std::size_t i = 0; i < library->playlists.size(); ++i) {
            if (!IsUsers(library->playlists[i].kind)) continue;
            Playlist list = LibraryPlaylistEntries(*library, i);
            list.codePage = codePage;
            std::string shown = Shown(input) + " (playlist " + std::to_string(i + 1) + ")";
            if (session.StopsAtWarnings(shown, list.warnings)) return std::nullopt;
            list.warnings.clear();
            lists.emplace_back(std::move(shown), std::move(list));
        }
        return lists;
    }
    std::optional<Playlist> list = ReadPlaylist(input, session);
    if (!list) return std::nullopt;
    lists.emplace_back(Shown(input), std::move(*list));
    return lists;
}

// Appends the entries of list, read from input (its texts into UTF-8, its relative paths moved
// to the folder of the first input), to merged; false when --strict stops at the warnings.
bool Append(Playlist& list, const std::string& input, const std::string& shown, const FormatInfo& source,
            const FormatInfo& target, const std::string& firstInput, Session& session, Playlist& merged) {
    const Options& options = session.options();
    std::vector<std::uint32_t> numbers(list.entries.size());
    for (std::size_t i = 0; i < numbers.size(); ++i) numbers[i] = static_cast<std::uint32_t>(i + 1);
    WarningList notes;
    if (LeavesOutTagLines(options, source, target)) LeaveOutTagLines(list, numbers, notes);
    if (list.codePage != kUtf8CodePage) {
        Recode(list.entries, list.codePage, kUtf8CodePage, BadPath::LeaveOut, notes, session.progress(), list.texts,
               &numbers, &list.extras);
        for (Extra& extra : list.listExtras) RecodeText(extra.text, list.codePage, kUtf8CodePage);
    }
    if (session.StopsAtWarnings(shown, notes.Take())) return false;
    const Rebase rebase = options.base.empty() ? RebaseBetween(FolderOfFile(input), FolderOfFile(firstInput)) : Rebase{};
    const std::size_t offset = merged.entries.size();
    std::string moved;
    for (const Entry& entry : list.entries) {
        std::string_view path = entry.path;
        if (!rebase.Idle() && IsRelativePath(path)) {
            // A player's relative path keeps its separators: backslashes where it holds no slash.
            const bool backslashes = path.find('/') == std::string_view::npos && path.find('\\') != std::string_view::npos;
            if (std::optional<std::string> rebased = RebasedPath(path, rebase, backslashes ? '\\' : '/')) {
                moved = std::move(*rebased);
                path = moved;
            }
        }
        merged.entries.emplace_back(merged.texts.Keep(path), merged.texts.Keep(entry.title), entry.duration,
                                    entry.tagged);
    }
    for (EntryExtras& extras : list.extras) {
        extras.entry += offset;
        merged.extras.push_back(std::move(extras));
    }
    if (offset == 0) merged.listExtras = std::move(list.listExtras);
    return true;
}

int Merge(const Options& options) {
    // The session's options name the input at hand.
    Options current = options;
    Session session(current);
    DestinationAsked(options);
    const std::vector<std::string>& inputs = options.inputs;
    if (inputs.size() > 1 && std::find(inputs.begin(), inputs.end(), std::string(kStandard)) != inputs.end())
        throw CommandFailure{"- (standard input) cannot be one of several inputs: convert it alone"};
    const FormatInfo& target = FormatOf(options.out, options.to, Side::Output);
    CheckOptions(options, target);
    const DiskRequest request = DiskRequestFor(options);
    // --playlist chooses among a library's playlists; another input is taken whole.
    std::vector<const FormatInfo*> formats;
    for (const std::string& input : inputs) formats.push_back(&FormatOf(input, options.from, Side::Input));
    if (inputs.size() == 1) InputFormat(inputs[0], options);

    Playlist merged;
    merged.codePage = kUtf8CodePage;
    Writing writing;
    const std::string notWritten = Shown(options.out, Side::Output) + " not written";
    for (std::size_t k = 0; k < inputs.size(); ++k) {
        current.in = inputs[k];
        current.playlist = formats[k]->library ? options.playlist : std::string();
        auto lists = PlaylistsOf(inputs[k], *formats[k], session);
        if (!lists) return Refused(notWritten);
        for (auto& [shown, list] : *lists) {
            writing.sources.emplace_back(shown, static_cast<std::uint32_t>(merged.entries.size() + 1));
            if (!Append(list, inputs[k], shown, *formats[k], target, inputs.front(), session, merged))
                return Refused(notWritten);
        }
    }
    // The entries stand where the first input is, as their relative paths do now.
    current.in = inputs.front();
    const std::unique_ptr<DiskEntries> disk = DiskEntriesFor(request, session);
    std::string shownIn;
    for (const std::string& input : inputs) shownIn += (shownIn.empty() ? "" : ", ") + Shown(input);
    bool written = false;
    return WriteConverted(session, &merged, target, options.out, shownIn, disk.get(), written, writing);
}

}  // namespace

Command MergeCommand() {
    std::vector<OptionInfo> options{
        {"IN", "", "the playlists to read, in their order (- for standard input, alone)", ValueKind::File,
         &Options::inputs, true},
        {"OUT", "", "the playlist to write (- for standard output); replaced whole, or left alone on failure",
         ValueKind::File, &Options::out, true},
    };
    for (OptionInfo& option : ConversionOptions()) options.push_back(std::move(option));
    options.push_back({"--playlist", "NAME|NUMBER|all",
                       "of an iTunes or Music library: take this playlist (by its name or number), or with all every "
                       "playlist of the user's, one after another",
                       ValueKind::Text, &Options::playlist});
    for (OptionInfo& option : WritingOptions()) options.push_back(std::move(option));
    return {"merge",
            "Write one playlist of the entries of several, in their order, each read in its own format; the "
            "#EXTM3U attributes are the first one's",
            std::move(options), Merge, false, kDestinationRule};
}

}  // namespace w7p::cli
