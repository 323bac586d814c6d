// A plain list read from any bytes: one untagged entry for every line that is not blank;
// read, written and read again, the entries come back the same.
#include "fuzz/playlist_checks.h"

using namespace w7p;
using namespace w7p::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const Playlist read = ReadPlain(text);
    CheckRead(text, read);
    std::size_t lines = 0;
    LineCursor cursor(text);
    for (Line line; cursor.Next(line);) lines += IsBlank(line.text) ? 0 : 1;
    if (read.entries.size() != lines) {
        Mismatch(std::to_string(read.entries.size()) + " entries of " + std::to_string(lines) + " lines");
    }
    for (const Entry& e : read.entries) {
        if (e.tagged || e.duration != -1) Mismatch("a tag in a plain list: " + ShownEntry(e));
    }
    CheckRoundTrip(read, ReadPlain, WritePlain);
    return 0;
}
