#pragma once
// The system that will play a playlist (--for), and the guess when it is not given.
#include <optional>
#include <string>
#include <vector>

#include "cli/command_table.h"
#include "formats/format_table.h"

namespace w7p::cli {

// The system that this w7p runs on.
Destination SystemDestination();

// --for: the system named, nullopt when it is not given; a usage error (CommandFailure) for
// a name that is none of them.
std::optional<Destination> DestinationAsked(const Options& options);

// The system a playlist of this format and these entries (paths in code page cp) is for:
// --for; else Windows for a format that only Windows players play; else what the paths say
// once mappings have rewritten them, --relink and --absolute, which write paths of this
// machine, counting as one of this system's; else, with only relative paths and URLs, the
// system that w7p runs on.
Destination DestinationOf(const Options& options, const FormatInfo& format, const std::vector<Entry>& entries,
                          unsigned cp, const std::vector<PathMapping>& mappings);

// The rule above, as the help and the manual say it.
extern const char* const kDestinationRule;

// --for, as check and convert take it.
OptionInfo DestinationOption();

}  // namespace w7p::cli
