/*
 * One table, kFormats, holds what is particular to each format, and the functions here search it
 * or put its columns into words for messages. A null write marks a format that is read but not
 * written, and the word builders branch on it. Lookups by name or extension return a pointer to
 * the first matching row, and the rows' order is also the order of the lists and, through
 * KindRank, of the notes on entries' extras. LeaveOutWhatHasNoRoom uses a target's row to strip a
 * playlist of the extras that it cannot hold and to note what is lost.
 */
#include "formats/format_table.h"

#include <algorithm>

#include "formats/asx.h"
#include "formats/b4s.h"
#include "formats/format_text.h"
#include "formats/itunes.h"
#include "formats/paths.h"
#include "formats/m3u.h"
#include "formats/plain_list.h"
#include "formats/pls.h"
#include "formats/w7p.h"
#include "formats/wpl.h"
#include "formats/xspf.h"

namespace w7p {
namespace {

// The row for itunes keeps the address of this object, so it must live as long as the table. Its
// words must begin with an article, which LibraryNames cuts off.
const LibraryReading kItunesLibrary{ReadLibrary, "an iTunes or Music library"};

// The texts that the formats are written in for each system: Windows players read M3U, PLS
// and plain lists in the ANSI code page, Linux and Mac players as UTF-8.
constexpr TextFor kInCodePage{WrittenText::CodePage, WrittenText::CodePage};
// Of the three, the one whose two texts differ; TextWords recognizes it by that and names both.
constexpr TextFor kCodePageOnWindows{WrittenText::CodePage, WrittenText::Utf8};
constexpr TextFor kInUtf8{WrittenText::Utf8, WrittenText::Utf8};

// Members left off at the end of a row take FormatInfo's defaults. Formats that exchange extras
// must share one array, as m3u and m3u8 share kM3uExtras: KeptWords groups them by the array's
// address, so an equal copy would count as a different group.
const FormatInfo kFormats[] = {
    {"w7p", "W7P", {".w7p"}, ReadW7p, WriteW7p, {Encoding::Ansi, kInCodePage}, Room::Tagged, {}, Handler::Plugin,
     Paths::PathLines, "W7P text ends every line in CR LF, as the plug-in writes it", nullptr, true},
    {"m3u", "M3U", {".m3u"}, ReadM3u, WriteM3u, {Encoding::AnsiOrUtf8, kCodePageOnWindows}, Room::Tagged, kM3uExtras},
    {"m3u8", "M3U8", {".m3u8"}, ReadM3u, WriteM3u, {Encoding::Utf8, kInUtf8}, Room::Tagged, kM3uExtras},
    {"pls", "PLS", {".pls"}, ReadPls, WritePls, {Encoding::AnsiOrUtf8, kCodePageOnWindows}, Room::AnyDuration},
    {"xspf", "XSPF", {".xspf"}, ReadXspf, WriteXspf, {Encoding::Xml, kInUtf8}, Room::AnyDuration, {}, Handler::Host,
     Paths::Uris},
    {"wpl", "WPL", {".wpl"}, ReadWpl, WriteWpl, {Encoding::Xml, kInUtf8}, Room::OwnAttributes, kWplExtras},
    {"zpl", "ZPL", {".zpl"}, ReadWpl, nullptr, {Encoding::Xml, kInUtf8}, Room::OwnAttributes, kWplExtras},
    {"asx", "ASX", {".asx", ".wax", ".wvx"}, ReadAsx, WriteAsx, {Encoding::XmlOrAnsi, kInUtf8}, Room::AnyDuration,
     kAsxExtras},
    {"b4s", "B4S", {".b4s"}, ReadB4s, nullptr, {Encoding::Xml, kInUtf8}, Room::Tagged},
    {"itunes", "an iTunes library", {".xml"}, ReadItunes, nullptr, {Encoding::Xml, kInUtf8}, Room::Tagged, {},
     Handler::Host, Paths::AsGiven, {}, &kItunesLibrary},
    {"txt", "a plain list", {".txt", ".lst"}, ReadPlain, WritePlain, {Encoding::AnsiOrUtf8, kCodePageOnWindows},
     Room::Path},
};

// What a list of the table's formats names: each one's name, that of each one that w7p
// writes, or each of its extensions.
enum class Listing { Names, WrittenNames, Extensions };

// "a, b or c", or with another last word.
std::string Joined(const std::vector<std::string_view>& items, std::string_view last = " or ") {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // The last word goes before the final item alone. One item is given as it is, and no items
        // give an empty text.
        if (i > 0) text.append(i + 1 == items.size() ? last : ", ");
        text.append(items[i]);
    }
    return text;
}

std::string Listed(Listing listing) {
    std::vector<std::string_view> items;
    for (const FormatInfo& format : kFormats) {
        if (listing == Listing::WrittenNames && !format.write) continue;
        if (listing != Listing::Extensions) {
            items.push_back(format.name);
            continue;
        }
        for (std::string_view extension : format.extensions) {
            // An empty extension would leave a bare comma in the list.
            if (!extension.empty()) items.push_back(extension);
        }
    }
    return Joined(items);
}

// Where the first kind of extras called so stands among the rows' kinds.
std::size_t KindRank(std::string_view called) {
    // Compares the words, not the kinds' addresses, because its caller has merged kinds that are
    // called the same. Kinds shared by several rows are counted again in each, which does no harm,
    // as the first hit decides. Words that no row has get the highest rank and sort last.
    std::size_t rank = 0;
    for (const FormatInfo& format : kFormats) {
        for (const ExtraKind* kind : format.extras) {
            if (kind->called == called) return rank;
            ++rank;
        }
    }
    return rank;
}

std::string Entries(std::size_t n) { return std::to_string(n) + (n == 1 ? " entry" : " entries"); }

}  // namespace

