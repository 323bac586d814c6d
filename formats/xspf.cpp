#include "formats/xspf.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "core/text.h"
#include "formats/paths.h"
#include "formats/utf8.h"
#include "formats/xml_expat.h"
#include "formats/xml_text.h"

namespace w7p {
namespace {

constexpr std::string_view kXspfNamespace = "http://xspf.org/ns/0/";
// Other stands for an element the reader passes over. Nothing beneath an Other is recognised, so a
// track inside an extension adds no entry.
enum class Node { Other, Playlist, TrackList, Track, Location, Title, Duration };

// The parts of a track whose text the reader reads.
bool IsPart(Node node) { return node == Node::Location || node == Node::Title || node == Node::Duration; }

// Where the reader stands in the document, and what it has of the track it is in: the text of
// the part in hand and of each part that the track gave, held in buffers that stay from track
// to track, and places as offsets, made lines only for a warning.
class XspfReader {
public:
    // Room for the tracks that a text of that size holds, as XSPF is written (some 200 bytes a
    // track and more): the entries grow in place, not through copies of themselves. With
    // writable, the text's own bytes, a path is made where its location stood.
    XspfReader(std::string_view text, char* writable) : text_(text), writable_(writable) {
        entries_.reserve(text.size() / 200);
    }

    void Start(const XmlElement& element) {
        Node node = Node::Other;
        const Node parent = open_.empty() ? Node::Other : open_.back();
        if (open_.empty() && !rootSeen_) {
            rootSeen_ = true;
            const std::string_view ns = element.name.Namespace();
            rootName_.assign(element.name.Local());
            // A playlist written without the namespace is still meant as XSPF.
            if (rootName_ == "playlist" && (ns == kXspfNamespace || ns.empty())) {
                node = Node::Playlist;
                playlist_ = true;
                namespaced_ = !ns.empty();
            }
        } else if (parent != Node::Other) {
            const XmlName& n = element.name;
            const std::string_view name = (namespaced_ ? n.LocalIn(kXspfNamespace) : n.LocalIn({})).value_or("");
            if (parent == Node::Track) {
                if (name == "location") node = Node::Location;
                if (name == "title") node = Node::Title;
                if (name == "duration") node = Node::Duration;
                // Where a part begins is kept where a warning may name it: a second title or
                // duration, and a duration until it is read.
                if ((node == Node::Title && track_.title) || node == Node::Duration) partAt_ = element.place.Offset();
            } else if (parent == Node::TrackList && name == "track") {
                node = Node::Track;
                track_.Clear(element.place.Offset());
            } else if (parent == Node::Playlist && name == "trackList") {
                node = Node::TrackList;
                trackList_ = true;
            }
        }
        open_.push_back(node);
        part_ = IsPart(node) ? node : Node::Other;
        if (part_ != Node::Other) {
            inHand_.clear();
            verbatim_ = {};
            pieces_ = 0;
        }
    }

    // Most text is the blanks between elements, passed over at once: the rest is read apart,
    // so that passing over costs no more than the test.
    void Text(std::string_view text, const XmlPlace& place) {
        if (part_ != Node::Other) PartText(text, place);
    }

private:
    [[gnu::noinline]] void PartText(std::string_view text, const XmlPlace& place) {
        // A location or title of one piece as it stands in the text is read there, copied
        // nowhere; should another piece come, the two are copied.
        if (part_ != Node::Duration && pieces_++ == 0) {
            verbatim_ = place.Verbatim(text);
            if (!verbatim_.empty()) return;
        } else if (!verbatim_.empty()) {
            inHand_.assign(verbatim_);
            verbatim_ = {};
        }
        inHand_.append(text);
    }

public:
    void End(const XmlElement& element) {
        const Node node = open_.back();
        open_.pop_back();
        part_ = open_.empty() || !IsPart(open_.back()) ? Node::Other : open_.back();
        switch (node) {
        case Node::Location:
            // A track may name several; the first is the one to play.
            if (!track_.location) Take(track_.location);
            break;
        case Node::Title:
            if (track_.title) {
                report_.AtLine(element.place.LineAt(partAt_), "a second <title> in this track; the first one stays");
            } else {
                Take(track_.title);
            }
            break;
        case Node::Duration:
            if (track_.duration) {
                report_.AtLine(element.place.LineAt(partAt_), "a second <duration> in this track; the first one stays");
            } else {
                Take(track_.duration);
                track_.durationAt = partAt_;
            }
            break;
        case Node::Track: AddTrack(element.place); break;
        default: break;
        }
    }

    Playlist Finish() {
        if (!playlist_) return Refusal("the root element is <" + rootName_ + ">, not an XSPF <playlist>");
        if (!trackList_) return Refusal("the playlist has no <trackList>");
        Playlist result(std::move(entries_), report_.Take());
        result.texts = std::move(texts_);
        result.utf8 = true;  // a location that does not decode to UTF-8 is kept as it stands
        return result;
    }

private:
    // A part's text, as the track's part: its buffer traded for the one in hand, no copy.
    struct Part {
        std::string text;
        std::string_view verbatim;  // the text where it stands in the text read, if it does; then no copy
        bool given = false;
        explicit operator bool() const { return given; }
        std::string_view Text() const { return verbatim.empty() ? std::string_view(text) : verbatim; }
    };

