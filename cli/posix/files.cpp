// Files, pipes and interrupts through POSIX. Names are bytes, taken as they stand: names
// that Windows reserves for devices (CON, NUL) are ordinary files here.
#include "cli/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "cli/console.h"

namespace w7p::cli {
namespace {

constexpr std::size_t kChunk = 1 << 20;

// What an interrupt must know, in a form that a signal handler may use: the temporary
// file that a write has open, and whether the output is in place already.
char temporaryName[PATH_MAX + 64];
volatile std::sig_atomic_t temporarySet = 0;
volatile std::sig_atomic_t outputInPlace = 0;

void OnSignal(int signal) {
    if (outputInPlace) return;
    if (temporarySet) unlink(temporaryName);
    _exit(128 + signal);
}

// Set and cleared with the signals held back, so that a handler sees either or neither.
void SetTemporary(const std::string& name) {
    sigset_t all, before;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &before);
    temporarySet = 0;
    if (!name.empty() && name.size() < sizeof temporaryName) {
        std::memcpy(temporaryName, name.c_str(), name.size() + 1);
        temporarySet = 1;
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
}

// The file read last, for the out-of-memory message.
std::string lastRead;
std::uint64_t lastReadSize = 0;

std::string ErrorText(int error) { return std::strerror(error); }

// Asks for large pages under a large text's room before it is first touched: a playlist
// of 130 MB otherwise takes 32,000 page faults to read.
void PreferLargePages(std::string& text, std::size_t room) {
    text.reserve(room);
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t kLarge = 2 << 20;
    const auto at = reinterpret_cast<std::uintptr_t>(text.data());
    const std::uintptr_t start = (at + kLarge - 1) & ~(kLarge - 1), end = (at + room) & ~(kLarge - 1);
    if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#endif
}

std::string ReadToEnd(int file, std::uint64_t sizeHint, std::string& bytes) {
    // One byte more than the size, so that the end shows without growing the text.
    const std::size_t room = static_cast<std::size_t>(std::min<std::uint64_t>(sizeHint, kMaxFileSize)) + 1;
    PreferLargePages(bytes, room);
    bytes.resize(room);
    std::size_t done = 0;
    for (;;) {
        if (done == bytes.size()) {
            if (done > kMaxFileSize) return TooLarge("more than " + WithCommas(kMaxFileSize) + " bytes");
            bytes.resize(static_cast<std::size_t>(
                std::min<std::uint64_t>(std::max<std::uint64_t>(done * 2, 1 << 16), kMaxFileSize + 1)));
        }
        const ssize_t got = read(file, bytes.data() + done, std::min(bytes.size() - done, kChunk));
        if (got < 0) {
            if (errno == EINTR) continue;
            return ErrorText(errno);
        }
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
        lastReadSize = done;
    }
    bytes.resize(done);
    return {};
}

struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0) close(fd);
    }
};

// The file that a name ends at once symbolic links are followed; the name itself when it
// names nothing yet. A link that leads nowhere yet leads to the file that it names.
std::string FinalPath(std::string name) {
    char resolved[PATH_MAX];
    struct stat link;
    for (int hops = 0; hops < 40 && lstat(name.c_str(), &link) == 0 && S_ISLNK(link.st_mode); ++hops) {
        if (realpath(name.c_str(), resolved)) return resolved;
        const ssize_t n = readlink(name.c_str(), resolved, sizeof resolved);
        if (n <= 0 || static_cast<std::size_t>(n) == sizeof resolved) break;
        const std::string to(resolved, static_cast<std::size_t>(n));
        const std::size_t slash = name.rfind('/');
        name = to.front() == '/' || slash == std::string::npos ? to : name.substr(0, slash + 1) + to;
    }
    return name;
}

std::string WriteAll(int fd, std::string_view bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t put = write(fd, bytes.data() + done, std::min(bytes.size() - done, kChunk));
        if (put < 0) {
            if (errno == EINTR) continue;
            return ErrorText(errno);
        }
        if (put == 0) return "nothing could be written";
        done += static_cast<std::size_t>(put);
    }
    return {};
}

// The kind of temporary file that this program makes, and locks with flock while it writes.
constexpr std::string_view kTemporaryKind = "";

// Removes the temporary files beside a target that no writer holds any more: those that a
// w7p which was killed left. A writer locks its file from the moment it made it; one that
// is locked, that is no plain file, or that another file has taken the name of, stays.
void RemoveAbandoned(const std::string& folder, const std::string& prefix) {
    DIR* listing = opendir(folder.empty() ? "." : folder.c_str());
    if (!listing) return;
    while (const dirent* entry = readdir(listing)) {
        if (!IsTemporaryName(entry->d_name, prefix)) continue;
        const std::string path = folder + entry->d_name;
        const Descriptor file{open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
        struct stat opened, named;
        if (file.fd < 0 || flock(file.fd, LOCK_EX | LOCK_NB) != 0 || fstat(file.fd, &opened) != 0 ||
            !S_ISREG(opened.st_mode) || lstat(path.c_str(), &named) != 0 || named.st_ino != opened.st_ino ||
            named.st_dev != opened.st_dev) {
            continue;
        }
        unlink(path.c_str());
    }
    closedir(listing);
}

// Locks a temporary file just made. False when one that cleans up took it for left over in
// the moment before (it holds the lock, or has removed the file): the writer takes another.
// Where the file system has no locks, none is held, and none is found by the others.
bool LockedAsOwn(int fd) {
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) return false;
    struct stat status;
    return fstat(fd, &status) == 0 && status.st_nlink > 0;
}

}  // namespace

