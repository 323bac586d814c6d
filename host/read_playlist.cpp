// Reads a W7P playlist through the plug-in, prints each entry, then saves the entries
// through the plug-in and prints the text it wrote: the smallest host.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fast_heap.h"
#include "plugin_host.h"

using namespace w7p;

// Returns 2 when the arguments, the file or the plug-in stop it before reading, and 1 when a save
// fails; a refused line is only reported and does not change the result.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: read_playlist FILE.w7p\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "read_playlist: cannot read %s\n", argv[1]);
        return 2;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The plug-in adopts the shared manager while it loads, so this has to come before Load.
    host::PublishManager(host::FastHeapManager());
    std::string error;
    auto plugin = host::Plugin::Load(host::ProgramFolder() + "BMK_PL_W7P.dll", &error);
    if (!plugin) {
        std::fprintf(stderr, "read_playlist: %s\n", error.c_str());
        return 2;
    }
    plugin->Clear();
    const HostString extension = HostString::Copy(".W7P");
    struct Entry {
        HostString path, title;
        std::int32_t duration;
    };
    std::vector<Entry> entries;
    std::size_t start = 0, number = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        const HostString line = HostString::Copy(std::string_view(text).substr(start, end - start));
        // For "a\r\nb" the first end is 1 and start becomes 3; the last line ends at 4, the size,
        // so start becomes 5 and the loop stops.
        start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
        if (auto failure = plugin->In(line, extension, false, true)) {
            std::fprintf(stderr, "%s: %s\n", failure->className.c_str(), failure->message.c_str());
            continue;
        }
        const HostString path = plugin->Path();
        // Compares addresses, not characters: a path line comes back as the very text passed in,
        // while any other line leaves the earlier path in place. A path listed twice therefore
        // still makes two entries.
        if (path.empty() || path.chars() != line.chars()) continue;  // not a path line
        std::printf("%zu\t%d\t%s\t%s\n", ++number, plugin->Duration(), std::string(plugin->Title().view()).c_str(),
                    std::string(path.view()).c_str());
        entries.push_back({path, plugin->Title(), plugin->Duration()});
    }

    plugin->Clear();
    const HostString lineBreak = HostString::Copy("\r\n");
    for (const Entry& e : entries) {
        // The duration goes first, since InSave takes none itself.
        plugin->SetDuration(e.duration);
        // One entry a line; only a tag title (one that ends in a space) gets a tag line.
        const HostString pathText = HostString::Join({e.path.view(), lineBreak.view()});
        // A line "@TAG:245,Song" gave the title "Song ", which counts as tagged; "a.mp3", made
        // from a path, does not.
        const bool tagged = !e.title.empty() && e.title.view().back() == ' ';
        if (auto failure = plugin->InSave(pathText, tagged ? e.title : HostString(), extension)) {
            std::fprintf(stderr, "%s: %s\n", failure->className.c_str(), failure->message.c_str());
            return 1;
        }
    }
    const HostString saved = plugin->SaveText();
    std::printf("\nsaved again:\n");
    std::fwrite(saved.chars(), 1, saved.size(), stdout);
    return 0;
}
