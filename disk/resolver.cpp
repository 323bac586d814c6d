#include "disk/resolver.h"

#include <algorithm>
#include <set>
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

struct Resolver::Folder {
    FolderListing listing;
    std::unordered_multimap<std::string, std::uint32_t> byKey;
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
    const std::vector<FolderName>& names = slot->listing.names;
    slot->byKey.reserve(names.size());
    for (std::uint32_t i = 0; i < names.size(); ++i) slot->byKey.emplace(Key(names[i].name), i);
    return *slot;
}

Resolution Resolver::Look(const std::string& path) {
    if (!folders_.KindIgnoresCase() && folders_.Kind(path) == NameKind::File) return {EntryState::Found, path, {}};
    SplitPath split = Split(path, style_);
    if (split.components.empty() || split.root.empty()) return {};
    const std::string name = std::move(split.components.back());
    split.components.pop_back();

    // The names in one folder that spell component, of the kind asked for; the exact name
    // alone when it is there.
    auto spellings = [this](const std::string& folder, const std::string& component, NameKind kind,
                            std::vector<std::string>& out) {
        const Folder& listed = Listed(folder);
        const auto [from, to] = listed.byKey.equal_range(Key(component));
        const std::size_t before = out.size();
        for (auto it = from; it != to; ++it) {
            const FolderName& found = listed.listing.names[it->second];
            if (found.kind != kind) continue;
            if (found.name == component) {
                out.resize(before);
                out.push_back(JoinName(folder, found.name, style_));
                return;
            }
            out.push_back(JoinName(folder, found.name, style_));
        }
    };

    const std::string written = Joined(split, style_);
    auto placed = placedFolders_.find(written);
    if (placed == placedFolders_.end()) {
        std::vector<std::string> here{split.root};
        for (const std::string& component : split.components) {
            std::vector<std::string> next;
            for (const std::string& folder : here) {
                spellings(folder, component, NameKind::Folder, next);
                if (next.size() >= kMostCandidates) break;
            }
            here = std::move(next);
            if (here.empty()) break;
        }
        placed = placedFolders_.emplace(written, std::move(here)).first;
    }

    std::vector<std::string> found;
    for (const std::string& folder : placed->second) {
        spellings(folder, name, NameKind::File, found);
        if (found.size() >= kMostCandidates) break;
    }
    if (found.empty()) return {};
    if (found.size() > 1) return Ambiguous(std::move(found));
    // Found by its own spelling where the system said it is not: a folder that lets its
    // names be read but not looked up, say.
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
