// w7p convert: a playlist read in one format and written in another, step by step: the
// options checked, the texts recoded, the paths rewritten, the text streamed to the
// target, the target guarded, the entries tallied; or several playlists (and the playlists
// of libraries), each so into a folder, and what became of each tallied.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "cli/code_page.h"
#include "cli/command_failure.h"
#include "cli/command_table.h"
#include "cli/commands.h"
#include "cli/conversion.h"
#include "cli/destination.h"
#include "cli/disk_entries.h"
#include "cli/files.h"
#include "cli/json_lines.h"
#include "cli/playlist_io.h"
#include "core/playlist_format.h"
#include "disk/file_names.h"
#include "disk/name_keys.h"
#include "disk/system.h"
#include "formats/itunes.h"
#include "formats/utf8.h"

namespace w7p::cli {

void CheckOptions(const Options& options, const FormatInfo& target) {
    if (!target.write) throw CommandFailure{"w7p reads " + std::string(target.shown) + " but does not write it"};
    if (options.lf && !target.fixedLineBreak.empty())
        throw CommandFailure{"--lf: " + std::string(target.fixedLineBreak)};
    if (options.slashes && target.paths == Paths::PathLines) {
        throw CommandFailure{"--slashes: " + std::string(target.shown) + " path lines take backslashes"};
    }
}

namespace {

// The entries, and with them their numbers in the input, which every later warning names
// them by.
struct Numbered {
    Playlist& list;
    std::vector<std::uint32_t> numbers;
};

// Into the target's code page, leaving out what it has no room for.
void RecodeForTarget(Numbered& entries, const FormatInfo& target, unsigned outCodePage, WarningList& notes,
                     Progress& progress) {
    Playlist& list = entries.list;
    LeaveOutWhatHasNoRoom(list, target, notes);
    if (list.codePage == outCodePage) return;
    Recode(list.entries, list.codePage, outCodePage, BadPath::LeaveOut, notes, progress, list.texts, &entries.numbers,
           &list.extras);
    for (Extra& extra : list.listExtras) {
        if (!RecodeText(extra.text, list.codePage, outCodePage)) {
            notes.AtLine(0, std::string(extra.kind->holds) + " text that " + CodePageName(outCodePage) +
                                " cannot hold; written with replacement characters");
        }
    }
}

// Keeps the entries for which keep(i, entry) holds, in their order, with their numbers and
// what stands beside them in the playlist's extras.
template <class Keep>
void KeepEntries(Numbered& entries, Keep keep) {
    Playlist& list = entries.list;
    w7p::KeepEntries(list.entries, &entries.numbers, &list.extras,
                     [&](std::size_t i, Entry& entry, const EntryExtras*) { return keep(i, entry); });
}

// --dedupe: leaves out each entry (its path in code page cp) that names the file that an
// earlier one names, as the lookups find it: a file on disk by the path it has there (so
// never two files), another path by its key after --map (name_keys.h), a URL as it is
// written; how many.
std::size_t LeaveOutDuplicates(Numbered& entries, unsigned cp, DiskEntries& lookups, Progress& progress) {
    std::unordered_set<std::string> seen;
    std::size_t left = 0;
    std::string path;
    KeepEntries(entries, [&](std::size_t i, const Entry& entry) {
        progress.Step("leaving out entries named twice", i, entries.list.entries.size());
        path.assign(entry.path);
        if (cp != kUtf8CodePage) RecodeText(path, cp, kUtf8CodePage);
        const LocatedEntry located = lookups.Locate(path);
        std::string key;
        switch (located.state) {
        case disk::EntryState::Remote:
            key = "url " + path;
            break;
        case disk::EntryState::Found:
        case disk::EntryState::Respelled:
        case disk::EntryState::Relinked:
            key = "file " + located.found.disk;
            break;
        case disk::EntryState::Missing:
        case disk::EntryState::Ambiguous:
            key = "path " + disk::NameKey(located.placed);
            break;
        }
        if (seen.insert(std::move(key)).second) return true;
        ++left;
        return false;
    });
    return left;
}

// Rewrites the paths, which stand in code page cp, as the target and the system that plays
// it want them, leaving out with a warning what cannot be one of its paths, and warning of
// a path kept that a player there cannot follow.
void RewriteForTarget(Numbered& entries, unsigned cp, const PathRewrite& rewrite, Destination destination,
                      WarningList& notes, Progress& progress) {
    Playlist& list = entries.list;
    EntryPathRewriter rewriter(rewrite, cp, {kUtf8CodePage, RecodeText, CodePageName, IsAscii});
    KeepEntries(entries, [&](std::size_t i, Entry& entry) {
        progress.Step("rewriting paths", i, list.entries.size());
        if (!rewriter.Rewrite(entry, list.texts)) {
            notes.AtEntry(entries.numbers[i], rewriter.problem(), rewriter.problemKind());
            return false;
        }
        switch (rewriter.notice()) {
        case PathNotice::None:
            break;
        case PathNotice::AboveRoot:
            notes.AtEntry(entries.numbers[i], "\"" + rewriter.path() +
                                                  "\" climbs above the root of the folder it is relative to; kept "
                                                  "as it was",
                          "aboveRoot");
            break;
        case PathNotice::WindowsPath:
            notes.AtEntry(entries.numbers[i], "\"" + rewriter.path() + "\" is a Windows path, which no player on " +
                                                  std::string(DestinationShown(destination)) +
                                                  " opens (--map FROM=TO rewrites the beginnings of paths)",
                          "windowsPath");
            break;
        }
        return true;
    });
}

// The move of relative paths from the input's folder (or --base) to the output's; none for
// standard output, where they stay relative to the input's folder.
Rebase RebaseFor(const Options& options, const std::string& outName) {
    if (outName == kStandard) return {};
    const disk::PathStyle style = disk::SystemPathStyle();
    const std::string base = BaseFolder(options.base, options.in);
    disk::SplitPath back = disk::Split(disk::RelativePath(base, FolderOfFile(outName), style), style);
    return {std::move(back.root), std::move(back.components), disk::Split(base, style).components.size()};
}

// The code page of the output: UTF-8 for a format written so for the destination, unless
// --out-codepage names another for one that may be in a code page.
unsigned OutputCodePage(Session& session, const FormatInfo& target, Destination destination) {
    const bool asked = session.options().outCodePage != 0 && target.text.written.windows == WrittenText::CodePage;
    return WritesUtf8(target, destination) && !asked ? kUtf8CodePage : session.outCodePage();
}

// The kind of the warning of an entry missing or ambiguous on disk, left out or kept.
std::string_view DroppedKind(disk::EntryState state, bool leftOut) {
    if (state == disk::EntryState::Missing) return leftOut ? "missingLeftOut" : "missingKept";
    return leftOut ? "ambiguousLeftOut" : "ambiguousKept";
}

// Looks each entry up on disk (paths in code page cp) and writes it as it is spelled there,
// relative or absolute as asked; warns of each one missing or ambiguous, which
// --drop-missing leaves out.
// rewrite: what the paths go through after, which a message names them as.
void PlaceOnDisk(Numbered& entries, unsigned cp, DiskEntries& disk, const PathRewrite& rewrite, WarningList& notes,
                 Session& session) {
    Playlist& list = entries.list;
    const std::vector<std::uint32_t>& numbers = entries.numbers;
    const Options& options = session.options();
    KeepEntries(entries, [&](std::size_t i, Entry& entry) {
        session.progress().Step("looking entries up on disk", i, list.entries.size());
        std::string path(entry.path);
        if (cp != kUtf8CodePage) RecodeText(path, cp, kUtf8CodePage);
        const LocatedEntry located = disk.Locate(path);
        const bool lost = located.state == disk::EntryState::Missing || located.state == disk::EntryState::Ambiguous;
        if (lost && disk.respells()) {
            std::string message =
                (located.state == disk::EntryState::Missing ? "missing on disk: " : "ambiguous on disk: ") + path;
            for (std::size_t c = 0; c < located.found.candidates.size(); ++c)
                message += (c == 0 ? " (" : " or ") + located.found.candidates[c];
            if (!located.found.candidates.empty()) message += ")";
            if (!located.found.unshown.empty()) message += " (" + UnshownNote(located.found) + ")";
            const std::string_view kind = DroppedKind(located.state, options.dropMissing);
            if (options.dropMissing) {
                notes.AtEntry(numbers[i], message + "; left out", kind);
                return false;
            }
            notes.AtEntry(numbers[i], message + "; kept as it was", kind);
        }
        if (const std::optional<std::string> written = disk.OutputPath(located)) {
            // A name on disk that is no text of the output is not written into it.
            std::string recoded = *written;
            if (!IsUtf8(recoded) || (cp != kUtf8CodePage && !RecodeText(recoded, kUtf8CodePage, cp))) {
                // Placed as it was written (--relative, --absolute), it has no spelling on disk to name.
                const bool spelled = !located.found.disk.empty();
                std::string shown = *written;
                PathNotice notice;
                RewritePath(shown, rewrite, notice);
                notes.AtEntry(numbers[i], (spelled ? "spelled on disk as " + located.found.disk : "to be written as " + shown) +
                                              ", which " + CodePageName(cp) + " cannot hold; kept as it was",
                              "spellingNotHeld");
            } else {
                entry.path = list.texts.Keep(recoded);
            }
        }
        return true;
    });
    for (const std::string& problem : disk.TakeProblems()) notes.AtLine(0, problem);
}


// Where the text goes as it is made: into a file's temporary file, a piece at a time, so
// that it is never held whole; for standard output, held whole and written at the end, as
// a file would be once in place. What fails with the file is said where a write of the
// whole text would have said it: after the warnings, and only if the file is to be replaced.
class Target {
public:
    Target(const std::string& name, bool leftovers) : name_(name), toFile_(name != kStandard) {
        if (toFile_) error_ = file_.Open(name, leftovers);
    }
    TextPieces Pieces() {
        return [this](std::string_view piece) {
            if (!toFile_) {
                held_.append(piece);
            } else if (error_.empty()) {
                error_ = file_.Write(piece);
            }
        };
    }
    // An existing file is not replaced by an empty playlist.
    bool KeptFromEmpty(std::size_t written) const { return written == 0 && toFile_ && IsExistingFile(name_); }
    void Finish() {
        if (toFile_) {
            if (error_.empty()) error_ = file_.Commit();
            if (!error_.empty()) throw CommandFailure{"cannot write " + Shown(name_, Side::Output) + ": " + error_};
            return;
        }
        Output out;
        out.text() = std::move(held_);
    }

private:
    const std::string& name_;
    const bool toFile_;
    FileWriter file_;
    std::string error_;
    std::string held_;
};

// Prints the warnings, each under the name of the input that its entry came from; true when
// they stop the work under --strict.
bool StopsAtWarnings(Session& session, const std::string& shownIn, const Writing& writing,
                     std::vector<Warning> warnings) {
    if (writing.sources.empty()) return session.StopsAtWarnings(shownIn, warnings);
    bool stops = false;
    for (Warning& w : warnings) {
        auto source = std::upper_bound(writing.sources.begin(), writing.sources.end(), w.entry,
                                       [](std::size_t n, const auto& s) { return n < s.second; });
        const std::string* file = &shownIn;
        if (w.entry && source != writing.sources.begin()) {
            --source;
            file = &source->first;
            w.entry -= source->second - 1;
        }
        stops = session.StopsAtWarnings(*file, {w}) || stops;
    }
    return stops;
}

}  // namespace

bool LeavesOutTagLines(const Options& options, const FormatInfo& source, const FormatInfo& target) {
    return options.noTags && !options.keepTagLines && target.handler != Handler::Plugin &&
           source.handler == Handler::Plugin;
}

void LeaveOutTagLines(Playlist& list, std::vector<std::uint32_t>& numbers, WarningList& notes) {
    w7p::KeepEntries(list.entries, &numbers, &list.extras, [&](std::size_t i, const Entry& entry, const EntryExtras*) {
        if (entry.path.find(kTagMarker) == std::string_view::npos) return true;
        notes.AtEntry(numbers[i], "a tag line read as a path line; left out (--keep-tag-lines keeps it)");
        return false;
    });
}

int WriteConverted(Session& session, Playlist* list, const FormatInfo& target, const std::string& outName,
                   const std::string& shownIn, DiskEntries* disk, bool& written, const Writing& writing) {
    written = false;
    const Options& options = session.options();
    const std::string shownOut = Shown(outName, Side::Output);
    const std::string notWritten = shownOut + " not written";
    if (!list) return Refused(notWritten);
    const std::size_t total = list->entries.size();
    const unsigned readIn = list->codePage;
    const std::vector<PathMapping> mappings = MappingsOf(options);
    const Destination destination = DestinationOf(options, target, list->entries, list->codePage, mappings);
    const char separator = IsPosix(destination) || options.slashes ? '/' : '\\';
    const PathRewrite rewrite{mappings, target.paths == Paths::PathLines, separator, RebaseFor(options, outName), IsPosix(destination)};

    Numbered entries{*list, std::vector<std::uint32_t>(total)};
    for (std::size_t i = 0; i < total; ++i) entries.numbers[i] = static_cast<std::uint32_t>(i + 1);
    WarningList notes;
    const unsigned outCodePage = OutputCodePage(session, target, destination);
    if (writing.sources.empty() && LeavesOutTagLines(options, FormatOf(options.in, options.from, Side::Input), target))
        LeaveOutTagLines(*list, entries.numbers, notes);
    RecodeForTarget(entries, target, outCodePage, notes, session.progress());
    std::size_t duplicates = 0;
    if (options.dedupe) {
        // Looked up as --resolve would, whether or not the entries are then written so.
        std::unique_ptr<DiskEntries> lookups;
        if (!disk || !disk->respells()) {
            DiskRequest request = DiskRequestFor(options);
            request.respell = true;
            lookups = std::make_unique<DiskEntries>(request, options.in, WalkMeterFor(session.progress()));
        }
        duplicates = LeaveOutDuplicates(entries, outCodePage, lookups ? *lookups : *disk, session.progress());
    }
    if (disk) PlaceOnDisk(entries, outCodePage, *disk, rewrite, notes, session);
    if (!rewrite.Idle()) RewriteForTarget(entries, outCodePage, rewrite, destination, notes, session.progress());
    if (StopsAtWarnings(session, shownIn, writing, notes.Take())) return Refused(notWritten);

    Target out(outName, writing.leftovers);
    const std::string extension = ExtensionFor(outName, target);
    WriteOptions how = WriteOptionsFor(extension, options.lf ? "\n" : kLineBreak, out.Pieces(), session);
    how.listExtras = list->listExtras;
    how.extras = list->extras;
    how.destination = destination;
    WriteResult result = target.write(list->entries, how);
    for (Warning& w : result.warnings) {
        if (w.entry) w.entry = entries.numbers[w.entry - 1];
    }
    if (StopsAtWarnings(session, shownIn, writing, result.warnings)) return Refused(notWritten);
    session.progress().Done();

    const std::string tally = std::to_string(result.written) + " of " + Counted(total, "entry", "entries") + " written" +
                              (duplicates ? "; " + WithCommas(duplicates) + " left out by --dedupe, as " +
                                                (duplicates == 1 ? "it names" : "each names") +
                                                " a file that an entry before names"
                                          : "");
    if (ConversionTally* said = writing.tally) {
        said->entries += total;
        said->written += result.written;
        said->destination = destination;
        said->codePage = readIn;
        said->readsAs = list->readsAs;
    }
    if (out.KeptFromEmpty(result.written)) {
        const std::string kept = shownOut + " is left as it was rather than replaced by an empty playlist";
        if (SaysInJson()) {
            PrintJsonWarnings(shownOut, {{0, 0, kept, "keptFromEmpty"}});
        } else {
            std::fprintf(stderr, "w7p: %s; %s\n", tally.c_str(), kept.c_str());
        }
        return kWarned;
    }
    out.Finish();
    written = true;
    if (result.written < total && !SaysInJson()) std::fprintf(stderr, "w7p: %s\n", tally.c_str());
    return session.Status();
}

std::unique_ptr<DiskEntries> DiskEntriesFor(const DiskRequest& request, Session& session) {
    if (!request.respell && !request.relative && !request.absolute) return nullptr;
    return std::make_unique<DiskEntries>(request, session.options().in, WalkMeterFor(session.progress()));
}

namespace {

// "Library, Music, Podcasts", the first few of many and how many more.
std::string Listed(const std::vector<std::string>& names) {
    constexpr std::size_t kShown = 5;
    const std::size_t shown = names.size() > kShown + 1 ? kShown : names.size();
    std::string text;
    for (std::size_t i = 0; i < shown; ++i) text += (i > 0 ? ", " : "") + Printable(names[i]);
    if (shown < names.size()) text += " and " + WithCommas(names.size() - shown) + " more";
    return text;
}

// convert --json's last line; of a folder also how many playlists it took and wrote.
void PrintSummary(const ConversionTally& tally, std::optional<std::size_t> playlists = {},
                  std::size_t playlistsWritten = 0) {
    nlohmann::ordered_json summary;
    if (playlists) {
        summary["playlists"] = *playlists;
        summary["playlistsWritten"] = playlistsWritten;
    }
    summary["entries"] = tally.entries;
    summary["written"] = tally.written;
    if (!playlists && tally.destination) summary["for"] = DestinationName(*tally.destination);
    if (!playlists && tally.codePage) summary["codePage"] = tally.codePage;
    if (!playlists && tally.readsAs) summary["readsAs"] = tally.readsAs;
    PrintJsonLine("summary", summary);
}

// The playlists of a run that go into one folder, each into a file of its own name
// (disk/file_names.h), and what became of each, for the last line. A file that was in the
// folder before the run is w7p's to replace only with --force.
class FolderTarget {
public:
    FolderTarget(Session& session, const FormatInfo& target, std::string folder, bool made)
        : session_(session), target_(target), folder_(std::move(folder)), made_(made) {
        std::vector<std::string> there;
        if (const std::string error = FolderNames(folder_, there); !error.empty())
            throw CommandFailure{"cannot read the folder " + Shown(folder_) + ": " + error};
        for (std::string& name : there) {
            leftovers_ = leftovers_ || IsAnyTemporaryName(name);
            before_.try_emplace(disk::NameKey(name), std::move(name));
        }
        separated_ = folder_.ends_with('/') || folder_.ends_with('\\');
    }

