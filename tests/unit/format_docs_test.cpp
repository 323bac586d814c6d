// The users' manual's table of formats is the format table, in its words.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "formats/format_table.h"

namespace w7p {
namespace {

std::string Document(std::string_view path) {
    std::ifstream file(std::string(W7P_FIXTURES "/../../").append(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// A format in a table: "a plain list" as "plain list".
std::string_view Named(std::string_view shown) {
    return shown.substr(shown.starts_with("a ") ? 2 : shown.starts_with("an ") ? 3 : 0);
}

// Markdown takes "<media>" for a tag.
std::string Escaped(std::string_view words) {
    std::string text;
    for (char c : words) text += c == '<' ? std::string("\\<") : std::string(1, c);
    return text;
}

// The table of formats in docs/w7p.md, as the format table gives it.
std::string FormatsTable() {
    std::string table = "| Format | Name | Extensions | Text | What it keeps |\n|---|---|---|---|---|\n";
    for (const FormatInfo& format : Formats()) {
        std::string extensions;
        for (std::string_view extension : format.extensions) {
            if (!extension.empty()) extensions += (extensions.empty() ? "`" : ", `") + std::string(extension) + "`";
        }
        table += "| " + std::string(Named(format.shown)) + (format.write ? "" : ", read only") + " | `" +
                 std::string(format.name) + "` | " + extensions + " | " + std::string(TextWords(format)) + " | " +
                 Escaped(KeptWords(format)) + " |\n";
    }
    return table;
}

TEST(FormatDocs, TheUsersManualTabulatesTheTable) {
    const std::string manual = Document("docs/w7p.md");
    const std::size_t start = manual.find("| Format | Name |");
    ASSERT_NE(start, std::string::npos) << "docs/w7p.md has no table of formats; it must read:\n" << FormatsTable();
    const std::size_t end = manual.find("\n\n", start);
    EXPECT_EQ(manual.substr(start, end - start + 1), FormatsTable()) << "docs/w7p.md's table of formats must read:\n"
                                                                      << FormatsTable();
}

}  // namespace
}  // namespace w7p
