// Entries saved with WriteEntry, the text split into lines at CR LF, LF or a lone CR as a
// player does, and read back with ReadLine and UseTags 1 give the same entries, for every
// playlist a player can save. An entry a player can save and get back:
//   - its path text ends in CR LF and holds no other CR or LF, so that it is one line;
//   - that line is a path line by the reader's rule and holds no "@TAG:", which would make
//     the reader take it for a tag line;
//   - its title holds no CR or LF, so that its tag line stays one line;
//   - only a tag title (one that ends in a space) is written. Any other title comes back as
//     the one the reader derives from the path line, and the entry with no duration (-1),
//     since its own is not written either.
// And of the playlist: the info line's date text holds no backslash, no line break and no
// "@TAG:", which would make the info line a path line, split it, or make it a tag line.
// Each reading starts with Clear, as a player's does, and a second save in the module's
// lifetime is the first one's text without its header and info lines; it reads back the same.
//
// Input: the first byte's bit 0 is StripExt for reading, bit 1 picks code page 932's lead
// bytes for the derived titles; then entries separated by LF, each 4 bytes of duration and
// then its title and path separated by TAB. Entries are first made savable (line breaks
// dropped, "@TAG:" broken up, "C:\" put in front of a path that is no path line, CR LF
// appended), so that every input checks something.
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/playlist_format.h"
#include "core/reader.h"
#include "fuzz/reference.h"
#include "tests/unit/example_date.h"
#include "tests/unit/test_heap.h"
#include "core/writer.h"

using namespace w7p;
using namespace w7p::fuzz;

namespace {

constexpr std::string_view kDate = "21.12.2024 10:30:05";  // as the example date settings render the example moment

struct Entry {
    std::string path, title;  // path: the path text with its CR LF
    std::int32_t duration;
};

bool NoLineBreak(std::string_view s) { return s.find_first_of("\r\n") == std::string_view::npos; }

bool Savable(const Entry& e) {
    const std::string_view p = e.path;
    if (p.size() < 2 || p.substr(p.size() - 2) != "\r\n") return false;
    const std::string_view line = p.substr(0, p.size() - 2);
    return NoLineBreak(line) && ReferencePathLine(line) && line.find(kTagMarker) == std::string_view::npos &&
           NoLineBreak(e.title);
}

Entry MakeSavable(std::string title, std::string path, std::int32_t duration) {
    auto dropBreaks = [](std::string& s) {
        s.erase(std::remove_if(s.begin(), s.end(), [](char c) { return c == '\r' || c == '\n'; }), s.end());
    };
    dropBreaks(title);
    dropBreaks(path);
    for (std::size_t at; (at = path.find(kTagMarker)) != std::string::npos;) path[at] = '_';
    if (!ReferencePathLine(path)) path = "C:\\" + path;
    return {path + "\r\n", title, duration};
}

bool TagTitle(std::string_view t) { return !t.empty() && t.back() == ' '; }

// What a player reads back: every line that the reader takes as its path completes an entry.
std::vector<Entry> ReadBack(PluginState& state, std::string_view text, bool strip, const ReaderEnv& env) {
    std::vector<Entry> entries;
    Clear(state);
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = std::min(text.find_first_of("\r\n", start), text.size());
        const HostString line = HostString::Copy(text.substr(start, end - start));
        start = end + (text.substr(end, 2) == "\r\n" ? 2 : 1);
        try {
            ReadLine(state, line, ".W7P", strip, true, env);
        } catch (const ConvertError&) {
            Mismatch("a saved line does not read: \"" + Shown(line.view()) + "\"");
        }
        if (!state.path.empty() && state.path.chars() == line.chars())
            entries.push_back({std::string(state.path.view()), std::string(state.title.view()), state.duration});
    }
    return entries;
}

void ExpectSameEntries(const std::vector<Entry>& got, const std::vector<Entry>& want, const char* which) {
    if (got.size() != want.size())
        Mismatch(std::string(which) + ": " + std::to_string(got.size()) + " entries, not " +
                 std::to_string(want.size()));
    for (std::size_t i = 0; i < got.size(); ++i) {
        if (got[i].path != want[i].path || got[i].title != want[i].title || got[i].duration != want[i].duration)
            Mismatch(std::string(which) + ", entry " + std::to_string(i + 1) + ": \"" + Shown(got[i].path) + "\" \"" +
                     Shown(got[i].title) + "\" " + std::to_string(got[i].duration) + " instead of \"" +
                     Shown(want[i].path) + "\" \"" + Shown(want[i].title) + "\" " + std::to_string(want[i].duration));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    test::InstallTestHeap();
    const bool strip = data[0] & 1;
    LeadBytes table;
    if (data[0] & 2) {
        const std::uint8_t cp932[] = {0x81, 0x9F, 0xE0, 0xFC};
        table = MakeLeadBytes(cp932, 2);
    }
    const ReaderEnv readerEnv{AsciiLowerCase, &table};
    static const DateSettings dateSettings = test::ExampleDateSettings();
    const WriterEnv writerEnv{AsciiLowerCase, &dateSettings, test::ExampleMoment};

    std::vector<Entry> entries;
    const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    for (std::size_t start = 0; start < input.size();) {
        const std::size_t end = std::min(input.find('\n', start), input.size());
        std::string_view record = input.substr(start, end - start);
        start = end + 1;
        std::int32_t duration = 0;
        std::memcpy(&duration, record.data(), std::min<std::size_t>(record.size(), 4));
        record.remove_prefix(std::min<std::size_t>(record.size(), 4));
        const std::size_t tab = record.find('\t');
        const std::string_view title = tab == std::string_view::npos ? std::string_view() : record.substr(0, tab);
        const std::string_view path = tab == std::string_view::npos ? record : record.substr(tab + 1);
        entries.push_back(MakeSavable(std::string(title), std::string(path), duration));
        if (!Savable(entries.back())) Mismatch("made an entry that cannot be saved");
    }

    // What must come back: tag titles with their durations; other titles derived from the path.
    std::vector<Entry> want;
    for (const Entry& e : entries) {
        const std::string line = e.path.substr(0, e.path.size() - 2);
        if (TagTitle(e.title)) {
            want.push_back({line, e.title, e.duration});
        } else {
            const std::string_view source = !strip ? std::string_view(line)
                                                   : line.size() > 4 ? std::string_view(line).substr(0, line.size() - 4)
                                                                     : std::string_view();
            want.push_back({line, std::string(ReferenceFileName(source, table)), -1});
        }
    }

    {
        PluginState state;  // one module: saving and reading share it, as in the plug-in
        auto save = [&] {
            Clear(state);
            for (const Entry& e : entries) {
                state.duration = e.duration;
                WriteEntry(state, e.path, e.title, ".W7P", writerEnv);
            }
            return HostString(state.saveText);  // as BMK_PL_OutSave hands it out
        };
        const HostString first = save();
        ExpectSameEntries(ReadBack(state, first.view(), strip, readerEnv), want, "first save");
        const HostString second = save();
        const std::string head = std::string(kHeaderLine) + std::string(kInfoPrefix) + std::string(kDate) + "\r\n";
        if (!entries.empty() && std::string(first.view()) != head + std::string(second.view()))
            Mismatch("the second save is not the first without its header");
        ExpectSameEntries(ReadBack(state, second.view(), strip, readerEnv), want, "second save, read on");
    }
    if (test::LiveBlocks() != 0) Mismatch("texts left over");
    return 0;
}
