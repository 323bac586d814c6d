#include "cli/table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace w7p {
namespace {

TEST(AppendCell, CountsColumnsAndMasksControls) {
    const struct {
        std::string text, shown;
        std::size_t width;
    } cases[] = {
        {"", "", 0},
        {"Song", "Song", 4},
        {"Кино", "Кино", 4},                                          // two bytes a letter, one column
        {"\xE6\x9D\xB1\xE4\xBA\xAC", "\xE6\x9D\xB1\xE4\xBA\xAC", 4},  // two CJK ideographs, two columns each
        {"e\xCC\x81", "e\xCC\x81", 1},                                // e and a combining acute accent
        {"\xF0\x9F\x8E\xB5", "\xF0\x9F\x8E\xB5", 2},                  // an emoji
        {"Red \x1B[31mAlert\x07", "Red ?[31mAlert?", 15},
        {"tab\there\x7F", "tab?here?", 9},
        {"C1 \xC2\x9B" "2J", "C1 ?2J", 6},                            // U+009B, the one-byte CSI
        {"cut \xE6\x9D", "cut ?", 5},                                   // a sequence cut short is one cell
        {"lone \x9B\xC0\x9B.", "lone ??.", 8},                         // bytes that are no UTF-8, C1 in Latin-1
    };
    for (const auto& c : cases) {
        // The leading x shows that the cell is appended to what is there and that the returned
        // width covers the new cell alone. With a null target the call only measures.
        std::string out = "x";
        EXPECT_EQ(AppendCell(&out, c.text), c.width) << testing::PrintToString(c.text);
        EXPECT_EQ(out, "x" + c.shown);
        EXPECT_EQ(AppendCell(nullptr, c.text), c.width);
    }
}

TEST(Table, AlignsColumnsToTheWidestCell) {
    const std::vector<Entry> entries = {
        {"C:\\a\\one.mp3", "One", 215, true},
        {"C:\\a\\two.mp3", "two.mp3", -1, false},
        {"C:\\a\\3.mp3", "\xE6\x9D\xB1\xE4\xBA\xAC Song", -2147483647 - 1, true},
    };
    // The widths come out as 1, 11 and 9: the smallest 32-bit number takes eleven characters, and
    // the third title 4 + 1 + 4 columns though it has eleven bytes. A duration of -1 prints as
    // blanks.
    const TableLayout layout = LayOut(entries);
    std::string out;
    AppendHeading(out, layout);
    for (std::size_t i = 0; i < entries.size(); ++i) AppendRow(out, layout, i + 1, entries[i]);
    EXPECT_EQ(out,
              "#     Duration  Title      Path\n"
              "1          215  One        C:\\a\\one.mp3\n"
              "2               two.mp3    C:\\a\\two.mp3\n"
              "3  -2147483648  \xE6\x9D\xB1\xE4\xBA\xAC Song  C:\\a\\3.mp3\n");
}

TEST(Table, ALongTitleOverflowsItsOwnRowOnly) {
    const std::string title(5000, 'x');
    const std::vector<Entry> entries = {{"C:\\long.mp3", title, -1, true}, {"C:\\a.mp3", "a", -1, true}};
    const TableLayout layout = LayOut(entries);
    // The layout caps the title column, so the second row pads to the cap while the first prints
    // all 5000 letters and pushes only its own path to the right.
    EXPECT_EQ(layout.title, kMaxTitleWidth);
    std::string out;
    AppendRow(out, layout, 1, entries[0]);
    EXPECT_EQ(out, "1            " + std::string(5000, 'x') + "  C:\\long.mp3\n");
    out.clear();
    AppendRow(out, layout, 2, entries[1]);
    EXPECT_EQ(out, "2            a" + std::string(kMaxTitleWidth - 1, ' ') + "  C:\\a.mp3\n");
}

// As a text store keeps an empty title: a view of nothing, pointing nowhere.
TEST(Table, ShowsAnEmptyTitleThatPointsNowhere) {
    const std::vector<Entry> entries = {{"C:\\a.mp3", std::string_view(), -1, true}};
    const TableLayout layout = LayOut(entries);
    std::string out;
    AppendRow(out, layout, 1, entries[0]);
    EXPECT_EQ(out, "1            " + std::string(layout.title, ' ') + "  C:\\a.mp3\n");
}

TEST(Table, NumberColumnGrowsWithTheCount) {
    std::vector<Entry> entries(10, Entry{"C:\\a.mp3", "", -1, false});
    const TableLayout layout = LayOut(entries);
    // Ten entries need two digits, so row 3 gets a leading space.
    EXPECT_EQ(layout.number, 2u);
    std::string out;
    AppendRow(out, layout, 3, entries[2]);
    EXPECT_EQ(out, " 3            " "       C:\\a.mp3\n");
}

}  // namespace
}  // namespace w7p
