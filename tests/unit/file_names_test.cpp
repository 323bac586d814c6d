/*
 * Checks the file names made from playlist names: which characters are replaced, how device names
 * are avoided, where long names are cut and how equal ones are told apart. Most cases go through
 * Named, which hands a list of names to one FileNames object. That object remembers what it gave
 * out, so the order of a list decides which name stays bare and which gets a number or its source.
 */
#include "disk/file_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace w7p::disk {
namespace {

struct Given {
    std::string name, source;
};

// A new FileNames for each call keeps the cases apart; within a call, later names see the earlier
// ones.
std::vector<std::string> Named(const std::vector<Given>& given, std::string_view extension = ".m3u8") {
    FileNames names;
    std::vector<std::string> files;
    for (const Given& g : given) files.push_back(names.Take(g.name, extension, g.source));
    return files;
}

TEST(FileNames, AreNamesThatEverySystemTakes) {
    // Dots and blanks at the end are dropped, and a name left empty becomes "playlist". A tab is
    // replaced rather than dropped, so it leaves "_". C2 85 is one control character in two bytes
    // and gives one "_".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Summer: 2019/2020", "Summer_ 2019_2020.m3u8"},
        {"a<b>c|d?e*f\"g\\h", "a_b_c_d_e_f_g_h.m3u8"},
        {"Trailing. . ", "Trailing.m3u8"},
        {"  Leading", "Leading.m3u8"},
        {"", "playlist.m3u8"},
        {"...", "playlist.m3u8"},
        {" . ", "playlist.m3u8"},
        {"\t", "_.m3u8"},
        {"bell\x07" "and\x7F" "del\xC2\x85", "bell_and_del_.m3u8"},
        {"bad\xFF", "bad_.m3u8"},
        {"shown \xEF\xBF\xBD", "shown _.m3u8"},
        {"Caf\xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x8E\xB5", "Caf\xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x8E\xB5.m3u8"},
    };
    for (const auto& [name, file] : cases) EXPECT_EQ(Named({{name, "W7P"}}), std::vector<std::string>{file}) << name;
}

TEST(FileNames, NeverNameADevice) {
    for (const std::string device : {"CON", "prn", "Aux", "nul", "COM0", "com9", "LPT0", "lpt5", "COM\xC2\xB9",
                                     "com\xC2\xB2", "LPT\xC2\xB3", "CONIN$", "conout$", "CLOCK$", "con.backup",
                                     "NUL ", "com1 .old"}) {
        const std::string file = Named({{device, "W7P"}})[0];
        EXPECT_EQ(file.front(), '_') << device;
        EXPECT_EQ(DeviceIn(file), "") << device;
    }
    // Near misses: a digit too many, none at all, or C2 B4, which shares its first byte with the
    // superscript digits that do count.
    for (const std::string file : {"CONSOLE.m3u8", "COM10.m3u8", "LPT.m3u8", "COM\xC2\xB9" "0.m3u8", "xCON.m3u8",
                                   "COM\xC2\xB4.m3u8"}) {
        EXPECT_EQ(DeviceIn(file), "") << file;
        // Takes off the five bytes of ".m3u8", then expects Named to put back the same name with
        // no "_" before it.
        EXPECT_EQ(Named({{file.substr(0, file.size() - 5), "W7P"}})[0], file);
    }
    // The device is looked for after the last separator, of either kind, and ends before a dot, a
    // blank or a colon; it is returned in the case it was written in.
    EXPECT_EQ(DeviceIn("C:\\lists\\aux.m3u"), "aux");
    EXPECT_EQ(DeviceIn("lists/Com3 :x"), "Com3");
}