    // The playlist (null: --strict stopped at its warnings) named name, read from shownIn, of
    // the source's format.
    void Write(Playlist* list, std::string_view name, const FormatInfo& source, const std::string& shownIn,
               DiskEntries* disk) {
        std::string file = names_.Take(name, target_.extensions[0], SourceLabel(source));
        const auto there = before_.find(disk::NameKey(file));
        // Replaced under the name that it has.
        if (there != before_.end()) file = there->second;
        if (!session_.options().force && (there != before_.end() || IsTaken(Path(file)))) {
            const std::string kept = Path(file) + " is kept: w7p did not write it (--force replaces it)";
            if (SaysInJson()) {
                PrintJsonWarnings(Path(file), {{0, 0, kept, "kept"}});
            } else {
                std::fprintf(stderr, "w7p: %s\n", Printable(kept).c_str());
            }
            kept_.push_back(file);
            status_ = std::max<int>(status_, kWarned);
            return;
        }
        bool written = false;
        try {
            Writing writing;
            writing.leftovers = leftovers_;
            writing.tally = &tally_;
            status_ = std::max(status_, WriteConverted(session_, list, target_, Path(file), shownIn, disk, written,
                                                       writing));
        } catch (const CommandFailure& failure) {
            Failed(failure);
        }
        ++(written ? written_ : notWritten_);
    }

