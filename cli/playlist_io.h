#pragma once
// What the commands share: the session (code pages, progress, the plug-in), the one way a
// playlist is read and the one way it is written, and the words of their messages.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/backend.h"
#include "cli/command_table.h"
#include "cli/console.h"
#include "formats/itunes.h"
#include "formats/playlist_formats.h"

namespace w7p::cli {

// As a file name, standard input or output.
inline constexpr std::string_view kStandard = "-";

class Session {
public:
    explicit Session(const Options& options);
    const Options& options() const { return options_; }
    unsigned inCodePage() const { return inCodePage_; }
    unsigned outCodePage() const { return outCodePage_; }
    Progress& progress() { return progress_; }
    // Loaded when first needed, so that the formats of the host alone need no DLL.
    Backend& Plugin();
    PluginCalls& Calls();

    // Prints the warnings, on lines of their own; true when they stop the work under --strict.
    bool StopsAtWarnings(std::string_view file, const std::vector<Warning>& warnings);
    bool warned() const { return warned_; }
    int Status() const;

private:
    const Options& options_;
    unsigned inCodePage_, outCodePage_;
    Progress progress_;
    std::unique_ptr<Backend> plugin_;
    std::unique_ptr<BackendCalls> calls_;
    bool warned_ = false;
};

std::string Counted(std::size_t n, const char* one, const char* many);

// Which side of a command a file is on: what it reads, or what it writes.
enum class Side { Input, Output };

// A file name as messages show it: the empty name would vanish, and "-" is no file.
std::string Shown(const std::string& name, Side side = Side::Input);

// A file name as the user's shell takes it in a command that a message suggests: as it is
// where it needs no quotes, else in single quotes natively, in double quotes in the Windows
// program (no Windows name holds one); after "./" when it starts with "-".
std::string ShellQuoted(const std::string& name);

// By the option that names it (--from, or --to for the output), else by the file name's extension.
const FormatInfo& FormatOf(const std::string& name, const std::string& named, Side side);

// Reads the playlist of file name (by --from or its extension) in its own code page;
// nullopt when --strict stops at its warnings. Of a library, the playlist that --playlist
// names.
std::optional<Playlist> ReadPlaylist(const std::string& name, Session& session);

// The format of the input file name, by --from or its extension; refused when --playlist
// is given for what is no library.
const FormatInfo& InputFormat(const std::string& name, const Options& options);

// The library in file name and its code page, with its warnings printed; nullopt when
// --strict stops at them.
std::optional<Library> ReadLibraryFile(const std::string& name, const FormatInfo& format, Session& session,
                                       unsigned& codePage);

// Says that --strict stopped the work, and what was not done; the status.
int Refused(const std::string& what);

// The extension to hand the plug-in for the file name: the file's own when it names the
// format, in whatever case, else the format's, so that a W7P text under another name or from
// a pipe reads the same.
std::string ExtensionFor(const std::string& name, const FormatInfo& format);

// How a writer writes for the session; extension (ExtensionFor) must outlive the options.
WriteOptions WriteOptionsFor(std::string_view extension, std::string_view lineBreak, TextPieces pieces,
                             Session& session);

}  // namespace w7p::cli
