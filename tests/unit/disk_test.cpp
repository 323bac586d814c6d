#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "disk/listed_folders.h"
#include "disk/resolver.h"
#include "disk/system.h"

namespace w7p::disk {
namespace {

using State = EntryState;

// "Jóga" composed, and as a Mac writes it: o and the combining acute accent.
const std::string kComposed = "J\xC3\xB3ga.flac";
const std::string kDecomposed = "Jo\xCC\x81ga.flac";

// Holds names that differ only in case, Song.mp3 with song.mp3 and Twice with TWICE, for the
// ambiguous lookups. The literal with \xC3\x89 is split before dith because a hex escape would
// take the d as one more digit.
std::vector<std::string> MusicTree() {
    return {
        "/music/ABBA/Gold/01 Dancing Queen.mp3",
        "/music/Bj\xC3\xB6rk/Homogenic/" + kDecomposed,
        "/music/Sigur R\xC3\xB3s/( )/Untitled.ogg",
        "/music/\xC3\x89"
        "dith Piaf/Best/La Vie en rose.mp3",
        "/music/Hits/Song.mp3",
        "/music/Hits/song.mp3",
        "/music/Odd/\xFF\xFEname.mp3",
        "/music/Greek/\xCE\xA3\xCE\xA5\xCE\x9D\xCE\x9F\xCE\xA8\xCE\x97.mp3",  // ΣΥΝΟΨΗ
        "/music/Twice/a/Same.mp3",
        "/music/TWICE/a/Same.mp3",
    };
}

// Serves both Look and Relink. An empty disk goes with Missing; several lines go with Ambiguous,
// in the order the resolver gives its candidates.
struct LookupCase {
    std::string entry;
    State state;
    std::string disk;  // or the candidates, one a line
};

TEST(Resolver, LooksEntriesUpUnderEverySpellingOfTheirNames) {
    const LookupCase cases[] = {
        {"/music/ABBA/Gold/01 Dancing Queen.mp3", State::Found, "/music/ABBA/Gold/01 Dancing Queen.mp3"},
        {"/music/abba/gold/01 dancing queen.MP3", State::Respelled, "/music/ABBA/Gold/01 Dancing Queen.mp3"},
        {"/music/Bj\xC3\xB6rk/Homogenic/" + kComposed, State::Respelled,
         "/music/Bj\xC3\xB6rk/Homogenic/" + kDecomposed},
        // Both at once: the decomposed ö of "björk" in lower case.
        {"/music/bjo\xCC\x88rk/HOMOGENIC/J\xC3\x93GA.FLAC", State::Respelled,
         "/music/Bj\xC3\xB6rk/Homogenic/" + kDecomposed},
        // É and é: beyond ASCII.
        {"/music/\xC3\xA9"
         "dith piaf/best/la vie en rose.mp3",
         State::Respelled,
         "/music/\xC3\x89"
         "dith Piaf/Best/La Vie en rose.mp3"},
        {"/music/sigur r\xC3\x93s/( )/untitled.OGG", State::Respelled, "/music/Sigur R\xC3\xB3s/( )/Untitled.ogg"},
        // Final sigma and sigma fold alike.
        {"/music/greek/\xCF\x83\xCF\x85\xCE\xBD\xCE\xBF\xCF\x88\xCE\xB7.MP3", State::Respelled,
         "/music/Greek/\xCE\xA3\xCE\xA5\xCE\x9D\xCE\x9F\xCE\xA8\xCE\x97.mp3"},
        // The exact name wins over the other spelling beside it.
        {"/music/Hits/song.mp3", State::Found, "/music/Hits/song.mp3"},
        {"/music/hits/SONG.mp3", State::Ambiguous, "/music/Hits/Song.mp3\n/music/Hits/song.mp3"},
        {"/music/twice/A/same.mp3", State::Ambiguous, "/music/TWICE/a/Same.mp3\n/music/Twice/a/Same.mp3"},
        {"/music/Twice/A/same.mp3", State::Respelled, "/music/Twice/a/Same.mp3"},
        // Not valid UTF-8: only the same bytes match.
        {"/music/odd/\xFF\xFEname.mp3", State::Respelled, "/music/Odd/\xFF\xFEname.mp3"},
        {"/music/Odd/\xFF\xFENAME.mp3", State::Missing, ""},
        {"/music/ABBA/Gold/02 Waterloo.mp3", State::Missing, ""},
        {"/music/ABBA/Gold", State::Missing, ""},  // a folder is no entry
        {"/elsewhere/a.mp3", State::Missing, ""},
        {"/music/abba/GOLD/01 dancing queen.mp3/more.mp3", State::Missing, ""},
    };
    ListedFolders folders(PathStyle::Posix);
    for (const std::string& path : MusicTree()) folders.AddFile(path);
    Resolver resolver(folders, PathStyle::Posix);
    for (const LookupCase& c : cases) {
        const Resolution r = resolver.Look(c.entry);
        std::string got = r.disk;
        for (const std::string& candidate : r.candidates) got += (got.empty() ? "" : "\n") + candidate;
        EXPECT_EQ(r.state, c.state) << c.entry;
        EXPECT_EQ(got, c.disk) << c.entry;
    }
}

// The pairs of names of tests/fixtures/names.json, each the only file of a folder: looked up
// where it was, and relinked from elsewhere, each gives the answer of its row.
TEST(Resolver, FoldsNamesAsTheTableOfNamesSays) {
    std::ifstream in(W7P_FIXTURES "/names.json");
    const nlohmann::json rows = nlohmann::json::parse(in);
    ASSERT_FALSE(rows.empty());
    for (const nlohmann::json& row : rows) {
        const std::string onDisk = "/names/" + row[0].get<std::string>(), written = row[1], answer = row[2],
                          why = row[3];
        ListedFolders folders(PathStyle::Posix);
        folders.AddFile(onDisk);
        Resolver resolver(folders, PathStyle::Posix);
        resolver.AddRelinkFolder("/names");
        const Resolution looked = resolver.Look("/names/" + written);
        EXPECT_EQ(std::string(StateName(looked.state)), answer) << written << ": " << why;
        EXPECT_EQ(looked.disk, answer == "missing" ? "" : onDisk) << written;
        const Resolution relinked = resolver.Relink("/moved/" + written, PathStyle::Posix);
        EXPECT_EQ(std::string(StateName(relinked.state)), answer == "missing" ? "missing" : "relinked")
            << written << ": " << why;
    }
}

// Names as Wine lists a Linux folder's: caf\xE9.mp3 and Bj\xF6rk, which are not UTF-8, come
// with U+FFFD in place of their bytes, and what?.mp3 as it is, though no Windows name holds
// "?". No entry is found under such a name, whichever way it is written, but where one may
// be such a file or under such a folder, it says so.
TEST(Resolver, NamesTheSystemCannotShowAreSaidNeverFound) {
    const std::string kShown = "\xEF\xBF\xBD";
    ListedFolders folders(PathStyle::Windows, ListedAs::Windows);
    for (const std::string& path : std::vector<std::string>{"Z:\\Music\\Odd\\caf" + kShown + ".mp3",
                                                            "Z:\\Music\\Odd\\caf\xC3\xA9.mp3",
                                                            "Z:\\Music\\Bj" + kShown + "rk\\Song.mp3",
                                                            "Z:\\Music\\Odd\\what?.mp3"})
        folders.AddFile(path);
    Resolver resolver(folders, PathStyle::Windows);
    resolver.AddRelinkFolder("Z:\\Music");
    struct Case {
        std::string entry;
        State state;
        std::string disk, unshown;
    };
    const Case cases[] = {
        {"Z:\\Music\\Odd\\caf\xE9.mp3", State::Missing, "", "Z:\\Music\\Odd\\caf" + kShown + ".mp3"},
        {"Z:\\Music\\odd\\CAF\xE9.MP3", State::Missing, "", "Z:\\Music\\Odd\\caf" + kShown + ".mp3"},
        {"Z:\\Music\\Odd\\caf" + kShown + ".mp3", State::Missing, "", "Z:\\Music\\Odd\\caf" + kShown + ".mp3"},
        {"Z:\\Music\\Odd\\CAF\xC3\x89.mp3", State::Respelled, "Z:\\Music\\Odd\\caf\xC3\xA9.mp3", ""},
        {"Z:\\Music\\Odd\\cafe.mp3", State::Missing, "", ""},
        {"Z:\\Music\\Bj\xF6rk\\Song.mp3", State::Missing, "", "Z:\\Music\\Bj" + kShown + "rk"},
        {"Z:\\Music\\bj\xF6rk\\Live\\Song.mp3", State::Missing, "", "Z:\\Music\\Bj" + kShown + "rk"},
        {"Z:\\Music\\Bjork\\Song.mp3", State::Missing, "", ""},
        {"Z:\\Music\\Odd\\WHAT?.mp3", State::Missing, "", "Z:\\Music\\Odd\\what?.mp3"},
    };
    for (const Case& c : cases) {
        const Resolution r = resolver.Look(c.entry);
        EXPECT_EQ(r.state, c.state) << c.entry;
        EXPECT_EQ(r.disk, c.disk) << c.entry;
        EXPECT_EQ(r.unshown, c.unshown) << c.entry;
    }
    // Relinked by its file name: neither is the file under such a name found, nor anything
    // under such a folder, which is not walked.
    const Resolution moved = resolver.Relink("D:\\Old\\caf\xE9.mp3", PathStyle::Windows);
    EXPECT_EQ(moved.state, State::Missing);
    EXPECT_EQ(moved.unshown, "Z:\\Music\\Odd\\caf" + kShown + ".mp3");
    EXPECT_EQ(resolver.Relink("D:\\Old\\CAF\xC3\xA9.mp3", PathStyle::Windows).disk, "Z:\\Music\\Odd\\caf\xC3\xA9.mp3");
    const Resolution song = resolver.Relink("D:\\Old\\Song.mp3", PathStyle::Windows);
    EXPECT_EQ(song.state, State::Missing);
    EXPECT_EQ(song.unshown, "");

    // Given as they are (a POSIX disk), the same names are names like any other.
    ListedFolders posix(PathStyle::Posix);
    posix.AddFile("/music/caf" + kShown + ".mp3");
    Resolver bytes(posix, PathStyle::Posix);
    EXPECT_EQ(bytes.Look("/music/caf" + kShown + ".mp3").state, State::Found);
    EXPECT_EQ(bytes.Look("/music/caf\xE9.mp3").unshown, "");
}

// Counts the listings, to show that a folder is read once.
class CountingFolders : public ListedFolders {
public:
    using ListedFolders::ListedFolders;
    FolderListing List(const std::string& folder) override {
        ++lists[folder];
        return ListedFolders::List(folder);
    }
    std::map<std::string, int> lists;
};

// Counts the looks at single paths too, to show what a moved tree costs.
class LookingFolders : public CountingFolders {
public:
    using CountingFolders::CountingFolders;
    NameKind Kind(const std::string& path) override {
        ++looks;
        return CountingFolders::Kind(path);
    }
    int looks = 0;
};

// A folder is read once, and under one that is not there as written nothing is looked at
// as written: the looks are the first entry's, on its way up.
TEST(Resolver, ReadsEachFolderOnce) {
    LookingFolders folders(PathStyle::Windows);
    for (const char* album : {"Album", "Other"})
        for (int i = 0; i < 20; ++i)
            folders.AddFile(std::string("C:\\Music\\Artist\\") + album + "\\Track " + std::to_string(i) + ".mp3");
    Resolver resolver(folders, PathStyle::Windows);
    for (const char* album : {"album", "OTHER"})
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(resolver.Look(std::string("C:\\music\\ARTIST\\") + album + "\\track " + std::to_string(i) +
                                    ".MP3")
                          .state,
                      State::Respelled);
    for (const auto& [folder, count] : folders.lists) EXPECT_EQ(count, 1) << folder;
    EXPECT_EQ(folders.lists.size(), 5u);
    EXPECT_EQ(folders.looks, 4);
}

TEST(Resolver, RelinksByFileNameTheAlbumBeforeTheArtist) {
    ListedFolders folders(PathStyle::Posix);
    for (const char* path : {"/new/Queen/Greatest Hits/Bohemian Rhapsody.mp3", "/new/Queen/Live/Bohemian Rhapsody.mp3",
                             "/new/Covers/Greatest Hits/Bohemian Rhapsody.mp3", "/new/Various/Moved.mp3",
                             "/new/A/Twin.mp3", "/new/B/Twin.mp3"})
        folders.AddFile(path);
    folders.AddUnreadableFolder("/new/Locked");
    Resolver resolver(folders, PathStyle::Posix);
    std::size_t lastFiles = 0;
    resolver.AddRelinkFolder("/new", [&](std::size_t, std::size_t files) { lastFiles = files; });
    EXPECT_EQ(lastFiles, 6u);
    const std::vector<std::string> unreadable = resolver.TakeUnreadable();
    ASSERT_EQ(unreadable.size(), 1u);
    EXPECT_EQ(unreadable[0], "/new/Locked: permission denied");

    const LookupCase cases[] = {
        {"C:\\Music\\Queen\\Greatest Hits\\bohemian rhapsody.MP3", State::Relinked,
         "/new/Queen/Greatest Hits/Bohemian Rhapsody.mp3"},
        {"C:\\Music\\queen\\live\\Bohemian Rhapsody.mp3", State::Relinked, "/new/Queen/Live/Bohemian Rhapsody.mp3"},
        {"C:\\Music\\Other\\Greatest Hits\\Bohemian Rhapsody.mp3", State::Ambiguous,
         "/new/Covers/Greatest Hits/Bohemian Rhapsody.mp3\n/new/Queen/Greatest Hits/Bohemian Rhapsody.mp3"},
        {"C:\\Music\\Queen\\Other\\Bohemian Rhapsody.mp3", State::Ambiguous,
         "/new/Queen/Greatest Hits/Bohemian Rhapsody.mp3\n/new/Queen/Live/Bohemian Rhapsody.mp3"},
        {"C:\\Old\\moved.mp3", State::Relinked, "/new/Various/Moved.mp3"},
        {"C:\\Old\\Twin.mp3", State::Ambiguous, "/new/A/Twin.mp3\n/new/B/Twin.mp3"},
        {"C:\\Old\\Gone.mp3", State::Missing, ""},
        {"C:\\Music\\Queen\\Greatest Hits\\x\\..\\Bohemian Rhapsody.mp3", State::Relinked,
         "/new/Queen/Greatest Hits/Bohemian Rhapsody.mp3"},
        {"C:\\moved.mp3", State::Relinked, "/new/Various/Moved.mp3"},
    };
    for (const LookupCase& c : cases) {
        const Resolution r = resolver.Relink(c.entry, PathStyle::Windows);
        std::string got = r.disk;
        for (const std::string& candidate : r.candidates) got += (got.empty() ? "" : "\n") + candidate;
        EXPECT_EQ(r.state, c.state) << c.entry;
        EXPECT_EQ(got, c.disk) << c.entry;
    }
}

// A library whose albums share their names across artists and whose tracks share theirs
// across albums, as most do, moved whole: each entry finds its own file, by the album and
// the artist it was in.
TEST(Resolver, RelinksEachFileOfAMovedLibraryToItsOwnPlace) {
    constexpr int kArtists = 40, kAlbums = 12, kTracks = 6;
    auto name = [](const char* what, int n) { return std::string(what) + " " + std::to_string(n); };
    auto onDisk = [&](int a, int b, int t) {
        return "/new/" + name("Artist", a) + "/" + name("Album", b) + "/" + name("Track", t) + ".mp3";
    };
    LookingFolders folders(PathStyle::Posix);
    for (int a = 0; a < kArtists; ++a)
        for (int b = 0; b < kAlbums; ++b)
            for (int t = 0; t < kTracks; ++t) folders.AddFile(onDisk(a, b, t));
    Resolver resolver(folders, PathStyle::Posix);
    resolver.AddRelinkFolder("/new");
    folders.lists.clear();
    folders.looks = 0;

    for (int a = 0; a < kArtists; ++a) {
        for (int b = 0; b < kAlbums; ++b) {
            for (int t = 0; t < kTracks; ++t) {
                const std::string moved =
                    "/old/" + name("artist", a) + "/" + name("ALBUM", b) + "/" + name("track", t) + ".MP3";
                EXPECT_EQ(resolver.Look(moved).state, State::Missing) << moved;
                const Resolution r = resolver.Relink(moved, PathStyle::Posix);
                EXPECT_EQ(r.state, State::Relinked) << moved;
                EXPECT_EQ(r.disk, onDisk(a, b, t));
            }
        }
    }
    // Only the root is listed, and a path looked at no more than twice an artist: nothing
    // under a folder that is nowhere is looked for.
    EXPECT_EQ(folders.lists, (std::map<std::string, int>{{"/", 1}}));
    EXPECT_LE(folders.looks, 2 * kArtists + 2);

    // Under another album: the artist's albums that hold the track; under another artist:
    // the albums of that name, as many as are shown.
    const Resolution album = resolver.Relink("/old/Artist 3/Other/Track 2.mp3", PathStyle::Posix);
    EXPECT_EQ(album.state, State::Ambiguous);
    ASSERT_EQ(album.candidates.size(), static_cast<std::size_t>(kAlbums));
    for (const std::string& c : album.candidates) EXPECT_TRUE(c.starts_with("/new/Artist 3/Album ")) << c;
    const Resolution artist = resolver.Relink("/old/Other/Album 5/Track 2.mp3", PathStyle::Posix);
    EXPECT_EQ(artist.state, State::Ambiguous);
    EXPECT_EQ(artist.candidates.size(), 32u);
    for (const std::string& c : artist.candidates) EXPECT_TRUE(c.ends_with("/Album 5/Track 2.mp3")) << c;
}

TEST(PlaceEntry, FindsWhereAnEntryIsOnThisMachine) {
    const std::vector<PathMapping> map{{"C:\\Music", "/home/me/Music"}};
    struct Case {
        std::string entry;
        PathStyle style;
        Locality locality;
        std::string path;
    };
    // Backslashes split an entry that holds no slash, so a\b.mp3 becomes a/b.mp3; dir/a\b.mp3 has
    // a slash and keeps its backslash as part of a name. Climbing stops at the root: four .. from
    // /home/me/lists, three deep, end at /x.mp3. On Windows a path without a drive takes C: from
    // the base. On Posix D:\Music fits no mapping, so the entry is Foreign and comes back
    // unchanged.
    const Case cases[] = {
        {"C:\\Music\\ABBA\\a.mp3", PathStyle::Posix, Locality::Local, "/home/me/Music/ABBA/a.mp3"},
        {"D:\\Music\\a.mp3", PathStyle::Posix, Locality::Foreign, "D:\\Music\\a.mp3"},
        {"D:\\Music\\a.mp3", PathStyle::Windows, Locality::Local, "D:\\Music\\a.mp3"},
        {"..\\Music\\a.mp3", PathStyle::Posix, Locality::Local, "/home/me/Music/a.mp3"},
        {".\\b\\a.mp3", PathStyle::Posix, Locality::Local, "/home/me/lists/b/a.mp3"},
        {"../../../../x.mp3", PathStyle::Posix, Locality::Local, "/x.mp3"},
        {"a\\b.mp3", PathStyle::Posix, Locality::Local, "/home/me/lists/a/b.mp3"},
        {"dir/a\\b.mp3", PathStyle::Posix, Locality::Local, "/home/me/lists/dir/a\\b.mp3"},
        {"/srv/a.mp3", PathStyle::Posix, Locality::Local, "/srv/a.mp3"},
        {"file:///srv/a%20b.mp3", PathStyle::Posix, Locality::Local, "/srv/a b.mp3"},
        {"http://radio.example/stream", PathStyle::Posix, Locality::Remote, "http://radio.example/stream"},
        {"/srv/a.mp3", PathStyle::Windows, Locality::Local, "C:\\srv\\a.mp3"},
        {"..\\Music\\a.mp3", PathStyle::Windows, Locality::Local, "C:\\home\\Music\\a.mp3"},
        {"\\Top\\a.mp3", PathStyle::Windows, Locality::Local, "C:\\Top\\a.mp3"},
        {"\\\\NAS\\share\\x\\..\\a.mp3", PathStyle::Windows, Locality::Local, "\\\\NAS\\share\\a.mp3"},
    };
    for (const Case& c : cases) {
        // Base and mapping follow the style of the case; the Windows cases go without a mapping,
        // as this one leads to a Posix folder.
        const std::string base = c.style == PathStyle::Posix ? "/home/me/lists" : "C:\\home\\lists";
        const EntryPlace place =
            PlaceEntry(c.entry, c.style == PathStyle::Posix ? map : std::vector<PathMapping>{}, base, c.style);
        EXPECT_EQ(place.locality, c.locality) << c.entry;
        EXPECT_EQ(place.path, c.path) << c.entry;
    }
}

// Where the page's folder can be on the computer that plays the playlists.
TEST(FullPathStyle, IsThatOfADriveAShareOrTheRoot) {
    const struct {
        const char* path;
        std::optional<PathStyle> style;
    } cases[] = {
        {"D:\\Music", PathStyle::Windows}, {"d:/Music", PathStyle::Windows}, {"\\\\nas\\music", PathStyle::Windows},
        {"/home/me/Music", PathStyle::Posix}, {"/", PathStyle::Posix},
        {"D:Music", std::nullopt}, {"\\Music", std::nullopt}, {"Music", std::nullopt}, {"", std::nullopt},
        {"../Music", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(FullPathStyle(c.path), c.style) << c.path;
}

// The second argument is a folder, so /a.mp3 seen from /home/me takes two steps up. C: and c:
// count as the same drive, but no climb leads from C: to D:, and there the path stays absolute.
TEST(RelativePath, ClimbsWithDotDotAndKeepsOtherDrives) {
    EXPECT_EQ(RelativePath("/home/me/Music/a.mp3", "/home/me/lists", PathStyle::Posix), "../Music/a.mp3");
    EXPECT_EQ(RelativePath("/home/me/lists/a.mp3", "/home/me/lists", PathStyle::Posix), "a.mp3");
    EXPECT_EQ(RelativePath("/a.mp3", "/home/me", PathStyle::Posix), "../../a.mp3");
    EXPECT_EQ(RelativePath("C:\\Music\\a.mp3", "c:\\lists", PathStyle::Windows), "..\\Music\\a.mp3");
    EXPECT_EQ(RelativePath("D:\\Music\\a.mp3", "C:\\lists", PathStyle::Windows), "D:\\Music\\a.mp3");
}

// The same on disk, through the system's folders: links, a loop and a folder without read
// permission.
class DiskTree : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
        // pointer to a literal. Each test gets a folder of its own.
        char pattern[] = "/tmp/w7p-disk-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
    }
    void TearDown() override {
        // A folder with mode 0 cannot be emptied by an ordinary user, so the owner's rights come
        // back before remove_all. With an error code passed, a test that made no locked folder
        // does not throw here.
        std::filesystem::permissions(root_ + "/locked", std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored_);
        std::filesystem::remove_all(root_);
    }
    void File(const std::string& name) {
        // ofstream creates the file but not the folders above it, so these come first.
        std::filesystem::create_directories(std::filesystem::path(root_ + "/" + name).parent_path());
        std::ofstream(root_ + "/" + name) << "x";
    }
    std::string root_;
    std::error_code ignored_;
};

TEST_F(DiskTree, WalksLinksOnceAndGoesOnPastAnUnreadableFolder) {
    File("Music/ABBA/Gold/Waterloo.mp3");
    File("Music/Other/Song.mp3");
    File("locked/Hidden.mp3");
    std::filesystem::create_directory_symlink(root_ + "/Music", root_ + "/Music/ABBA/loop");
    std::filesystem::create_directory_symlink(root_ + "/Music/Other", root_ + "/Elsewhere");
    chmod((root_ + "/locked").c_str(), 0);
    const bool canBeLocked = geteuid() != 0;

    Resolver resolver(SystemFolders(), PathStyle::Posix);
    resolver.AddRelinkFolder(root_);
    // Through the loop and the second way to Other, each file is there once.
    const Resolution song = resolver.Relink("C:\\x\\song.mp3", PathStyle::Windows);
    EXPECT_EQ(song.state, State::Relinked);
    EXPECT_EQ(resolver.Relink("C:\\ABBA\\Gold\\WATERLOO.mp3", PathStyle::Windows).disk,
              root_ + "/Music/ABBA/Gold/Waterloo.mp3");
    if (canBeLocked) {
        const std::vector<std::string> unreadable = resolver.TakeUnreadable();
        ASSERT_EQ(unreadable.size(), 1u);
        EXPECT_EQ(unreadable[0], root_ + "/locked: Permission denied");
        EXPECT_EQ(resolver.Relink("/x/Hidden.mp3", PathStyle::Posix).state, State::Missing);
    }
    EXPECT_EQ(resolver.Look(root_ + "/music/abba/GOLD/waterloo.mp3").disk, root_ + "/Music/ABBA/Gold/Waterloo.mp3");
    EXPECT_EQ(resolver.Look(root_ + "/Music/ABBA/Gold/Waterloo.mp3").state, State::Found);
    EXPECT_EQ(resolver.Look(root_ + "/elsewhere/song.mp3").disk, root_ + "/Elsewhere/Song.mp3");
}

}  // namespace
}  // namespace w7p::disk
