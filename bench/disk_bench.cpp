// Entries looked up on disk. "disk_bench make DIR" writes a music tree of 100,000 files in
// 10,000 album folders under DIR/tree (one artist in ten with a decomposed "ö" as a Mac
// writes it), and two playlists of every file: DIR/respelled.m3u8 with each name's letter
// case changed (and the "ö" composed), DIR/moved.m3u8 under a folder that is not there.
// "disk_bench split DIR" looks the respelled playlist up in-process and says how the time
// splits: reading folders, folding names, matching. "disk_bench names" times the names of
// files given to many playlists of one name (disk/file_names.h), and "disk_bench library FILE
// N" writes an iTunes library of N playlists of one name for w7p to write into a folder.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/text.h"
#include "disk/file_names.h"
#include "disk/resolver.h"
#include "disk/system.h"

using namespace w7p::disk;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kArtists = 100, kAlbums = 100, kTracks = 10;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

std::string Number(int n, int width) {
    std::string digits = std::to_string(n);
    return std::string(digits.size() < static_cast<std::size_t>(width) ? width - digits.size() : 0, '0') + digits;
}

// Artist, album and track as on disk, and as the playlist spells them.
struct Names {
    std::string artist, album, track;
};

Names OnDisk(int a, int b, int t) {
    const std::string artist = a % 10 == 0 ? "Bjo\xCC\x88rk " + Number(a, 3) : "The Artist " + Number(a, 3);
    return {artist, "Album " + Number(b, 3) + " (Deluxe Edition)", Number(t, 2) + " - Some Song Title.mp3"};
}

std::string SwapCase(std::string s) {
    for (char& c : s) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
        else if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    }
    return s;
}

std::string Respelled(const std::string& name) {
    std::string s = SwapCase(name);
    // The decomposed o and diaeresis composed, in upper case: Ö.
    for (std::size_t at; (at = s.find("O\xCC\x88")) != std::string::npos;) s.replace(at, 3, "\xC3\x96");
    return s;
}

int Make(const std::string& dir) {
    const std::string tree = dir + "/tree";
    mkdir(dir.c_str(), 0777);
    mkdir(tree.c_str(), 0777);
    std::ofstream respelled(dir + "/respelled.m3u8"), moved(dir + "/moved.m3u8");
    for (int a = 0; a < kArtists; ++a) {
        for (int b = 0; b < kAlbums; ++b) {
            const Names folder = OnDisk(a, b, 0);
            const std::string artistPath = tree + "/" + folder.artist, albumPath = artistPath + "/" + folder.album;
            mkdir(artistPath.c_str(), 0777);
            mkdir(albumPath.c_str(), 0777);
            for (int t = 0; t < kTracks; ++t) {
                const Names n = OnDisk(a, b, t);
                const int fd = open((albumPath + "/" + n.track).c_str(), O_WRONLY | O_CREAT, 0666);
                if (fd >= 0) close(fd);
                respelled << tree << '/' << Respelled(n.artist) << '/' << Respelled(n.album) << '/'
                          << Respelled(n.track) << '\n';
                moved << "/old music/" << n.artist << '/' << n.album << '/' << n.track << '\n';
            }
        }
    }
    return 0;
}

// Time spent in the system's folder reads; and, apart from it, in keying the names read, as
// the resolver keys each one.
class TimedFolders : public Folders {
public:
    FolderListing List(const std::string& folder) override {
        auto start = Clock::now();
        FolderListing listing = SystemFolders().List(folder);
        seconds += Seconds(start);
        start = Clock::now();
        for (const FolderListing::Name& name : listing.names) {
            const std::string_view text = listing.NameOf(name);
            sink += NameKey(text).size();
            beyondAscii += !w7p::IsAscii(text);
        }
        keying += Seconds(start);
        return listing;
    }
    NameKind Kind(const std::string& path) override {
        const auto start = Clock::now();
        const NameKind kind = SystemFolders().Kind(path);
        seconds += Seconds(start);
        return kind;
    }
    double seconds = 0, keying = 0;
    std::size_t beyondAscii = 0, sink = 0;
};

