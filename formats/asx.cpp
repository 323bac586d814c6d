/*
 * Turns ASX text into a Playlist and entries back into ASX text. Reading first looks for a leading
 * [Reference], which goes to a line-based reader; other text is tidied and parsed, and the parser
 * drives AsxReader through Start, Text and End, with Finish giving the result. Between those calls
 * the reader keeps a stack of open elements and one entry under construction, which joins the list
 * when its element closes. Writing builds each entry apart and appends it whole, so an entry that
 * is refused leaves no trace in the output. In both directions, what cannot be kept becomes a
 * warning.
 */
#include "formats/asx.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "formats/format_text.h"
#include "formats/paths.h"
#include "formats/line_cursor.h"
#include "formats/tolerant_xml.h"
#include "formats/xml_expat.h"
#include "formats/utf8.h"
#include "formats/xml_text.h"

namespace w7p {
namespace {

// "[[hh:]mm:]ss[.ff]" as whole seconds, a fraction of a half and more rounded up.
std::optional<std::int32_t> AsxSeconds(std::string_view t) {
    // Each field multiplies what came before by 60: "1:02:03.5" goes 1, 62, 3723, and the fraction
    // makes it 3724. Fields are not held below 60, so "90:00" is 5400. Value and sum are both
    // checked against INT32_MAX on every round, so the 64-bit arithmetic cannot overflow.
    std::int64_t seconds = 0;
    int fields = 0;
    for (;;) {
        std::int64_t value = 0;
        const char* end = t.data() + t.size();
        const auto [next, error] = std::from_chars(t.data(), end, value);
        // An empty text and one that ends in ":" stop here too, since no digits are left to read.
        // A fourth field is refused.
        if (error != std::errc() || next == t.data() || value < 0 || value > INT32_MAX || ++fields > 3) {
            return std::nullopt;
        }
        seconds = seconds * 60 + value;
        if (seconds > INT32_MAX) return std::nullopt;
        t.remove_prefix(static_cast<std::size_t>(next - t.data()));
        if (t.empty()) return static_cast<std::int32_t>(seconds);
        if (t.front() == '.') {
            if (t.size() < 2 || !std::all_of(t.begin() + 1, t.end(), IsDigit)) return std::nullopt;
            // The first digit alone decides the rounding: .49 goes down, .5 goes up. Rounding up
            // can pass the 32-bit limit, hence the second check.
            if (t[1] >= '5') ++seconds;
            if (seconds > INT32_MAX) return std::nullopt;
            return static_cast<std::int32_t>(seconds);
        }
        if (t.front() != ':') return std::nullopt;
        t.remove_prefix(1);
    }
}

// Expects seconds of 0 or more, which WriteAsx checks first. 3723 gives "01:02:03.00"; hours take
// more than two digits when they need them.
std::string AsxDuration(std::int32_t seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.00", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return text;
}

// The elements that matter while they are open. <ref> and <duration> are not among them, as Start
// reads all they have from their attributes.
enum class Node { Other, Asx, Repeat, Entry, Title, Author };

// Start pushes a frame for each element and End pops it, so the calls must come balanced and in
// document order. Finish moves the results out and ends the reader's use.
class AsxReader {
public:
    explicit AsxReader(bool bytesKept) : bytesKept_(bytesKept) {}

    // Text may arrive in several pieces, so it is gathered until End. Only text directly within
    // <title> or <author> counts; that of an element nested in them is passed over.
    void Text(std::string_view text, const XmlPlace&) {
        if (!open_.empty() && (open_.back().node == Node::Title || open_.back().node == Node::Author)) text_.append(text);
    }

    Playlist Finish() {
        if (rootName_ != "asx") return Refusal("the root element is <" + rootName_ + ">, not an ASX <asx>");
        if (entryrefs_) {
            report_.AtLine(entryrefLine_, entryrefs_ == 1
                                              ? std::string("1 <entryref> (a playlist within the playlist) is not followed")
                                              : std::to_string(entryrefs_) +
                                                    " <entryref>s (playlists within the playlist) are not followed");
        }
        // The entries' paths and titles were put in texts_, so the store goes along with them.
        Playlist result(std::move(entries_), report_.Take());
        result.extras = std::move(extras_);
        result.texts = std::move(texts_);
        return result;
    }

