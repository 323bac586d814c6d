#pragma once
// What convert and merge share: the options held against the target's format, and a
// playlist written as a conversion writes it.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/command_table.h"
#include "cli/disk_entries.h"
#include "cli/playlist_io.h"

namespace w7p::cli {

// What the options ask of the target that its format cannot give: a usage error.
void CheckOptions(const Options& options, const FormatInfo& target);

// With tags ignored, the plug-in reads a W7P tag line that holds a backslash and a dot as a
// path line; such a "path" means nothing to another player: into another format it is left
// out, unless --keep-tag-lines.
bool LeavesOutTagLines(const Options& options, const FormatInfo& source, const FormatInfo& target);
// Leaves those out, with a warning each by its number.
void LeaveOutTagLines(Playlist& list, std::vector<std::uint32_t>& numbers, WarningList& notes);

// What convert --json ends with: how many entries were read and written, and of the last
// playlist written the system it was written for and the code page it was read in (and the
// one that it plainly reads as, when that is another).
struct ConversionTally {
    std::size_t entries = 0, written = 0;
    std::optional<Destination> destination;
    unsigned codePage = 0, readsAs = 0;
};

// How a playlist is written, beyond the session's options.
struct Writing {
    // Whether the output's folder may hold a killed w7p's temporary files (FileWriter::Open).
    bool leftovers = true;
    // Of a merged playlist, each input's name and the number (from 1) of its first entry among
    // all, in order: its entries are named by their own numbers in it. Empty for one input.
    std::vector<std::pair<std::string, std::uint32_t>> sources;
    // Told what was written, when not null.
    ConversionTally* tally = nullptr;
};

// Writes the playlist read from shownIn (null: --strict stopped at its warnings) into outName
// in the target's format; disk, when given, places its entries on disk first. written says
// whether outName now holds it. The status.
int WriteConverted(Session& session, Playlist* list, const FormatInfo& target, const std::string& outName,
                   const std::string& shownIn, DiskEntries* disk, bool& written, const Writing& writing = {});

// The options of a conversion: --to, --for, those of reading, --out-codepage, those of the
// entries on disk; and of how it is written: --slashes, --lf, --keep-tag-lines, --dedupe.
std::vector<OptionInfo> ConversionOptions();
std::vector<OptionInfo> WritingOptions();

// How a playlist's file name says which format it came from: "XSPF", "iTunes library".
std::string_view SourceLabel(const FormatInfo& format);
// The name that a playlist file's output takes after it: its own, less a playlist extension.
std::string StemOf(const std::string& input);

// What places the entries on disk, when the request (DiskRequestFor) asks for it; else null.
std::unique_ptr<DiskEntries> DiskEntriesFor(const DiskRequest& request, Session& session);

}  // namespace w7p::cli