    // An input or a playlist that could not be read, or not written.
    void Failed(const CommandFailure& failure) {
        if (SaysInJson()) {
            PrintJsonFailure(failure.message, failure.notRead);
        } else {
            std::fprintf(stderr, "w7p: %s\n", Printable(failure.message).c_str());
        }
        status_ = kFailed;
    }
    void NotWritten(int status) {
        ++notWritten_;
        status_ = std::max(status_, status);
    }
    // A playlist of a library's that is not the user's own.
    void LeftOut(const LibraryPlaylist& playlist) {
        std::vector<std::string>& names = playlist.kind == LibraryPlaylist::Kind::Folder ? folders_ : builtIn_;
        if (std::find(names.begin(), names.end(), playlist.name) == names.end()) names.push_back(playlist.name);
    }

    // Says what became of each playlist; the status.
    int Finish() {
        if (made_ && written_ == 0) RemoveEmptyFolder(folder_);
        std::string line = Counted(written_, "playlist", "playlists") + " written";
        if (notWritten_) line += ", " + WithCommas(notWritten_) + " not written (see above)";
        if (!kept_.empty()) {
            line += ", " + Counted(kept_.size(), "file", "files") + " that w7p did not write kept (" + Listed(kept_) +
                    "; --force replaces " + (kept_.size() == 1 ? "it)" : "them)");
        }
        if (!builtIn_.empty()) {
            line += ", " + Counted(builtIn_.size(), "built-in playlist", "built-in playlists") + " left out (" +
                    Listed(builtIn_) + ")";
        }
        if (!folders_.empty()) {
            line += ", " + Counted(folders_.size(), "folder of playlists", "folders of playlists") + " left out (" +
                    Listed(folders_) + ")";
        }
        if (SaysInJson()) {
            PrintSummary(tally_, written_ + notWritten_ + kept_.size(), written_);
        } else {
            std::fprintf(stderr, "w7p: %s\n", line.c_str());
        }
        return status_;
    }

private:
    std::string Path(const std::string& file) const { return folder_ + (separated_ ? "" : "/") + file; }