    void Take(Part& part) {
        part.text.swap(inHand_);
        part.verbatim = verbatim_;
        part.given = true;
    }

    void AddTrack(const XmlPlace& place) {
        if (!track_.location) {
            report_.AtLine(place.LineAt(track_.at), "a track without a <location>; left out");
            return;
        }
        const std::string_view location = TrimXmlSpace(track_.location.Text());
        if (location.empty()) {
            report_.AtLine(place.LineAt(track_.at), "the track's <location> is empty; left out");
            return;
        }
        Entry& entry = entries_.emplace_back();
        PathFromUri(location, path_);
        entry.path = Placed(path_, track_.location.verbatim.empty() ? std::string_view() : location);
        if (track_.title) {
            entry.tagged = true;
            const Part& title = track_.title;
            entry.title = title.verbatim.empty() ? texts_.Keep(title.text) : title.verbatim;
        }
        if (track_.duration) {
            if (auto seconds = SecondsFromMilliseconds(TrimXmlSpace(track_.duration.text))) {
                entry.duration = *seconds;
            } else {
                report_.AtLine(place.LineAt(track_.durationAt),
                               "the <duration> is not a whole number of milliseconds within 32 bits of seconds; "
                               "the entry has no duration");
            }
        }
    }

    // A path made of a location: where the location stands in the text, when the text is the
    // reader's to change and the path takes no more room than it (a decoded one takes less)
    // and holds no line break, which would move the lines that a later warning names; else in
    // texts_.
    std::string_view Placed(std::string_view path, std::string_view location) {
        if (!writable_ || location.empty() || path.size() > location.size() ||
            FindEither(path, '\r', '\n') != std::string_view::npos) {
            return texts_.Keep(path);
        }
        char* at = writable_ + (location.data() - text_.data());
        std::memcpy(at, path.data(), path.size());
        return {at, path.size()};
    }

    struct Track {
        std::size_t at = 0, durationAt = 0;
        Part location, title, duration;
        void Clear(std::size_t offset) {
            at = offset;
            location.given = title.given = duration.given = false;
        }
    };

    const std::string_view text_;
    char* const writable_;
    std::vector<Node> open_;
    std::string inHand_, path_;  // the text of the part in hand; a path made
    std::string_view verbatim_;
    std::size_t pieces_ = 0;
    Node part_ = Node::Other;  // the part whose text is in hand, if any
    bool rootSeen_ = false, playlist_ = false, trackList_ = false;
    std::size_t partAt_ = 0;
    std::string rootName_;
    bool namespaced_ = false;  // the playlist's elements are in XSPF's namespace, not in none
    Track track_;
    std::vector<Entry> entries_;
    TextStore texts_;
    WarningList report_;
};

bool IsXmlBlank(std::string_view t) { return TrimXmlSpace(t).empty(); }

}  // namespace

Playlist ReadXspf(std::string_view text, const ReadOptions& options) {
    XspfReader reader(text, options.writable);
    return ReadXmlWith(text, reader);
}

WriteResult WriteXspf(const std::vector<Entry>& entries, const WriteOptions& options) {
    WriteResult result;
    WarningList report;
    std::string& out = result.text;
    out.append("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    out.append("<playlist version=\"1\" xmlns=\"").append(kXspfNamespace).append("\">\n");
    out.append("  <trackList>\n");
    // Each track is written onto the text whole, or taken away again; the URI is made in a
    // buffer that stays from entry to entry.
    std::string uri;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& entry = entries[i];
        if (IsXmlBlank(entry.path)) {
            report.AtEntry(i + 1, "the path is blank; entry left out");
            continue;
        }
        const std::size_t track = out.size();
        out.append("    <track>\n      <location>");
        // A location is percent-encoded UTF-8: other bytes, and a zero byte, would be encoded,
        // and read back as the escapes themselves.
        const bool readsBack = IsUtf8(entry.path) && entry.path.find('\0') == std::string_view::npos;
        if (readsBack) UriFromPath(entry.path, uri);
        if (!readsBack || !AppendXmlText(out, uri)) {
            out.resize(track);
            report.AtEntry(i + 1, "the path holds bytes that are no UTF-8 or characters that XML cannot hold; "
                                  "entry left out");
            continue;
        }
        out.append("</location>\n");
        if (entry.tagged) {
            out.append("      <title>");
            if (!AppendXmlText(out, entry.title)) {
                report.AtEntry(i + 1, "the title holds bytes that are no UTF-8 or characters that XML cannot "
                                      "hold; written as replacement characters");
            }
            out.append("</title>\n");
        }
        // A track may have a duration and no title; so may an entry read from one.
        if (entry.duration >= 0) {
            char milliseconds[24];
            const char* end =
                std::to_chars(milliseconds, milliseconds + sizeof milliseconds, std::int64_t{entry.duration} * 1000).ptr;
            out.append("      <duration>").append(milliseconds, static_cast<std::size_t>(end - milliseconds));
            out.append("</duration>\n");
        } else if (entry.duration != -1) {
            report.AtEntry(i + 1, "the duration is negative, which XSPF cannot hold; written without one");
        }
        out.append("    </track>\n");
        ++result.written;
        PassOnFullPiece(out, options);
    }
    out.append("  </trackList>\n</playlist>\n");
    PassOnFullPiece(out, options, true);
    result.warnings = report.Take();
    return result;
}

}  // namespace w7p
