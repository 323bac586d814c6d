#include "disk/resolver.h"

#include <algorithm>
#include <set>
#include <span>
#include <unordered_set>
#include <utility>

#include "formats/utf8.h"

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

// name as a system of UTF-16 names shows the name of these bytes: each run of bytes that is
// no UTF-8 as one U+FFFD.
std::string AsShown(std::string_view name) {
    std::string shown;
    for (std::size_t i = 0, length; i < name.size(); i += length) {
        if (NextUtf8(name, i, length)) {
            shown.append(name.substr(i, length));
        } else {
            shown.append("\xEF\xBF\xBD");
        }
    }
    return shown;
}

Resolution Ambiguous(std::vector<std::string> candidates) {
    std::sort(candidates.begin(), candidates.end());
    return {EntryState::Ambiguous, {}, std::move(candidates), {}};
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
    bool anyUnshown = false;  // a name that the system could not show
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

// Hashes, each with the first of its items, which lead on to the others: each item keeps
// the next of its hash (+ 1; 0: the last) where Add is told.
struct Chains {
    struct Slot {
        std::uint64_t hash;
        std::uint32_t head;  // an item, + 1; 0: the slot is free
    };
    std::vector<Slot> slots;
    std::size_t used = 0;

    // The first item of hash, + 1; 0: none.
    std::uint32_t Head(std::uint64_t hash) const { return slots.empty() ? 0 : slots[At(hash)].head; }
    void Add(std::uint64_t hash, std::uint32_t item, std::uint32_t& next) {
        // Twice the slots of the hashes, at least, and no more than that: many items may
        // share a hash, and a table that fits the caches is read faster.
        if ((used + 1) * 2 > slots.size()) Grow();
        Slot& slot = slots[At(hash)];
        used += slot.head == 0;
        slot.hash = hash;
        next = slot.head;
        slot.head = item + 1;
    }
    void Clear() { slots.clear(), used = 0; }

private:
    std::size_t At(std::uint64_t hash) const {
        const std::size_t mask = slots.size() - 1;
        std::size_t at = hash & mask;
        while (slots[at].head != 0 && slots[at].hash != hash) at = (at + 1) & mask;
        return at;
    }
    void Grow() {
        std::vector<Slot> old = std::exchange(slots, std::vector<Slot>(std::max<std::size_t>(16, slots.size() * 2)));
        for (const Slot& slot : old)
            if (slot.head != 0) slots[At(slot.hash)] = slot;
    }
};

struct Resolver::Walked {
    struct WalkedFolder {
        std::string path, key;  // key: of its own name
        std::uint32_t parent;
        std::uint64_t hash;                      // of key
        std::uint32_t firstFile = 0, files = 0;  // its files, sorted by hash
        std::uint32_t nextPair = 0;              // in pairs
    };
    struct File {
        std::uint64_t hash;  // of its name's key
        std::uint32_t folder;
        std::uint32_t nameAt, nameSize;  // in names
        std::uint32_t next[3];           // in files' chains, one for each By
        bool shown;                      // FolderListing::Name::shown
    };
    // What a file is looked for by, when its album's (its folder's) name and its artist's
    // (the folder above) do not both match: its name with the album's, with the artist's,
    // or alone, so that a name that many albums hold (01 Intro.mp3) finds its best
    // candidates at once.
    enum By : std::uint8_t { kName, kAlbum, kArtist };
    // The keys of an entry's file name, album and artist ("" where it has none), and the
    // components they are of: consecutive entries mostly share their album and artist.
    struct Sought {
        std::string name, album, artist;
        std::string albumWritten, artistWritten;
        std::uint64_t nameHash = 0, albumHash = 0, artistHash = 0;
    };

    std::vector<WalkedFolder> folders;
    std::vector<File> files;
    std::string names;  // the files' names, end to end: a few allocations, not one a file
    bool anyUnshown = false;  // a file whose name the system could not show
    // The folders by their name's and their parent's (album and artist), as they are walked;
    // the files by each By, once they are first looked for so.
    Chains pairs, chains;
    bool chained = true;
    Sought sought;
    std::set<std::pair<std::uint64_t, std::uint64_t>> seen;
    std::unordered_set<std::string> seenUnidentified;

    static std::uint64_t Hash(std::string_view key) { return std::hash<std::string_view>{}(key); }
    static std::uint64_t Mixed(By by, std::uint64_t name, std::uint64_t album, std::uint64_t artist) {
        std::uint64_t h = (by + 1) * 0x9E3779B97F4A7C15u;
        for (std::uint64_t part : {name, album, artist}) h = (h ^ part) * 0xFF51AFD7ED558CCDu + (h >> 29);
        return h;
    }
    static std::uint64_t PairHash(std::uint64_t album, std::uint64_t artist) { return Mixed(kName, 0, album, artist); }

    std::string_view NameOf(const File& file) const {
        return std::string_view(names).substr(file.nameAt, file.nameSize);
    }
    static bool Is(const WalkedFolder& folder, const std::string& key, std::uint64_t hash) {
        return folder.hash == hash && folder.key == key;
    }
    bool HasArtist(const WalkedFolder& album, const Sought& s) const {
        return album.parent != UINT32_MAX && Is(folders[album.parent], s.artist, s.artistHash);
    }

    void AddFolder(std::string path, std::string key, std::uint32_t parent) {
        const std::uint64_t hash = Hash(key);
        const auto at = static_cast<std::uint32_t>(folders.size());
        folders.push_back({std::move(path), std::move(key), parent, hash});
        if (parent != UINT32_MAX) pairs.Add(PairHash(hash, folders[parent].hash), at, folders[at].nextPair);
    }
    void AddFile(std::uint32_t folder, std::string_view name, std::uint64_t nameHash, bool shown) {
        files.push_back({nameHash, folder, static_cast<std::uint32_t>(names.size()),
                         static_cast<std::uint32_t>(name.size()), {}, shown});
        names += name;
        chained = false;
        anyUnshown = anyUnshown || !shown;
    }
    // After the files of folder are added.
    void SortFiles(std::uint32_t folder, std::uint32_t first) {
        folders[folder].firstFile = first;
        folders[folder].files = static_cast<std::uint32_t>(files.size() - first);
        std::sort(files.begin() + first, files.end(), [](const File& a, const File& b) { return a.hash < b.hash; });
    }

    // The files named as sought in the folders named as its album under folders named as its artist.
    std::vector<std::uint32_t> FindInAlbums() const {
        std::vector<std::uint32_t> found;
        for (std::uint32_t at = pairs.Head(PairHash(sought.albumHash, sought.artistHash)); at != 0;
             at = folders[at - 1].nextPair) {
            const WalkedFolder& album = folders[at - 1];
            if (!Is(album, sought.album, sought.albumHash) || !HasArtist(album, sought)) continue;
            const auto from = files.begin() + album.firstFile, to = from + album.files;
            auto file = std::lower_bound(from, to, sought.nameHash,
                                         [](const File& f, std::uint64_t hash) { return f.hash < hash; });
            for (; file != to && file->hash == sought.nameHash; ++file)
                if (HasNameKey(NameOf(*file), sought.name))
                    found.push_back(static_cast<std::uint32_t>(file - files.begin()));
        }
        return found;
    }

    std::uint64_t HashBy(By by, std::uint64_t name, std::uint64_t album, std::uint64_t artist) const {
        return Mixed(by, name, by == kAlbum ? album : 0, by == kArtist ? artist : 0);
    }
    void Chain() {
        chains.Clear();
        for (std::uint32_t i = 0; i < files.size(); ++i) {
            File& file = files[i];
            const WalkedFolder& album = folders[file.folder];
            const std::uint64_t artist = album.parent == UINT32_MAX ? 0 : folders[album.parent].hash;
            for (By by : {kName, kAlbum, kArtist})
                if (by != kArtist || album.parent != UINT32_MAX)
                    chains.Add(HashBy(by, file.hash, album.hash, artist), i, file.next[by]);
        }
        chained = true;
    }
    // The files that match by, the hash's rare namesakes left out.
    std::vector<std::uint32_t> Find(By by) {
        if (!chained) Chain();
        std::vector<std::uint32_t> found;
        for (std::uint32_t at = chains.Head(HashBy(by, sought.nameHash, sought.albumHash, sought.artistHash)); at != 0;
             at = files[at - 1].next[by]) {
            const File& file = files[at - 1];
            const WalkedFolder& album = folders[file.folder];
            const bool same = file.hash == sought.nameHash &&
                              (by != kAlbum || Is(album, sought.album, sought.albumHash)) &&
                              (by != kArtist || HasArtist(album, sought)) &&
                              HasNameKey(NameOf(file), sought.name);
            if (same) found.push_back(at - 1);
        }
        return found;
    }
};

Resolver::Resolver(Folders& folders, PathStyle style) : folders_(folders), style_(style) {}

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
    const FolderListing& listing = folder.listing;
    folder.sorted.reserve(listing.names.size());
    folder.keys.reserve(listing.text.size());  // as long as the names, where they are ASCII
    for (std::uint32_t i = 0; i < listing.names.size(); ++i) {
        const auto at = static_cast<std::uint32_t>(folder.keys.size());
        AppendNameKey(listing.NameOf(listing.names[i]), folder.keys);
        folder.sorted.push_back({at, static_cast<std::uint32_t>(folder.keys.size() - at), i});
        folder.anyUnshown = folder.anyUnshown || !listing.names[i].shown;
    }
    std::sort(folder.sorted.begin(), folder.sorted.end(), Folder::Compare{&folder});
    return folder;
}