    Session& session_;
    const FormatInfo& target_;
    const std::string folder_;
    const bool made_;
    bool separated_ = false;
    bool leftovers_ = false;  // temporary files that a killed w7p left
    disk::FileNames names_;
    std::unordered_map<std::string, std::string> before_;  // by its name's key: each name there before the run
    std::size_t written_ = 0, notWritten_ = 0;
    std::vector<std::string> kept_, builtIn_, folders_;
    int status_ = kDone;
    ConversionTally tally_;
};

// The playlists of the library in current.in into the folder: the one that --playlist names,
// else (or with all) each of the user's own.
void LibraryIntoFolder(Session& session, const FormatInfo& source, FolderTarget& folder,
                       const std::function<DiskEntries*()>& disk) {
    const Options& options = session.options();
    unsigned codePage = 0;
    const std::optional<Library> library = ReadLibraryFile(options.in, source, session, codePage);
    if (!library) return folder.NotWritten(Refused("nothing of " + Shown(options.in) + " written"));
    std::vector<std::size_t> chosen;
    if (!options.playlist.empty() && options.playlist != "all") {
        std::string error;
        const std::optional<std::size_t> index = ChoosePlaylist(*library, options.playlist, error);
        if (!index) throw CommandFailure{"--playlist " + options.playlist + ": " + Shown(options.in) + ": " + error};
        chosen.push_back(*index);
    } else {
        for (std::size_t i = 0; i < library->playlists.size(); ++i) {
            if (IsUsers(library->playlists[i].kind)) {
                chosen.push_back(i);
            } else {
                folder.LeftOut(library->playlists[i]);
            }
        }
    }
    for (const std::size_t k : chosen) {
        Playlist list = LibraryPlaylistEntries(*library, k);
        list.codePage = codePage;
        const std::string shownIn = Shown(options.in) + " (playlist " + std::to_string(k + 1) + ")";
        const bool stops = session.StopsAtWarnings(shownIn, list.warnings);
        list.warnings.clear();
        folder.Write(stops ? nullptr : &list, library->playlists[k].name, source, shownIn, disk());
    }
}

bool EndsInSeparator(const std::string& name) { return name.ends_with('/') || name.ends_with('\\'); }

// Each input into the folder that OUT names, as DIR/NAME.EXT: a playlist by its file's name,
// a library's playlists by theirs. current is the session's options, whose in and playlist
// are set for each input in turn.
int ConvertIntoFolder(Session& session, Options& current) {
    const Options& options = session.options();
    const std::vector<std::string> inputs = options.inputs;
    const std::string& out = options.out;
    const bool library = inputs.size() == 1 && options.playlist == "all";
    const std::string what = library             ? "--playlist all writes a file for each playlist"
                             : inputs.size() > 1 ? "the playlists go"
                                                 : Shown(inputs[0]) + " goes";
    if (out == kStandard) throw CommandFailure{what + " into a folder, not to standard output"};
    if (std::find(inputs.begin(), inputs.end(), std::string(kStandard)) != inputs.end()) {
        throw CommandFailure{inputs.size() > 1 ? "- (standard input) cannot be one of several inputs: convert it alone"
                                               : "standard input has no name for its file in the folder " + Shown(out) +
                                                     ": convert it into a file"};
    }
    if (options.to.empty()) {
        throw CommandFailure{what + " into the folder " + Shown(out) + ": name " +
                             (library || inputs.size() > 1 ? "their" : "its") + " format with --to (" +
                             WrittenFormatNames() + ")"};
    }
    const FormatInfo& target = FormatOf(out, options.to, Side::Output);
    CheckOptions(options, target);
    const DiskRequest request = DiskRequestFor(options);
    const bool existed = IsExistingFolder(out);
    if (!existed && IsExistingFile(out.substr(0, out.find_last_not_of("/\\") + 1))) {
        throw CommandFailure{Shown(out) + " is a file, not a folder: " + what + " into a folder"};
    }
    if (!existed && !library && !EndsInSeparator(out)) {
        throw CommandFailure{Shown(out) + " is no folder: " + what + " into a folder (end its name with / to have "
                             "it made)"};
    }
    if (const std::string error = MakeFolder(out); !error.empty()) {
        throw CommandFailure{"cannot make the folder " + Shown(out) + ": " + error};
    }
    if (const std::string error = FolderRefusesFiles(out); !error.empty()) {
        if (!existed) RemoveEmptyFolder(out);
        throw CommandFailure{"cannot write into the folder " + Shown(out) + ": " + error + "; nothing written"};
    }
    FolderTarget folder(session, target, out, !existed);
    // The folders to relink against are walked once for all the playlists.
    std::unique_ptr<DiskEntries> disk;
    bool diskMade = false;
    const auto diskFor = [&]() -> DiskEntries* {
        if (!diskMade) disk = DiskEntriesFor(request, session);
        diskMade = true;
        if (disk) disk->SetInput(current.in);
        return disk.get();
    };
    for (const std::string& input : inputs) {
        current.in = input;
        current.playlist = options.playlist;
        try {
            const FormatInfo& source = FormatOf(input, options.from, Side::Input);
            if (source.library) {
                LibraryIntoFolder(session, source, folder, diskFor);
                continue;
            }
            // --playlist chooses among a library's playlists; another input among several is
            // written whole.
            if (inputs.size() > 1) current.playlist.clear();
            std::optional<Playlist> list = ReadPlaylist(input, session);
            folder.Write(list ? &*list : nullptr, StemOf(input), source, Shown(input), list ? diskFor() : nullptr);
        } catch (const CommandFailure& failure) {
            folder.Failed(failure);
            folder.NotWritten(kFailed);
        }
    }
    return std::max(folder.Finish(), session.Status());
}

int Convert(const Options& options) {
    if (options.json) SayInJson();
    // The session's options name the input at hand.
    Options current = options;
    Session session(current);
    DestinationAsked(options);
    current.in = options.inputs.front();
    const bool intoFolder = options.inputs.size() > 1 || EndsInSeparator(options.out) ||
                            (options.out != kStandard && IsExistingFolder(options.out)) ||
                            (options.playlist == "all" && InputFormat(current.in, options).library);
    if (intoFolder) return ConvertIntoFolder(session, current);
    const FormatInfo& target = FormatOf(options.out, options.to, Side::Output);
    CheckOptions(options, target);
    const DiskRequest request = DiskRequestFor(options);
    InputFormat(current.in, options);
    std::optional<Playlist> list = ReadPlaylist(current.in, session);
    const std::unique_ptr<DiskEntries> disk = list ? DiskEntriesFor(request, session) : nullptr;
    bool written = false;
    ConversionTally tally;
    Writing writing;
    writing.tally = &tally;
    const int status = WriteConverted(session, list ? &*list : nullptr, target, options.out, Shown(current.in), disk.get(),
                                      written, writing);
    if (SaysInJson() && tally.destination) PrintSummary(tally);
    return status;
}

}  // namespace

std::vector<OptionInfo> ConversionOptions() {
    std::vector<OptionInfo> options{
        {"--to", "FORMAT", "the output's format, whatever its extension: " + WrittenFormatNames(),
         ValueKind::WrittenFormat, &Options::to},
        DestinationOption(),
    };
    for (OptionInfo& option : ReadingOptions()) options.push_back(std::move(option));
    options.push_back({"--out-codepage", "N", "the ANSI code page of the output alone (default: --codepage)",
                       ValueKind::Number, &Options::outCodePage});
    for (OptionInfo& option : DiskOptions(DiskCommand::Convert)) options.push_back(std::move(option));
    return options;
}

std::vector<OptionInfo> WritingOptions() {
    return {
        {"--slashes", "",
         "write relative paths with slashes instead of backslashes into a playlist for Windows (not W7P); for "
         "Linux and a Mac they always are",
         ValueKind::None, &Options::slashes},
        {"--lf", "", "end the lines of the output in LF instead of CR LF (not for W7P)", ValueKind::None,
         &Options::lf},
        {"--keep-tag-lines", "",
         "with --no-tags, write the tag lines that the plug-in reads as path lines as the paths they are then (left "
         "out of other formats than W7P without it)",
         ValueKind::None, &Options::keepTagLines},
        {"--dedupe", "",
         "leave out an entry that names the same file as an entry before it (as the lookups on disk find it, after "
         "--map; one not there by its path without regard to case; a URL as it is written)",
         ValueKind::None, &Options::dedupe},
    };
}

Command ConvertCommand() {
    std::vector<OptionInfo> options{
        {"IN", "",
         "the playlists to read (- for standard input, alone); a library among several, each of its user's "
         "playlists",
         ValueKind::File, &Options::inputs, true},
        {"OUT", "",
         "the playlist to write (- for standard output), replaced whole or left alone on failure; or a folder (one "
         "that exists, or a name that ends in /) that takes each input as NAME.EXT, which --to names",
         ValueKind::File, &Options::out, true},
    };
    for (OptionInfo& option : ConversionOptions()) options.push_back(std::move(option));
    options.push_back({"--json", "",
                       "write the warnings and a summary on standard error as JSON lines, each one object under "
                       "warning (file, line, entry, kind, message), error (message, notRead) or summary (entries, "
                       "written, for, codePage)",
                       ValueKind::None, &Options::json});
    options.push_back({"--playlist", "NAME|NUMBER|all",
                       "of an iTunes or Music library: convert this playlist (by its name or number), or with all "
                       "every playlist of the user's, each into OUT, a folder, as NAME.EXT",
                       ValueKind::Text, &Options::playlist});
    options.push_back({"--force", "",
                       "into a folder, replace a file that w7p did not write in this run, and write through a link "
                       "(without it such a file is kept, and its playlist not written)",
                       ValueKind::None, &Options::force});
    for (OptionInfo& option : WritingOptions()) options.push_back(std::move(option));
    return {"convert", "Convert a playlist into another format, chosen by the files' extensions or by --from and --to",
            std::move(options), Convert, false, kDestinationRule};
}

std::string_view SourceLabel(const FormatInfo& format) {
    std::string_view label = format.shown;
    for (const std::string_view article : {"a ", "an "}) {
        if (label.starts_with(article)) label.remove_prefix(article.size());
    }
    return label;
}

std::string StemOf(const std::string& input) {
    std::string_view name = std::string_view(input).substr(input.find_last_of("\\/") + 1);
    if (FormatForPath(name)) name.remove_suffix(FileExtension(name).size());
    return std::string(name);
}

}  // namespace w7p::cli
