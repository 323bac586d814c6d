// Entries in the forms that WPL keeps, written with WriteWpl and read back with ReadWpl,
// come back the same, with no warning either way: a path (xml_round_trip.h) and attributes
// that say nothing of the title or duration (tid, cid, albumTitle), of any XML text. Titles
// and durations, which WPL has no room for, are left out with one warning each kind, and the
// entries read back have none.
//
// Input: as xml_round_trip.h reads it.
#include "formats/wpl.h"
#include "fuzz/xml_round_trip.h"

using namespace w7p;
using namespace w7p::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static constexpr const char* kNames[] = {"tid", "cid", "albumTitle"};
    TextStore texts;
    std::vector<Entry> entries, expected;
    std::vector<EntryExtras> extras;
    bool titles = false, durations = false;
    for (const Generated& g : GeneratedEntries(std::string_view(reinterpret_cast<const char*>(data), size))) {
        Entry& e = entries.emplace_back(texts.Keep(g.path), g.tagged ? texts.Keep(g.title) : "", g.duration < -1 ? -1 : g.duration,
                                        g.tagged);
        std::vector<Extra> kept;
        for (std::size_t i = 0; i < g.extra.size(); ++i) kept.push_back({&kWplAttribute, kNames[i], g.extra[i]});
        const bool attributed = !kept.empty();
        if (attributed) extras.push_back({entries.size() - 1, std::move(kept)});
        expected.emplace_back(e.path);
        titles = titles || (!attributed && e.tagged && !e.title.empty());
        durations = durations || (!attributed && e.duration >= 0);
        // With attributes of its own an entry is written as WPL gave it; ours have no title.
        if (attributed) {
            e.tagged = false;
            e.title = {};
            e.duration = -1;
        }
    }
    WriteOptions options;
    options.extras = extras;
    const WriteResult written = WriteWpl(entries, options);
    if (written.warnings.size() != std::size_t{titles} + std::size_t{durations}) {
        Mismatch(std::to_string(written.warnings.size()) + " warnings writing" +
                 (written.warnings.empty() ? std::string() : ": " + written.warnings[0].message));
    }
    const Playlist read = ReadWpl(written.text);
    if (!read.warnings.empty()) Mismatch("reading: " + read.warnings[0].message);
    ExpectSameEntries(read.entries, read.extras, expected, extras, written.text);
    return 0;
}
