// The code pages' tables in the web build: what write_code_page_tables took from the native
// build, which holds them to Windows's own conversions. The browser's runtime has no iconv
// that agrees with Windows (it lacks the OEM and East Asian pages and differs elsewhere).
#include <cstddef>
#include <cstdint>

#include "native/code_page_table.h"

namespace w7p::native {
namespace {

struct PageData {
    unsigned cp;
    char16_t defaultChar;
    const std::uint8_t* leads;  // every lead byte
    std::size_t leadCount;
    const std::uint16_t* decode;  // the single bytes, then each lead byte's 256 pairs; 0xFFFF: none
    std::size_t decodeCount;
    const std::uint32_t* undefined;  // the indexes that are no text
    std::size_t undefinedCount;
    const std::uint32_t* encode;  // code << 16 | index, where the first bytes are not Windows's choice
    std::size_t encodeCount;
};

#include "code_page_tables.inc"

const PageData* FindPage(unsigned cp) {
    for (const PageData& page : kPages) {
        if (page.cp == cp) return &page;
    }
    return nullptr;
}

}  // namespace

std::unique_ptr<CodePageTable> BuildCodePageTable(unsigned cp) {
    const PageData* page = FindPage(cp);
    if (!page) return nullptr;
    auto table = std::make_unique<CodePageTable>();
    CodePageTable& t = *table;
    t.defaultChar = page->defaultChar;
    for (std::size_t i = 0; i < page->leadCount; ++i) t.lead.lead[page->leads[i]] = true;
    t.lead.any = page->leadCount != 0;
    std::size_t at = 0;
    const auto take = [&](std::uint32_t index) {
        const std::uint16_t code = page->decode[at++];
        if (code != 0xFFFF) t.decode[index] = code;
    };
    for (std::uint32_t b = 0; b < 0x100; ++b) take(b);
    for (std::uint32_t b = 0; b < 0x100; ++b) {
        for (std::uint32_t trail = 0; t.lead.lead[b] && trail < 0x100; ++trail) take(b << 8 | trail);
    }
    for (std::size_t i = 0; i < page->undefinedCount; ++i) t.decode[page->undefined[i]] |= kUndefined;
    for (std::size_t i = 0; i < page->encodeCount; ++i) {
        t.encode[page->encode[i] >> 16] = static_cast<std::uint16_t>(page->encode[i] & 0xFFFF);
    }
    return table;
}

}  // namespace w7p::native
