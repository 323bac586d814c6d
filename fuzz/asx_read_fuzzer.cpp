// ReadAsx on any text, tag soup and [Reference] text alike: what it reads is what an entry
// can be (xml_checks.h), and, where its texts are XML's (a text in a code page has its bytes
// recoded first), written with WriteAsx and read again it comes back the same, fallbacks and
// all, with no warning either way.
//
// Input: the text, as the caller hands it over.
#include "formats/asx.h"
#include "fuzz/xml_checks.h"

using namespace w7p;
using namespace w7p::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const Playlist first = ReadAsx(text);
    CheckXmlRead(first, Texts::Bytes);
    bool xml = true;
    ExtrasCursor extras(first.extras);
    for (std::size_t i = 0; i < first.entries.size(); ++i) {
        const Entry& e = first.entries[i];
        const std::vector<Extra>& more = extras.Of(i).items;
        xml = xml && IsXmlText(e.path) && IsXmlText(e.title);
        for (const Extra& fallback : more) {
            if (TrimXmlSpace(fallback.text).size() != fallback.text.size() || fallback.text.empty()) {
                Mismatch("fallback of " + ShownXmlEntry(e, more));
            }
            xml = xml && IsXmlText(fallback.text);
        }
    }
    if (!xml) return 0;
    WriteOptions options("\r\n");
    options.extras = first.extras;
    const WriteResult written = WriteAsx(first.entries, options);
    if (!written.warnings.empty()) Mismatch("the writer warned: " + written.warnings[0].message);
    const Playlist again = ReadAsx(written.text);
    if (!again.warnings.empty()) Mismatch("our own text reads with a warning: " + again.warnings[0].message);
    ExpectSameEntries(again.entries, again.extras, first.entries, first.extras, written.text);
    return 0;
}
