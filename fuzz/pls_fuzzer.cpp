// PLS read from any bytes: paths and titles lose the blanks around them; read, written and
// read again, the entries come back the same.
#include "fuzz/playlist_checks.h"

using namespace w7p;
using namespace w7p::fuzz;

namespace {

bool Trimmed(std::string_view s) {
    return s.empty() || (s.front() != ' ' && s.front() != '\t' && s.back() != ' ' && s.back() != '\t');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const Playlist read = ReadPls(text);
    CheckRead(text, read);
    for (const Entry& e : read.entries) {
        if (!Trimmed(e.path) || !Trimmed(e.title)) Mismatch("blanks kept: " + ShownEntry(e));
    }
    CheckRoundTrip(read, ReadPls, WritePls);
    return 0;
}
