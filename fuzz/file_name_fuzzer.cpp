// FileNamePart against the reference scan, under single-byte and double-byte tables: the
// first byte picks the table (the last choice makes one of two ranges from the next bytes,
// delimiters among them if the fuzzer likes), the rest is the text.
#include "core/reader.h"
#include "fuzz/reference.h"

using namespace w7p;
using namespace w7p::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::size_t used = 1;
    LeadBytes table;
    switch (data[0] % 4) {
        case 0:
            break;
        case 1: {
            const std::uint8_t cp932[] = {0x81, 0x9F, 0xE0, 0xFC};
            table = MakeLeadBytes(cp932, 2);
            break;
        }
        case 2: {
            const std::uint8_t cp936[] = {0x81, 0xFE};
            table = MakeLeadBytes(cp936, 1);
            break;
        }
        default: {
            if (size < 5) return 0;
            std::uint8_t ranges[4] = {data[1], data[2], data[3], data[4]};
            for (int r = 0; r < 4; r += 2)
                if (ranges[r] > ranges[r + 1]) std::swap(ranges[r], ranges[r + 1]);
            table = MakeLeadBytes(ranges, 2);
            used = 5;
        }
    }
    const std::string_view text(reinterpret_cast<const char*>(data) + used, size - used);
    const std::string_view got = FileNamePart(text, table), want = ReferenceFileName(text, table);
    if (got.data() + got.size() != text.data() + text.size()) Mismatch("not a tail of \"" + Shown(text) + "\"");
    if (got != want)
        Mismatch("\"" + Shown(text) + "\" under table " + std::to_string(data[0] % 4) + " gives \"" + Shown(got) +
                 "\", the reference \"" + Shown(want) + "\"");
    return 0;
}