void Resolver::Spellings(const std::string& folder, std::string_view component, NameKind kind,
                         std::vector<std::string>& out, std::string& unshown) {
    const Folder& listed = Listed(folder);
    const std::size_t before = out.size();
    for (const Folder::Keyed& named : listed.Named(Key(component))) {
        const FolderListing::Name& found = listed.listing.names[named.name];
        if (found.kind != kind) continue;
        const std::string_view name = listed.listing.NameOf(found);
        if (!found.shown) {
            if (unshown.empty()) unshown = JoinName(folder, name, style_);
        } else if (name == component) {
            out.resize(before);
            out.push_back(JoinName(folder, name, style_));
            return;
        } else {
            out.push_back(JoinName(folder, name, style_));
        }
    }
    // A component that is no UTF-8 may be the bytes of a name that the system shows with a
    // replacement character, as it shows no other name: never found so, but said.
    if (!listed.anyUnshown || !unshown.empty() || IsUtf8(component)) return;
    for (const Folder::Keyed& named : listed.Named(Key(AsShown(component)))) {
        const FolderListing::Name& found = listed.listing.names[named.name];
        if (found.kind == kind && !found.shown) {
            unshown = JoinName(folder, listed.listing.NameOf(found), style_);
            return;
        }
    }
}

bool Resolver::Nowhere(std::string_view folder) const {
    const auto placed = placedFolders_.find(folder);
    return placed != placedFolders_.end() && placed->second.empty();
}

