// What every POSIX system shares, whatever its folders are: the path style and the current
// folder.
#include "disk/system.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace w7p::disk {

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

}  // namespace w7p::disk
