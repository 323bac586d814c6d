// w7p export: the files that playlists name copied into a folder (a USB stick, say) under the
// last two folders of each (ARTIST/ALBUM/FILE), with names that FAT takes, and the playlists
// written beside them with paths relative to it. What export wrote before it owns: a list of
// it stays in the folder, and a copy that its source has not changed since is not made again.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <system_error>
#include <thread>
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
#include "cli/playlist_io.h"
#include "disk/file_names.h"
#include "disk/name_keys.h"
#include "formats/itunes.h"

namespace w7p::cli {
namespace {

// The list of what export wrote into the folder: a path relative to it on each line.
constexpr std::string_view kOwnList = ".w7p-export";

// One file to copy: from where, to where in the folder (parts joined with /), and the source's stamp.
struct Copy {
    std::string source, target;
    FileStamp stamp;
    bool needed = true;  // false when the copy there is as new as its source
};

std::vector<std::string> PartsOf(std::string_view path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '/' && path[i] != '\\') continue;
        if (i > start) parts.emplace_back(path.substr(start, i - start));
        start = i + 1;
    }
    return parts;
}

std::string Within(const std::string& folder, const std::string& relative) {
    const bool separated = folder.ends_with('/') || folder.ends_with('\\');
    return folder + (separated ? "" : "/") + relative;
}

// A path for comparing folders: slashes, ASCII in lower case, ending in a slash.
std::string Comparable(std::string_view path) {
    std::string text(path);
    for (char& c : text) {
        if (c == '\\') c = '/';
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    if (!text.ends_with('/')) text += '/';
    return text;
}

// "/", or a drive's root ("C:\\").
bool IsDiskRoot(const std::string& folder) {
    const std::vector<std::string> parts = PartsOf(folder);
    return parts.empty() || (parts.size() == 1 && parts[0].size() == 2 && parts[0][1] == ':');
}

// Whether a copy made at one time and a source at another are the same moment as FAT keeps
// it: to 2 s, in local time (so off by whole hours when the zone or summer time differs).
bool SameMoment(std::int64_t a, std::int64_t b) {
    constexpr std::int64_t kSecond = 1000000000;
    const std::int64_t apart = a > b ? a - b : b - a;
    for (std::int64_t hours = 0; hours <= 15; ++hours) {
        const std::int64_t off = apart - hours * 3600 * kSecond;
        if (off <= 2 * kSecond && off >= -2 * kSecond) return true;
    }
    return false;
}

// The names in the folder: ARTIST/ALBUM/FILE made of a source's last two folders and its name,
// each part by the rule of disk/file_names; one spelling for each folder (as FAT compares names),
// and two files that would get one name get two.
class Layout {
public:
    std::string Place(const std::vector<std::string>& parts) {
        std::string folder;
        const std::size_t first = parts.size() > 3 ? parts.size() - 3 : 0;
        for (std::size_t i = first; i + 1 < parts.size(); ++i) {
            const std::string safe = disk::FileNames().Take(parts[i], "", "");
            const std::string path = folder.empty() ? safe : folder + "/" + safe;
            folder = folders_.try_emplace(disk::NameKey(path), path).first->second;
        }
        const std::string& name = parts.back();
        std::size_t dot = name.find_last_of('.');
        const bool plain = dot != std::string::npos && dot > 0 && name.size() - dot <= 10 &&
                           std::all_of(name.begin() + static_cast<std::ptrdiff_t>(dot) + 1, name.end(), [](char c) {
                               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
                           });
        if (!plain) dot = name.size();
        const std::string file = files_[disk::NameKey(folder)].Take(name.substr(0, dot), name.substr(dot), "");
        return folder.empty() ? file : folder + "/" + file;
    }

private:
    std::unordered_map<std::string, std::string> folders_;    // by a folder's key: its spelling
    std::unordered_map<std::string, disk::FileNames> files_;  // by a folder's key: the names in it
};

// What export wrote into the folder before, by each path's key.
std::unordered_map<std::string, std::string> ReadOwnList(const std::string& folder) {
    std::unordered_map<std::string, std::string> owned;
    std::string text;
    if (!IsExistingFile(Within(folder, std::string(kOwnList))) ||
        !ReadWholeFile(Within(folder, std::string(kOwnList)), text).empty())
        return owned;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        if (!line.empty()) owned.try_emplace(disk::NameKey(line), line);
        start = end + 1;
    }
    return owned;
}