bool Resolver::MayBeAsWritten(std::string_view folder) const {
    const auto placed = placedFolders_.find(folder);
    return placed == placedFolders_.end() ||
           std::find(placed->second.begin(), placed->second.end(), folder) != placed->second.end();
}

Resolution Resolver::Unshown(std::string_view folder) const {
    Resolution missing;
    if (const auto unshown = unshownFolders_.find(folder); unshown != unshownFolders_.end())
        missing.unshown = unshown->second;
    return missing;
}

const std::vector<std::string>& Resolver::Placed(std::string_view folder) {
    if (const auto placed = placedFolders_.find(folder); placed != placedFolders_.end()) return placed->second;
    const std::string_view parent = ParentOf(folder, style_);
    std::vector<std::string> here;
    std::string unshown;
    if (parent != folder && Nowhere(parent)) {
        unshown = Unshown(parent).unshown;
    } else if (parent == folder ||
               (!folders_.KindIgnoresCase() && MayBeAsWritten(parent) &&
                folders_.Kind(std::string(folder)) == NameKind::Folder)) {
        // A root, or a folder there as it is written: the folders above it need no listing.
        here.emplace_back(folder);
    } else if (!parent.empty()) {
        const std::string name(folder.substr(parent.size() + (IsRootOnly(parent) ? 0 : 1)));
        const std::vector<std::string>& parents = Placed(parent);
        for (const std::string& above : parents) {
            Spellings(above, name, NameKind::Folder, here, unshown);
            if (here.size() >= kMostCandidates) break;
        }
        if (parents.empty()) unshown = Unshown(parent).unshown;
    }
    if (here.empty() && !unshown.empty()) unshownFolders_.emplace(std::string(folder), std::move(unshown));
    return placedFolders_.emplace(std::string(folder), std::move(here)).first->second;
}

Resolution Resolver::Look(const std::string& path) {
    // path is tidy: its folder is what stands before its last separator.
    const std::string_view folderText = ParentOf(path, style_);
    const std::size_t nameAt = folderText.size() + (IsRootOnly(folderText) ? 0 : 1);
    if (folderText.empty() || nameAt >= path.size()) return {};
    const std::string_view name = std::string_view(path).substr(nameAt);
    const bool statusTells = !folders_.KindIgnoresCase();
    // Most entries are spelled as on disk: one look at the file then, and no listing. Once
    // its folder is listed, the listing answers.
    const auto known = placedFolders_.find(folderText);
    if (statusTells && known == placedFolders_.end() && MayBeAsWritten(ParentOf(folderText, style_)) &&
        folders_.Kind(path) == NameKind::File)
        return {EntryState::Found, path, {}, {}};
    const std::vector<std::string>& placed = known != placedFolders_.end() ? known->second : Placed(folderText);
    if (placed.empty()) return Unshown(folderText);

    std::vector<std::string> found;
    std::string unshown;
    for (const std::string& folder : placed) {
        Spellings(folder, name, NameKind::File, found, unshown);
        if (found.size() >= kMostCandidates) break;
    }
    // A folder there as written may let its files be looked at but not listed.
    if (found.empty() && statusTells && placed.size() == 1 && placed[0] == folderText &&
        !Listed(placed[0]).listing.listed && folders_.Kind(path) == NameKind::File)
        return {EntryState::Found, path, {}, {}};
    if (found.empty()) return {EntryState::Missing, {}, {}, std::move(unshown)};
    if (found.size() > 1) return Ambiguous(std::move(found));
    const EntryState state = found.front() == path ? EntryState::Found : EntryState::Respelled;
    return {state, std::move(found.front()), {}, {}};
}