TEST(FileNames, AreCutBetweenCharactersToWhatEverySystemHolds) {
    // 255 bytes of UTF-8 and 255 UTF-16 units, the extension and any number within them.
    const std::string e(300, 'x'), accented = [] {
        std::string s;
        for (int i = 0; i < 200; ++i) s += "\xC3\xA9";  // 2 bytes, 1 unit
        return s;
    }(), beyond = [] {
        std::string s;
        for (int i = 0; i < 200; ++i) s += "\xF0\x9F\x8E\xB5";  // 4 bytes, 2 units
        return s;
    }();
    EXPECT_EQ(Named({{e, "W7P"}}), (std::vector<std::string>{std::string(250, 'x') + ".m3u8"}));
    EXPECT_EQ(Named({{accented, "W7P"}})[0], accented.substr(0, 250) + ".m3u8");
    // The number takes its room from the name: 255 - 5 for the extension - 4 for " (2)" leaves 246
    // bytes, 123 whole characters.
    EXPECT_EQ(Named({{accented + "x", "W7P"}, {accented + "y", "W7P"}})[1], accented.substr(0, 246) + " (2).m3u8");
    // 62 characters make 248 bytes, 253 with the extension; a 63rd would make 257. The bytes set
    // the limit here, as the 62 characters are just 124 units.
    EXPECT_EQ(Named({{beyond, "W7P"}})[0], beyond.substr(0, 248) + ".m3u8");
    // A cut that ends in a blank or a dot drops them too.
    EXPECT_EQ(Named({{std::string(248, 'x') + " .yz", "W7P"}})[0], std::string(248, 'x') + ".m3u8");
}

TEST(FileNames, TellApartNamesThatTheDiskTakesForOne) {
    // Case and composed or decomposed accents make no difference, but sharp s and SS do. "SUMMER
    // (2)" meets the "summer (2)" already given out and gets a number of its own, so the next
    // "Summer" is 3.
    EXPECT_EQ(Named({{"\xC3\x84pfel", "iTunes"}, {"\xC3\xA4pfel", "iTunes"}, {"A\xCC\x88PFEL", "iTunes"},
                     {"Summer", "iTunes"}, {"summer", "iTunes"}, {"SUMMER (2)", "iTunes"}, {"Summer", "iTunes"},
                     {"stra\xC3\x9F" "e", "iTunes"}, {"STRASSE", "iTunes"}}),
              (std::vector<std::string>{"\xC3\x84pfel.m3u8", "\xC3\xA4pfel (2).m3u8", "A\xCC\x88PFEL (3).m3u8",
                                        "Summer.m3u8", "summer (2).m3u8", "SUMMER (2) (2).m3u8", "Summer (3).m3u8",
                                        "stra\xC3\x9F" "e.m3u8", "STRASSE.m3u8"}));
    // A name from another format says so; a third of that format is numbered.
    EXPECT_EQ(Named({{"list", "W7P"}, {"list", "XSPF"}, {"List", "XSPF"}, {"list", "W7P"}, {"list", "PLS"}}),
              (std::vector<std::string>{"list.m3u8", "list (from XSPF).m3u8", "List (from XSPF) (2).m3u8",
                                        "list (2).m3u8", "list (from PLS).m3u8"}));
    // Two devices of one name, and names made the same by what they lose.
    EXPECT_EQ(Named({{"con", "W7P"}, {"CON", "W7P"}, {"a?", "W7P"}, {"a*", "W7P"}, {"", "W7P"}, {"..", "W7P"}}),
              (std::vector<std::string>{"_con.m3u8", "CON (2).m3u8", "a_.m3u8", "a_ (2).m3u8", "playlist.m3u8",
                                        "playlist (2).m3u8"}));
}

TEST(FileNames, NumberManyOfOneNameInTurn) {
    FileNames names;
    // The object outlives the loop, so the numbers run on without a gap; the first name has none.
    for (int n = 1; n <= 5000; ++n) {
        EXPECT_EQ(names.Take("Mix", ".m3u8", "iTunes"), n == 1 ? "Mix.m3u8" : "Mix (" + std::to_string(n) + ").m3u8");
    }
}

}  // namespace
}  // namespace w7p::disk
