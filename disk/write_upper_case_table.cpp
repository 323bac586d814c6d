// Writes disk/upper_case_table.inc: the simple uppercase mapping of each character of the
// Basic Multilingual Plane that has one, as utf8proc (the library that normalizes names
// natively) holds it, in runs: a run maps first, first + step, ... up to last, each by delta.
// NTFS keeps such a table for its volumes and compares names through it, one UTF-16 unit at
// a time, which is why nothing beyond the BMP is in it.
//   write_upper_case_table FILE   (cmake --build build/native --target upper_case_table
//                                  rewrites the one in the tree)
#include <utf8proc.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Run {
    char32_t first, last;
    int step, delta;
};

// Unicode's simple mapping, which utf8proc departs from for ß alone: it gives ß the upper
// case ẞ, which Unicode's data does not (ß has only the full mapping to SS).
char32_t SimpleUpperCase(char32_t c) {
    return c == 0xDF ? c : static_cast<char32_t>(utf8proc_toupper(static_cast<utf8proc_int32_t>(c)));
}

std::vector<Run> Runs() {
    std::vector<Run> runs;
    for (char32_t c = 0; c <= 0xFFFF; ++c) {
        const char32_t upper = SimpleUpperCase(c);
        if (upper == c || upper > 0xFFFF) continue;
        const int delta = static_cast<int>(upper) - static_cast<int>(c);
        if (!runs.empty()) {
            Run& run = runs.back();
            const char32_t gap = c - run.last;
            if (run.delta == delta && (run.first == run.last ? gap <= 2 : gap == static_cast<char32_t>(run.step))) {
                run.step = static_cast<int>(gap);
                run.last = c;
                continue;
            }
        }
        runs.push_back({c, c, 1, delta});
    }
    return runs;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_upper_case_table FILE\n");
        return 2;
    }
    std::string text = "// Written by disk/write_upper_case_table.cpp from utf8proc " +
                       std::string(utf8proc_version()) + " (Unicode " + utf8proc_unicode_version() +
                       "); do not edit.\n// first, last, step, delta\n";
    char line[64];
    for (const Run& run : Runs()) {
        std::snprintf(line, sizeof line, "{0x%04X, 0x%04X, %d, %d},\n", static_cast<unsigned>(run.first),
                      static_cast<unsigned>(run.last), run.step, run.delta);
        text += line;
    }
    std::ofstream out(argv[1], std::ios::binary);
    out << text;
    if (!out.flush()) {
        std::fprintf(stderr, "write_upper_case_table: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
