// Entries in the forms that ASX keeps, written with WriteAsx and read back with ReadAsx,
// come back the same, with no warning either way: a path and fallbacks (xml_round_trip.h),
// a title of any XML text without blanks at either end when tagged, a duration of -1 or more.
//
// Input: as xml_round_trip.h reads it.
#include "formats/asx.h"
#include "fuzz/xml_round_trip.h"

using namespace w7p;
using namespace w7p::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TextStore texts;
    std::vector<Entry> entries;
    std::vector<EntryExtras> extras;
    for (const Generated& g : GeneratedEntries(std::string_view(reinterpret_cast<const char*>(data), size))) {
        const std::string title(TrimXmlSpace(g.title));
        entries.emplace_back(texts.Keep(g.path), g.tagged ? texts.Keep(title) : "", g.duration < -1 ? -1 : g.duration,
                             g.tagged);
        std::vector<Extra> kept;
        for (const std::string& fallback : g.extra) {
            kept.push_back({&kAsxFallback, {}, Unblanked(PathOfXmlForm(g.form, fallback))});
        }
        if (!kept.empty()) extras.push_back({entries.size() - 1, std::move(kept)});
    }
    for (std::string_view lineBreak : {"\r\n", "\n"}) {
        WriteOptions options(lineBreak);
        options.extras = extras;
        const WriteResult written = WriteAsx(entries, options);
        if (!written.warnings.empty()) Mismatch("writing: " + written.warnings[0].message);
        const Playlist read = ReadAsx(written.text);
        if (!read.warnings.empty()) Mismatch("reading: " + read.warnings[0].message);
        ExpectSameEntries(read.entries, read.extras, entries, extras, written.text);
    }
    return 0;
}
