// w7p's W7P save taken from the plug-in a piece at a time: the pieces together are the
// very text that one whole save gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/backend.h"
#include "core/playlist_format.h"
#include "formats/w7p.h"

namespace w7p::cli {
namespace {

LocalTime Noon() {
    LocalTime t;
    t.year = 2026, t.month = 3, t.day = 14, t.dayOfWeek = 6;
    t.hour = 12;
    return t;
}

// Tagged and untagged entries with durations that change from one to the next, and now and
// then one that the plug-in cannot save, over some pieces' worth of text.
std::vector<Entry> ManyEntries(TextStore& texts) {
    std::vector<Entry> entries;
    for (int i = 0; i < 40000; ++i) {
        const std::string n = std::to_string(i);
        const std::string path = i % 997 == 5 ? "no path line " + n : "C:\\Music\\Album " + n + "\\track " + n + ".mp3";
        const bool tagged = i % 3 != 0;
        entries.emplace_back(texts.Keep(path), tagged ? texts.Keep("Artist - Song " + n) : "",
                             tagged ? i % 600 - 1 : -1, tagged);
    }
    return entries;
}

TEST(WriteW7p, InPiecesGivesTheTextOfOneWholeSave) {
    TextStore texts;
    const std::vector<Entry> entries = ManyEntries(texts);
    ProgressMeter progress;

    Backend whole(1252, DateSettings{}, Noon);
    BackendCalls wholeCalls(whole);
    WriteOptions wholeOptions;
    wholeOptions.plugin = [&]() -> PluginCalls& { return wholeCalls; };
    wholeOptions.extension = ".w7p";
    wholeOptions.progress = &progress;
    const WriteResult once = WriteW7p(entries, wholeOptions);
    const std::string& saved = once.text;
    ASSERT_GT(saved.size(), 2 * kPieceSize);

    Backend inPieces(1252, DateSettings{}, Noon);
    BackendCalls piecesCalls(inPieces);
    std::vector<std::string> pieces;
    WriteOptions pieceOptions(kLineBreak, [&](std::string_view piece) { pieces.emplace_back(piece); });
    pieceOptions.plugin = [&]() -> PluginCalls& { return piecesCalls; };
    pieceOptions.extension = ".w7p";
    pieceOptions.progress = &progress;
    const WriteResult piecewise = WriteW7p(entries, pieceOptions);
    EXPECT_TRUE(piecewise.text.empty());
    ASSERT_GE(pieces.size(), 2u);
    std::string joined;
    for (const std::string& piece : pieces) {
        EXPECT_FALSE(piece.empty());
        joined += piece;
    }
    EXPECT_EQ(joined, saved);
    EXPECT_EQ(piecewise.written, once.written);
    EXPECT_EQ(piecewise.written, entries.size() - 41);
    ASSERT_EQ(piecewise.warnings.size(), once.warnings.size());
    for (std::size_t i = 0; i < once.warnings.size(); ++i) {
        EXPECT_EQ(piecewise.warnings[i].entry, once.warnings[i].entry);
        EXPECT_EQ(piecewise.warnings[i].message, once.warnings[i].message);
    }
}

}  // namespace
}  // namespace w7p::cli
