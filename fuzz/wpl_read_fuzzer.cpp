// ReadWpl on any text: what it reads is what an entry can be (xml_checks.h), and written
// with WriteWpl and read again it comes back the same, attributes and all, with no warning
// either way.
//
// Input: the text, as the caller hands it over in UTF-8 (or not).
#include "formats/wpl.h"
#include "fuzz/xml_checks.h"

using namespace w7p;
using namespace w7p::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const Playlist first = ReadWpl(text);
    CheckXmlRead(first, Texts::Xml);
    const WriteResult written = WriteWpl(first.entries, {"\n"});
    if (!written.warnings.empty()) Mismatch("the writer warned: " + written.warnings[0].message);
    const Playlist again = ReadWpl(written.text);
    if (!again.warnings.empty()) Mismatch("our own text reads with a warning: " + again.warnings[0].message);
    ExpectSameEntries(again.entries, first.entries, written.text);
    return 0;
}
