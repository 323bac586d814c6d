// Holds the native conversions against what Windows makes of the same characters, as
// windows_code_pages.exe prints it under Wine: every byte and byte pair, checked and not,
// and every UTF-16 unit. Prints each difference (the first few of a code page) and exits 1
// when there is one, or when a code page that w7p converts is missing from FILE.
// Usage: compare_code_pages FILE; compare_code_pages --list prints the code pages to hold
// (every one that w7p converts, and UTF-8).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "formats/code_pages.h"

using namespace w7p;

namespace {

// A UTF-8 encoder of its own, so that the check does not lean on the code that it checks.
std::string Utf8OfUnits(const std::vector<unsigned>& units) {
    std::string s;
    for (std::size_t i = 0; i < units.size(); ++i) {
        unsigned c = units[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < units.size()) c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
        if (c < 0x80) {
            s += static_cast<char>(c);
        } else if (c < 0x800) {
            s += static_cast<char>(0xC0 | c >> 6);
            s += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            s += static_cast<char>(0xE0 | c >> 12);
            s += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            s += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            s += static_cast<char>(0xF0 | c >> 18);
            s += static_cast<char>(0x80 | (c >> 12 & 0x3F));
            s += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            s += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return s;
}

// The code pages that the file must hold.
std::vector<unsigned> PagesToHold() {
    std::vector<unsigned> pages;
    for (const CodePage& page : CodePages()) {
        if (IsConvertedCodePage(page.number)) pages.push_back(page.number);
    }
    pages.push_back(kUtf8CodePage);
    return pages;
}

std::string Hex(std::string_view bytes) {
    std::string out;
    char b[4];
    for (unsigned char c : bytes) {
        std::snprintf(b, sizeof b, " %02X", c);
        out += b;
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: compare_code_pages FILE | --list\n");
        return 2;
    }
    if (std::string_view(argv[1]) == "--list") {
        for (unsigned cp : PagesToHold()) std::printf("%u\n", cp);
        return 0;
    }
    std::set<unsigned> seen;
    std::ifstream in(argv[1]);
    std::string line;
    unsigned cp = 0;
    long lines = 0, differences = 0, ofPage = 0;
    std::vector<unsigned> from, to;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        const char kind = line[0];
        if (kind == 'C') {
            cp = static_cast<unsigned>(std::strtoul(line.c_str() + 1, nullptr, 10));
            seen.insert(cp);
            ofPage = 0;
            if (!SystemHasCodePage(cp)) {
                std::printf("code page %u: not converted here\n", cp);
                ++differences;
            }
            continue;
        }
        from.clear();
        to.clear();
        bool refused = false, arrow = false;
        for (const char* p = line.c_str() + 1; *p;) {
            while (*p == ' ' || *p == '\r') ++p;
            if (!*p) break;
            if (*p == '=') {
                arrow = true, ++p;
            } else if (*p == 'X') {
                refused = true, ++p;
            } else {
                char* end;
                (arrow ? to : from).push_back(static_cast<unsigned>(std::strtoul(p, &end, 16)));
                p = end;
            }
        }
        ++lines;
        std::string source, got, want;
        bool converted = false;
        if (kind == 'E') {
            source = Utf8OfUnits(from);
            converted = EncodeAsWindows(cp, source, got);
            for (unsigned b : to) want += static_cast<char>(b);
        } else {
            for (unsigned b : from) source += static_cast<char>(b);
            converted = DecodeAsWindows(cp, source, got);
            want = Utf8OfUnits(to);
        }
        // D: checked, refused or as given; L: refused, and as given without the check.
        const bool same = kind == 'L' ? !converted && got == want : refused ? !converted : converted && got == want;
        if (same) continue;
        ++differences;
        if (++ofPage <= 10) {
            std::printf("code page %u: %s; here %s,%s\n", cp, line.c_str(), converted ? "converted" : "refused",
                        Hex(got).c_str());
        }
    }
    for (unsigned cp : PagesToHold()) {
        if (!seen.count(cp)) {
            std::printf("code page %u: not in %s\n", cp, argv[1]);
            ++differences;
        }
    }
    std::printf("%ld conversions held against Windows's, %ld different\n", lines, differences);
    return lines > 0 && differences == 0 ? 0 : 1;
}
