// ReadLine over a sequence of lines, each with its own flags and extension, against a plain
// model of the reader's rules; with an allocation made to fail where the input asks.
//
// Input: the first byte picks the lead-byte table (single-byte, code page 932, or one range
// from the next two bytes), then records separated by LF. A record's first byte is its
// control byte, the rest its line:
//   bit 0 StripExt, bit 1 UseTags, bits 2-3 the extension (".W7P", ".w7p", ".m3u", or the
//   line's first four bytes, which are then no part of it),
//   bit 4 Clear before the line, bit 5 the call's first allocation fails,
//   bit 6 every 0x01 byte of the line becomes LF (so that lines can hold one).
#include <algorithm>
#include <optional>

#include "core/reader.h"
#include "fuzz/reference.h"
#include "tests/unit/test_heap.h"

using namespace w7p;
using namespace w7p::fuzz;

namespace {

void ExpectState(const PluginState& s, const ReferenceState& m, const std::string& where) {
    if (s.path.view() != m.path)
        Mismatch(where + ": path \"" + Shown(s.path.view()) + "\", model \"" + Shown(m.path) + "\"");
    if (s.title.view() != m.title)
        Mismatch(where + ": title \"" + Shown(s.title.view()) + "\", model \"" + Shown(m.title) + "\"");
    if (s.duration != m.duration) Mismatch(where + ": duration " + std::to_string(s.duration));
    if (static_cast<std::uint32_t>(s.pathCount) != m.pathCount)
        Mismatch(where + ": pathCount " + std::to_string(s.pathCount));
    if (static_cast<std::uint32_t>(s.titleCount) != m.titleCount)
        Mismatch(where + ": titleCount " + std::to_string(s.titleCount));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    test::InstallTestHeap();
    LeadBytes table;
    std::size_t at = 1;
    if (data[0] % 3 == 1) {
        const std::uint8_t cp932[] = {0x81, 0x9F, 0xE0, 0xFC};
        table = MakeLeadBytes(cp932, 2);
    } else if (data[0] % 3 == 2 && size >= 3) {
        const std::uint8_t range[] = {std::min(data[1], data[2]), std::max(data[1], data[2])};
        table = MakeLeadBytes(range, 1);
        at = 3;
    }
    const ReaderEnv env{AsciiLowerCase, &table};
    static const char* const kExtensions[] = {".W7P", ".w7p", ".m3u"};

    {
        PluginState state;
        ReferenceState model;
        const std::string_view input(reinterpret_cast<const char*>(data) + at, size - at);
        std::size_t start = 0, number = 0;
        while (start <= input.size()) {
            std::size_t end = std::min(input.find('\n', start), input.size());
            std::string_view record = input.substr(start, end - start);
            start = end + 1;
            const std::uint8_t control = record.empty() ? 2 : static_cast<std::uint8_t>(record[0]);
            std::string line(record.empty() ? record : record.substr(1));
            std::string ext;
            if (const unsigned choice = (control >> 2) & 3; choice < 3) {
                ext = kExtensions[choice];
            } else {
                ext = line.substr(0, 4);
                line.erase(0, 4);
            }
            if (control & 0x40) std::replace(line.begin(), line.end(), '\x01', '\n');
            const bool strip = control & 1, tags = control & 2, clear = control & 0x10, fail = control & 0x20;
            const std::string where = "line " + std::to_string(++number) + " \"" + Shown(line) + "\"";
            if (clear) {
                Clear(state);
                ReferenceClear(model);
            }

            const HostString text = HostString::Copy(line);
            const PluginState before = state;
            const ReferenceState modelBefore = model;
            const std::optional<std::string> refused = ReferenceReadLine(model, line, ext, strip, tags, table);
            test::FailAllocation(fail ? 1 : 0);
            bool outOfMemory = false;
            try {
                ReadLine(state, text, ext, strip, tags, env);
                if (refused) Mismatch(where + ": the model refuses \"" + Shown(*refused) + "\"");
            } catch (const ConvertError& e) {
                if (!refused || e.text() != *refused) Mismatch(where + ": refused \"" + Shown(e.text()) + "\"");
            } catch (const OutOfMemoryError&) {
                outOfMemory = true;
            }
            const bool failed = fail && test::Allocations() > 0;
            test::FailAllocation(0);
            if (outOfMemory != failed) Mismatch(where + ": a failed allocation and the error disagree");
            if (outOfMemory || refused) {
                model = modelBefore;
                if (state.path.chars() != before.path.chars() || state.title.chars() != before.title.chars())
                    Mismatch(where + ": a failed line changed a text");
            } else if (state.path.chars() != before.path.chars() && state.path.chars() != text.chars()) {
                Mismatch(where + ": path is not the line itself");
            }
            ExpectState(state, model, where);
        }
    }
    if (test::LiveBlocks() != 0) Mismatch("texts left over");
    return 0;
}