int Split(const std::string& dir) {
    std::ifstream in(dir + "/respelled.m3u8");
    std::vector<std::string> paths;
    for (std::string line; std::getline(in, line);) paths.push_back(line);

    TimedFolders folders;
    const auto start = Clock::now();
    Resolver resolver(folders, PathStyle::Posix);
    std::size_t respelled = 0;
    for (const std::string& path : paths) respelled += resolver.Look(path).state == EntryState::Respelled;
    const double total = Seconds(start) - folders.keying;

    // The keys of every name the lookups could have keyed, each folder's names and each
    // entry's components, made again on their own: at least the time the lookups spent
    // folding.
    const auto foldStart = Clock::now();
    std::size_t sink = 0;
    for (const std::string& path : paths) {
        for (std::size_t at = 1, end; at < path.size(); at = end + 1) {
            end = std::min(path.find('/', at), path.size());
            sink += NameKey(std::string_view(path).substr(at, end - at)).size();
        }
    }
    const double folding = Seconds(foldStart);
    std::printf("lookup of %zu entries (%zu respelled): %.3f s in-process\n", paths.size(), respelled, total);
    std::printf("  folder reads and file status: %.3f s\n", folders.seconds);
    std::printf("  folding: at most %.3f s (the names of the folders read alone: %.3f s, %zu beyond ASCII)\n",
                folding, folders.keying, folders.beyondAscii);
    std::printf("  matching and the rest: at least %.3f s\n", total - folders.seconds - folding);

    // Relinking: the walk (its folder reads timed apart), then every moved entry.
    std::ifstream movedIn(dir + "/moved.m3u8");
    std::vector<std::string> moved;
    for (std::string line; std::getline(movedIn, line);) moved.push_back(line);
    TimedFolders walkFolders;
    Resolver relinker(walkFolders, PathStyle::Posix);
    const auto walkStart = Clock::now();
    relinker.AddRelinkFolder(dir + "/tree");
    const double walk = Seconds(walkStart) - walkFolders.keying;
    const auto relinkStart = Clock::now();
    std::size_t relinked = 0;
    for (const std::string& path : moved)
        relinked += relinker.Relink(path, PathStyle::Posix).state == EntryState::Relinked;
    const double relink = Seconds(relinkStart);
    std::printf("relinking %zu moved entries (%zu relinked): walk %.3f s, of it folder reads %.3f s; lookups %.3f s\n",
                moved.size(), relinked, walk, walkFolders.seconds, relink);
    std::printf("  folding the names walked: %.3f s, %zu beyond ASCII\n", walkFolders.keying, walkFolders.beyondAscii);
    return sink + folders.sink + walkFolders.sink == 0;
}

// The best of three runs of naming count playlists "Mix", as many of a library's may be.
double NamingSeconds(int count) {
    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
        FileNames names;
        std::size_t sink = 0;
        const auto start = Clock::now();
        for (int i = 0; i < count; ++i) sink += names.Take("Mix", ".m3u8", "iTunes library").size();
        best = std::min(best, Seconds(start) + (sink == 0 ? 1 : 0));
    }
    return best;
}

int Names() {
    const double few = NamingSeconds(5000), many = NamingSeconds(50000);
    std::printf("naming 5,000 playlists of one name: %.4f s; 50,000: %.4f s\n", few, many);
    std::printf("figure names_5000_alike_seconds %.4f\n", few);
    std::printf("figure names_alike_growth_10x %.3g\n", many / few);
    return 0;
}

int Library(const std::string& file, int count) {
    std::ofstream out(file, std::ios::binary);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>Tracks</key><dict>"
           "<key>1</key><dict><key>Track ID</key><integer>1</integer><key>Name</key><string>One</string>"
           "<key>Location</key><string>file://localhost/C:/Music/one.mp3</string></dict></dict>\n"
           "<key>Playlists</key><array>\n";
    for (int i = 0; i < count; ++i) {
        out << "<dict><key>Name</key><string>Mix</string><key>Playlist ID</key><integer>" << i
            << "</integer><key>Playlist Items</key><array><dict><key>Track ID</key><integer>1</integer></dict></array>"
               "</dict>\n";
    }
    out << "</array></dict></plist>\n";
    return out ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "make") == 0) return Make(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "split") == 0) return Split(argv[2]);
    if (argc == 2 && std::strcmp(argv[1], "names") == 0) return Names();
    if (argc == 4 && std::strcmp(argv[1], "library") == 0) return Library(argv[2], std::atoi(argv[3]));
    std::fprintf(stderr, "usage: disk_bench make DIR | split DIR | names | library FILE N\n");
    return 2;
}
