#pragma once
// Folders known only by the names of their files, as a browser knows a folder the user
// picked: each path given names a file, and every folder on its way.
#include <map>
#include <string>
#include <vector>

#include "disk/folders.h"
#include "disk/local_path.h"

namespace w7p::disk {

// The folders as given, or as Windows (and Wine) has them: a name that holds U+FFFD is one
// that it could not show, and Kind finds a file under any letter case.
enum class ListedAs : std::uint8_t { Given, Windows };

class ListedFolders : public Folders {
public:
    explicit ListedFolders(PathStyle style, ListedAs as = ListedAs::Given) : style_(style), as_(as) {}
    // An absolute path of a file.
    void AddFile(const std::string& path);
    // A folder that cannot be read: it is there, but lists nothing.
    void AddUnreadableFolder(const std::string& path);

    FolderListing List(const std::string& folder) override;
    NameKind Kind(const std::string& path) override;
    bool KindIgnoresCase() const override { return as_ == ListedAs::Windows; }

private:
    void Add(const std::string& path, NameKind kind);
    PathStyle style_;
    ListedAs as_;
    std::map<std::string, NameKind> kinds_;
    std::map<std::string, FolderListing> names_;
    std::map<std::string, bool> unreadable_;
};

}  // namespace w7p::disk
