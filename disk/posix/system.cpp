// Folders through POSIX.
#include "disk/system.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace w7p::disk {
namespace {

// Devices, sockets and pipes are neither files nor folders here, so they count as None.
NameKind KindOf(const struct stat& status) {
    if (S_ISDIR(status.st_mode)) return NameKind::Folder;
    if (S_ISREG(status.st_mode)) return NameKind::File;
    return NameKind::None;
}

// Holds no state: each call asks the system afresh, and any caching is up to the caller.
class PosixFolders : public Folders {
public:
    FolderListing List(const std::string& folder) override {
        FolderListing listing;
        DIR* dir = opendir(folder.c_str());
        if (!dir) {
            listing.error = std::strerror(errno);
            return listing;
        }
        struct stat status;
        // Asked of the open folder itself, so the identity belongs to the names read below.
        // Resolver::AddRelinkFolder uses it to list a folder's contents once, even when links lead
        // back to it.
        if (fstat(dirfd(dir), &status) == 0) {
            listing.identified = true;
            listing.device = status.st_dev;
            listing.node = status.st_ino;
        }
        errno = 0;
        while (const dirent* entry = readdir(dir)) {
            const char* name = entry->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
            // The type that comes with the name spares a status call for plain files and folders.
            NameKind kind = entry->d_type == DT_DIR   ? NameKind::Folder
                            : entry->d_type == DT_REG ? NameKind::File
                                                      : NameKind::None;
            // A link counts as what it leads to; some file systems do not say what a name is.
            if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN)
                kind = fstatat(dirfd(dir), name, &status, 0) == 0 ? KindOf(status) : NameKind::None;
            if (kind != NameKind::None) listing.names.push_back({name, kind});
        }
        if (errno != 0) {
            listing.error = std::strerror(errno);
        } else {
            listing.listed = true;
        }
        // Nothing returns between opendir's success and here, so the handle is always closed.
        closedir(dir);
        return listing;
    }

    NameKind Kind(const std::string& path) override {
        struct stat status;
        // stat follows links; a path that is missing, out of reach or a dangling link gives None.
        return stat(path.c_str(), &status) == 0 ? KindOf(status) : NameKind::None;
    }
};

}  // namespace

Folders& SystemFolders() {
    static PosixFolders folders;
    return folders;
}

}  // namespace w7p::disk