// Writes the list of what export owns in the folder: the paths given, and those of before
// that are still there. The status.
int WriteOwnList(const std::string& folder, const std::vector<std::string>& paths,
                 const std::unordered_map<std::string, std::string>& before) {
    std::string text;
    std::set<std::string> listed;
    for (const std::string& relative : paths) {
        if (listed.insert(disk::NameKey(relative)).second) text += relative + "\n";
    }
    for (const auto& [key, relative] : before) {
        if (!listed.count(key) && IsTaken(Within(folder, relative)) && listed.insert(key).second) text += relative + "\n";
    }
    const std::string name = Within(folder, std::string(kOwnList));
    if (const std::string error = WriteWholeFile(name, text); !error.empty()) {
        std::fprintf(stderr, "w7p: cannot write %s: %s\n", Printable(name).c_str(), Printable(error).c_str());
        return kFailed;
    }
    return kDone;
}

// A playlist to write: its file in the folder, its entries with paths relative to it.
struct Written {
    std::string shownIn, file;
    Playlist list;
    std::vector<std::uint32_t> numbers;  // each entry's number in its input
};

std::string Bytes(std::uint64_t n) { return WithCommas(n) + (n == 1 ? " byte" : " bytes"); }

int Export(const Options& options) {
    Options current = options;
    Session session(current);
    DestinationAsked(options);
    const std::vector<std::string>& inputs = options.inputs;
    const std::string& dir = options.out;
    if (inputs.empty()) throw CommandFailure{"name the playlists to export, then the folder"};
    if (std::find(inputs.begin(), inputs.end(), std::string(kStandard)) != inputs.end())
        throw CommandFailure{"- (standard input) cannot be exported: its entries have no folder to be found from"};
    if (dir == kStandard) throw CommandFailure{"the files go into a folder, not to standard output"};
    if (IsExistingFile(dir.substr(0, dir.find_last_not_of("/\\") + 1)))
        throw CommandFailure{Shown(dir) + " is a file, not a folder: export copies into a folder"};
    const std::string extension = options.to.empty() ? ".m3u8" : "";
    const FormatInfo& target = FormatOf("playlist" + extension, options.to, Side::Output);
    CheckOptions(options, target);
    DiskRequest request = DiskRequestFor(options);
    request.respell = true;
    const std::string dirComparable = Comparable(FolderOfFile(Within(dir, "x")));

    // The entries of each playlist, each found on disk and given its place in the folder.
    Layout layout;
    disk::FileNames playlistNames;
    std::vector<Copy> copies;
    std::unordered_map<std::string, std::size_t> copyOf;  // by a source's path: its copy
    std::vector<Written> lists;
    std::size_t leftOut = 0;
    std::unique_ptr<DiskEntries> disk;
    for (const std::string& input : inputs) {
        current.in = input;
        const FormatInfo& source = FormatOf(input, options.from, Side::Input);
        current.playlist = source.library ? options.playlist : std::string();
        std::optional<Playlist> read = ReadPlaylist(input, session);
        if (!read) return Refused("nothing exported");
        Playlist& list = *read;
        std::vector<std::uint32_t> numbers(list.entries.size());
        for (std::size_t i = 0; i < numbers.size(); ++i) numbers[i] = static_cast<std::uint32_t>(i + 1);
        WarningList notes;
        if (list.codePage != kUtf8CodePage) {
            Recode(list.entries, list.codePage, kUtf8CodePage, BadPath::LeaveOut, notes, session.progress(), list.texts,
                   &numbers, &list.extras);
            for (Extra& extra : list.listExtras) RecodeText(extra.text, list.codePage, kUtf8CodePage);
        }
        if (!disk) {
            disk = std::make_unique<DiskEntries>(request, input, WalkMeterFor(session.progress()));
        } else {
            disk->SetInput(input);
        }
        Written out{Shown(input), {}, {}, {}};
        out.list.codePage = kUtf8CodePage;
        out.list.listExtras = list.listExtras;
        std::string stem = std::string(input.substr(input.find_last_of("\\/") + 1));
        if (FormatForPath(stem)) stem.resize(stem.size() - FileExtension(stem).size());
        out.file = playlistNames.Take(stem, options.to.empty() ? extension : target.extensions[0], "");
        for (std::size_t i = 0; i < list.entries.size(); ++i) {
            const Entry& entry = list.entries[i];
            session.progress().Step("looking entries up on disk", i, list.entries.size());
            const LocatedEntry located = disk->Locate(entry.path);
            std::string path;
            switch (located.state) {
            case disk::EntryState::Remote:
                path = std::string(entry.path);
                break;
            case disk::EntryState::Found:
            case disk::EntryState::Respelled:
            case disk::EntryState::Relinked: {
                const std::string& from = located.found.disk;
                auto [at, fresh] = copyOf.try_emplace(from, copies.size());
                if (fresh) {
                    const std::vector<std::string> parts = PartsOf(from);
                    // The folder that holds the last two folders: the music that is copied.
                    // (Of a file too near the top of its disk, the topmost folder copied.)
                    std::string root = FolderOfFile(from);
                    for (int up = 0; up < 2 && !IsDiskRoot(FolderOfFile(root)); ++up) root = FolderOfFile(root);
                    if (dirComparable.starts_with(Comparable(root))) {
                        throw CommandFailure{Shown(dir) + " is inside " + Shown(root) + ", the music that " +
                                             Shown(input) + " names; export into a folder outside it"};
                    }
                    // A copy could land on a source of its own or of another file.
                    if (Comparable(from).starts_with(dirComparable)) {
                        throw CommandFailure{Shown(dir) + " holds " + Shown(from) + ", which " + Shown(input) +
                                             " names; export into a folder outside the music"};
                    }
                    Copy copy{from, layout.Place(parts), {}, true};
                    if (const std::string error = StampOf(from, copy.stamp); !error.empty()) {
                        notes.AtEntry(numbers[i], "cannot read " + from + ": " + error + "; left out");
                        copyOf.erase(at);
                        ++leftOut;
                        continue;
                    }
                    copies.push_back(std::move(copy));
                }
                path = copies[at->second].target;
                break;
            }
            case disk::EntryState::Missing:
            case disk::EntryState::Ambiguous:
                notes.AtEntry(numbers[i], std::string(located.state == disk::EntryState::Missing ? "missing on disk: "
                                                                                                  : "ambiguous on disk: ") +
                                              std::string(entry.path) + "; left out");
                ++leftOut;
                continue;
            }
            out.list.entries.emplace_back(out.list.texts.Keep(path), out.list.texts.Keep(entry.title), entry.duration,
                                          entry.tagged);
            out.numbers.push_back(numbers[i]);
        }
        for (const std::string& problem : disk->TakeProblems()) notes.AtLine(0, problem);
        if (session.StopsAtWarnings(Shown(input), notes.Take())) return Refused("nothing exported");
        lists.push_back(std::move(out));
    }

    // What is there already: a copy as new as its source is kept; what export did not write is
    // kept unless --force.
    const std::unordered_map<std::string, std::string> owned = ReadOwnList(dir);
    std::vector<std::string> kept;
    const auto ours = [&](const std::string& relative) {
        return options.force || owned.count(disk::NameKey(relative)) > 0 || !IsTaken(Within(dir, relative));
    };
    std::uint64_t bytes = 0;
    std::size_t files = 0;
    for (Copy& copy : copies) {
        if (!ours(copy.target)) {
            kept.push_back(copy.target);
            copy.needed = false;
            continue;
        }
        FileStamp there;
        if (StampOf(Within(dir, copy.target), there).empty() && there.size == copy.stamp.size &&
            SameMoment(there.modified, copy.stamp.modified)) {
            copy.needed = false;
            continue;
        }
        bytes += copy.stamp.size;
        ++files;
    }
    for (Written& list : lists) {
        if (!ours(list.file)) kept.push_back(list.file);
    }
    // An entry whose copy's place holds a file that export did not write is left out: the
    // playlist would name that file, not the music.
    std::unordered_set<std::string> keptCopies;
    for (const Copy& copy : copies) {
        if (!copy.needed && !ours(copy.target)) keptCopies.insert(copy.target);
    }
    for (Written& list : lists) {
        if (keptCopies.empty()) break;
        if (!ours(list.file)) continue;  // not written at all
        std::size_t stay = 0;
        for (std::size_t i = 0; i < list.list.entries.size(); ++i) {
            const std::string path(list.list.entries[i].path);
            if (keptCopies.count(path)) {
                std::fprintf(stderr, "%s: entry %u: %s is a file that w7p did not write, kept; left out\n",
                             Printable(list.shownIn).c_str(), static_cast<unsigned>(list.numbers[i]),
                             Printable(path).c_str());
                ++leftOut;
                continue;
            }
            list.list.entries[stay] = list.list.entries[i];
            list.numbers[stay++] = list.numbers[i];
        }
        list.list.entries.resize(stay);
        list.numbers.resize(stay);
    }

    // Free space: of the folder, or of the nearest one above it that is there.
    std::string room = dir;
    while (!IsExistingFolder(room) && !PartsOf(room).empty()) room = FolderOfFile(room);
    std::uint64_t free = 0;
    const std::string spaceError = FreeSpace(room, free);
    std::fprintf(stderr, "w7p: %s to copy: %s\n", Counted(files, "file", "files").c_str(), Bytes(bytes).c_str());
    if (spaceError.empty() && free < bytes) {
        throw CommandFailure{"not enough room in " + Shown(dir) + ": " + Bytes(bytes) + " to copy, " + Bytes(free) +
                             " free; nothing copied"};
    }
    const auto isKept = [&](const std::string& relative) {
        return std::find(kept.begin(), kept.end(), relative) != kept.end();
    };
    if (options.dryRun) {
        for (const Copy& copy : copies) {
            if (copy.needed) std::printf("copy %s -> %s\n", Printable(copy.source).c_str(), Printable(copy.target).c_str());
        }
        for (const Written& list : lists) {
            if (!isKept(list.file)) std::printf("write %s\n", Printable(list.file).c_str());
        }
        std::fprintf(stderr, "w7p: dry run: nothing written\n");
        return session.Status();
    }

    const bool existed = IsExistingFolder(dir);
    if (const std::string error = MakeFolder(dir); !error.empty())
        throw CommandFailure{"cannot make the folder " + Shown(dir) + ": " + error};
    if (const std::string error = FolderRefusesFiles(dir); !error.empty()) {
        if (!existed) RemoveEmptyFolder(dir);
        throw CommandFailure{"cannot write into the folder " + Shown(dir) + ": " + error + "; nothing written"};
    }
    // What export owns there, listed before it copies, so that an interrupted run owns what it put in place.
    std::vector<std::string> wrote;
    for (const Copy& copy : copies) {
        if (!isKept(copy.target)) wrote.push_back(copy.target);
    }
    for (const Written& list : lists) {
        if (!isKept(list.file)) wrote.push_back(list.file);
    }
    int status = WriteOwnList(dir, wrote, owned);

    // Copied a batch at a time: each file written to its temporary file, the batch flushed at
    // once (the disk takes many flushes together about as fast as one), then each put in place.
    constexpr std::size_t kBatch = 256;
    std::uint64_t copiedBytes = 0;
    std::size_t copied = 0;
    std::string meter;
    std::vector<const Copy*> needed;
    for (const Copy& copy : copies) {
        if (copy.needed && !isKept(copy.target)) needed.push_back(&copy);
    }
    const auto failed = [&](const Copy& copy, const std::string& error) {
        std::fprintf(stderr, "w7p: cannot copy %s to %s: %s\n", Printable(copy.source).c_str(),
                     Printable(Within(dir, copy.target)).c_str(), Printable(error).c_str());
        status = kFailed;
    };
    // A batch open: its files written, their flushes under way.
    struct Batch {
        explicit Batch(std::size_t first, std::size_t count) : first(first), out(count), errors(count) {}
        std::size_t first;
        std::vector<FileWriter> out;
        std::vector<std::string> errors;
        std::vector<std::thread> flushes;
    };
    // Each file of the batch put in place once flushed.
    const auto finish = [&](Batch& batch) {
        for (std::thread& flush : batch.flushes) flush.join();
        for (std::size_t k = 0; k < batch.out.size(); ++k) {
            std::string& error = batch.errors[k];
            if (error.empty()) error = batch.out[k].Commit();
            if (!error.empty()) {
                failed(*needed[batch.first + k], error);
                continue;
            }
            ++copied;
        }
        // Those in place stay whole: an interrupt from now on ends the run between files.
        EndOnInterruptAgain();
    };
    // The next batch is written while the one before is flushed.
    std::unique_ptr<Batch> flushing;
    for (std::size_t first = 0; first < needed.size(); first += kBatch) {
        auto batch = std::make_unique<Batch>(first, std::min(kBatch, needed.size() - first));
        for (std::size_t k = 0; k < batch->out.size(); ++k) {
            const Copy& copy = *needed[first + k];
            FileWriter& out = batch->out[k];
            std::string folder, &error = batch->errors[k];
            const std::vector<std::string> parts = PartsOf(copy.target);
            for (std::size_t p = 0; p + 1 < parts.size() && error.empty(); ++p) {
                folder += (p ? "/" : "") + parts[p];
                error = MakeFolder(Within(dir, folder));
            }
            if (error.empty()) error = out.Open(Within(dir, copy.target));
            if (error.empty()) {
                error = out.WriteFrom(copy.source, [&](std::uint64_t piece) {
                    copiedBytes += piece;
                    meter = "copying file " + WithCommas(first + k + 1) + " of " + WithCommas(files) + ", " +
                            WithCommas(copiedBytes) + " of " + Bytes(bytes);
                    // In KiB, which a 32-bit size_t holds for any disk.
                    session.progress().Show(meter.c_str(), copiedBytes >> 10, bytes >> 10);
                });
            }
            if (!error.empty()) continue;
            const auto flush = [&out, &error, modified = copy.stamp.modified] { error = out.Flush(modified); };
            try {
                batch->flushes.emplace_back(flush);
            } catch (const std::system_error&) {
                flush();  // where there are no threads (the page's module), one after another
            }
        }
        if (flushing) finish(*flushing);
        flushing = std::move(batch);
    }
    if (flushing) finish(*flushing);
    session.progress().Done();

    // The playlists, each written as convert writes one, from the folder itself.
    std::size_t listsWritten = 0;
    for (Written& list : lists) {
        if (isKept(list.file)) continue;
        Options writing = options;
        writing.maps.clear();
        writing.relink.clear();
        writing.base.clear();
        writing.in = Within(dir, list.file);
        Session listSession(writing);
        bool written = false;
        try {
            status = std::max(status, WriteConverted(listSession, &list.list, target, Within(dir, list.file),
                                                     list.shownIn, nullptr, written));
        } catch (const CommandFailure& failure) {
            std::fprintf(stderr, "w7p: %s\n", Printable(failure.message).c_str());
            status = kFailed;
        }
        if (written) ++listsWritten;
    }

    // The list again, without what could not be written.
    std::vector<std::string> there;
    for (const std::string& relative : wrote) {
        if (IsTaken(Within(dir, relative))) there.push_back(relative);
    }
    status = std::max(status, WriteOwnList(dir, there, owned));

    std::string line = Counted(copied, "file", "files") + " copied (" + Bytes(copiedBytes) + "), " +
                       Counted(listsWritten, "playlist", "playlists") + " written, " +
                       Counted(leftOut, "entry", "entries") + " left out";
    if (!kept.empty()) {
        std::string names;
        for (std::size_t i = 0; i < kept.size() && i < 5; ++i) names += (i ? ", " : "") + Printable(kept[i]);
        if (kept.size() > 5) names += " and " + WithCommas(kept.size() - 5) + " more";
        line += ", " + Counted(kept.size(), "file", "files") + " that w7p did not write kept (" + names +
                "; --force replaces " + (kept.size() == 1 ? "it)" : "them)");
        status = std::max<int>(status, kWarned);
    }
    std::fprintf(stderr, "w7p: %s\n", line.c_str());
    return std::max(status, session.Status());
}

}  // namespace

Command ExportCommand() {
    std::vector<OptionInfo> options{
        {"PLAYLIST", "", "the playlists whose files to copy", ValueKind::File, &Options::inputs, true},
        {"DIR", "",
         "the folder to copy them into, as ARTIST/ALBUM/FILE (the last two folders of each), with the playlists "
         "beside them",
         ValueKind::Folder, &Options::out, true},
        {"--to", "FORMAT", "the written playlists' format (default: M3U8): " + WrittenFormatNames(),
         ValueKind::WrittenFormat, &Options::to},
        DestinationOption(),
    };
    for (OptionInfo& option : ReadingOptions()) options.push_back(std::move(option));
    for (OptionInfo& option : DiskOptions(DiskCommand::Check)) options.push_back(std::move(option));
    options.push_back({"--dry-run", "", "list what would be copied and written, and write nothing", ValueKind::None,
                       &Options::dryRun});
    options.push_back({"--force", "", "replace a file in DIR that w7p did not write (without it such a file is kept)",
                       ValueKind::None, &Options::force});
    return {"export",
            "Copy the files that playlists name into a folder (a USB stick) with names that FAT takes, and the "
            "playlists beside them",
            std::move(options), Export};
}

}  // namespace w7p::cli
