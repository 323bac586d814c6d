/*
 * Turns WPL playlists into entries and entries into WPL text. For reading, the XML parser drives a
 * reader that keeps a stack of the open elements, so that a media element counts only directly
 * inside smil, body and seq; the entries, their other attributes and the texts they point into
 * pile up in the reader until Finish moves them into the playlist. Writing goes over the entries
 * twice, first to count what the head must state and then to write the elements, and both passes
 * leave out the same entries.
 */
#include "formats/wpl.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "formats/format_text.h"
#include "formats/xml_expat.h"
#include "formats/xml_text.h"

namespace w7p {
namespace {

// The place of an open element on the one path that leads to entries. Whatever stands off that
// path is Other, and since no case in Start accepts Other as a parent, nothing below it is read.
enum class Node { Other, Smil, Body, Seq };

class WplReader {
public:
    void Start(const XmlElement& element) {
        Node node = Node::Other;
        const Node parent = open_.empty() ? Node::Other : open_.back();
        // Only the first element is tested as the root. A namespace disqualifies even a smil, and
        // it goes into rootName_ so that the refusal can show it: a root x in namespace urn:y is
        // reported as <x xmlns="urn:y">.
        if (!rootSeen_) {
            rootSeen_ = true;
            const std::string_view ns = element.name.Namespace();
            rootName_.assign(element.name.Local());
            if (!ns.empty()) rootName_.append(" xmlns=\"").append(ns).append("\"");
            if (ns.empty() && rootName_ == "smil") {
                node = Node::Smil;
                smil_ = true;
            }
        } else if (parent == Node::Seq) {
            if (element.name.Local() == "media") Media(element);
        } else if (parent == Node::Smil && element.name.Local() == "body") {
            node = Node::Body;
        } else if (parent == Node::Body && element.name.Local() == "seq") {
            node = Node::Seq;
        }
        // Pushed for unrecognised elements too, because End pops once for each element without
        // looking at it.
        open_.push_back(node);
    }

    void End(const XmlElement&) { open_.pop_back(); }
    void Text(std::string_view, const XmlPlace&) {}

    // Moves the collected members out, so it can be called only once, after the last element.
    Playlist Finish() {
        if (!smil_) return Refusal("the root element is <" + rootName_ + ">, not a WPL <smil>");
        Playlist result(std::move(entries_), report_.Take());
        result.extras = std::move(extras_);
        result.texts = std::move(texts_);
        result.utf8 = true;
        return result;
    }

private:
    void Media(const XmlElement& element) {
        const XmlAttributes& attributes = element.attributes;
        const std::string_view src = TrimXmlSpace(attributes.Find("src").value_or(""));
        if (src.empty()) {
            report_.AtLine(element.place.Line(), "a <media> without a src; left out");
            return;
        }
        // Finish hands texts_ over with the entries, so the path does not depend on the parser's
        // attribute. The reference holds because nothing else is added to entries_ before Media
        // returns.
        Entry& entry = entries_.emplace_back(texts_.Keep(src));
        std::vector<Extra> kept;
        bool durationRead = true;
        if (const std::optional<std::string_view> duration = attributes.Find("duration")) {
            if (const std::optional<std::int32_t> seconds = SecondsFromMilliseconds(TrimXmlSpace(*duration))) {
                entry.duration = *seconds;
            } else {
                durationRead = false;
                report_.AtLine(element.place.Line(), "the duration is not a whole number of milliseconds within 32 bits of "
                                           "seconds; the entry has no duration");
            }
        }
        // What was unreadable is not written again.
        attributes.ForEach([&](XmlName name, std::string_view value) {
            // trackTitle and a readable duration are kept here as well as in the entry, since
            // WriteWpl writes them from the extras alone.
            if (!name.Namespace().empty() || name.Is({}, "src") || (!durationRead && name.Is({}, "duration"))) return;
            kept.push_back({&kWplAttribute, std::string(name.Local()), std::string(value)});
        });
        const std::string_view artist = attributes.Find("trackArtist").value_or("");
        const std::string_view title = attributes.Find("trackTitle").value_or("");
        if (!artist.empty() || !title.empty()) {
            entry.tagged = true;
            const std::string both = std::string(artist).append(" - ").append(title);
            // Artist "A" and title "B" give "A - B"; when one is missing or empty the other stands
            // alone, without the dash.
            entry.title = texts_.Keep(artist.empty() ? title : title.empty() ? artist : std::string_view(both));
        }
        // The index counts from 0 and is that of the entry just added, so extras_ stays in
        // ascending order of entries.
        if (!kept.empty()) extras_.push_back({entries_.size() - 1, std::move(kept)});
    }

