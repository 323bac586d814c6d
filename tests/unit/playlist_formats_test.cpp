/*
 * Tests the playlist formats, first each reader and writer on fixed texts, then each row of the
 * format table through one shared harness. Rows reads and writes through a row's own functions,
 * with a new in-process plug-in for each call, and ExpectRoundTrip compares what comes back with
 * what Kept derives from the row. Writers leave out or change what could not be read back and warn
 * of it by entry number, and the harness uses those warnings to line up written and read entries.
 * Entries hold views of their text, so texts made in a test stay in a TextStore for as long as the
 * entries are used.
 */
#include "formats/playlist_formats.h"

#include <gtest/gtest.h>

#include "native/plugin_backend.h"
#include "tests/unit/entry_testing.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace w7p {

namespace {

// The entry with what M3U keeps beside it.
Track With(Entry e, std::string attributes, std::vector<std::string> directives = {}, std::uint32_t beforeTag = 0) {
    return {e, M3uExtras({std::move(attributes), std::move(directives), beforeTag})};
}


TEST(FormatForPath, GoesByTheLastExtensionOfTheFileName) {
    // An empty view stands for no format, so that a null result can be compared with the table's
    // names.
    constexpr std::string_view kNone;
    const std::pair<std::string, std::string_view> cases[] = {
        {"C:\\Music\\list.m3u", "m3u"},   {"list.M3U", "m3u"},        {"a.m3u8", "m3u8"},
        {"A.M3u8", "m3u8"},               {"x.pls", "pls"},           {"x.PLS", "pls"},
        {"x.txt", "txt"},                 {"x.LST", "txt"},           {"x.w7p", "w7p"},
        {"D:/lists/x.W7P", "w7p"},        {".m3u", "m3u"},            {"x.pls.m3u", "m3u"},
        {"x.m3u.bak", kNone},             {"x.m3u8x", kNone},         {"x.m3", kNone},
        {"x", kNone},                     {"", kNone},                {"C:\\lists.pls\\x", kNone},
        {"dir.m3u/x", kNone},             {"x.", kNone},
    };
    for (const auto& [path, format] : cases) {
        const FormatInfo* found = FormatForPath(path);
        // FormatForPath returns null for an unknown extension, so the name is read only from a row
        // that was found.
        EXPECT_EQ(found ? found->name : kNone, format) << path;
    }
}

TEST(SplitLines, AcceptsEveryLineBreakAndSkipsAByteOrderMark) {
    using Lines = std::vector<std::pair<std::size_t, std::string>>;
    // A CR directly followed by LF is one break, any other pair is two: a\r\r\nb has an empty
    // second line, and so has a\n\rb. A break at the very end adds no further line. One byte-order
    // mark is skipped, and only at the start; a second one belongs to the text. The last case is
    // given a length because its NUL would otherwise end the literal.
    const std::pair<std::string, Lines> cases[] = {
        {"", {}},
        {"a", {{1, "a"}}},
        {"a\r\nb\r\n", {{1, "a"}, {2, "b"}}},
        {"a\nb\n", {{1, "a"}, {2, "b"}}},
        {"a\rb\r", {{1, "a"}, {2, "b"}}},
        {"a\r\nb\nc\rd", {{1, "a"}, {2, "b"}, {3, "c"}, {4, "d"}}},
        {"\n", {{1, ""}}},
        {"\r\n\r\n", {{1, ""}, {2, ""}}},
        {"a\r\r\nb", {{1, "a"}, {2, ""}, {3, "b"}}},
        {"a\n\rb", {{1, "a"}, {2, ""}, {3, "b"}}},
        {"a\n\n", {{1, "a"}, {2, ""}}},
        {"\xEF\xBB\xBF", {}},
        {"\xEF\xBB\xBF" "C:\\a.mp3\r\nb", {{1, "C:\\a.mp3"}, {2, "b"}}},
        {"\xEF\xBB\xBF\r\nb", {{1, ""}, {2, "b"}}},
        {"\xEF\xBB\xBF\xEF\xBB\xBF" "a", {{1, "\xEF\xBB\xBF" "a"}}},
        {"\xEF\xBB", {{1, "\xEF\xBB"}}},
        {"a\xEF\xBB\xBF", {{1, "a\xEF\xBB\xBF"}}},
        {std::string("a\0b\n", 4), {{1, std::string("a\0b", 3)}}},
    };
    for (const auto& [text, expected] : cases) {
        Lines got;
        for (const Line& line : SplitLines(text)) got.emplace_back(line.number, std::string(line.text));
        EXPECT_EQ(got, expected) << "text of " << text.size() << " bytes: " << testing::PrintToString(text);
    }
}

TEST(LineCursor, CanLeaveAByteOrderMarkInTheFirstLine) {
    LineCursor cursor("\xEF\xBB\xBF" "C:\\a.mp3\r\nb", false);
    Line line;
    // Next fills line only when it returns true, so the test ends here if there is none.
    ASSERT_TRUE(cursor.Next(line));
    EXPECT_EQ(line.number, 1u);
    EXPECT_EQ(line.text, "\xEF\xBB\xBF" "C:\\a.mp3");
    ASSERT_TRUE(cursor.Next(line));
    EXPECT_EQ(line.text, "b");
    EXPECT_FALSE(cursor.Next(line));
}

// warningLines holds one line number for each expected warning, in order. A line may appear twice,
// and 0 stands for a warning about the text as a whole.
struct ReadCase {
    const char* name;
    std::string text;
    std::vector<Track> entries;
    std::vector<std::size_t> warningLines;
};

// Each case read by read: its entries, and warnings at exactly its lines.
template <std::size_t N>
void ExpectReads(Playlist (*read)(std::string_view, const ReadOptions&), const ReadCase (&cases)[N]) {
    for (const ReadCase& c : cases) {
        // The empty options leave the plug-in unset; the readers passed to this helper must do
        // without one.
        const Playlist r = read(c.text, {});
        EXPECT_EQ(Tracks(r), c.entries) << c.name;
        EXPECT_EQ(WarningLines(r.warnings), c.warningLines) << c.name;
    }
}

TEST(ReadM3u, ReadsFixtures) {
    const ReadCase cases[] = {
        {"extended, CR LF",
         "#EXTM3U\r\n#EXTINF:215,First Song\r\nC:\\Music\\first.mp3\r\nC:\\Music\\second.mp3\r\n",
         {Tagged("C:\\Music\\first.mp3", "First Song", 215), Untagged("C:\\Music\\second.mp3")},
         {}},
        {"LF", "#EXTM3U\n#EXTINF:1,A\na.mp3\nb.mp3", {Tagged("a.mp3", "A", 1), Untagged("b.mp3")}, {}},
        {"lone CR", "#EXTM3U\r#EXTINF:1,A\ra.mp3\rb.mp3\r", {Tagged("a.mp3", "A", 1), Untagged("b.mp3")}, {}},
        {"byte-order mark before the header", "\xEF\xBB\xBF#EXTM3U\n#EXTINF:1,A\na.mp3\n", {Tagged("a.mp3", "A", 1)}, {}},
        {"byte-order mark right before the first path", "\xEF\xBB\xBF" "C:\\a.mp3\nC:\\b.mp3",
         {Untagged("C:\\a.mp3"), Untagged("C:\\b.mp3")}, {}},
        {"commas in the title", "#EXTINF:-1,Live, Part Two, Encore\nD:\\third.wav",
         {Tagged("D:\\third.wav", "Live, Part Two, Encore", -1)}, {}},
        {"no header at all", "a.mp3\r\nb.mp3\r\n", {Untagged("a.mp3"), Untagged("b.mp3")}, {}},
        {"comments, directives and blank lines between tag and path",
         "#EXTM3U\n#EXTINF:5,T\n# a comment\n#EXTVLCOPT:network-caching=1000\n\n \t\nC:\\a.mp3\n",
         {With(Tagged("C:\\a.mp3", "T", 5), "", {"#EXTVLCOPT:network-caching=1000"}, 0)}, {}},
        {"directive in lower case", "#extinf:5,t\na", {Tagged("a", "t", 5)}, {}},
        {"title and path kept byte for byte but for the blanks around the line",
         "#EXTINF:3,  Caf\xE9 :\\ \nC:\\Caf\xE9\\a.mp3 \n", {Tagged("C:\\Caf\xE9\\a.mp3", "  Caf\xE9 :\\", 3)}, {}},
        {"empty title", "#EXTINF:120,\na", {Tagged("a", "", 120)}, {}},
        {"zero and extreme durations", "#EXTINF:0,z\na\n#EXTINF:2147483647,x\nb\n#EXTINF:-2147483648,n\nc",
         {Tagged("a", "z", 0), Tagged("b", "x", INT32_MAX), Tagged("c", "n", INT32_MIN)}, {}},
        {"fractional duration and a plus sign", "#EXTINF:10.75,T\na\n#EXTINF:+7,U\nb",
         {Tagged("a", "T", 11), Tagged("b", "U", 7)}, {}},
        {"attributes between duration and comma",
         "#EXTINF:-1 tvg-id=\"bbc1\" group-title=\"News\",BBC One\nhttp://example.invalid/1\n",
         {With(Tagged("http://example.invalid/1", "BBC One", -1), "tvg-id=\"bbc1\" group-title=\"News\"")}, {}},
        {"duration that is no number", "#EXTINF:abc,Title\nC:\\a.mp3", {Tagged("C:\\a.mp3", "Title", -1)}, {1}},
        {"duration out of range", "#EXTM3U\n#EXTINF:2147483648,T\na", {Tagged("a", "T", -1)}, {2}},
        {"empty duration", "#EXTINF:,T\na", {Tagged("a", "T", -1)}, {1}},
        {"no comma", "#EXTINF:120\na", {Tagged("a", "", 120)}, {1}},
        {"nothing after the colon", "#EXTINF:\na", {Tagged("a", "", -1)}, {1, 1}},
        {"tags without a path",
         "#EXTINF:1,A\n#EXTINF:2,B\nC:\\b.mp3\n#EXTINF:3,C\n",
         {Tagged("C:\\b.mp3", "B", 2)}, {1, 4}},
        {"#EXTINF without its colon is another directive", "#EXTINF 5,T\na", {With(Untagged("a"), "", {"#EXTINF 5,T"}, 1)}, {}},
        {"empty text", "", {}, {}},
    };
    ExpectReads(ReadM3u, cases);
}

TEST(ReadPls, ReadsFixtures) {
    // Entries are ordered by number and gaps close up, so File1, File5, File3 come out as 1, 3, 5.
    // Keys may come before or after the File key they belong to. A repeated key replaces the
    // earlier value with a warning at the later line. Entry numbers are plain digits up to
    // 4294967295: 4294967296 is one too many, and File+1 is turned down for its sign. A wrong
    // NumberOfEntries only warns.
    const ReadCase cases[] = {
        {"as players write it",
         "[playlist]\r\nFile1=C:\\a.mp3\r\nTitle1=Artist - A\r\nLength1=215\r\nFile2=C:\\b.mp3\r\nLength2=-1\r\n"
         "NumberOfEntries=2\r\nVersion=2\r\n",
         {Tagged("C:\\a.mp3", "Artist - A", 215), Untagged("C:\\b.mp3")}, {}},
        {"keys in any case", "[PlayList]\nfile1=a\nTITLE1=T\nLeNgTh1=5\nnumberofentries=1\nVERSION=2\n",
         {Tagged("a", "T", 5)}, {}},
        {"entries out of order", "[playlist]\rFile2=b\rFile1=a\rTitle2=B\rTitle1=A\rLength2=2\r",
         {Tagged("a", "A", -1), Tagged("b", "B", 2)}, {}},
        {"gaps, and a key for an earlier entry", "[playlist]\nFile1=a\nFile3=c\nTitle1=A\nFile7=g\nLength3=3\n"
         "NumberOfEntries=3\n",
         {Tagged("a", "A", -1), Untagged("c", 3), Untagged("g")}, {}},
        {"gaps out of order", "[playlist]\nFile1=a\nFile5=e\nFile3=c\nTitle1=A\nTitle5=E\n",
         {Tagged("a", "A", -1), Untagged("c"), Tagged("e", "E", -1)}, {}},
        {"entry 0 and the largest number", "[playlist]\nFile4294967295=z\nFile0=a\nFile1=b\n",
         {Untagged("a"), Untagged("b"), Untagged("z")}, {}},
        {"byte-order mark, comments, blanks, blanks around keys and values",
         "\xEF\xBB\xBF[playlist]\n; made by hand\n\n  File1 =C:\\a.mp3\n\tTitle1\t= A = B \n  file2 = C:\\b.mp3\t\n",
         {Tagged("C:\\a.mp3", "A = B", -1), Untagged("C:\\b.mp3")}, {}},
        {"length without title keeps its duration", "[playlist]\nFile1=a\nLength1= 42 \n", {Untagged("a", 42)}, {}},
        {"empty title still tags", "[playlist]\nFile1=a\nTitle1=\n", {Tagged("a", "", -1)}, {}},
        {"keys of other sections are passed over", "[other]\nFile1=x\nfoo\n[playlist]\nFile1=a\n", {Untagged("a")}, {}},
        {"no [playlist] section", "File1=a\n", {Untagged("a")}, {0}},
        {"title without a file", "[playlist]\nFile1=a\nTitle2=B\nLength3=3\n", {Untagged("a")}, {3, 4}},
        {"blank file", "[playlist]\nFile1=  \nTitle1=T\nFile2=b\n", {Untagged("b")}, {2}},
        {"second file for an entry", "[playlist]\nFile1=a\nFile1=b\n", {Untagged("b")}, {3}},
        {"second title for an entry", "[playlist]\nFile1=a\nTitle1=A\nTitle1=B\n", {Tagged("a", "B", -1)}, {4}},
        {"entry numbers that do not convert",
         "[playlist]\nFileX=a\nFile=b\nFile4294967296=c\nFile-1=d\nFile+1=e\nFile1=f\n", {Untagged("f")},
         {2, 3, 4, 5, 6}},
        {"length that does not convert", "[playlist]\nFile1=a\nTitle1=A\nLength1=abc\n", {Tagged("a", "A", -1)}, {4}},
        {"number of entries that does not match", "[playlist]\nFile1=a\nNumberOfEntries=2\n", {Untagged("a")}, {3}},
        {"number of entries that does not convert", "[playlist]\nFile1=a\nNumberOfEntries=two\n", {Untagged("a")}, {3}},
        {"line that is neither key nor section", "[playlist]\nFile1=a\nnonsense\n", {Untagged("a")}, {3}},
        {"unknown keys", "[playlist]\nFile1=a\nX-Generator=none\nVersion=2\n", {Untagged("a")}, {}},
        {"a section and no entries", "[playlist]\nNumberOfEntries=0\n", {}, {}},
    };
    ExpectReads(ReadPls, cases);
}

TEST(ReadPls, RefusesATextOfNeitherTheSectionNorAnEntry) {
    // A refusal needs both to be missing: File1=a without a section is still read, with a warning.
    // An entry inside some other section does not count as one.
    const std::pair<const char*, std::string> cases[] = {
        {"empty text", ""},
        {"prose", "Dear diary,\ntoday = a good day\n"},
        {"entries of another section alone", "[other]\nFile1=x\n"},
        {"keys that number no entry", "FileX=a\nTitle=b\n"},
    };
    for (const auto& [name, text] : cases) {
        const Playlist r = ReadPls(text);
        EXPECT_EQ(Outcome(r), std::vector<std::string>{"not read: the text has no [playlist] section and no entries"})
            << name;
        EXPECT_TRUE(r.entries.empty()) << name;
    }
}

TEST(ReadPlain, TakesEveryNonBlankLineAsAPath) {
    // There are no comments in a plain list, so a line that begins with # is a path here, where
    // ReadM3u would pass over it. Lines of blanks alone are skipped without a warning.
    const ReadCase cases[] = {
        {"mixed line breaks", "a.mp3\r\n\r\n \t\nb.mp3\rc.mp3", {Untagged("a.mp3"), Untagged("b.mp3"), Untagged("c.mp3")}, {}},
        {"byte-order mark", "\xEF\xBB\xBF" "C:\\a.mp3\n", {Untagged("C:\\a.mp3")}, {}},
        {"lines beginning with # are paths", "#1 Intro.mp3\n", {Untagged("#1 Intro.mp3")}, {}},
        {"empty text", "", {}, {}},
    };
    for (const ReadCase& c : cases) {
        Playlist r = ReadPlain(c.text);
        EXPECT_EQ(Tracks(r), c.entries) << c.name;
        EXPECT_TRUE(r.warnings.empty()) << c.name;
    }
}

// Covers a tagged entry, one without a tag, and a title with a comma, which in M3U also ends the
// duration.
const std::vector<Entry> kSample = {
    Tagged("C:\\Music\\first.mp3", "First Song", 215),
    Untagged("C:\\Music\\second.mp3"),
    Tagged("D:\\Audio\\third.wav", "Live, Part Two", -1),
};

TEST(Writers, WriteTheExpectedText) {
    // Without options the line break is CR LF. The second entry has no tag, so it gets its path
    // line and no #EXTINF.
    EXPECT_EQ(WriteM3u(kSample).text,
              "#EXTM3U\r\n#EXTINF:215,First Song\r\nC:\\Music\\first.mp3\r\nC:\\Music\\second.mp3\r\n"
              "#EXTINF:-1,Live, Part Two\r\nD:\\Audio\\third.wav\r\n");
    EXPECT_EQ(WriteM3u({}, {"\n"}).text, "#EXTM3U\n");
    // An untagged entry is written without a Title key but still with Length, which keeps its
    // duration.
    EXPECT_EQ(WritePls(kSample, {"\n"}).text,
              "[playlist]\nFile1=C:\\Music\\first.mp3\nTitle1=First Song\nLength1=215\n"
              "File2=C:\\Music\\second.mp3\nLength2=-1\n"
              "File3=D:\\Audio\\third.wav\nTitle3=Live, Part Two\nLength3=-1\n"
              "NumberOfEntries=3\nVersion=2\n");
    EXPECT_EQ(WritePls({}).text, "[playlist]\r\nNumberOfEntries=0\r\nVersion=2\r\n");
    EXPECT_EQ(WritePlain(kSample, {"\r"}).text, "C:\\Music\\first.mp3\rC:\\Music\\second.mp3\rD:\\Audio\\third.wav\r");
    EXPECT_EQ(WritePlain({}).text, "");
}

// Entries that no reader could get back as they are.
const std::vector<Entry> kAwkward = {
    Untagged("C:\\a.mp3"),
    Untagged(""),
    Untagged(" \t"),
    Untagged("C:\\b\r\nFile9=C:\\evil.mp3"),
    Tagged("C:\\c.mp3", "two\r\nlines\nand\rmore", 3),
    Untagged("#1 Intro.mp3"),
};

TEST(Writers, LeaveOutWhatCannotBeReadBackAndSayWhich) {
    WriteResult m3u = WriteM3u(kAwkward, {"\n"});
    // Each CR and each LF in a title turns into one blank, so the CR LF in the fifth entry leaves
    // two: "two  lines and more".
    EXPECT_EQ(m3u.text, "#EXTM3U\nC:\\a.mp3\n#EXTINF:3,two  lines and more\nC:\\c.mp3\n");
    // Entries 2 and 3 have blank paths, 4 has a line break in its path, and 6 would be read as a
    // comment. Entry 5 is written, but with a changed title, so it is reported as well.
    EXPECT_EQ(WarningEntries(m3u.warnings), (std::vector<std::size_t>{2, 3, 4, 5, 6}));
    // A writer's warnings go by entry, not by line, so the line stays 0.
    EXPECT_EQ(WarningLines(m3u.warnings), (std::vector<std::size_t>{0, 0, 0, 0, 0}));

    WriteResult pls = WritePls(kAwkward, {"\n"});
    // Numbers count the entries written, not those given: the fifth entry becomes File2. Behind
    // its key, #1 Intro.mp3 can no longer be taken for a comment, so it is kept and not reported.
    EXPECT_EQ(pls.text,
              "[playlist]\nFile1=C:\\a.mp3\nLength1=-1\nFile2=C:\\c.mp3\nTitle2=two  lines and more\nLength2=3\n"
              "File3=#1 Intro.mp3\nLength3=-1\nNumberOfEntries=3\nVersion=2\n");
    EXPECT_EQ(WarningEntries(pls.warnings), (std::vector<std::size_t>{2, 3, 4, 5}));

    WriteResult plain = WritePlain(kAwkward, {"\n"});
    EXPECT_EQ(plain.text, "C:\\a.mp3\nC:\\c.mp3\n#1 Intro.mp3\n");
    // Titles are not written to a plain list, so the line breaks in the fifth entry's title go
    // unreported.
    EXPECT_EQ(WarningEntries(plain.warnings), (std::vector<std::size_t>{2, 3, 4}));
}

TEST(Writers, PlsReportsBlanksThatItsReadersDrop) {
    const std::vector<Entry> entries = {Tagged("C:\\a.mp3", " Lead", 1), Tagged("C:\\b.mp3", "Trail\t", 2),
                                        Tagged("C:\\c.mp3", "In between", 3), Untagged(" C:\\d.mp3"),
                                        Untagged("C:\\e.mp3 ")};
    WriteResult pls = WritePls(entries, {"\n"});
    EXPECT_EQ(pls.text, "[playlist]\nFile1=C:\\a.mp3\nTitle1=Lead\nLength1=1\nFile2=C:\\b.mp3\nTitle2=Trail\n"
                        "Length2=2\nFile3=C:\\c.mp3\nTitle3=In between\nLength3=3\nNumberOfEntries=3\nVersion=2\n");
    // Entries 1 and 2 lose blanks of their titles but are written, while 4 and 5 are left out,
    // since a path without its blanks would name another file. So there are four warnings and
    // three entries written. A leading title blank is reported here though M3U can keep it.
    EXPECT_EQ(WarningEntries(pls.warnings), (std::vector<std::size_t>{1, 2, 4, 5}));
    EXPECT_EQ(pls.written, 3u);
}

TEST(Writers, PlainListKeepsAFirstPathThatBeginsWithAByteOrderMark) {
    const std::vector<Entry> entries = {Untagged("\xEF\xBB\xBF" "a.mp3"), Untagged("\xEF\xBB\xBF" "b.mp3")};
    // The reader skips one mark at the start of the text, so the writer has to put another before
    // the first path. The second path does not start the text and needs none.
    EXPECT_EQ(ReadPlain(WritePlain(entries).text).entries, entries);
}

// CR LF has to stay first: the round trip over fixed entries takes only the first element for a
// format whose line break is fixed.
constexpr std::string_view kLineBreaks[] = {"\r\n", "\n", "\r"};

// A fixed clock for the plug-in, so that what it writes does not depend on when the tests run. 14
// March 2026 is a Saturday, which is day 6 when Sunday is 0.
LocalTime Noon() {
    LocalTime t;
    t.year = 2026, t.month = 3, t.day = 14, t.dayOfWeek = 6;
    t.hour = 12;
    return t;
}

// Every row of the format table read and written as w7p does, once a run: W7P through a
// newly loaded plug-in's core in-process (its first save since load has the header lines),
// with its file's extension.
class Rows {
public:
    Playlist Read(const FormatInfo& format, std::string_view text) {
        // New for each call, so nothing from an earlier read or write can carry over. It has to
        // outlive format.read, because the function below hands out a reference into it.
        Loaded plugin;
        ReadOptions options;
        options.plugin = [&]() -> PluginCalls& { return plugin.calls; };
        options.extension = format.extensions[0];
        return format.read(text, options);
    }
    // Takes the options by value: the plug-in and extension set here, one of which refers to a
    // local, do not leak into the caller's options.
    WriteResult Write(const FormatInfo& format, const std::vector<Entry>& entries, WriteOptions options) {
        Loaded plugin;
        options.plugin = [&]() -> PluginCalls& { return plugin.calls; };
        options.extension = format.extensions[0];
        return format.write(entries, options);
    }

private:
    // core must be declared before calls, because members are initialised in that order and calls
    // is built on core.
    struct Loaded {
        native::InProcessPlugin core{1252, DateSettings{}, Noon};
        PluginCallsOf<native::InProcessPlugin> calls{core};
    };
};

// An empty text first, when the store has no block yet, and texts larger than a block: each
// kept where it stays, however many follow.
TEST(TextStore, KeepsEveryTextWhereItStays) {
    TextStore texts;
    EXPECT_EQ(texts.Keep(""), "");
    // Three mebibytes, 3 << 20 = 3145728 bytes.
    const std::string large(3 << 20, 'x');
    std::vector<std::pair<std::string_view, std::string>> kept;
    // Each view is stored with its own copy of the text, so the check at the end does not compare
    // the store with itself.
    for (const std::string& text : {std::string("a"), std::string(), large, std::string("b")}) kept.emplace_back(texts.Keep(text), text);
    // Makes the store grow many times over, so a view into memory that had been moved or released
    // would show.
    for (int i = 0; i < 100000; ++i) texts.Keep("filler " + std::to_string(i));
    for (const auto& [view, text] : kept) EXPECT_EQ(view, text);
}

// A relative path (no root, no drive, no URL's scheme) with slashes for its backslashes.
std::string_view RelativeSlashed(std::string_view path, TextStore& texts) {
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    // Counts how many leading characters could form a URL's scheme: a letter first, then letters,
    // digits, plus, dot or minus. For x.mp3 the count runs to the end of the path without a colon,
    // so the path is relative; for "a b:c.mp3" it stops at the blank, so that colon does not count
    // either.
    std::size_t scheme = 0;
    while (scheme < path.size() && (letter(path[scheme]) || (scheme > 0 && std::isdigit(static_cast<unsigned char>(path[scheme]))) ||
                                    (scheme > 0 && std::string_view("+.-").find(path[scheme]) != std::string_view::npos))) {
        ++scheme;
    }
    // A drive passes this test as a scheme of one letter: C: gives a count of 1 with the colon
    // right after it.
    const bool schemeOrDrive = scheme > 0 && scheme < path.size() && path[scheme] == ':';
    if (path.empty() || path[0] == '/' || path[0] == '\\' || schemeOrDrive) return path;
    std::string slashed(path);
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    // slashed ends with this function, so the view returned must point into the store.
    return texts.Keep(slashed);
}

// What a format's row says that it keeps of an entry: its path (relative ones with slashes
// in a URI), and its title and duration as far as the format has room for them; an untagged
// entry's title is never written.
Entry Kept(const FormatInfo& format, Entry e, TextStore& texts) {
    if (format.paths == Paths::Uris) e.path = RelativeSlashed(e.path, texts);
    // These rows have no room for a title or a duration, so what is left equals an untagged entry
    // with the default duration of -1.
    if (format.room == Room::Path || format.room == Room::OwnAttributes) return Untagged(e.path);
    if (!e.tagged) {
        e.title = {};
        // PLS, for one, keeps a duration without a title: an untagged entry of 42 seconds returns
        // with 42. Rows without that room give -1.
        if (format.room != Room::AnyDuration) e.duration = -1;
    }
    return e;
}

// Written and read back, the entries are what the format's row says it keeps of them, but
// for those that its writer warns about, each of which it leaves out or changes. A reader
// may give an untagged entry a title made from its path (W7P's plug-in does): the title
// that it gives the path alone.
void ExpectRoundTrip(Rows& rows, const FormatInfo& format, const std::vector<Entry>& entries,
                     std::string_view lineBreak) {
    const WriteResult written = rows.Write(format, entries, {lineBreak});
    const Playlist read = rows.Read(format, written.text);
    const std::string context = std::string(format.name) + ", text " + testing::PrintToString(written.text);
    // Also guards the walk below, which stops at the end of the shorter list and would not notice
    // missing entries by itself.
    EXPECT_EQ(read.entries.size(), written.written) << context;
    // The message part is evaluated only on failure, when there is a warning for front() to
    // return.
    EXPECT_TRUE(read.warnings.empty()) << context << ": " << read.warnings.front().message;
    std::vector<bool> warned(entries.size());
    for (const Warning& w : written.warnings) {
        if (w.entry == 0) {
            // Of the whole text: what a writer says itself that it leaves out.
            EXPECT_EQ(format.room, Room::OwnAttributes) << context << ": " << w.message;
        } else {
            // Warnings number entries from 1. at() throws on a number past the end, where plain
            // indexing would write outside the vector.
            warned.at(w.entry - 1) = true;
        }
    }
    // Index of the next entry read back. It lags behind i by the number of entries left out, and
    // moves on only when entry i has a counterpart.
    std::size_t next = 0;
    for (std::size_t i = 0; i < entries.size() && next < read.entries.size(); ++i) {
        // Lives until the end of this pass, as expected may hold a view into it.
        TextStore texts;
        Entry expected = Kept(format, entries[i], texts);
        if (warned[i]) {
            // Left out, or written changed: which, the writer tells of the entry alone.
            if (rows.Write(format, {entries[i]}, {lineBreak}).written == 0) continue;
            // An untagged entry's title is made by the reader, so it proves nothing; taking it
            // over makes the comparison below turn on the other fields.
            expected.title = expected.tagged ? expected.title : read.entries[next].title;
            EXPECT_NE(read.entries[next], expected) << context << ": entry " << i + 1 << " warned of, but unchanged";
        } else {
            // Declared outside the block because expected.title becomes a view of it and is
            // compared after the block ends.
            std::string derived;
            if (!expected.tagged) {
                // Writing and reading the bare path shows which title this format makes up for it.
                // at(0) relies on the writer taking the path alone, which it should, as it did not
                // warn of it.
                const WriteResult alone = rows.Write(format, {Untagged(expected.path)}, {lineBreak});
                derived = rows.Read(format, alone.text).entries.at(0).title;
                expected.title = derived;
            }
            EXPECT_EQ(read.entries[next], expected) << context << ": entry " << i + 1;
        }
        ++next;
    }
}

// Every writer's text in pieces is its whole text, piece after piece, with the same tally
// and warnings; a left-out entry or a warning at the very end changes nothing of that.
TEST(Writers, InPiecesWriteTheirWholeText) {
    TextStore texts;
    std::vector<Entry> entries;
    for (int i = 0; i < 30000; ++i) {
        const std::string n = std::to_string(i);
        // Indices 7, 1007 and so on up to 29007 get a blank path, which makes 30 entries to leave
        // out.
        const std::string path = i % 1000 == 7 ? " " : "C:\\Music\\Album " + n + "\\track " + n + ".mp3";
        entries.push_back(i % 4 ? Tagged(texts.Keep(path), texts.Keep("Artist - Song " + n), i) : Untagged(texts.Keep(path)));
    }
    // The title's trailing blank brings a change, and so a warning, at the very end for formats
    // that cannot keep it.
    entries.push_back(Tagged("C:\\last.mp3", "ends in blanks ", 1));
    const Extra listExtras[] = {{&kM3uListAttributes, {}, "x-tvg-url=\"a\""}};
    Rows rows;
    for (const FormatInfo& format : Formats()) {
        if (!format.write) continue;  // read only
        WriteOptions options;
        options.listExtras = listExtras;
        const WriteResult whole = rows.Write(format, entries, options);
        std::vector<std::string> pieces;
        // Each piece is copied at once, so the test does not count on its view lasting beyond the
        // call.
        options.pieces = [&](std::string_view piece) { pieces.emplace_back(piece); };
        const WriteResult inPieces = rows.Write(format, entries, options);
        EXPECT_TRUE(inPieces.text.empty()) << format.name;
        // Shows that the text was large enough to be split; with a single piece the comparison
        // below would prove little.
        EXPECT_GE(pieces.size(), 2u) << format.name;
        std::string joined;
        for (const std::string& piece : pieces) joined += piece;
        // Compared as a bool, since EXPECT_EQ would print both texts of some thirty thousand
        // entries on failure.
        EXPECT_TRUE(joined == whole.text) << format.name;
        EXPECT_EQ(inPieces.written, whole.written) << format.name;
        EXPECT_EQ(WarningEntries(inPieces.warnings), WarningEntries(whole.warnings)) << format.name;
        // The 30 blank paths guarantee that many, and with fewer the comparison of warnings above
        // would have little to compare.
        EXPECT_GE(whole.warnings.size(), 30u) << format.name;
    }
}

TEST(RoundTrip, WrittenEntriesReadBackTheSame) {
    // The values press on each format's own syntax: an equals sign in a path must not end a PLS
    // key, a title may look like a tag or a comment, and the durations reach both limits of 32
    // bits. One path mixes a lone \xE9 with UTF-8. The last entry has a title without being
    // tagged, which is not to be written.
    const std::vector<Entry> entries = {
        kSample[0],
        kSample[1],
        kSample[2],
        Tagged("x.mp3", "", 0),
        Tagged("\\\\server\\share\\a=b.ogg", "Title=With=Equals; [brackets] #EXTINF:1,x", INT32_MAX),
        Tagged("rel\\#hash.mp3", "# not a comment", INT32_MIN),
        Tagged("E:\\Caf\xE9\\\xE6\x97\xA5\xE6\x9C\xAC.flac", " leading and trailing ", 1),
        Untagged("C:\\with duration.mp3", 42),
        Entry{"C:\\derived.mp3", "derived", -1, false},
    };
    Rows rows;
    for (const FormatInfo& format : Formats()) {
        if (!format.write) continue;  // read only
        // A format with a line break of its own is tried once, with CR LF; the others with all
        // three.
        const std::span<const std::string_view> lineBreaks(kLineBreaks, format.fixedLineBreak.empty() ? 3 : 1);
        for (std::string_view lineBreak : lineBreaks) {
            ExpectRoundTrip(rows, format, entries, lineBreak);
        }
    }
}

// A new file may be an empty playlist: each writer's reads back as one, not as a text refused.
TEST(RoundTrip, AnEmptyPlaylistReadsBackEmpty) {
    Rows rows;
    for (const FormatInfo& format : Formats()) {
        if (!format.write) continue;
        const Playlist read = rows.Read(format, rows.Write(format, {}, WriteOptions()).text);
        // An empty outcome means neither a refusal nor a warning, which an empty list of entries
        // alone would not show.
        EXPECT_EQ(Outcome(read), std::vector<std::string>()) << format.name;
        EXPECT_TRUE(read.entries.empty()) << format.name;
    }
}

// Texts built from the pieces that matter to the readers.
std::string RandomText(std::mt19937& random, const std::vector<std::string>& pieces, std::size_t maxPieces) {
    std::string text;
    // Gives 0 to maxPieces, so an empty text is possible.
    const std::size_t n = random() % (maxPieces + 1);
    for (std::size_t i = 0; i < n; ++i) text += pieces[random() % pieces.size()];
    return text;
}

TEST(RoundTrip, RandomEntriesReadBackTheSame) {
    // The NUL is built with a count, since the literal "\0" would convert to an empty string.
    const std::vector<std::string> pieces = {"a", " ", "\t", ",", "=", "#", ":", "\\", "[playlist]", "File1=",
                                             "#EXTINF:", "\xEF\xBB\xBF", "\xE9", ";", std::string(1, '\0'), "-1"};
    // None of these is blank, so a path never starts with a blank here, though it may end in one
    // and then be warned of.
    const std::vector<std::string> starts = {"a", "C:\\", ".", "[", "\xEF\xBB\xBF", "\xE9", "1"};
    const std::int32_t durations[] = {-1, 0, 1, 245, INT32_MAX, INT32_MIN};
    // The seed is fixed, so a failing round fails again on the next run.
    std::mt19937 random(20241221);
    TextStore texts;
    Rows rows;
    for (int round = 0; round < 300; ++round) {
        std::vector<Entry> entries(random() % 6);
        for (Entry& e : entries) {
            // The store outlives the rounds, so the views in entries stay valid while the formats
            // use them.
            e.path = texts.Keep(starts[random() % starts.size()] + RandomText(random, pieces, 6));
            e.tagged = random() % 2 == 0;
            e.title = texts.Keep(RandomText(random, pieces, 6));
            e.duration = durations[random() % std::size(durations)];
        }
        const std::string_view lineBreak = kLineBreaks[random() % 3];
        for (const FormatInfo& format : Formats()) {
            if (format.write) ExpectRoundTrip(rows, format, entries, format.fixedLineBreak.empty() ? lineBreak : "\r\n");
        }
        // Ends after the first failing round, whose message already holds the text; later ones
        // would bury it.
        if (HasFailure()) break;
    }
}

// Whatever a format keeps of random entries, it keeps again: what is read back from a text
// written without warnings writes the very same text, and any text read back reads back the
// same entries once written again.
TEST(RoundTrip, EveryFormatKeepsWhatItWroteOnce) {
    // Unlike the pieces of the test above, these include line breaks, brackets and percent
    // escapes, so that titles get changed and URI paths have to be escaped.
    const std::vector<std::string> pieces = {"a", " ", "\t", ",", "=", "#", ":", "\\", "[playlist]", "File1=",
                                             "#EXTINF", "@TAG", "<", "&amp;", ";", "-1", "\r", "\n",
                                             "[", "]", "%", "%3A", "\xE9", "/"};
    const std::vector<std::string> starts = {"a", "C:\\", "\\\\srv\\", ".\\", "/home/", "file:///", "file:///C:/"};
    const std::int32_t durations[] = {-1, 0, 1, 245, INT32_MAX, INT32_MIN};
    std::mt19937 random(20261226);
    TextStore texts;
    Rows rows;
    for (int round = 0; round < 300; ++round) {
        std::vector<Entry> entries(random() % 6);
        for (Entry& e : entries) {
            std::string path = starts[random() % starts.size()] + RandomText(random, pieces, 6) + ".mp3";
            // Line breaks in a path would only get the entry left out, so they become underscores;
            // in titles they stay and make the writer warn. The .mp3 at the end keeps blanks off
            // the path's end.
            std::replace_if(path.begin(), path.end(), [](char c) { return c == '\r' || c == '\n'; }, '_');
            e.path = texts.Keep(path);
            e.tagged = random() % 2 == 0;
            e.title = texts.Keep(RandomText(random, pieces, 6));
            e.duration = durations[random() % std::size(durations)];
        }
        for (const FormatInfo& format : Formats()) {
            if (!format.write) continue;  // read only
            const std::string_view lineBreak = format.fixedLineBreak.empty() ? kLineBreaks[random() % 3] : "\r\n";
            const WriteResult once = rows.Write(format, entries, {lineBreak});
            const Playlist read = rows.Read(format, once.text);
            EXPECT_EQ(read.entries.size(), once.written) << format.name << " " << testing::PrintToString(once.text);
            // WriteAgain passes on what the reader kept of the list as a whole; without it the
            // second text could lose, for example, the M3U header's attributes.
            const WriteResult twice = rows.Write(format, read.entries, WriteAgain(lineBreak, read));
            // A reader must not return anything that its own writer has to drop or change.
            EXPECT_TRUE(twice.warnings.empty()) << format.name << " " << testing::PrintToString(once.text);
            // After a warning the two texts need not match, so only the entries are compared,
            // below.
            if (once.warnings.empty()) {
                EXPECT_EQ(twice.text, once.text) << format.name;
            }
            EXPECT_EQ(Tracks(rows.Read(format, twice.text)), Tracks(read)) << format.name;
        }
        if (HasFailure()) break;
    }
}

TEST(Readers, SurviveAnyTextAndGiveEntriesThatWriteCleanly) {
    // Fragments that join into near misses: File with 4294967296 is one beyond the largest entry
    // number, and a CR may or may not meet an LF.
    const std::vector<std::string> pieces = {"\r", "\n", "\r\n", "#EXTINF:", "#EXTM3U", ",", "=", "File", "Title",
                                             "Length", "NumberOfEntries=", "1", "0", "4294967296", "-", ".", " ",
                                             "\t", "[playlist]", "[x]", "[", "]", "\xEF\xBB\xBF", "a", "#", ";",
                                             std::string(1, '\0'), "\xFF"};
    std::mt19937 random(7);
    Rows rows;
    for (int round = 0; round < 3000; ++round) {
        const std::string text = RandomText(random, pieces, 40);
        for (const FormatInfo& format : Formats()) {
            Playlist first = rows.Read(format, text);
            // The one beyond kMaxWarnings is the closing line that counts the rest. This is
            // checked before the next line skips formats that can only be read.
            EXPECT_LE(first.warnings.size(), kMaxWarnings + 1);
            if (!format.write) continue;  // read only
            WriteResult written = rows.Write(format, first.entries, WriteAgain("\r\n", first));
            EXPECT_TRUE(written.warnings.empty()) << format.name << " " << testing::PrintToString(text);
            EXPECT_EQ(Tracks(rows.Read(format, written.text)), Tracks(first))
                << format.name << " " << testing::PrintToString(text);
        }
        if (HasFailure()) break;
    }
}

TEST(Readers, KeepAHundredWarningsAndCountTheRest) {
    std::string text = "[playlist]\n";
    for (int i = 0; i < 500; ++i) text += "nonsense\n";
    Playlist r = ReadPls(text);
    ASSERT_EQ(r.warnings.size(), kMaxWarnings + 1);
    EXPECT_EQ(r.warnings[kMaxWarnings - 1].line, kMaxWarnings + 1);
    // The closing count belongs to no line of the text.
    EXPECT_EQ(r.warnings.back().line, 0u);
    EXPECT_EQ(r.warnings.back().message, "400 more warnings not shown");
}

TEST(W7pEntries, TitlesFromTagLinesMakeTaggedEntries) {
    // On a tag line one trailing space is taken off as the format's own: "two spaces  " keeps one
    // of its two, and " " is an empty title. A title that did not come from a tag line keeps its
    // spaces and loses its duration, 245 becoming -1.
    const std::tuple<std::string, std::int32_t, bool, Entry> cases[] = {
        {"Artist - Song ", 245, true, Tagged("p", "Artist - Song", 245)},
        {" ", 0, true, Tagged("p", "", 0)},
        {"two spaces  ", -1, true, Tagged("p", "two spaces ", -1)},
        {"derived", 245, false, Entry{"p", "derived", -1, false}},
        {"derived ", 245, false, Entry{"p", "derived ", -1, false}},  // a file name may end in a space
        {"", 7, false, Untagged("p")},
    };
    for (const auto& [title, duration, fromTagLine, entry] : cases) {
        EXPECT_EQ(EntryFromW7p("p", title, duration, fromTagLine), entry) << '"' << title << '"';
    }
    EXPECT_EQ(W7pTitle(Tagged("p", "Song", 1)).view(), "Song ");
    // The added space is what tells an entry tagged with an empty title from an untagged one,
    // whose saved title is empty.
    EXPECT_EQ(W7pTitle(Tagged("p", "", 1)).view(), " ");
    EXPECT_TRUE(W7pTitle(Entry{"p", "derived ", -1, false}).empty());
    for (const Entry& e : {Tagged("p", "x ", 3), Tagged("p", "", -1)}) {
        // W7pTitle adds the space that EntryFromW7p removes, so a title ending in a blank and an
        // empty one both survive.
        EXPECT_EQ(EntryFromW7p(e.path, std::string(W7pTitle(e).view()), e.duration, true), e);
    }
}

TEST(W7pEntries, SaveProblemIsWhatWouldNotReadBackTheSame) {
    // True means that the entry can be saved. A backslash and a dot are not enough if a colon with
    // a backslash stands too late: ab:\c.mp3 has both and is still turned down. song.mp3 and
    // /home/me/song.mp3 fail for want of a backslash, and @TAG within a path spoils it too.
    const std::pair<Entry, bool> cases[] = {
        {Tagged("C:\\Music\\a.mp3", "Song", 1), true},
        {Untagged("x:\\a"), true},                          // a drive, no dot needed
        {Untagged("\\\\server\\share\\a.mp3"), true},       // backslash and dot
        {Untagged("Music\\song.mp3"), true},
        {Tagged("C:\\a.mp3", "AC\\DC - T.N.T.", 245), true},  // a tag line is never a path line
        {Tagged("C:\\a.mp3", "", -1), true},
        {Untagged("C:\\a.mp3\r\nD:\\b.mp3"), false},
        {Untagged("C:\\a.mp3\r"), false},
        {Tagged("C:\\a.mp3", "one\ntwo", 1), false},
        {Entry{"C:\\a.mp3", "not\nsaved", -1, false}, true},  // an untagged title is never written
        {Untagged("C:\\Music\\@TAG:5,x.mp3"), false},
        {Untagged("song.mp3"), false},
        {Untagged("/home/me/song.mp3"), false},
        {Untagged("ab:\\c.mp3"), false},                    // ":\\" at position 3
        {Untagged(":\\a"), false},
        {Untagged(""), false},
    };
    for (const auto& [entry, saves] : cases) {
        // W7pSaveProblem returns null when there is no problem, otherwise the text for the
        // warning.
        EXPECT_EQ(W7pSaveProblem(entry) == nullptr, saves) << testing::PrintToString(entry);
    }
    // A title one byte too long for a text with its space, never read: the length alone tells.
    static const char kAnyBytes[1] = {};
    // The view claims kMaxTextLength bytes over an array of one, so W7pSaveProblem has to test the
    // length before it looks at any byte of the title. The entry must be tagged, since an untagged
    // title is not checked.
    const Entry tooLong("C:\\a.mp3", std::string_view(kAnyBytes, kMaxTextLength), 1, true);
    const char* problem = W7pSaveProblem(tooLong);
    // Ends the test on null, so that the comparison below reports on a real text.
    ASSERT_NE(problem, nullptr);
    EXPECT_STREQ(problem, "the title is too long; entry left out");
}

}  // namespace
}  // namespace w7p
