#pragma once
// Looking a playlist's entries up in the folders of this machine: as written, else under
// another spelling of each component (letter case, normalization form), else, with folders
// to relink against, by file name anywhere under them.
#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "disk/folders.h"
#include "disk/local_path.h"
#include "disk/name_keys.h"

namespace w7p::disk {

enum class EntryState { Found, Respelled, Relinked, Missing, Ambiguous, Remote };

// Every state, in the order that check counts them.
inline constexpr std::array kEntryStates{EntryState::Found,   EntryState::Respelled, EntryState::Relinked,
                                         EntryState::Missing, EntryState::Ambiguous, EntryState::Remote};

const char* StateName(EntryState state);

struct Resolution {
    EntryState state = EntryState::Missing;
    std::string disk;                     // the path on disk, when there is one
    std::vector<std::string> candidates;  // when ambiguous, sorted
    // When missing: where the entry may be under a name that the system could not show
    // (a file or a folder on its way), as the system shows it.
    std::string unshown;
};

// Called as a walk goes, after each folder.
using WalkProgress = std::function<void(std::size_t folders, std::size_t files)>;

class Resolver {
public:
    Resolver(Folders& folders, PathStyle style);
    ~Resolver();

    // path absolute and tidy (PlaceEntry). Each folder is read once, however many lookups
    // pass through it.
    Resolution Look(const std::string& path);

    // Walks each folder, following links; a folder reached twice is walked once.
    void AddRelinkFolder(const std::string& folder, const WalkProgress& progress = {});
    bool Relinking() const;
    // path is missing as it is and respelled: found by its file name under the relink
    // folders, the candidate whose folders match path's (album, then artist) preferred.
    // path may be a path of the other system.
    Resolution Relink(const std::string& path, PathStyle pathStyle);

    // The folders that could not be read, with the reason, each once: "FOLDER: REASON".
    std::vector<std::string> TakeUnreadable();

private:
    struct Folder;
    struct Walked;
    const Folder& Listed(const std::string& path);
    // The names in folder that spell component (the exact one alone when it is there),
    // joined to it, onto out; the first name that may spell it but that the system could
    // not show into unshown, when that is empty.
    void Spellings(const std::string& folder, std::string_view component, NameKind kind,
                   std::vector<std::string>& out, std::string& unshown);
    // Where a folder as written is on disk: each of its spellings.
    const std::vector<std::string>& Placed(std::string_view folder);
    // A folder known to be nowhere, under no spelling: nothing in it is looked at (the
    // folders of a moved tree).
    bool Nowhere(std::string_view folder) const;
    // False for a folder known not to be there as it is written: nor is anything in it then,
    // so that neither needs a look at its file status.
    bool MayBeAsWritten(std::string_view folder) const;
    std::string Key(std::string_view name) const { return NameKey(name); }

    Folders& folders_;
    PathStyle style_;
    // Looked up by the texts of paths, without a copy.
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    template <typename T>
    using ByText = std::unordered_map<std::string, T, TextHash, std::equal_to<>>;

    ByText<std::unique_ptr<Folder>> listed_;
    // A folder of an entry as written, and where it is on disk: most entries share theirs.
    ByText<std::vector<std::string>> placedFolders_;
    // A folder of an entry that is nowhere, and where it may be under a name that the system
    // could not show (Resolution::unshown).
    ByText<std::string> unshownFolders_;
    Resolution Unshown(std::string_view folder) const;
    std::unique_ptr<Walked> walked_;
    // Each folder that could not be read, said once whether a walk or a lookup met it.
    void NoteUnreadable(const std::string& folder, const std::string& error);
    std::vector<std::string> unreadable_;
    std::unordered_set<std::string> unreadableSeen_;
};

}  // namespace w7p::disk