std::span<const FormatInfo> Formats() { return kFormats; }

std::string TextWords(const FormatInfo& format) {
    const TextRules& text = format.text;
    std::string words;
    switch (text.read) {
    case Encoding::Ansi: words = "in the ANSI code page"; break;
    case Encoding::AnsiOrUtf8: words = "read in UTF-8, or in the ANSI code page when it is not UTF-8"; break;
    case Encoding::Utf8: words = "in UTF-8"; break;
    case Encoding::Xml: words = "in UTF-8, read in the encoding that its XML declaration names"; break;
    case Encoding::XmlOrAnsi:
        words = "in UTF-8, read in the encoding that its XML declaration names, else in the ANSI code page when "
                "it is not UTF-8";
        break;
    }
    if (!format.write) return words;
    const bool codePage = text.written.windows == WrittenText::CodePage;
    // True when exactly one of the two systems gets the code page, as for M3U, PLS and plain
    // lists.
    if (codePage != (text.written.posix == WrittenText::CodePage)) {
        return words + ", written in UTF-8 for Linux and a Mac, in the ANSI code page for Windows";
    }
    // The words of each encoding but AnsiOrUtf8 begin with the text that it is written in.
    if (text.read != Encoding::AnsiOrUtf8 && (text.read == Encoding::Ansi) == codePage) return words;
    return words + (codePage ? ", written in the ANSI code page" : ", written in UTF-8");
}

std::string KeptWords(const FormatInfo& format) {
    std::string words = format.library ? "its playlists, one at a time, and of their entries " : "";
    switch (format.room) {
    case Room::Path: words += "the path alone"; break;
    case Room::OwnAttributes: words += "the path, and a title and duration only in its own attributes"; break;
    case Room::Tagged: words += "path, title, duration"; break;
    case Room::AnyDuration: words += "path, title, duration (also without a title)"; break;
    }
    if (format.extras.empty()) return words;
    // The extras go between the formats of the same kinds, into those that w7p writes.
    std::vector<std::string_view> from, into, called;
    for (const FormatInfo& other : kFormats) {
        // The same array, not merely equal contents. The format itself always matches, so from is
        // never empty. ZPL shares its array with WPL but has no writer, which gives "from WPL or
        // ZPL into WPL".
        if (other.extras.data() != format.extras.data()) continue;
        from.push_back(other.shown);
        if (other.write) into.push_back(other.shown);
    }
    for (const ExtraKind* kind : format.extras) {
        // Several kinds may go by the same words; these are listed once, where they are first met.
        if (std::find(called.begin(), called.end(), kind->called) == called.end()) called.push_back(kind->called);
    }
    return words + ", and from " + Joined(from) + " into " + Joined(into) + ": " + Joined(called, " and ");
}

const FormatInfo* FormatForPath(std::string_view path) {
    const std::string_view given = FileExtension(path);
    // Without this a path with no extension would go on to the search, where nothing can match it.
    if (given.empty()) return nullptr;
    for (const FormatInfo& format : kFormats) {
        for (std::string_view extension : format.extensions) {
            // The whole extension is compared, so "LIST.M3U8" finds m3u8 and not m3u. The name
            // alone decides: any ".xml" path gives the itunes row, whatever the file holds.
            if (!extension.empty() && EqualsNoCase(given, extension)) return &format;
        }
    }
    return nullptr;
}

const FormatInfo* FormatNamed(std::string_view name) {
    for (const FormatInfo& format : kFormats) {
        // Takes the short name, not the shown one or an extension: "txt" finds the plain list,
        // "lst" finds nothing.
        if (EqualsNoCase(name, format.name)) return &format;
    }
    return nullptr;
}

std::string FormatNames() { return Listed(Listing::Names); }
std::string WrittenFormatNames() { return Listed(Listing::WrittenNames); }
std::string FormatExtensions() { return Listed(Listing::Extensions); }

