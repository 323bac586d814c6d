// ReadXspf on any text. What it reads must be what an entry can be: a path that is neither
// empty nor holds a zero byte, texts in UTF-8 (the XML parser hands out nothing else), a
// duration of -1 or more, warnings kept to kMaxWarnings and the one that counts the rest. And
// what it reads settles within two passes of writing and reading: a path that has two
// readings (four backslashes and a name write as file:////name, which reads as the share
// \\name) takes its second on the first pass, and then keeps it; our own text reads without
// a warning.
//
// Input: the text, as the caller hands it over in UTF-8 (or not).
#include <string>

#include "fuzz/reference.h"
#include "formats/utf8.h"
#include "formats/xspf.h"

using namespace w7p;
using namespace w7p::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const Playlist first = ReadXspf(text);
    if (first.warnings.size() > kMaxWarnings + 1) Mismatch(std::to_string(first.warnings.size()) + " warnings");
    for (const Entry& e : first.entries) {
        if (e.path.empty() || e.path.find('\0') != std::string::npos) Mismatch("path \"" + Shown(e.path) + "\"");
        if (!IsUtf8(e.path) || !IsUtf8(e.title)) Mismatch("no UTF-8: \"" + Shown(e.path) + "\" \"" + Shown(e.title) + "\"");
        if (e.duration < -1) Mismatch("duration " + std::to_string(e.duration));
        if (!e.tagged && !e.title.empty()) Mismatch("an untagged entry with a title");
    }
    // Each round's entries point into the text and the result of the round before.
    std::string texts[3];
    Playlist read[3];
    for (int i = 0; i < 3; ++i) {
        texts[i] = WriteXspf(i == 0 ? first.entries : read[i - 1].entries).text;
        read[i] = ReadXspf(texts[i]);
        if (!read[i].warnings.empty()) Mismatch("our own text reads with a warning: " + read[i].warnings[0].message);
    }
    if (texts[2] != texts[1]) {
        Mismatch("written again, the text differs:\n" + Shown(texts[2]) + "\ninstead of\n" + Shown(texts[1]));
    }
    return 0;
}
