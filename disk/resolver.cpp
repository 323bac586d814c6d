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

bool IsRootOnly(std::string_view folder) { return !folder.empty() && (folder.back() == '/' || folder.back() == '\\'); }

// Up to three components from the end of path into last, the last first; how many. A path
// that "." or ".." would change is taken apart whole, into whole.
std::size_t LastComponents(std::string_view path, PathStyle style, std::string_view (&last)[3], SplitPath& whole) {
    auto separates = [style](char c) { return c == '/' || (style == PathStyle::Windows && c == '\\'); };
    std::size_t count = 0, end = path.size();
    while (count < 3 && end > 0) {
        std::size_t start = end;
        while (start > 0 && !separates(path[start - 1])) --start;
        const std::string_view part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") {
            whole = Split(path, style);
            const std::vector<std::string>& parts = whole.components;
            count = std::min<std::size_t>(3, parts.size());
            for (std::size_t i = 0; i < count; ++i) last[i] = parts[parts.size() - 1 - i];
            return count;
        }
        last[count++] = part;
        end = start > 0 ? start - 1 : 0;
        if (start == 0) break;
    }
    // A drive ("C:") is no folder of the entry's.
    if (count > 0 && style == PathStyle::Windows && last[count - 1].size() == 2 && last[count - 1][1] == ':') --count;
    return count;
}

Resolution Ambiguous(std::vector<std::string> candidates) {
    std::sort(candidates.begin(), candidates.end());
    return {EntryState::Ambiguous, {}, std::move(candidates)};
}

}  // namespace

