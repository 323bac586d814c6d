// Entries in the forms that XSPF keeps, written with WriteXspf and read back with ReadXspf,
// come back the same, with no warning either way. Those forms: a path is a drive path with
// backslashes, a share (\\host\share...), a Windows path from the root of the drive
// (\Music\a.mp3), a POSIX absolute path, a relative path with slashes that does not begin
// like a drive, or an http: URL without blanks at either end; its texts are UTF-8 of
// characters that XML can hold, and a path holds no zero byte. A tagged entry keeps its title
// and its duration of -1 or more; an untagged one has no title and -1.
//
// Input: entries one after another, each a byte that picks the form of its path (and, for a
// drive, the letter), a byte of flags (bit 0: tagged), 4 bytes of duration, then the path
// text and the title, each up to a LF. Bytes that break the rules above are turned into "_".
#include <cstring>
#include <vector>

#include "fuzz/reference.h"
#include "fuzz/xml_round_trip.h"
#include "formats/xspf.h"

using namespace w7p;
using namespace w7p::fuzz;

namespace {

void Replace(std::string& s, char from, char to) {
    for (char& c : s) {
        if (c == from) c = to;
    }
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string PathOfForm(std::uint8_t form, std::string text) {
    switch (form % 6) {
    case 0:
        Replace(text, '/', '\\');
        return std::string(1, static_cast<char>('A' + form / 6 % 26)) + ":\\" + text;
    case 1: {
        Replace(text, '/', '\\');
        std::size_t end = text.find('\\');
        std::string host = text.substr(0, end);
        std::string share = end == std::string::npos ? std::string() : text.substr(end + 1);
        return "\\\\" + (host.empty() ? "h" : host) + "\\" + (share.empty() ? "s" : share);
    }
    case 2: return "/" + text;
    case 3: {
        Replace(text, '\\', '/');
        const bool driveLike = text.size() >= 2 && text[1] == ':';
        if (text.empty() || text.front() == '/' || driveLike || IsBlank(text.front()) || IsBlank(text.back())) {
            text = "x_" + text + "_x";
        }
        return text;
    }
    case 4:
        if (!text.empty() && IsBlank(text.back())) text += 'x';
        return "http://" + text;
    default:
        Replace(text, '/', '\\');
        return (text.starts_with('\\') ? "\\x" : "\\") + text;
    }
}

void ExpectSame(const std::vector<Entry>& got, const std::vector<Entry>& want) {
    if (got.size() != want.size()) {
        Mismatch(std::to_string(got.size()) + " entries, not " + std::to_string(want.size()));
    }
    for (std::size_t i = 0; i < got.size(); ++i) {
        const Entry &g = got[i], &w = want[i];
        if (g != w) {
            Mismatch("entry " + std::to_string(i + 1) + ": \"" + Shown(g.path) + "\" \"" + Shown(g.title) + "\" " +
                     std::to_string(g.duration) + (g.tagged ? " tagged" : "") + " instead of \"" + Shown(w.path) +
                     "\" \"" + Shown(w.title) + "\" " + std::to_string(w.duration) + (w.tagged ? " tagged" : ""));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<Entry> entries;
    TextStore texts;
    while (input.size() >= 6) {
        const auto form = static_cast<std::uint8_t>(input[0]);
        const bool tagged = input[1] & 1;
        std::int32_t duration;
        std::memcpy(&duration, input.data() + 2, 4);
        input.remove_prefix(6);
        auto field = [&input] {
            const std::size_t end = std::min(input.find('\n'), input.size());
            std::string text = XmlKept(input.substr(0, end));
            input.remove_prefix(std::min(end + 1, input.size()));
            return text;
        };
        std::string path = field();
        Replace(path, '\0', '_');
        Entry& e = entries.emplace_back();
        e.path = texts.Keep(PathOfForm(form, std::move(path)));
        const std::string title = field();
        e.tagged = tagged;
        if (tagged) e.title = texts.Keep(title);
        e.duration = tagged && duration >= -1 ? duration : -1;
    }
    const WriteResult written = WriteXspf(entries);
    if (!written.warnings.empty()) Mismatch("writing: " + written.warnings[0].message);
    const Playlist read = ReadXspf(written.text);
    if (!read.warnings.empty()) Mismatch("reading: " + read.warnings[0].message);
    ExpectSame(read.entries, entries);
    return 0;
}
