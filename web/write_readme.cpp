// Writes the page's README for its zip: README.txt with @FORMATS@ made the formats that w7p
// reads and writes, as the format table names them, its paragraph wrapped again.
//   write_readme README.txt OUT
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "formats/format_table.h"

namespace {

constexpr std::string_view kPlaceholder = "@FORMATS@";
constexpr std::size_t kWidth = 90;

// The line at, with the placeholder made the formats, as lines of at most kWidth.
std::string Wrapped(std::string line) {
    line.replace(line.find(kPlaceholder), kPlaceholder.size(), w7p::FormatsReadAndWritten());
    std::string out;
    while (line.size() > kWidth) {
        const std::size_t cut = line.rfind(' ', kWidth);
        if (cut == std::string::npos) break;
        out += line.substr(0, cut) + "\n";
        line.erase(0, cut + 1);
    }
    return out + line;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: write_readme README.txt OUT\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::string text(std::istreambuf_iterator<char>(in), {});
    const std::size_t at = text.find(kPlaceholder);
    if (!in || at == std::string::npos) {
        std::fprintf(stderr, "write_readme: %s holds no %s\n", argv[1], std::string(kPlaceholder).c_str());
        return 1;
    }
    const std::size_t start = text.rfind('\n', at) + 1, end = text.find('\n', at);
    text.replace(start, end - start, Wrapped(text.substr(start, end - start)));
    std::ofstream out(argv[2], std::ios::binary);
    out << text;
    return out.good() ? 0 : 1;
}