void EndOnInterrupt() {
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        // A signal that the caller ignores (nohup, SIGINT of a background job) stays ignored.
        struct sigaction before {};
        if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
        sigaction(signal, &action, nullptr);
    }
}

std::string ReadWholeFile(const std::string& name, std::string& bytes) {
    Descriptor file{open(name.c_str(), O_RDONLY | O_CLOEXEC)};
    if (file.fd < 0) return ErrorText(errno);
    struct stat status;
    if (fstat(file.fd, &status) != 0) return ErrorText(errno);
    if (S_ISDIR(status.st_mode)) return "it is a folder";
    if (!S_ISREG(status.st_mode) && !S_ISFIFO(status.st_mode)) return "it is a device, not a file";
    // Files of the system (/proc) report 0: the size is a hint.
    const std::uint64_t size = S_ISREG(status.st_mode) ? static_cast<std::uint64_t>(status.st_size) : 0;
    if (size > kMaxFileSize) return TooLarge(WithCommas(size) + " bytes");
    lastRead = name;
    lastReadSize = size;
    return ReadToEnd(file.fd, size, bytes);
}

std::string ReadStandardInput(std::string& bytes) {
    struct stat status;
    if (fstat(STDIN_FILENO, &status) != 0) return errno == EBADF ? "it is closed" : ErrorText(errno);
    if (S_ISDIR(status.st_mode)) return "it is a folder";
    lastRead = "standard input";
    lastReadSize = 0;
    return ReadToEnd(STDIN_FILENO, 0, bytes);
}

struct FileWriter::State {
    std::string target, temporary;
    int fd = -1;
    bool exists = false;
    mode_t mode = 0;
    // A device or a pipe is written as it is, never replaced; what goes to it waits here for
    // the commit, so that a run that ends in refusal writes nothing there, as with a file.
    bool inPlace = false;
    std::string held;
};

FileWriter::FileWriter() : state_(std::make_unique<State>()) {}

FileWriter::~FileWriter() { Discard(); }

void FileWriter::Discard() {
    State& s = *state_;
    if (s.fd >= 0) close(s.fd);
    s.fd = -1;
    if (s.temporary.empty()) return;
    unlink(s.temporary.c_str());
    s.temporary.clear();
    SetTemporary({});
}

std::string FileWriter::Create(const std::string& name, bool leftovers) {
    State& s = *state_;
    struct stat status;
    if (stat(name.c_str(), &status) == 0 && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode)) {
        if (S_ISSOCK(status.st_mode)) return "it is a socket, which takes no file; it is left as it was";
        // As the shell's "> target" does: /dev/null swallows it, a pipe passes it on.
        s.fd = open(name.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (s.fd < 0) return ErrorText(errno);
        s.inPlace = true;
        return {};
    }
    // A link stays a link: the file it leads to is the one replaced, as editors do.
    s.target = FinalPath(name);
    s.exists = stat(s.target.c_str(), &status) == 0;
    if (s.exists && S_ISDIR(status.st_mode)) return "it is a folder";
    // The write bits, not access(): root may write anything, but a file that nobody may write
    // to was made read-only on purpose.
    if (s.exists && ((status.st_mode & 0222) == 0 || (access(s.target.c_str(), W_OK) != 0 && errno == EACCES))) {
        return "it is read-only; it is left as it was";
    }
    s.mode = s.exists ? status.st_mode & 07777 : 0;

    // A short name in the target's folder: it fits wherever the target's name fits.
    const std::size_t slash = s.target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : s.target.substr(0, slash + 1);
    const std::string prefix = TemporaryPrefix(kTemporaryKind, std::string_view(s.target).substr(folder.size()));
    if (leftovers) RemoveAbandoned(folder, prefix);
    for (unsigned attempt = 0; s.fd < 0; ++attempt) {
        const std::string temporary = folder + prefix + std::to_string(attempt) + ".tmp";
        SetTemporary(temporary);
        const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        const int error = fd < 0 ? errno : EEXIST;
        if (fd >= 0 && LockedAsOwn(fd)) {
            s.fd = fd;
            s.temporary = temporary;
            break;
        }
        if (fd >= 0) close(fd);
        SetTemporary({});
        if (error != EEXIST || attempt == 100) return ErrorText(error);
    }
    return {};
}

std::string FileWriter::Put(std::string_view bytes) {
    if (!state_->inPlace) return WriteAll(state_->fd, bytes);
    state_->held.append(bytes);
    return {};
}

