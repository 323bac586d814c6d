// w7p convert: a playlist read in one format and written in another, step by step: the
// options checked, the texts recoded, the paths rewritten, the text streamed to the
// target, the target guarded, the entries tallied; or every playlist of a library, each so.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>

#include "cli/code_page.h"
#include "cli/command_failure.h"
#include "cli/command_table.h"
#include "cli/commands.h"
#include "cli/destination.h"
#include "cli/disk_entries.h"
#include "cli/files.h"
#include "cli/json_lines.h"
#include "cli/playlist_io.h"
#include "core/playlist_format.h"
#include "disk/system.h"
#include "formats/itunes.h"
#include "formats/utf8.h"

namespace w7p::cli {
namespace {

// What the options ask of the target that its format cannot give.
void CheckOptions(const Options& options, const FormatInfo& target) {
    if (!target.write) throw CommandFailure{"w7p reads " + std::string(target.shown) + " but does not write it"};
    if (options.lf && !target.fixedLineBreak.empty())
        throw CommandFailure{"--lf: " + std::string(target.fixedLineBreak)};
    if (options.slashes && target.paths == Paths::PathLines) {
        throw CommandFailure{"--slashes: " + std::string(target.shown) + " path lines take backslashes"};
    }
}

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

// With tags ignored, the plug-in reads a tag line that holds a backslash and a dot as a path
// line; such a "path" means nothing to a player of another format.
void LeaveOutTagLines(Numbered& entries, WarningList& notes) {
    KeepEntries(entries, [&](std::size_t i, const Entry& entry) {
        if (entry.path.find(kTagMarker) == std::string_view::npos) return true;
        notes.AtEntry(entries.numbers[i], "a tag line read as a path line; left out (--keep-tag-lines keeps it)");
        return false;
    });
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
    explicit Target(const std::string& name) : name_(name), toFile_(name != kStandard) {
        if (toFile_) error_ = file_.Open(name);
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

// What convert --json ends with: how many entries were read and written, and of one playlist
// the system it was written for and the code page it was read in (and the one that it plainly
// reads as, when that is another).
struct Tally {
    std::size_t playlists = 0;  // with --playlist all
    std::size_t entries = 0, written = 0;
    std::optional<Destination> destination;
    unsigned codePage = 0, readsAs = 0;
};

void PrintSummary(const Tally& tally) {
    nlohmann::ordered_json summary;
    if (tally.playlists) summary["playlists"] = tally.playlists;
    summary["entries"] = tally.entries;
    summary["written"] = tally.written;
    if (tally.destination) summary["for"] = DestinationName(*tally.destination);
    if (tally.codePage) summary["codePage"] = tally.codePage;
    if (tally.readsAs) summary["readsAs"] = tally.readsAs;
    PrintJsonLine("summary", summary);
}

// Writes the playlist read from shownIn (null: --strict stopped at its warnings) into outName
// in the target's format; disk, when given, places its entries on disk first. What it wrote
// is added to tally.
int WriteConverted(Session& session, Playlist* list, const FormatInfo& target, const std::string& outName,
                   const std::string& shownIn, DiskEntries* disk, Tally& tally) {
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
    if (options.noTags && !options.keepTagLines && target.handler != Handler::Plugin &&
        FormatOf(options.in, options.from, Side::Input).handler == Handler::Plugin) {
        LeaveOutTagLines(entries, notes);
    }
    RecodeForTarget(entries, target, outCodePage, notes, session.progress());
    if (disk) PlaceOnDisk(entries, outCodePage, *disk, rewrite, notes, session);
    if (!rewrite.Idle()) RewriteForTarget(entries, outCodePage, rewrite, destination, notes, session.progress());
    if (session.StopsAtWarnings(shownIn, notes.Take())) return Refused(notWritten);

    Target out(outName);
    const std::string extension = ExtensionFor(outName, target);
    WriteOptions how = WriteOptionsFor(extension, options.lf ? "\n" : kLineBreak, out.Pieces(), session);
    how.listExtras = list->listExtras;
    how.extras = list->extras;
    how.destination = destination;
    WriteResult written = target.write(list->entries, how);
    for (Warning& w : written.warnings) {
        if (w.entry) w.entry = entries.numbers[w.entry - 1];
    }
    if (session.StopsAtWarnings(shownIn, written.warnings)) return Refused(notWritten);
    session.progress().Done();

    tally.entries += total;
    tally.written += written.written;
    if (!tally.playlists) {
        tally.destination = destination;
        tally.codePage = readIn;
        tally.readsAs = list->readsAs;
    }
    const std::string said = std::to_string(written.written) + " of " + Counted(total, "entry", "entries") + " written";
    if (out.KeptFromEmpty(written.written)) {
        const std::string kept = shownOut + " is left as it was rather than replaced by an empty playlist";
        if (SaysInJson()) {
            PrintJsonWarnings(shownOut, {{0, 0, kept, "keptFromEmpty"}});
        } else {
            std::fprintf(stderr, "w7p: %s; %s\n", said.c_str(), kept.c_str());
        }
        return kWarned;
    }
    out.Finish();
    if (written.written < total && !SaysInJson()) std::fprintf(stderr, "w7p: %s\n", said.c_str());
    return session.Status();
}

// What places the entries on disk, when the request (DiskRequestFor) asks for it.
std::unique_ptr<DiskEntries> DiskEntriesFor(const DiskRequest& request, Session& session) {
    if (!request.respell && !request.relative && !request.absolute) return nullptr;
    return std::make_unique<DiskEntries>(request, session.options().in, WalkMeterFor(session.progress()));
}

// Every playlist of the user's own in the library, each into a file of its name in the
// folder that OUT names.
int ConvertLibrary(Session& session, const FormatInfo& source) {
    const Options& options = session.options();
    const DiskRequest request = DiskRequestFor(options);
    if (options.to.empty()) {
        throw CommandFailure{"--playlist all writes a file for each playlist into the folder " + Shown(options.out) +
                      ": name their format with --to (" + WrittenFormatNames() + ")"};
    }
    if (options.out == kStandard) throw CommandFailure{"--playlist all writes into a folder, not to standard output"};
    const FormatInfo& target = FormatOf(options.out, options.to, Side::Output);
    CheckOptions(options, target);
    unsigned codePage = 0;
    const std::optional<Library> library = ReadLibraryFile(options.in, source, session, codePage);
    if (!library) return Refused("nothing written");
    if (const std::string error = MakeFolder(options.out); !error.empty()) {
        throw CommandFailure{"cannot make the folder " + Shown(options.out) + ": " + error};
    }
    std::vector<std::size_t> chosen;
    std::vector<std::string> names;
    for (std::size_t i = 0; i < library->playlists.size(); ++i) {
        if (!IsUsers(library->playlists[i].kind)) continue;
        chosen.push_back(i);
        names.push_back(library->playlists[i].name);
    }
    const std::vector<std::string> files = SafeFileNames(names, target.extensions[0]);
    // The folders to relink against are walked once for all the playlists.
    const std::unique_ptr<DiskEntries> disk = DiskEntriesFor(request, session);
    const bool separated = options.out.ends_with('/') || options.out.ends_with('\\');
    int status = kDone;
    Tally tally;
    tally.playlists = chosen.size();
    for (std::size_t k = 0; k < chosen.size(); ++k) {
        Playlist list = LibraryPlaylistEntries(*library, chosen[k]);
        list.codePage = codePage;
        const std::string shownIn = Shown(options.in) + " (playlist " + std::to_string(chosen[k] + 1) + ")";
        const bool stops = session.StopsAtWarnings(shownIn, list.warnings);
        list.warnings.clear();
        const std::string out = options.out + (separated ? "" : "/") + files[k];
        status = std::max(status, WriteConverted(session, stops ? nullptr : &list, target, out, shownIn, disk.get(), tally));
    }
    if (SaysInJson()) PrintSummary(tally);
    return std::max(status, session.Status());
}

int Convert(const Options& options) {
    if (options.json) SayInJson();
    Session session(options);
    DestinationAsked(options);
    const FormatInfo& source = InputFormat(options.in, options);
    if (source.library && options.playlist == "all") return ConvertLibrary(session, source);
    const FormatInfo& target = FormatOf(options.out, options.to, Side::Output);
    CheckOptions(options, target);
    const DiskRequest request = DiskRequestFor(options);
    std::optional<Playlist> list = ReadPlaylist(options.in, session);
    const std::unique_ptr<DiskEntries> disk = list ? DiskEntriesFor(request, session) : nullptr;
    Tally tally;
    const int status = WriteConverted(session, list ? &*list : nullptr, target, options.out, Shown(options.in), disk.get(), tally);
    if (SaysInJson() && tally.destination) PrintSummary(tally);
    return status;
}

}  // namespace

Command ConvertCommand() {
    std::vector<OptionInfo> options{
        {"IN", "", "the playlist to read (- for standard input)", ValueKind::File, &Options::in, true},
        {"OUT", "", "the playlist to write (- for standard output); replaced whole, or left alone on failure",
         ValueKind::File, &Options::out, true},
        {"--to", "FORMAT", "the output's format, whatever its extension: " + WrittenFormatNames(),
         ValueKind::WrittenFormat, &Options::to},
        DestinationOption(),
        {"--json", "",
         "write the warnings and a summary on standard error as JSON lines, each one object under warning "
         "(file, line, entry, kind, message), error (message, notRead) or summary (entries, written, for, codePage)",
         ValueKind::None, &Options::json},
    };
    for (OptionInfo& option : ReadingOptions()) options.push_back(std::move(option));
    options.push_back({"--out-codepage", "N", "the ANSI code page of the output alone (default: --codepage)",
                       ValueKind::Number, &Options::outCodePage});
    for (OptionInfo& option : DiskOptions(DiskCommand::Convert)) options.push_back(std::move(option));
    options.push_back({"--playlist", "NAME|NUMBER|all",
                       "of an iTunes or Music library: convert this playlist (by its name or number), or with all "
                       "every playlist of the user's, each into OUT, a folder, as NAME.EXT",
                       ValueKind::Text, &Options::playlist});
    options.push_back({"--slashes", "",
                       "write relative paths with slashes instead of backslashes into a playlist for Windows (not "
                       "W7P); for Linux and a Mac they always are",
                       ValueKind::None, &Options::slashes});
    options.push_back({"--lf", "", "end the lines of the output in LF instead of CR LF (not for W7P)",
                       ValueKind::None, &Options::lf});
    options.push_back({"--keep-tag-lines", "",
                       "with --no-tags, write the tag lines that the plug-in reads as path lines as the paths they "
                       "are then (left out of other formats than W7P without it)",
                       ValueKind::None, &Options::keepTagLines});
    return {"convert", "Convert a playlist into another format, chosen by the files' extensions or by --from and --to",
            std::move(options), Convert, false, kDestinationRule};
}

}  // namespace w7p::cli
