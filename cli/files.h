#pragma once
// The command line, file names as the user types them, and whole files read and written:
// cli/windows/files.cpp through the Windows API, cli/posix/files.cpp through POSIX.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/console.h"

namespace w7p::cli {

// From now on an interrupt ends the program: Ctrl-C, Ctrl-Break or SIGINT with status 130,
// a closed console with 129, a shutdown with 143, and a stop that the ./w7p launcher asks
// for (it turns SIGINT, SIGTERM and SIGHUP into one) with the status it names. The
// temporary file that a write has open is removed first. Once a write has put its file in
// place, an interrupt no longer ends the program, so that the status says it was written.
void EndOnInterrupt();

// For a command that puts many files in place one by one: an interrupt ends the program
// again after one is in place (the temporary file at hand removed, those in place kept).
void EndOnInterruptAgain();

inline constexpr std::uint64_t kGigabyte = std::uint64_t{1} << 30;
// Files larger than this are not read: texts of the plug-in carry a 32-bit length, and a
// 32-bit process has room for less. w7p --describe gives it to the page.
inline constexpr std::uint64_t kMaxFileSize = 1 * kGigabyte;

// Why a file is not read: "SIZE, more than the 1,073,741,824 bytes (1 GB) that w7p reads",
// without "SIZE, " when its size is not known.
inline std::string TooLarge(const std::string& size) {
    static_assert(kMaxFileSize % kGigabyte == 0, "the limit is shown in whole gigabytes");
    return (size.empty() ? "" : size + ", ") + "more than the " + WithCommas(kMaxFileSize) + " bytes (" +
           std::to_string(kMaxFileSize / kGigabyte) + " GB) that w7p reads";
}

// Each returns the empty text on success, else the reason. Only regular files, pipes and
// standard input are read, each to its end, whatever size the system reports.
std::string ReadWholeFile(const std::string& name, std::string& bytes);
std::string ReadStandardInput(std::string& bytes);

// A file written in pieces. They go to a new file beside the target, which replaces the
// target in one step once all is written (Commit), so that a failure, an interrupt or a
// writer given up (destroyed uncommitted) leaves no partial file behind and the target as
// it was; a symbolic link is written through, and the target's permission bits are kept
// where the system lets us. Open refuses a target that exists under a name that differs
// only in case, a read-only target and a folder. Each returns the empty text on success,
// else the reason; after a failure the writer does nothing more.
class FileWriter {
public:
    FileWriter();
    ~FileWriter();
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    // leftovers: whether the target's folder may hold temporary files that a killed w7p left,
    // which are then looked for (a look through the whole folder); false once a listing of it
    // has shown none, as when many files go into one folder.
    std::string Open(const std::string& name, bool leftovers = true) { return Note(Create(name, leftovers)); }
    std::string Write(std::string_view bytes) { return error_.empty() ? Note(Put(bytes)) : error_; }
    // Writes the whole of the file source, telling copied of each piece's size as it goes (on
    // Linux, copied by the kernel, never through this process).
    std::string WriteFrom(const std::string& source, const std::function<void(std::uint64_t)>& copied) {
        return error_.empty() ? Note(Fill(source, copied)) : error_;
    }
    std::string Commit() { return error_.empty() ? Note(Replace()) : error_; }
    // Flushes the file to the disk (once), with this modification time (nanoseconds since 1970),
    // so that after Commit a disk pulled out holds it whole under its name, and the time tells a
    // later copy whether its source changed. May run on another thread than the rest, alone.
    std::string Flush(std::int64_t modified) { return error_.empty() ? Note(Durable(modified)) : error_; }

private:
    std::string Note(std::string error) {
        if (!error.empty()) Discard();
        return error_ = std::move(error);
    }
    // Each system's own: the temporary file made, written, moved onto the target, or
    // closed and removed.
    std::string Create(const std::string& name, bool leftovers);
    std::string Put(std::string_view bytes);
    std::string Fill(const std::string& source, const std::function<void(std::uint64_t)>& copied);
    std::string Replace();
    std::string Durable(std::int64_t modified);
    void Discard();

    struct State;
    std::unique_ptr<State> state_;
    std::string error_;  // the first failure, after which nothing more is done
};

// The temporary files that FileWriter makes beside a target are named TemporaryPrefix, a
// number (writers at the same time take the next) and ".tmp". The prefix holds a key of the
// target's name, so that the next w7p that writes the same target knows what a killed one
// left; kind tells the two programs' files apart, as each can tell only its own from those
// still written (by a lock that it holds while it writes).
inline std::string TemporaryPrefix(std::string_view kind, std::string_view target) {
    std::uint64_t key = 14695981039346656037u;  // FNV-1a: short, and the same on every system
    for (const char c : target) key = (key ^ static_cast<unsigned char>(c)) * 1099511628211u;
    std::string prefix = ".w7p-" + std::string(kind);
    for (int shift = 60; shift >= 0; shift -= 4) prefix += "0123456789abcdef"[(key >> shift) & 0xF];
    return prefix + "-";
}
// Whether name may be one of the temporary files of either program.
inline bool IsAnyTemporaryName(std::string_view name) { return name.starts_with(".w7p-") && name.ends_with(".tmp"); }
inline bool IsTemporaryName(std::string_view name, std::string_view prefix) {
    if (!name.starts_with(prefix) || !name.ends_with(".tmp")) return false;
    const std::string_view number = name.substr(prefix.size(), name.size() - prefix.size() - 4);
    return !number.empty() && number.find_first_not_of("0123456789") == std::string_view::npos;
}

inline std::string WriteWholeFile(const std::string& name, std::string_view bytes) {
    FileWriter file;
    std::string error = file.Open(name);
    if (error.empty()) error = file.Write(bytes);
    if (error.empty()) error = file.Commit();
    return error;
}

// A file's size and modification time (nanoseconds since 1970, UTC).
struct FileStamp {
    std::uint64_t size = 0;
    std::int64_t modified = 0;
};
// Each returns the empty text on success, else the reason.
std::string StampOf(const std::string& name, FileStamp& stamp);
// The bytes that the file system of the folder still takes.
std::string FreeSpace(const std::string& folder, std::uint64_t& bytes);

// True when name is a file (not a folder) that exists.
bool IsExistingFile(const std::string& name);

// True when name is a folder that exists (or a link to one).
bool IsExistingFolder(const std::string& name);

// Makes the folder unless it is there; the empty text on success, else the reason.
std::string MakeFolder(const std::string& name);
// Removes the folder if it is empty.
void RemoveEmptyFolder(const std::string& name);

// Why no file can be made in the folder ("it is on a read-only file system"); the empty text
// when one can. Nothing is left in it.
std::string FolderRefusesFiles(const std::string& folder);

// Every name in the folder (files, folders, links, whether or not they lead anywhere), "."
// and ".." left out; the empty text on success, else the reason.
std::string FolderNames(const std::string& folder, std::vector<std::string>& names);

// True when something is at name, as a listing of its folder may not show it (Wine's leaves
// out a link that leads nowhere).
bool IsTaken(const std::string& name);

// The reason that a read-only file system gives, in the same words on every system.
inline constexpr std::string_view kReadOnlyFileSystem = "it is on a read-only file system";

// "out of memory", naming the file read last and its size, and the limit.
std::string OutOfMemoryMessage();

}  // namespace w7p::cli
