/*
 * Decides which system a playlist is written for, since that choice governs how its paths are
 * treated. DestinationOf tries the sources from firmest to weakest: the user's --for, a format
 * tied to Windows, a guess from the mapped entry paths, and last the running system. The entries
 * are only read here; recoding for the guess works on a scratch copy.
 */
#include "cli/destination.h"

#include <algorithm>

#include "cli/code_page.h"
#include "cli/command_failure.h"
#include "disk/system.h"

namespace w7p::cli {

const char* const kDestinationRule =
    "Without --for, a W7P file is for Windows, and another playlist for Windows when all its local paths "
    "(after --map) are Windows paths, for Linux when one is a POSIX path (--relink and --absolute write this "
    "machine's), and for the system that w7p runs on when it holds only relative paths and URLs. Give --for "
    "when that guess is wrong.";

Destination SystemDestination() {
    // The path style splits off Windows; the macro then only tells a Mac from the rest, so a BSD
    // build counts as Linux.
    if (disk::SystemPathStyle() == disk::PathStyle::Windows) return Destination::Windows;
#if defined(__APPLE__)
    return Destination::Mac;
#else
    return Destination::Linux;
#endif
}

// An empty result means that --for was not given; an unknown name throws instead of falling back
// to the guess.
std::optional<Destination> DestinationAsked(const Options& options) {
    if (options.forSystem.empty()) return std::nullopt;
    if (const std::optional<Destination> named = DestinationNamed(options.forSystem)) return named;
    throw CommandFailure{"--for " + options.forSystem + ": not a system that w7p writes for (" + DestinationNames() +
                         ")"};
}

Destination DestinationOf(const Options& options, const FormatInfo& format, const std::vector<Entry>& entries,
                          unsigned cp, const std::vector<PathMapping>& mappings) {
    // Asked first, so --for overrules even a Windows-only format, and a bad name fails before any
    // entry is looked at.
    if (const std::optional<Destination> asked = DestinationAsked(options)) return *asked;
    if (format.windowsAlone) return Destination::Windows;
    const Destination here = SystemDestination();
    DestinationGuess guess;
    if (!options.relink.empty() || options.absolute)
        guess.Add(IsPosix(here) ? PathSystem::Posix : PathSystem::Windows);
    // A FROM beyond ASCII matches only the path's text; the separators and drives that tell
    // the systems apart are ASCII in every code page that w7p reads.
    const bool textNeeded = cp != kUtf8CodePage && std::any_of(mappings.begin(), mappings.end(), [](const PathMapping& m) {
        return !IsAscii(m.from);
    });
    std::string text;
    for (const Entry& entry : entries) {
        // Tested before each entry, so what --relink or --absolute added above can end the loop at
        // once.
        if (guess.Settled()) break;
        if (textNeeded && !IsAscii(entry.path)) {
            text.assign(entry.path);
            RecodeText(text, cp, kUtf8CodePage);
            guess.Add(SystemOfMappedPath(text, mappings));
        } else {
            guess.Add(SystemOfMappedPath(entry.path, mappings));
        }
    }
    const std::optional<Destination> said = guess.Result();
    if (!said) return here;
    // A Mac's own playlist stays a Mac's.
    return *said == Destination::Linux && here == Destination::Mac ? Destination::Mac : *said;
}

OptionInfo DestinationOption() {
    return {"--for", "SYSTEM",
            "the system whose players will play it: windows, linux or mac (a Mac as Linux, its names compared "
            "without case); see below for the guess without it",
            ValueKind::Choice, &Options::forSystem, false, DestinationNameList()};
}

}  // namespace w7p::cli
