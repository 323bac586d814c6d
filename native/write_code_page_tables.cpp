// Writes the code pages' tables as the native build has them (checked there against
// Windows's own conversions) into a C++ file for the web build, which has no iconv that
// agrees with Windows. Per code page: its lead-byte ranges and default character, what
// each single byte and each pair of a lead byte reads as, which of those are bytes that are
// no text, and where Windows writes a character otherwise than as the first bytes that
// read as it. Usage: write_code_page_tables FILE
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "formats/code_pages.h"
#include "native/code_page_table.h"

using namespace w7p::native;

namespace {

// The array's name and its length, for the page's row.
std::string WriteArray(std::ofstream& out, const char* type, const std::string& name,
                       const std::vector<std::uint32_t>& values) {
    out << "const " << type << " " << name << "[] = {";
    for (std::size_t i = 0; i < values.size(); ++i) out << (i == 0 ? "" : i % 16 ? "," : ",\n") << values[i];
    if (values.empty()) out << "0";  // no array has size 0
    out << "};\n";
    return ", " + name + ", " + std::to_string(values.size());
}

// The indexes that the table stores: every single byte, then each lead byte's 256 pairs.
std::vector<std::uint32_t> StoredIndexes(const CodePageTable& t) {
    std::vector<std::uint32_t> indexes;
    for (std::uint32_t b = 0; b < 0x100; ++b) indexes.push_back(b);
    for (std::uint32_t b = 0; b < 0x100; ++b) {
        for (std::uint32_t trail = 0; t.lead.lead[b] && trail < 0x100; ++trail) indexes.push_back(b << 8 | trail);
    }
    return indexes;
}

// The page's row of kPages; empty when the table cannot be written so.
std::string WritePage(std::ofstream& out, unsigned cp, const CodePageTable& t) {
    std::vector<std::uint32_t> leads, decode, undefined, encode;
    for (std::uint32_t b = 0; b < 0x100; ++b) {
        if (t.lead.lead[b]) leads.push_back(b);
    }
    std::vector<std::uint32_t> first(0x10000, kUnheld);
    for (std::uint32_t index : StoredIndexes(t)) {
        const std::uint32_t code = t.decode[index];
        if (code != kNoChar && (code & 0xFFFF) == 0xFFFF) return {};  // 0xFFFF stands for no character
        decode.push_back(code == kNoChar ? 0xFFFF : code & 0xFFFF);
        if (code != kNoChar && code & kUndefined) undefined.push_back(index);
        if (code != kNoChar && first[code & 0xFFFF] == kUnheld) first[code & 0xFFFF] = index;
    }
    for (std::uint32_t code = 0; code < 0x10000; ++code) {
        if (t.encode[code] != first[code]) encode.push_back(code << 16 | t.encode[code]);
    }
    const std::string n = std::to_string(cp);
    return "    {" + n + ", " + std::to_string(static_cast<unsigned>(t.defaultChar)) +
           WriteArray(out, "std::uint8_t", "kLeads" + n, leads) + WriteArray(out, "std::uint16_t", "kDecode" + n, decode) +
           WriteArray(out, "std::uint32_t", "kUndefined" + n, undefined) +
           WriteArray(out, "std::uint32_t", "kEncode" + n, encode) + "},\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_code_page_tables FILE\n");
        return 2;
    }
    std::ofstream out(argv[1], std::ios::binary);
    out << "// Written by write_code_page_tables from the native build's tables.\n";
    std::string pages;
    for (const w7p::CodePage& page : w7p::CodePages()) {
        const unsigned cp = page.number;
        const CodePageTable* t = CodePageTableFor(cp);
        if (!t) continue;  // EBCDIC, or a code page that this system's iconv lacks, goes without
        const std::string row = WritePage(out, cp, *t);
        if (row.empty()) {
            std::fprintf(stderr, "code page %u reads some bytes as U+FFFF\n", cp);
            return 1;
        }
        pages += row;
    }
    out << "const PageData kPages[] = {\n" << pages << "};\n";
    out.close();
    return out ? 0 : 1;
}
