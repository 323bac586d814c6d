#include "disk/resolver.h"

#include <algorithm>
#include <set>
#include <span>
#include <unordered_set>
#include <utility>

namespace w7p::disk {
namespace {

// Past this many ways of spelling one path, it is ambiguous enough: no more are sought.
constexpr std::size_t kMostCandidates = 32;

// One key of a name and the keys of its folders; no name holds a zero byte.
std::string Composed(const std::string& name, const std::string& album, const std::string& artist) {
    std::string key = name;
    key += '\0';
    key += album;
    key += '\0';
    key += artist;
    return key;
}

bool IsRootOnly(std::string_view folder) { return !folder.empty() && (folder.back() == '/' || folder.back() == '\\'); }

Resolution Ambiguous(std::vector<std::string> candidates) {
    std::sort(candidates.begin(), candidates.end());
    return {EntryState::Ambiguous, {}, std::move(candidates)};
}

}  // namespace

const char* StateName(EntryState state) {
    switch (state) {
        case EntryState::Found: return "found";
        case EntryState::Respelled: return "respelled";
        case EntryState::Relinked: return "relinked";
        case EntryState::Missing: return "missing";
        case EntryState::Ambiguous: return "ambiguous";
        case EntryState::Remote: return "remote";
    }
    return "missing";
}

// A folder's names and their keys, the keys end to end in one text and sorted in a table
// beside it: a few allocations a folder, not a few a name.
struct Resolver::Folder {
    FolderListing listing;
    std::string keys;
    struct Keyed {
        std::uint32_t at, size, name;
    };
    std::vector<Keyed> sorted;