std::string FormatsInWords(bool (*which)(const FormatInfo& format)) {
    std::vector<std::string> words;
    for (const FormatInfo& format : kFormats) {
        if (!which(format)) continue;
        // "a plain list" among others is "plain lists".
        const std::size_t article = format.shown.starts_with("a ") ? 2 : format.shown.starts_with("an ") ? 3 : 0;
        std::string name(format.shown.substr(article));
        // "an iTunes library" loses three characters and its "y" and becomes "iTunes libraries". A
        // name without an article, such as "PLS", is left as it is.
        if (article > 0) name = name.ends_with('y') ? name.substr(0, name.size() - 1) + "ies" : name + "s";
        words.push_back(std::move(name));
    }
    // The views are made after the last push_back, because a growing vector moves its strings and
    // could leave earlier views dangling.
    return Joined(std::vector<std::string_view>(words.begin(), words.end()), " and ");
}

std::string FormatsReadAndWritten() {
    // With the present rows: "W7P, M3U, M3U8, PLS, XSPF, WPL, ASX and plain lists (and reads ZPL,
    // B4S and iTunes libraries)".
    return FormatsInWords([](const FormatInfo& f) { return f.write != nullptr; }) + " (and reads " +
           FormatsInWords([](const FormatInfo& f) { return f.write == nullptr; }) + ")";
}

std::string LibraryNames() {
    std::vector<std::string_view> names;
    for (const FormatInfo& format : kFormats) {
        // Cuts the article: "an iTunes or Music library" becomes "iTunes or Music library". The
        // views point into the rows' own text, which outlives the call to Joined.
        if (format.library) names.push_back(format.library->called.substr(format.library->called.find(' ') + 1));
    }
    return Joined(names);
}

void LeaveOutWhatHasNoRoom(Playlist& list, const FormatInfo& target, WarningList& notes) {
    const auto kept = [&](const Extra& extra) {
        // Kinds are matched by address, so one that merely goes by the same words as a kind of the
        // target is still left out.
        return std::find(target.extras.begin(), target.extras.end(), extra.kind) != target.extras.end();
    };
    const std::string place = " have no place in " + std::string(target.shown) + "; left out";
    for (const Extra& extra : list.listExtras) {
        // Must run before the erasing below, which takes away the extras whose words are told.
        // Lines count from 1, so 0 ties the note to no line.
        if (!kept(extra) && extra.kind->leftOut == LeftOut::Told) notes.AtLine(0, std::string(extra.kind->called) + place);
    }
    std::erase_if(list.listExtras, [&](const Extra& extra) { return !kept(extra); });
    // The words of each kind left out, in the order met, and of how many entries.
    std::vector<std::pair<std::string_view, std::size_t>> leftOut;
    std::vector<std::string_view> told;  // of one entry
    for (EntryExtras& more : list.extras) {
        // Cleared for each entry, so that an entry with two extras of the same words counts once:
        // the note tells how many entries lose something, not how many extras.
        told.clear();
        for (const Extra& extra : more.items) {
            const std::string_view words = extra.kind->called;
            // Extras that go silently are skipped in the count but still erased below.
            if (kept(extra) || extra.kind->leftOut == LeftOut::Silently ||
                std::find(told.begin(), told.end(), words) != told.end()) {
                continue;
            }
            told.push_back(words);
            const auto kind = std::find_if(leftOut.begin(), leftOut.end(), [&](const auto& k) { return k.first == words; });
            if (kind == leftOut.end()) {
                leftOut.emplace_back(words, 1);
            } else {
                ++kind->second;
            }
        }
        // Comes after the count, which needs the extras that are erased here.
        std::erase_if(more.items, [&](const Extra& extra) { return !kept(extra); });
    }
    // Drops the items left empty. It waits until the loop is over, since erasing from list.extras
    // inside it would invalidate its iterators.
    std::erase_if(list.extras, [](const EntryExtras& more) { return more.items.empty(); });
    // Told in the order of the table's kinds, whatever order the entries have them in.
    std::stable_sort(leftOut.begin(), leftOut.end(),
                     [](const auto& a, const auto& b) { return KindRank(a.first) < KindRank(b.first); });
    // For example, the words of a kind, then " of 3 entries have no place in PLS; left out".
    for (const auto& [words, n] : leftOut) notes.AtLine(0, std::string(words) + " of " + Entries(n) + place);
    if (target.room == Room::Path) {
        const auto titled = std::count_if(list.entries.begin(), list.entries.end(),
                                          [](const Entry& e) { return e.tagged || e.duration >= 0; });
        if (titled > 0) {
            notes.AtLine(0, "the titles and durations of " + Entries(static_cast<std::size_t>(titled)) + place);
        }
    }
}

}  // namespace w7p
