// What every XML reader shares: references to entities, frames kept whatever closes, and
// the encoding that a declaration names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/code_pages.h"
#include "formats/format_table.h"
#include "formats/itunes.h"
#include "formats/xml_text.h"
#include "tests/unit/entry_testing.h"

namespace w7p {
namespace {

using Strings = std::vector<std::string>;

constexpr const char* kPlistType =
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n";

// What a reader said of the text: why it refused it, else its warnings.
Strings Said(const Playlist& read) { return read.refused.empty() ? WarningTexts(read.warnings) : Strings{read.refused}; }

// format is a name for FormatNamed; said holds the warnings, with their lines in front, or the one
// reason for a refusal.
struct Case {
    const char* name;
    const char* format;
    std::string text;
    std::vector<Entry> entries;
    Strings said;
};

// Reads through the format table, so one list of cases can cover several formats. The format must
// be in that table, since the result of FormatNamed is used at once.
void Check(const Case& c) {
    const Playlist read = FormatNamed(c.format)->read(c.text, {});
    EXPECT_EQ(read.entries, c.entries) << c.name;
    EXPECT_EQ(Said(read), c.said) << c.name;
}

// A document type that names an external DTD changes what XML calls an error: a parser that does
// not read the DTD cannot tell that an entity is undefined, and may pass over the reference. The
// readers have to refuse it themselves, or a path with AC&DC; in it would lose a part unnoticed.
// Without a document type the parser reports it, in its own words.
TEST(XmlReaders, RefuseAnEntityThatIsNotDefinedInAnAttributeAsInText) {
    const auto undefined = [](int line) {
        return "the XML is not well-formed at line " + std::to_string(line) + " (a reference to an undefined entity)";
    };
    // The refusal also covers attributes that the reader has no use for. ASX is the exception,
    // where AC&DC; stays as written. &#38; and &#x26; are both an ampersand, hence the two before
    // .mp3.
    const Case cases[] = {
        {"WPL, a path", "wpl",
         "<!DOCTYPE smil SYSTEM \"wpl.dtd\">\n<smil><body><seq>\n<media src=\"C:\\Music\\AC&DC;\\song.mp3\"/>\n"
         "</seq></body></smil>",
         {}, {undefined(3)}},
        {"WPL, a title, on the tag's second line", "wpl",
         "<!DOCTYPE smil SYSTEM \"wpl.dtd\">\n<smil><body><seq><media src=\"a.mp3\"\ntrackTitle=\"T&y;itle\"/>"
         "</seq></body></smil>",
         {}, {undefined(3)}},
        {"B4S", "b4s",
         "<!DOCTYPE WinampXML SYSTEM \"b4s.dtd\">\n<WinampXML><playlist num_entries=\"1\">\n"
         "<entry Playstring=\"file:C:\\a&x;b.mp3\"><Name>a</Name></entry></playlist></WinampXML>",
         {}, {undefined(3)}},
        {"XSPF, an attribute that it does not read", "xspf",
         "<!DOCTYPE playlist SYSTEM \"xspf.dtd\">\n<playlist xmlns=\"http://xspf.org/ns/0/\"><trackList>"
         "<track>\n<location a=\"&b;\">a.mp3</location></track></trackList></playlist>",
         {}, {undefined(3)}},
        {"the library", "itunes",
         std::string(kPlistType) + "<plist version=\"&v;\"><dict><key>Tracks</key><dict/></dict></plist>", {},
         {undefined(2)}},
        {"XML's own references and numeric ones are no entities to define", "wpl",
         "<!DOCTYPE smil SYSTEM \"wpl.dtd\">\n<smil><body><seq><media src=\"a&amp;b&lt;&gt;&quot;&apos;&#38;&#x26;.mp3\"/>"
         "</seq></body></smil>",
         {Untagged("a&b<>\"'&&.mp3")}, {}},
        {"without a document type the parser says so itself", "wpl",
         "<smil><body><seq>\n<media src=\"C:\\AC&DC;\\a.mp3\"/></seq></body></smil>", {},
         {"the XML is not well-formed at line 2 (undefined entity)"}},
        {"ASX takes what begins no known reference for text, in an attribute as in text", "asx",
         "<!DOCTYPE asx SYSTEM \"asx.dtd\">\n<asx><entry><title>AC&DC;</title><ref href=\"C:\\AC&DC;\\a.mp3\"/></entry></asx>",
         {Tagged("C:\\AC&DC;\\a.mp3", "AC&DC;", -1)}, {}},
    };
    for (const Case& c : cases) Check(c);
}

// The cases put elements where they have no place, or end tags that match nothing, in the middle
// of a text. Were an open frame dropped for one of them, the keys that follow would be read at the
// wrong depth.
TEST(XmlReaders, KeepTheirFramesWhateverElementCloses) {
    const std::string tracks = std::string(kPlistType) +
                               "<plist><dict><key>Tracks</key><dict>\n<key>1</key><dict><key>Track ID</key><integer>1</integer>"
                               "<key>Name</key><string>One</string>\n";
    const std::string rest = "<key>Location</key><string>file:///C:/a.mp3</string></dict></dict>\n"
                             "<key>Playlists</key><array><dict><key>Name</key><string>Mine</string>"
                             "<key>Playlist Items</key><array><dict><key>Track ID</key><integer>1</integer></dict>"
                             "</array></dict></array></dict></plist>";
    // In the third case the title stays "One": the plist stands where the second Name's value
    // should and uses up the key, so "Two" belongs to no key.
    const Case cases[] = {
        {"a <plist/> in a track's dict", "itunes", tracks + "<key>Comments</key><plist/>\n" + rest,
         {Tagged("C:\\a.mp3", "One", -1)}, {"4: a <plist> inside the property list, where it has no place; passed over"}},
        {"a dict and a plist inside a value", "itunes",
         tracks + "<key>Comments</key><string>a<dict><key>b</key></dict><plist/>c</string>\n" + rest,
         {Tagged("C:\\a.mp3", "One", -1)},
         {"4: a <dict> inside a key or value, where it has no place; passed over",
          "4: a <plist> inside a key or value, where it has no place; passed over"}},
        {"what stands in a value's place answers its key", "itunes",
         tracks + "<key>Name</key><plist><string>x</string></plist><string>Two</string>\n" + rest,
         {Tagged("C:\\a.mp3", "One", -1)}, {"4: a <plist> inside the property list, where it has no place; passed over"}},
        {"ASX: end tags of what is not open, and an entry's own, too early", "asx",
         "<asx></dict></entry><entry><ref href=\"a.mp3\"/></dict></ref></entry><entry><ref href=\"b.mp3\"></entry></asx>",
         {Untagged("a.mp3"), Untagged("b.mp3")}, {}},
    };
    for (const Case& c : cases) Check(c);
    // The playlists of the library, which a dict frame popped by a stray end once lost.
    const Library library = ReadLibrary(tracks + "<key>Comments</key><plist/>\n" + rest);
    // Fatal, because playlist 0 is asked for next. Its one item is Track ID 1, so its entry shows
    // that the track survived the stray element too.
    ASSERT_EQ(library.playlists.size(), 1u);
    EXPECT_EQ(LibraryPlaylistEntries(library, 0).entries, std::vector<Entry>{Tagged("C:\\a.mp3", "One", -1)});
}

TEST(XmlReaders, NameTheLinesOfWhatTheyWarnOfWhateverEndsTheLines) {
    for (const std::string br : {"\n", "\r\n", "\r"}) {
        const std::string xspf = "<?xml version=\"1.0\"?>" + br + "<playlist xmlns=\"http://xspf.org/ns/0/\">" + br +
                                 "<trackList>" + br + "<track><location>a.mp3</location>" + br +
                                 "<duration>x</duration></track>" + br + "<track>" + br + "<title>t</title></track>" +
                                 br + "<track><location>b.mp3</location><title>1</title>" + br + br +
                                 "<title>2</title></track></trackList></playlist>";
        EXPECT_EQ(WarningTexts(FormatNamed("xspf")->read(xspf, {}).warnings),
                  (Strings{"5: the <duration> is not a whole number of milliseconds within 32 bits of seconds; the entry "
                           "has no duration",
                           "6: a track without a <location>; left out", "10: a second <title> in this track; the first one stays"}))
            << testing::PrintToString(br);
        const std::string wpl = "<smil>" + br + "<body><seq>" + br + br + "<media/>" + br + "<media src=\"a\"" + br +
                                "duration=\"x\"/></seq></body></smil>";
        EXPECT_EQ(WarningTexts(FormatNamed("wpl")->read(wpl, {}).warnings),
                  (Strings{"4: a <media> without a src; left out",
                           "5: the duration is not a whole number of milliseconds within 32 bits of seconds; the entry "
                           "has no duration"}))
            << testing::PrintToString(br);
    }
}

// The name is returned as spelt, and empty when there is none. A byte-order mark or white space
// may come first, an element may not; the value needs both of its quotes, single or double; and
// the target must be xml itself, which xml-stylesheet is not.
TEST(DeclaredEncoding, IsWhatTheDeclarationAtTheStartNames) {
    const std::pair<std::string, std::string> cases[] = {
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a/>", "ISO-8859-1"},
        {"\xEF\xBB\xBF<?xml version='1.0' encoding = 'windows-1251' standalone='yes'?>", "windows-1251"},
        {"\r\n  <?xml version=\"1.0\"\n encoding=\"Shift_JIS\"?>", "Shift_JIS"},
        {"<?xml version=\"1.0\"?><a encoding=\"x\"/>", ""},
        {"<?xml-stylesheet encoding=\"x\"?>", ""},
        {"<?wpl version=\"1.0\"?>", ""},
        {"<a/><?xml version=\"1.0\" encoding=\"x\"?>", ""},
        {"<?xml version=\"1.0\" encoding=\"unterminated?>", ""},
        {"<?xml version=\"1.0\" encoding=latin1?>", ""},
        {"", ""},
    };
    for (const auto& [text, name] : cases) EXPECT_EQ(DeclaredEncoding(text), name) << text;
}

// 0 stands for a name that is not converted. Case is ignored and separators are loose, as utf8,
// iso_8859-15 and ISO8859-2 show, but the number is taken strictly: cp01252 fails for its leading
// zero, windows- for having none. US-ASCII gives 65001, since ASCII text is also UTF-8.
TEST(CodePageOfCharset, KnowsTheNamesOfTheCodePagesThatW7pConverts) {
    const std::pair<const char*, unsigned> cases[] = {
        {"UTF-8", 65001},       {"utf8", 65001},          {"US-ASCII", 65001},   {"ISO-8859-1", 28591},
        {"iso_8859-15", 28605}, {"ISO8859-2", 28592},     {"latin1", 28591},     {"ISO-8859-6", 0},
        {"windows-1252", 1252}, {"Windows-1258", 1258},   {"cp1251", 1251},      {"x-cp1250", 1250},
        {"windows-874", 874},   {"TIS-620", 874},         {"Shift_JIS", 932},    {"windows-31J", 932},
        {"GB2312", 936},        {"GBK", 936},             {"EUC-KR", 949},       {"Big5", 950},
        {"KOI8-R", 20866},      {"koi8-u", 21866},        {"macintosh", 10000},  {"IBM437", 437},
        {"cp866", 866},         {"IBM850", 850},          {"windows-1361", 0},   {"ISO-2022-JP", 0},
        {"EUC-JP", 0},          {"UTF-16", 0},            {"cp01252", 0},        {"windows-", 0},
        {"", 0},
    };
    for (const auto& [name, cp] : cases) EXPECT_EQ(CodePageOfCharset(name), cp) << name;
}

}  // namespace
}  // namespace w7p