    std::string_view KeyOf(const Keyed& k) const { return std::string_view(keys).substr(k.at, k.size); }
    // The names whose key is key.
    std::span<const Keyed> Named(std::string_view key) const {
        const auto [from, to] = std::equal_range(
            sorted.begin(), sorted.end(), key, Compare{this});
        return {from, to};
    }
    struct Compare {
        const Folder* folder;
        bool operator()(const Keyed& a, std::string_view b) const { return folder->KeyOf(a) < b; }
        bool operator()(std::string_view a, const Keyed& b) const { return a < folder->KeyOf(b); }
        bool operator()(const Keyed& a, const Keyed& b) const { return folder->KeyOf(a) < folder->KeyOf(b); }
    };
};

struct Resolver::Walked {
    struct WalkedFolder {
        std::string path, key;  // key: of its own name
        std::uint32_t parent;
    };
    struct File {
        std::uint32_t folder;
        std::string name;
    };
    std::vector<WalkedFolder> folders;
    std::vector<File> files;
    // The files by the key of their name alone, and with their album's (parent's), their
    // artist's (grandparent's) or both, so that a name that many albums hold (01 Intro.mp3)
    // finds its best candidates at once.
    using Index = std::unordered_map<std::string, std::vector<std::uint32_t>>;
    Index byName, byAlbum, byArtist, byBoth;
    std::set<std::pair<std::uint64_t, std::uint64_t>> seen;
    std::unordered_set<std::string> seenUnidentified;
};

Resolver::Resolver(Folders& folders, const NameKeys& keys, PathStyle style)
    : folders_(folders), keys_(keys), style_(style) {}

Resolver::~Resolver() = default;

const Resolver::Folder& Resolver::Listed(const std::string& path) {
    std::unique_ptr<Folder>& slot = listed_[path];
    if (slot) return *slot;
    slot = std::make_unique<Folder>();
    slot->listing = folders_.List(path);
    // A folder that is not there (a drive of another machine) is only missing.
    if (!slot->listing.listed && folders_.Kind(path) == NameKind::Folder)
        unreadable_.push_back(path + ": " + slot->listing.error);
    Folder& folder = *slot;
    const std::vector<FolderName>& names = folder.listing.names;
    folder.sorted.reserve(names.size());
    for (std::uint32_t i = 0; i < names.size(); ++i) {
        const std::string key = Key(names[i].name);
        folder.sorted.push_back({static_cast<std::uint32_t>(folder.keys.size()), static_cast<std::uint32_t>(key.size()), i});
        folder.keys += key;
    }
    std::sort(folder.sorted.begin(), folder.sorted.end(), Folder::Compare{&folder});
    return folder;
}

void Resolver::Spellings(const std::string& folder, const std::string& component, NameKind kind,
                         std::vector<std::string>& out) {
    const Folder& listed = Listed(folder);
    const std::size_t before = out.size();
    for (const Folder::Keyed& named : listed.Named(Key(component))) {
        const FolderName& found = listed.listing.names[named.name];
        if (found.kind != kind) continue;
        if (found.name == component) {
            out.resize(before);
            out.push_back(JoinName(folder, found.name, style_));
            return;
        }
        out.push_back(JoinName(folder, found.name, style_));
    }
}

const std::vector<std::string>& Resolver::Placed(std::string_view folder) {
    if (const auto placed = placedFolders_.find(folder); placed != placedFolders_.end()) return placed->second;
    std::vector<std::string> here;
    const std::string_view parent = ParentOf(folder, style_);
    if (parent == folder || (folders_.KindIgnoresCase() ? false : folders_.Kind(std::string(folder)) == NameKind::Folder)) {
        // A root, or a folder there as it is written: the folders above it need no listing.
        here.emplace_back(folder);
    } else if (!parent.empty()) {
        const std::string name(folder.substr(parent.size() + (IsRootOnly(parent) ? 0 : 1)));
        for (const std::string& above : Placed(parent)) {
            Spellings(above, name, NameKind::Folder, here);
            if (here.size() >= kMostCandidates) break;
        }
    }
    return placedFolders_.emplace(std::string(folder), std::move(here)).first->second;
}

Resolution Resolver::Look(const std::string& path) {
    // path is tidy: its folder is what stands before its last separator.
    const std::string_view folderText = ParentOf(path, style_);
    const std::size_t nameAt = folderText.size() + (IsRootOnly(folderText) ? 0 : 1);
    if (folderText.empty() || nameAt >= path.size()) return {};
    const std::string name = path.substr(nameAt);
    const bool statusTells = !folders_.KindIgnoresCase();
    // Most entries are spelled as on disk: one look at the file then, and no listing. Once
    // its folder is listed, the listing answers.
    if (statusTells && !placedFolders_.contains(folderText) && folders_.Kind(path) == NameKind::File)
        return {EntryState::Found, path, {}};

    std::vector<std::string> found;
    for (const std::string& folder : Placed(folderText)) {
        Spellings(folder, name, NameKind::File, found);
        if (found.size() >= kMostCandidates) break;
    }
    // A folder may let its files be looked at but not listed.
    if (found.empty() && statusTells && folders_.Kind(path) == NameKind::File) return {EntryState::Found, path, {}};
    if (found.empty()) return {};
    if (found.size() > 1) return Ambiguous(std::move(found));
    const EntryState state = found.front() == path ? EntryState::Found : EntryState::Respelled;
    return {state, std::move(found.front()), {}};
}

void Resolver::AddRelinkFolder(const std::string& folder, const WalkProgress& progress) {
    if (!walked_) walked_ = std::make_unique<Walked>();
    Walked& w = *walked_;
    const std::string tidy = Joined(Split(folder, style_), style_);
    const SplitPath split = Split(tidy, style_);
    w.folders.push_back({tidy, split.components.empty() ? std::string() : Key(split.components.back()),
                         UINT32_MAX});
    std::vector<std::uint32_t> pending{static_cast<std::uint32_t>(w.folders.size() - 1)};
    std::size_t walkedCount = 0;
    while (!pending.empty()) {
        const std::uint32_t at = pending.back();
        pending.pop_back();
        const std::string path = w.folders[at].path;
        FolderListing listing = folders_.List(path);
        if (!listing.listed) {
            unreadable_.push_back(path + ": " + listing.error);
            continue;
        }
        const bool again = listing.identified ? !w.seen.emplace(listing.device, listing.node).second
                                              : !w.seenUnidentified.insert(path).second;
        if (again) continue;
        for (FolderName& entry : listing.names) {
            if (entry.kind == NameKind::Folder) {
                w.folders.push_back({JoinName(path, entry.name, style_), Key(entry.name), at});
                pending.push_back(static_cast<std::uint32_t>(w.folders.size() - 1));
            } else if (entry.kind == NameKind::File) {
                const auto file = static_cast<std::uint32_t>(w.files.size());
                const std::string name = Key(entry.name);
                const std::string& album = w.folders[at].key;
                const std::uint32_t up = w.folders[at].parent;
                w.byName[name].push_back(file);
                w.byAlbum[Composed(name, album, {})].push_back(file);
                if (up != UINT32_MAX) {
                    w.byArtist[Composed(name, {}, w.folders[up].key)].push_back(file);
                    w.byBoth[Composed(name, album, w.folders[up].key)].push_back(file);
                }
                w.files.push_back({at, std::move(entry.name)});
            }
        }
        ++walkedCount;
        if (progress) progress(walkedCount, w.files.size());
    }
}

bool Resolver::Relinking() const { return walked_ != nullptr; }

Resolution Resolver::Relink(const std::string& path, PathStyle pathStyle) {
    if (!walked_) return {};
    const Walked& w = *walked_;
    const SplitPath split = Split(path, pathStyle);
    const std::vector<std::string>& parts = split.components;
    if (parts.empty()) return {};
    const std::string name = Key(parts.back());
    // The album's folder counts for more than the artist's, which counts for more than none.
    const std::string album = parts.size() >= 2 ? Key(parts[parts.size() - 2]) : std::string();
    const std::string artist = parts.size() >= 3 ? Key(parts[parts.size() - 3]) : std::string();
    const std::vector<std::uint32_t>* best = nullptr;
    auto look = [&best](const Walked::Index& index, const std::string& key) {
        if (best) return;
        const auto found = index.find(key);
        if (found != index.end()) best = &found->second;
    };
    if (!album.empty() && !artist.empty()) look(w.byBoth, Composed(name, album, artist));
    if (!album.empty()) look(w.byAlbum, Composed(name, album, {}));
    if (!artist.empty()) look(w.byArtist, Composed(name, {}, artist));
    look(w.byName, name);
    if (!best) return {};
    std::vector<std::string> chosen;
    for (std::uint32_t index : *best) {
        chosen.push_back(JoinName(w.folders[w.files[index].folder].path, w.files[index].name, style_));
        if (chosen.size() == kMostCandidates) break;
    }
    if (chosen.size() > 1) return Ambiguous(std::move(chosen));
    return {EntryState::Relinked, std::move(chosen.front()), {}};
}

std::vector<std::string> Resolver::TakeUnreadable() { return std::exchange(unreadable_, {}); }

}  // namespace w7p::disk