    std::vector<Node> open_;
    bool rootSeen_ = false, smil_ = false;
    std::string rootName_;
    std::vector<Entry> entries_;
    std::vector<EntryExtras> extras_;
    TextStore texts_;
    WarningList report_;
};

}  // namespace

// trackTitle and duration say no more than the entry's own title and duration.
const ExtraKind kWplAttribute{"a WPL attribute holds", "the attributes of a <media> beside src (tid, trackTitle, ...)",
                              LeftOut::Silently};
const ExtraKind* const kWplExtras[1] = {&kWplAttribute};

Playlist ReadWpl(std::string_view text, const ReadOptions&) {
    WplReader reader;
    return ReadXmlWith(text, reader);
}

WriteResult WriteWpl(const std::vector<Entry>& entries, const WriteOptions& options) {
    WriteResult result;
    WarningList report;
    const std::string_view br = options.lineBreak;
    std::size_t count = 0, titles = 0, durations = 0;
    // One cursor for each pass, as both go through the entries from the first.
    ExtrasCursor counting(options.extras), extras(options.extras);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& entry = entries[i];
        // Must stay the same test as in the writing loop, or ItemCount would differ from the
        // number of media elements: three entries, one with an unusable path, give [2].
        if (!AttributeProblem(entry.path, "WPL").empty()) continue;
        ++count;
        // Attributes from a WPL text carry its titles and durations back.
        const std::vector<Extra>& items = counting.Of(i).items;
        if (std::any_of(items.begin(), items.end(), [](const Extra& e) { return e.kind == &kWplAttribute; })) continue;
        // Adds 0 or 1. A duration of 0 counts as one that is lost, a negative one means there is
        // none.
        titles += entry.tagged && !entry.title.empty();
        durations += entry.duration >= 0;
    }
    std::string& out = result.text;
    out.append("<?wpl version=\"1.0\"?>").append(br).append("<smil>").append(br);
    out.append("    <head>").append(br);
    out.append("        <meta name=\"Generator\" content=\"w7p\"/>").append(br);
    out.append("        <meta name=\"ItemCount\" content=\"[").append(std::to_string(count)).append("]\"/>").append(br);
    out.append("        <author/>").append(br).append("        <title/>").append(br);
    out.append("    </head>").append(br).append("    <body>").append(br).append("        <seq>").append(br);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& entry = entries[i];
        if (const std::string problem = AttributeProblem(entry.path, "WPL"); !problem.empty()) {
            report.AtEntry(i + 1, "the path " + problem + "; entry left out");
            continue;
        }
        out.append("            <media src=\"");
        AppendXmlAttribute(out, entry.path);
        out.append("\"");
        for (const Extra& attribute : extras.Of(i).items) {
            // Extras that came from another format are passed over; kinds are told apart by
            // address, not by their texts.
            if (attribute.kind != &kWplAttribute) continue;
            out.append(" ").append(attribute.name).append("=\"");
            AppendXmlAttribute(out, attribute.text);
            out.append("\"");
        }
        out.append("/>").append(br);
        ++result.written;
        PassOnFullPiece(out, options);
    }
    out.append("        </seq>").append(br).append("    </body>").append(br).append("</smil>").append(br);
    // The closing tags have to be in the text before this call, the only one that passes true.
    PassOnFullPiece(out, options, true);
    if (titles) report.AtLine(0, "the titles of " + EntryCount(titles) + " have no place in WPL; left out");
    if (durations) report.AtLine(0, "the durations of " + EntryCount(durations) + " have no place in WPL; left out");
    result.warnings = report.Take();
    return result;
}

}  // namespace w7p