void Resolver::AddRelinkFolder(const std::string& folder, const WalkProgress& progress) {
    if (!walked_) walked_ = std::make_unique<Walked>();
    Walked& w = *walked_;
    const std::string tidy = Joined(Split(folder, style_), style_);
    const SplitPath split = Split(tidy, style_);
    w.AddFolder(tidy, split.components.empty() ? std::string() : Key(split.components.back()), UINT32_MAX);
    std::vector<std::uint32_t> pending{static_cast<std::uint32_t>(w.folders.size() - 1)};
    std::size_t walkedCount = 0;
    std::string key;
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
        const auto firstFile = static_cast<std::uint32_t>(w.files.size());
        for (const FolderListing::Name& entry : listing.names) {
            const std::string_view name = listing.NameOf(entry);
            key.clear();
            AppendNameKey(name, key);
            // A folder whose name the system could not show may not be reached by it.
            if (entry.kind == NameKind::Folder && entry.shown) {
                w.AddFolder(JoinName(path, name, style_), key, at);
                pending.push_back(static_cast<std::uint32_t>(w.folders.size() - 1));
            } else if (entry.kind == NameKind::File) {
                w.AddFile(at, name, Walked::Hash(key), entry.shown);
            }
        }
        w.SortFiles(at, firstFile);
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
    Walked::Sought& sought = w.sought;
    const auto keyed = [this](std::string_view written, std::string& was, std::string& key, std::uint64_t& hash) {
        if (written == was && !was.empty()) return;
        was = written;
        key = written.empty() ? std::string() : Key(written);
        hash = Walked::Hash(key);
    };
    // The album's folder counts for more than the artist's, which counts for more than none.
    const auto matching = [&](std::string_view name, std::string_view album, std::string_view artist) {
        sought.name.clear();
        AppendNameKey(name, sought.name);
        sought.nameHash = Walked::Hash(sought.name);
        keyed(album, sought.albumWritten, sought.album, sought.albumHash);
        keyed(artist, sought.artistWritten, sought.artist, sought.artistHash);
        std::vector<std::uint32_t> best;
        if (parts >= 3) best = w.FindInAlbums();
        if (best.empty() && parts >= 2) best = w.Find(Walked::kAlbum);
        if (best.empty() && parts >= 3) best = w.Find(Walked::kArtist);
        if (best.empty()) best = w.Find(Walked::kName);
        return best;
    };
    const std::string_view album = parts >= 2 ? last[1] : std::string_view();
    const std::string_view artist = parts >= 3 ? last[2] : std::string_view();
    std::vector<std::uint32_t> best = matching(last[0], album, artist);
    // Components that are no UTF-8 may be the bytes of names that the system shows with
    // replacement characters (Spellings).
    if (best.empty() && w.anyUnshown && !(IsUtf8(last[0]) && IsUtf8(album) && IsUtf8(artist)))
        best = matching(AsShown(last[0]), AsShown(album), AsShown(artist));
    std::vector<std::string> chosen;
    std::string unshown;
    for (std::uint32_t index : best) {
        const Walked::File& file = w.files[index];
        std::string found = JoinName(w.folders[file.folder].path, w.NameOf(file), style_);
        if (!file.shown) {
            if (unshown.empty()) unshown = std::move(found);
            continue;
        }
        chosen.push_back(std::move(found));
        if (chosen.size() == kMostCandidates) break;
    }
    if (chosen.empty()) return {EntryState::Missing, {}, {}, std::move(unshown)};
    if (chosen.size() > 1) return Ambiguous(std::move(chosen));
    return {EntryState::Relinked, std::move(chosen.front()), {}, {}};
}

void Resolver::NoteUnreadable(const std::string& folder, const std::string& error) {
    if (unreadableSeen_.insert(folder).second) unreadable_.push_back(folder + ": " + error);
}

std::vector<std::string> Resolver::TakeUnreadable() { return std::exchange(unreadable_, {}); }

}  // namespace w7p::disk