std::string FileWriter::Replace() {
    State& s = *state_;
    if (s.inPlace) {
        std::string error = WriteAll(s.fd, s.held);
        if (close(s.fd) != 0 && error.empty()) error = ErrorText(errno);
        s.fd = -1;
        outputInPlace = 1;
        return error;
    }
    if (s.exists) fchmod(s.fd, s.mode);
    // Renamed while still open, and so locked, so that no other w7p takes it for left over.
    sigset_t all, before;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &before);
    std::string error;
    if (rename(s.temporary.c_str(), s.target.c_str()) == 0) {
        outputInPlace = 1;
        s.temporary.clear();
        SetTemporary({});
    } else {
        error = ErrorText(errno);
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
    close(s.fd);
    s.fd = -1;
    return error;
}

std::string FileWriter::Durable(std::int64_t modified) {
    State& s = *state_;
    if (s.inPlace) return {};
    const timespec times[2] = {{0, UTIME_NOW},
                               {static_cast<time_t>(modified / 1000000000), static_cast<long>(modified % 1000000000)}};
    if (futimens(s.fd, times) != 0 || fsync(s.fd) != 0) return ErrorText(errno);
    return {};
}

void EndOnInterruptAgain() { outputInPlace = 0; }

std::string StampOf(const std::string& name, FileStamp& stamp) {
    struct stat status;
    if (stat(name.c_str(), &status) != 0) return ErrorText(errno);
    if (!S_ISREG(status.st_mode)) return "it is no file";
    stamp.size = static_cast<std::uint64_t>(status.st_size);
    stamp.modified = std::int64_t{status.st_mtim.tv_sec} * 1000000000 + status.st_mtim.tv_nsec;
    return {};
}

std::string FileWriter::Fill(const std::string& source, const std::function<void(std::uint64_t)>& copied) {
    [[maybe_unused]] State& s = *state_;  // the kernel's copy alone needs it
    const int in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return ErrorText(errno);
#if defined(__linux__)
    bool inKernel = !s.inPlace;
#else
    const bool inKernel = false;
#endif
    std::string piece, error;
    for (;;) {
        ssize_t got = -1;
#if defined(__linux__)
        if (inKernel) {
            got = copy_file_range(in, nullptr, s.fd, nullptr, kChunk, 0);
            // Between file systems that do not take it, or on a kernel without it, by hand
            // from where it got to (both files' offsets moved on).
            if (got < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
                inKernel = false;
                continue;
            }
        }
#endif
        if (!inKernel) {
            if (piece.empty()) piece.resize(kChunk);
            got = read(in, piece.data(), piece.size());
            if (got > 0) error = Put(std::string_view(piece.data(), static_cast<std::size_t>(got)));
        }
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) error = ErrorText(errno);
        if (got <= 0 || !error.empty()) break;
        copied(static_cast<std::uint64_t>(got));
    }
    close(in);
    return error;
}

std::string FreeSpace(const std::string& folder, std::uint64_t& bytes) {
    struct statvfs status;
    if (statvfs(folder.c_str(), &status) != 0) return ErrorText(errno);
    bytes = std::uint64_t{status.f_bavail} * status.f_frsize;
    return {};
}

bool IsExistingFile(const std::string& name) {
    struct stat status;
    return stat(name.c_str(), &status) == 0 && !S_ISDIR(status.st_mode);
}

bool IsExistingFolder(const std::string& name) {
    struct stat status;
    return stat(name.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::string MakeFolder(const std::string& name) {
    struct stat status;
    if (stat(name.c_str(), &status) == 0) return S_ISDIR(status.st_mode) ? std::string() : "it is no folder";
    if (mkdir(name.c_str(), 0777) == 0) return {};
    return errno == EROFS ? std::string(kReadOnlyFileSystem) : ErrorText(errno);
}

bool IsTaken(const std::string& name) {
    struct stat status;
    return lstat(name.c_str(), &status) == 0;
}

void RemoveEmptyFolder(const std::string& name) { rmdir(name.c_str()); }

std::string FolderRefusesFiles(const std::string& folder) {
    struct statvfs system;
    if (statvfs(folder.c_str(), &system) == 0 && (system.f_flag & ST_RDONLY)) return std::string(kReadOnlyFileSystem);
    if (access(folder.c_str(), W_OK | X_OK) == 0) return {};
    return errno == EROFS ? std::string(kReadOnlyFileSystem) : ErrorText(errno);
}

std::string FolderNames(const std::string& folder, std::vector<std::string>& names) {
    DIR* listing = opendir(folder.c_str());
    if (!listing) return ErrorText(errno);
    errno = 0;
    while (const dirent* entry = readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    const int error = errno;
    closedir(listing);
    return error ? ErrorText(error) : std::string();
}

std::string OutOfMemoryMessage() {
    std::string message = "out of memory";
    if (!lastRead.empty()) message += " with " + lastRead + " (" + WithCommas(lastReadSize) + " bytes) read";
    return message;
}

}  // namespace w7p::cli
