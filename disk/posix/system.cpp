// Folders through POSIX, names folded and normalized by utf8proc.
#include "disk/system.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utf8proc.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace w7p::disk {
namespace {

NameKind KindOf(const struct stat& status) {
    if (S_ISDIR(status.st_mode)) return NameKind::Folder;
    if (S_ISREG(status.st_mode)) return NameKind::File;
    return NameKind::None;
}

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
        if (fstat(dirfd(dir), &status) == 0) {
            listing.identified = true;
            listing.device = status.st_dev;
            listing.node = status.st_ino;
        }
        errno = 0;
        while (const dirent* entry = readdir(dir)) {
            const char* name = entry->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
            NameKind kind = entry->d_type == DT_DIR   ? NameKind::Folder
                            : entry->d_type == DT_REG ? NameKind::File
                                                      : NameKind::None;
            // A link counts as what it leads to; some file systems do not say what a name is.
            if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN)
                kind = fstatat(dirfd(dir), name, &status, 0) == 0 ? KindOf(status) : NameKind::None;
            if (kind != NameKind::None) listing.Add(name, kind);
        }
        if (errno != 0) {
            listing.error = std::strerror(errno);
        } else {
            listing.listed = true;
        }
        closedir(dir);
        return listing;
    }

    NameKind Kind(const std::string& path) override {
        struct stat status;
        return stat(path.c_str(), &status) == 0 ? KindOf(status) : NameKind::None;
    }
};

// Simple case folding, one character to one: utf8proc's folding where it keeps to one
// character, else the character's own lower case of its upper case (ẞ to ß, ᾈ to ᾀ), which
// for the characters that fold to several is the simple folding.
utf8proc_int32_t SimpleFold(utf8proc_int32_t c, void*) {
    utf8proc_int32_t folded[4];
    utf8proc_int32_t last = 0;
    if (utf8proc_decompose_char(c, folded, 4, UTF8PROC_CASEFOLD, &last) == 1) return folded[0];
    return utf8proc_tolower(utf8proc_toupper(c));
}

class Utf8procKeys : public NameKeys {
public:
    std::string FoldedKey(std::string_view name) const override {
        // Decomposed first, so that a character's parts fold as the whole would (ᾀ and its
        // parts alike), then folded and composed.
        utf8proc_uint8_t* decomposed = nullptr;
        const auto decomposedLength = utf8proc_map(
            reinterpret_cast<const utf8proc_uint8_t*>(name.data()), static_cast<utf8proc_ssize_t>(name.size()),
            &decomposed, static_cast<utf8proc_option_t>(UTF8PROC_DECOMPOSE | UTF8PROC_STABLE));
        if (decomposedLength < 0) return std::string(name);
        utf8proc_uint8_t* key = nullptr;
        const auto keyLength = utf8proc_map_custom(decomposed, decomposedLength, &key,
                                                   static_cast<utf8proc_option_t>(UTF8PROC_COMPOSE | UTF8PROC_STABLE),
                                                   SimpleFold, nullptr);
        std::free(decomposed);
        if (keyLength < 0) return std::string(name);
        std::string out(reinterpret_cast<const char*>(key), static_cast<std::size_t>(keyLength));
        std::free(key);
        return out;
    }
};

}  // namespace

std::string CurrentFolder() {
    std::string folder(4096, '\0');
    while (!getcwd(folder.data(), folder.size())) {
        if (errno != ERANGE) return "/";
        folder.resize(folder.size() * 2);
    }
    folder.resize(std::strlen(folder.c_str()));
    return folder;
}

PathStyle SystemPathStyle() { return PathStyle::Posix; }

Folders& SystemFolders() {
    static PosixFolders folders;
    return folders;
}

const NameKeys& SystemNameKeys() {
    static const Utf8procKeys keys;
    return keys;
}

}  // namespace w7p::disk
