// The page's disk: the folder that the user picked, known only by its files' names, which
// the browser gives. Without one, the page has no folders: every entry looked up is missing.
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "disk/listed_folders.h"
#include "disk/system.h"

namespace w7p::disk {
namespace {

// Names the file (w7p_runner.js writes it) that holds, each ended by a NUL (which no name
// holds, where a line end may): where the folder is, absolute, then its files' paths below it.
constexpr const char* kListingVariable = "W7P_PAGE_FOLDER";

ListedFolders PickedFolder() {
    ListedFolders folders(PathStyle::Posix);
    const char* file = std::getenv(kListingVariable);
    if (!file) return folders;
    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t end = text.find('\0');
    if (end == std::string::npos) return folders;
    const std::string at = text.substr(0, end);
    for (std::size_t start = end + 1; (end = text.find('\0', start)) != std::string::npos; start = end + 1)
        folders.AddFile(JoinName(at, std::string_view(text).substr(start, end - start), PathStyle::Posix));
    return folders;
}

}  // namespace

Folders& SystemFolders() {
    static ListedFolders folders = PickedFolder();
    return folders;
}

}  // namespace w7p::disk
