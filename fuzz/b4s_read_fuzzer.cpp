// ReadB4s on any text: what it reads is what an entry can be (xml_checks.h).
//
// Input: the text, as the caller hands it over in UTF-8 (or not).
#include "formats/b4s.h"
#include "fuzz/xml_checks.h"

using namespace w7p;
using namespace w7p::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Playlist read = ReadB4s(std::string_view(reinterpret_cast<const char*>(data), size));
    CheckXmlRead(read, Texts::Xml);
    return 0;
}