    void Start(const XmlElement& element) {
        Node node = Node::Other;
        // An element left open, as <ref href="x"> often is, holds what follows it: what
        // counts is the nearest element that the reader knows, which each frame keeps.
        const Node parent = open_.empty() ? Node::Other : open_.back().known;
        // Tidied, the text has no namespaces.
        const XmlName& name = element.name;
        // Only the first element can become Asx. Under any other root every frame stays Other,
        // nothing is collected, and Finish refuses the text by the name kept here.
        if (!rootSeen_) {
            rootSeen_ = true;
            rootName_.assign(name.Local());
            if (rootName_ == "asx") node = Node::Asx;
        } else if (parent == Node::Asx || parent == Node::Repeat) {
            if (name.Is({}, "entry")) {
                node = Node::Entry;
                // A fresh Item keeps titles and references of the previous entry out of this one.
                // The offset is kept for a warning in Add, which turns it into a line only if it
                // is needed.
                entry_ = Item{};
                entry_.at = element.place.Offset();
            } else if (name.Is({}, "repeat")) {
                // The count goes up for each <entryref>, since the name is tested first; only the
                // first one's line is kept for the single warning in Finish.
                node = Node::Repeat;
            } else if (name.Is({}, "entryref") && entryrefs_++ == 0) {
                entryrefLine_ = element.place.Line();
            }
        } else if (parent == Node::Entry) {
            if (name.Is({}, "title")) {
                node = Node::Title;
            } else if (name.Is({}, "author")) {
                node = Node::Author;
            } else if (name.Is({}, "ref")) {
                const std::string_view href = TrimXmlSpace(element.attributes.Find("href").value_or(""));
                if (!href.empty()) entry_.refs.emplace_back(Kept(href));
            } else if (name.Is({}, "duration") && !entry_.durationSeen) {
                const std::string_view value = TrimXmlSpace(element.attributes.Find("value").value_or(""));
                // Set before the value is known to read, so that a later <duration> cannot replace
                // one that failed.
                entry_.durationSeen = true;
                entry_.duration = AsxSeconds(value);
                if (!entry_.duration) {
                    report_.AtLine(element.place.Line(), "the <duration> is not [[hh:]mm:]ss[.ff] within 32 bits of "
                                                         "seconds; the entry has no duration");
                }
            }
        }
        // An element of no interest passes on its parent's known node. In <entry><ref
        // href="a"><ref href="b"> the second <ref> still finds Entry, and both references count.
        open_.push_back({node, node == Node::Other ? parent : node});
        if (node == Node::Title || node == Node::Author) text_.clear();
    }

    // The first <title> and the first <author> win, even when blank. Closing an <entry> hands the
    // finished item to Add.
    void End(const XmlElement& element) {
        const Node node = open_.back().node;
        open_.pop_back();
        if (node == Node::Title && !entry_.title) entry_.title = Kept(TrimXmlSpace(text_));
        if (node == Node::Author && !entry_.author) entry_.author = Kept(TrimXmlSpace(text_));
        if (node == Node::Entry) Add(element.place);
    }

private:

    // Undoes what ReadAsx did to a text that is not UTF-8, so that the entries hold the original
    // bytes. Whatever goes from the parser into an entry has to pass through here.
    std::string Kept(std::string_view text) const { return bytesKept_ ? Restored(text) : std::string(text); }

    // Files the finished item: its first reference as the path, the rest as extras. An item
    // without references has nothing to play and yields only a warning.
    void Add(const XmlPlace& place) {
        if (entry_.refs.empty()) {
            report_.AtLine(place.LineAt(entry_.at), "an <entry> without a <ref href>; left out");
            return;
        }
        Entry& entry = entries_.emplace_back(texts_.Keep(entry_.refs.front()));
        if (entry_.title || entry_.author) {
            entry.tagged = true;
            const std::string author = entry_.author.value_or(""), title = entry_.title.value_or("");
            // The separator appears only when both parts have text; one alone stands by itself. A
            // blank <title/> still tags the entry, with an empty title.
            entry.title = texts_.Keep(author.empty() ? title : title.empty() ? author : author + " - " + title);
        }
        if (entry_.duration) entry.duration = *entry_.duration;
        if (entry_.refs.size() > 1) {
            EntryExtras& more = extras_.emplace_back();
            // The entry was just appended, so its index is the last one. Entries with a single
            // reference get no extras.
            more.entry = entries_.size() - 1;
            for (auto ref = entry_.refs.begin() + 1; ref != entry_.refs.end(); ++ref) {
                // The string may be moved out, as the next <entry> starts with a new Item.
                more.items.push_back({&kAsxFallback, {}, std::move(*ref)});
            }
        }
    }