const char* StateName(EntryState state) {
    switch (state) {
        case EntryState::Found:
            return "found";
        case EntryState::Respelled:
            return "respelled";
        case EntryState::Relinked:
            return "relinked";
        case EntryState::Missing:
            return "missing";
        case EntryState::Ambiguous:
            return "ambiguous";
        case EntryState::Remote:
            return "remote";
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
        const auto [from, to] = std::equal_range(sorted.begin(), sorted.end(), key, Compare{this});
        // By place and count: emscripten's library has no span from two vector iterators.
        return std::span<const Keyed>(sorted).subspan(static_cast<std::size_t>(from - sorted.begin()),
                                                      static_cast<std::size_t>(to - from));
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
        std::uint64_t hash;  // of key
    };
    struct File {
        std::uint32_t folder;
        std::string name;
        std::uint64_t hash;  // of its name's key, which is made again only to tell namesakes apart
    };
    // What a file is looked for by: its name alone, or with its album's (its folder's)
    // name, its artist's (the folder above) or both, so that a name that many albums hold
    // (01 Intro.mp3) finds its best candidates at once.
    enum By : std::uint64_t { kName = 1, kAlbum, kArtist, kBoth };

    std::vector<WalkedFolder> folders;
    std::vector<File> files;
    // Four hashes of each file, one for each By, and the file; and once all are in, a table
    // of the hashes, each with the first of its entries, which lead on (next) to the others.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> index;
    struct Slot {
        std::uint64_t hash;
        std::uint32_t head;  // an entry of index, + 1; 0: the slot is free
    };
    std::vector<Slot> table;
    std::vector<std::uint32_t> next;  // for each entry of index, the next of its hash, + 1
    bool built = false;
    std::set<std::pair<std::uint64_t, std::uint64_t>> seen;
    std::unordered_set<std::string> seenUnidentified;

    static std::uint64_t Hash(std::string_view key) { return std::hash<std::string_view>{}(key); }
    static std::uint64_t Mixed(By by, std::uint64_t name, std::uint64_t album, std::uint64_t artist) {
        std::uint64_t h = by * 0x9E3779B97F4A7C15u;
        for (std::uint64_t part : {name, album, artist}) h = (h ^ part) * 0xFF51AFD7ED558CCDu + (h >> 29);
        return h;
    }
    void Add(std::uint32_t folder, std::string name, std::uint64_t nameHash) {
        const auto file = static_cast<std::uint32_t>(files.size());
        const std::uint64_t album = folders[folder].hash;
        index.emplace_back(Mixed(kName, nameHash, 0, 0), file);
        index.emplace_back(Mixed(kAlbum, nameHash, album, 0), file);
        if (const std::uint32_t up = folders[folder].parent; up != UINT32_MAX) {
            index.emplace_back(Mixed(kArtist, nameHash, 0, folders[up].hash), file);
            index.emplace_back(Mixed(kBoth, nameHash, album, folders[up].hash), file);
        }
        files.push_back({folder, std::move(name), nameHash});
        built = false;
    }
    Slot& SlotOf(std::uint64_t hash) {
        const std::size_t mask = table.size() - 1;
        std::size_t at = hash & mask;
        while (table[at].head != 0 && table[at].hash != hash) at = (at + 1) & mask;
        return table[at];
    }
    void Build() {
        std::size_t size = 16;
        while (size < index.size() * 2) size *= 2;
        table.assign(size, {0, 0});
        next.assign(index.size(), 0);
        for (std::uint32_t i = 0; i < index.size(); ++i) {
            Slot& slot = SlotOf(index[i].first);
            slot.hash = index[i].first;
            next[i] = slot.head;
            slot.head = i + 1;
        }
        built = true;
    }
    // The files that match by, the hash's rare namesakes left out.
    std::vector<std::uint32_t> Find(By by, const std::string& name, const std::string& album, const std::string& artist,
                                    const NameKeys& keys) {
        if (!built) Build();
        const std::uint64_t nameHash = Hash(name);
        const std::uint64_t h = Mixed(by, nameHash, by == kAlbum || by == kBoth ? Hash(album) : 0,
                                      by == kArtist || by == kBoth ? Hash(artist) : 0);
        std::vector<std::uint32_t> found;
        for (std::uint32_t at = SlotOf(h).head; at != 0; at = next[at - 1]) {
            const std::uint32_t fileIndex = index[at - 1].second;
            const File& file = files[fileIndex];
            const WalkedFolder& parent = folders[file.folder];
            const bool same = file.hash == nameHash && ((by != kAlbum && by != kBoth) || parent.key == album) &&
                              ((by != kArtist && by != kBoth) ||
                               (parent.parent != UINT32_MAX && folders[parent.parent].key == artist)) &&
                              NameKey(file.name, keys) == name;
            if (same) found.push_back(fileIndex);
        }
        return found;
    }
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
        NoteUnreadable(path, slot->listing.error);
    Folder& folder = *slot;
    const std::vector<FolderName>& names = folder.listing.names;
    folder.sorted.reserve(names.size());
    for (std::uint32_t i = 0; i < names.size(); ++i) {
        const std::string key = Key(names[i].name);
        folder.sorted.push_back(
            {static_cast<std::uint32_t>(folder.keys.size()), static_cast<std::uint32_t>(key.size()), i});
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
    if (parent == folder ||
        (folders_.KindIgnoresCase() ? false : folders_.Kind(std::string(folder)) == NameKind::Folder)) {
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
    // A folder there as written may let its files be looked at but not listed.
    const std::vector<std::string>& placed = Placed(folderText);
    if (found.empty() && statusTells && placed.size() == 1 && placed[0] == folderText &&
        !Listed(placed[0]).listing.listed && folders_.Kind(path) == NameKind::File)
        return {EntryState::Found, path, {}};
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
    std::string key = split.components.empty() ? std::string() : Key(split.components.back());
    const std::uint64_t hash = Walked::Hash(key);
    w.folders.push_back({tidy, std::move(key), UINT32_MAX, hash});
    std::vector<std::uint32_t> pending{static_cast<std::uint32_t>(w.folders.size() - 1)};
    std::size_t walkedCount = 0;
    while (!pending.empty()) {
        const std::uint32_t at = pending.back();
        pending.pop_back();
        const std::string path = w.folders[at].path;
        FolderListing listing = folders_.List(path);
        if (!listing.listed) {
            NoteUnreadable(path, listing.error);
            continue;
        }
        const bool again = listing.identified ? !w.seen.emplace(listing.device, listing.node).second
                                              : !w.seenUnidentified.insert(path).second;
        if (again) continue;
        for (FolderName& entry : listing.names) {
            if (entry.kind == NameKind::Folder) {
                std::string key = Key(entry.name);
                const std::uint64_t hash = Walked::Hash(key);
                w.folders.push_back({JoinName(path, entry.name, style_), std::move(key), at, hash});
                pending.push_back(static_cast<std::uint32_t>(w.folders.size() - 1));
            } else if (entry.kind == NameKind::File) {
                const std::uint64_t hash = Walked::Hash(Key(entry.name));
                w.Add(at, std::move(entry.name), hash);
            }
        }
        ++walkedCount;
        if (progress) progress(walkedCount, w.files.size());
    }
}

bool Resolver::Relinking() const { return walked_ != nullptr; }

Resolution Resolver::Relink(const std::string& path, PathStyle pathStyle) {
    if (!walked_) return {};
    Walked& w = *walked_;
    std::string_view last[3];  // the file's name, its album's, its artist's
    SplitPath whole;
    const std::size_t parts = LastComponents(path, pathStyle, last, whole);
    if (parts == 0) return {};
    const std::string name = Key(last[0]);
    // The album's folder counts for more than the artist's, which counts for more than none.
    const std::string album = parts >= 2 ? Key(last[1]) : std::string();
    const std::string artist = parts >= 3 ? Key(last[2]) : std::string();
    std::vector<std::uint32_t> best;
    if (!album.empty() && !artist.empty()) best = w.Find(Walked::kBoth, name, album, artist, keys_);
    if (best.empty() && !album.empty()) best = w.Find(Walked::kAlbum, name, album, artist, keys_);
    if (best.empty() && !artist.empty()) best = w.Find(Walked::kArtist, name, album, artist, keys_);
    if (best.empty()) best = w.Find(Walked::kName, name, album, artist, keys_);
    if (best.empty()) return {};
    std::vector<std::string> chosen;
    for (std::uint32_t index : best) {
        chosen.push_back(JoinName(w.folders[w.files[index].folder].path, w.files[index].name, style_));
        if (chosen.size() == kMostCandidates) break;
    }
    if (chosen.size() > 1) return Ambiguous(std::move(chosen));
    return {EntryState::Relinked, std::move(chosen.front()), {}};
}

void Resolver::NoteUnreadable(const std::string& folder, const std::string& error) {
    if (unreadableSeen_.insert(folder).second) unreadable_.push_back(folder + ": " + error);
}

std::vector<std::string> Resolver::TakeUnreadable() { return std::exchange(unreadable_, {}); }

}  // namespace w7p::disk
