// The page's disk: the folder that the user picked, known only by its files' names, which
// the browser gives, at the place that the user says it has on the computer that plays the
// playlists: a POSIX path, or a Windows one, whose style the disk then has. Without one, the
// page has no folders: every entry looked up is missing.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "disk/listed_folders.h"
#include "disk/system.h"

namespace w7p::disk {
namespace {

// Names the file (w7p_runner.js writes it) that holds, each ended by a NUL (which no name
// holds, where a line end may): where the folder is, a full path, then its files' paths below it.
constexpr const char* kListingVariable = "W7P_PAGE_FOLDER";

struct Picked {
    std::string text;  // the listing as the file holds it
    PathStyle style = PathStyle::Posix;
};

const Picked& Listing() {
    static const Picked picked = [] {
        Picked p;
        const char* file = std::getenv(kListingVariable);
        if (!file) return p;
        std::ifstream in(file, std::ios::binary);
        p.text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        p.style = FullPathStyle(p.text.substr(0, p.text.find('\0'))).value_or(PathStyle::Posix);
        return p;
    }();
    return picked;
}

ListedFolders PickedFolder() {
    const Picked& picked = Listing();
    // At a Windows place the folder is as Windows has it: a name in another case is there.
    ListedFolders folders(picked.style, picked.style == PathStyle::Windows ? ListedAs::Windows : ListedAs::Given);
    const std::string& text = picked.text;
    std::size_t end = text.find('\0');
    if (end == std::string::npos) return folders;
    const std::string at = text.substr(0, end);
    for (std::size_t start = end + 1; (end = text.find('\0', start)) != std::string::npos; start = end + 1)
        folders.AddFile(JoinName(at, std::string_view(text).substr(start, end - start), picked.style));
    return folders;
}

}  // namespace

PathStyle SystemPathStyle() { return Listing().style; }

Folders& SystemFolders() {
    static ListedFolders folders = PickedFolder();
    return folders;
}

// The module's own folder, where the page puts the playlists.
std::string CurrentFolder() {
    std::string folder(4096, '\0');
    if (!getcwd(folder.data(), folder.size())) return "/";
    folder.resize(std::strlen(folder.c_str()));
    return folder;
}

}  // namespace w7p::disk