    struct Item {
        std::size_t at = 0;
        std::vector<std::string> refs;
        std::optional<std::string> title, author;
        // The first <duration> counts, whether it reads or not; none when it does not.
        bool durationSeen = false;
        // Empty both when no <duration> came and when the first one did not read; durationSeen
        // tells the two apart.
        std::optional<std::int32_t> duration;
    };

    // An element open, and the nearest of it and those around it that the reader knows.
    struct Frame {
        Node node, known;
    };

    bool bytesKept_;
    // Innermost element last. Frames are plain values, so an unclosed element costs its children
    // nothing.
    std::vector<Frame> open_;
    std::string text_;
    bool rootSeen_ = false;
    std::size_t entryrefs_ = 0, entryrefLine_ = 0;
    std::string rootName_;
    Item entry_;
    std::vector<Entry> entries_;
    std::vector<EntryExtras> extras_;
    TextStore texts_;
    WarningList report_;
};

// Skips a byte order mark and leading blanks before looking, and ignores case.
bool IsReferenceText(std::string_view text) {
    if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    while (!text.empty() && IsXmlSpace(text.front())) text.remove_prefix(1);
    return StartsWithNoCase(text, "[reference]");
}

// [Reference] with Ref1=, Ref2=, ...: one entry, played from the first, in order of number.
Playlist ReadReference(std::string_view text) {
    WarningList report;
    // Ordered by number and not by text, so Ref10 follows Ref2. Numbers may have gaps, and Ref01
    // and Ref1 are the same one.
    std::map<std::uint64_t, std::string_view> refs;
    LineCursor cursor(text);
    bool inReference = false;
    for (Line line; cursor.Next(line);) {
        const std::string_view t = Trim(line.text);
        if (t.empty() || t.front() == ';') continue;
        if (t.front() == '[') {
            // Any other section header switches reading off again until the next [Reference].
            inReference = EqualsNoCase(t, "[reference]");
            continue;
        }
        const std::size_t equals = t.find('=');
        if (!inReference || equals == std::string_view::npos) continue;
        // Only the first "=" divides, so "Ref1=a?b=1" has the value "a?b=1".
        const std::string_view key = Trim(t.substr(0, equals)), value = Trim(t.substr(equals + 1));
        // The min keeps substr within a key shorter than three characters, as substr throws beyond
        // the end.
        const std::string_view digits = key.substr(std::min<std::size_t>(3, key.size()));
        if (!StartsWithNoCase(key, "ref") || digits.empty() || !std::all_of(digits.begin(), digits.end(), IsDigit)) {
            continue;  // BASEURL, Version and the like say nothing of what to play
        }
        std::uint64_t n = 0;
        // The key holds digits only by now, so overflow is the one way this can fail.
        if (std::from_chars(digits.data(), digits.data() + digits.size(), n).ec != std::errc()) {
            report.AtLine(line.number, "the reference's number is beyond 64 bits; ignored");
        } else if (value.empty()) {
            // A blank reference does not take its number: a later one with the same number and a
            // value still counts.
            report.AtLine(line.number, "the reference is blank; ignored");
        } else if (!refs.emplace(n, value).second) {
            report.AtLine(line.number, "a second reference of this number; the first one stays");
        }
    }
    Playlist result;
    if (!refs.empty()) {
        // The lowest number present is the path, whether or not it is 1.
        result.entries.emplace_back(refs.begin()->second);
        if (refs.size() > 1) {
            EntryExtras& more = result.extras.emplace_back();
            for (auto it = std::next(refs.begin()); it != refs.end(); ++it) {
                more.items.push_back({&kAsxFallback, {}, std::string(it->second)});
            }
        }
    } else {
        report.AtLine(0, "the [Reference] section names no RefN= to play");
    }
    result.warnings = report.Take();
    return result;
}

}  // namespace

// Extras are matched by the address of this object, not by its texts, so there must be just one of
// it.
const ExtraKind kAsxFallback{"a fallback reference holds", "the fallback references (the further <ref>s)"};
const ExtraKind* const kAsxExtras[1] = {&kAsxFallback};

// The [Reference] test comes first because that text is not XML. Otherwise the parser needs UTF-8:
// other text is converted in a way that Kept can reverse.
Playlist ReadAsx(std::string_view text, const ReadOptions&) {
    if (IsReferenceText(text)) return ReadReference(text);
    const bool bytesKept = !IsUtf8(text);
    const std::string utf8 = bytesKept ? Utf8WithBytesKept(text) : std::string();
    AsxReader reader(bytesKept);
    // Tidied, the text is well-formed: the parser fails only where the machine does.
    constexpr std::string_view kRead[] = {"href", "value"};
    return ReadXmlWith(TolerantXml(bytesKept ? std::string_view(utf8) : text, kRead), reader);
}

// An href is a URL, which players of Linux and Macs cut at a "#" or "?": for them an
// absolute path goes as a file: URL, and a relative one with those and "%" escaped (the
// rest as it stands, which they take so). A Windows player's is a plain path, as Media
// Player writes it.
std::string HrefOf(std::string_view path, Destination destination) {
    if (!IsPosix(destination)) return std::string(path);
    if (SystemOfPath(path) == PathSystem::Posix) return UriFromPath(path);
    if (!IsRelativePath(path)) return std::string(path);
    std::string href;
    for (const char c : path) {
        // "%" is escaped as well, or a name that really contains "%23" would be read as "#".
        // "a#1%.mp3" becomes "a%231%25.mp3".
        if (c == '%') href += "%25";
        else if (c == '#') href += "%23";
        else if (c == '?') href += "%3F";
        else href += c;
    }
    return href;
}

WriteResult WriteAsx(const std::vector<Entry>& entries, const WriteOptions& options) {
    WriteResult result;
    WarningList report;
    const std::string_view br = options.lineBreak;
    std::string& out = result.text;
    out.append("<asx version=\"3.0\">").append(br);
    std::string item;
    ExtrasCursor extras(options.extras);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& entry = entries[i];
        // Checked before anything is built. Warnings count entries from 1, and an entry left out
        // is not counted in written.
        if (const std::string problem = AttributeProblem(entry.path, "ASX"); !problem.empty()) {
            report.AtEntry(i + 1, "the path " + problem + "; entry left out");
            continue;
        }
        item.assign("  <entry>").append(br);
        if (entry.tagged) {
            const std::string_view title = TrimXmlSpace(entry.title);
            if (title.size() != entry.title.size()) {
                report.AtEntry(i + 1, "the title begins or ends with blanks, which ASX readers drop; written without them");
            }
            item.append("    <title>");
            if (!AppendXmlText(item, title)) {
                report.AtEntry(i + 1, "the title holds bytes that are no UTF-8 or characters that XML cannot hold; "
                                      "written as replacement characters");
            }
            item.append("</title>").append(br);
        }
        if (entry.duration >= 0) {
            // -1 is the plain mark for no duration and passes silently; other negative values
            // bring a warning.
            item.append("    <duration value=\"").append(AsxDuration(entry.duration)).append("\"/>").append(br);
        } else if (entry.duration != -1) {
            report.AtEntry(i + 1, "the duration is negative, which ASX cannot hold; written without one");
        }
        item.append("    <ref href=\"");
        AppendXmlAttribute(item, HrefOf(entry.path, options.destination));
        item.append("\"/>").append(br);
        for (const Extra& fallback : extras.Of(i).items) {
            // Extras may come from other formats; only ASX's own can be written here. A fallback
            // that cannot be held is dropped by itself, and its entry stays.
            if (fallback.kind != &kAsxFallback) continue;
            if (const std::string problem = AttributeProblem(fallback.text, "ASX"); !problem.empty()) {
                report.AtEntry(i + 1, "a fallback " + problem + "; left out");
                continue;
            }
            item.append("    <ref href=\"");
            AppendXmlAttribute(item, HrefOf(fallback.text, options.destination));
            item.append("\"/>").append(br);
        }
        out.append(item).append("  </entry>").append(br);
        ++result.written;
        // Called only between whole entries, and once more with true after the closing tag.
        PassOnFullPiece(out, options);
    }
    out.append("</asx>").append(br);
    PassOnFullPiece(out, options, true);
    result.warnings = report.Take();
    return result;
}

}  // namespace w7p
