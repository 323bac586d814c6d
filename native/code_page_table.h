#pragma once
// A Windows code page as the conversions of iconv_code_page.cpp read it: what Windows makes
// of every byte and byte pair, and which bytes it writes for every UTF-16 unit. Natively
// the tables are built from iconv (iconv_tables.cpp); where there is no iconv that agrees
// with Windows, from the tables that a native build wrote out (web/).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/text.h"

namespace w7p::native {

inline constexpr std::uint32_t kNoChar = 0xFFFFFFFFu;
inline constexpr std::uint32_t kUndefined = 0x80000000u;  // flag: Windows's character for bytes that are no text
inline constexpr std::uint16_t kUnheld = 0xFFFF;          // no lead byte is 0xFF, so no code is 0xFFFF

// Indexed by one byte (0 to 255) or by a lead and a trail byte (lead * 256 + trail, above
// 255 since every lead byte is at least 0x80).
struct CodePageTable {
    LeadBytes lead;
    std::vector<std::uint32_t> decode = std::vector<std::uint32_t>(0x10000, kNoChar);
    std::vector<std::uint16_t> encode = std::vector<std::uint16_t>(0x10000, kUnheld);
    char16_t defaultChar = u'?';
    bool keepsAscii = false;
};

// The bytes of a table's index.
inline std::string TableBytes(std::uint16_t index) {
    if (index < 0x100) return std::string(1, static_cast<char>(index));
    return {static_cast<char>(index >> 8), static_cast<char>(index & 0xFF)};
}

// The table of cp, made anew; null for a code page that the system cannot give. Decode and the encodings that Windows chooses among several are
// filled in; CompleteTable does the rest.
std::unique_ptr<CodePageTable> BuildCodePageTable(unsigned cp);

// Every character that some bytes read as, and that has no bytes yet, gets the first of
// them; keepsAscii is set.
void CompleteTable(CodePageTable& table);

// Built on first use, once per code page, and kept for the process; null for a code page
// that w7p does not convert (formats/code_pages.h) or that the system cannot give.
const CodePageTable* CodePageTableFor(unsigned cp);

}  // namespace w7p::native
