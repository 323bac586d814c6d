// Extended M3U read from any bytes: entries are path lines, which are no comments, and an
// untagged entry has no duration; read, written and read again, they come back the same.
#include "fuzz/playlist_checks.h"

using namespace w7p;
using namespace w7p::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const Playlist read = ReadM3u(text);
    CheckRead(text, read);
    for (const Entry& e : read.entries) {
        if (e.path.front() == '#') Mismatch("a comment taken for a path: " + ShownEntry(e));
        if (!e.tagged && e.duration != -1) Mismatch("a duration without #EXTINF: " + ShownEntry(e));
    }
    CheckRoundTrip(read, ReadM3u, WriteM3u);
    return 0;
}
