#include "formats/xspf.h"

#include <cstdint>
#include <optional>
#include <string>

#include "formats/paths.h"
#include "formats/utf8.h"
#include "formats/xml_events.h"
#include "formats/xml_text.h"

namespace w7p {
namespace {

constexpr std::string_view kXspfNamespace = "http://xspf.org/ns/0/";
enum class Node { Other, Playlist, TrackList, Track, Location, Title, Duration };

// Where the reader stands in the document, and what it has of the track it is in.
class XspfReader {
public:
    void On(const XmlEvent& event) {
        switch (event.kind) {
        case XmlEvent::Kind::Start: Start(event); break;
        case XmlEvent::Kind::End: End(); break;
        case XmlEvent::Kind::Text:
            if (!open_.empty() && (open_.back() == Node::Location || open_.back() == Node::Title ||
                                   open_.back() == Node::Duration)) {
                text_.append(event.text);
            }
            break;
        }
    }

    Playlist Finish() {
        if (!playlist_) return Refusal("the root element is <" + rootName_ + ">, not an XSPF <playlist>");
        if (!trackList_) return Refusal("the playlist has no <trackList>");
        Playlist result(std::move(entries_), report_.Take());
        result.texts = std::move(texts_);
        return result;
    }

private:
    void Start(const XmlEvent& event) {
        Node node = Node::Other;
        const Node parent = open_.empty() ? Node::Other : open_.back();
        if (open_.empty() && !rootSeen_) {
            rootSeen_ = true;
            rootName_.assign(event.name);
            // A playlist written without the namespace is still meant as XSPF.
            if (event.name == "playlist" && (event.ns == kXspfNamespace || event.ns.empty())) {
                node = Node::Playlist;
                playlist_ = true;
                ns_.assign(event.ns);
            }
        } else if (event.ns == ns_ && parent != Node::Other) {
            if (parent == Node::Playlist && event.name == "trackList") {
                node = Node::TrackList;
                trackList_ = true;
            } else if (parent == Node::TrackList && event.name == "track") {
                node = Node::Track;
                track_ = Track{};
                track_.line = event.line;
            } else if (parent == Node::Track) {
                if (event.name == "location") node = Node::Location;
                if (event.name == "title") node = Node::Title;
                if (event.name == "duration") node = Node::Duration;
                partLine_ = event.line;
            }
        }
        open_.push_back(node);
        if (node == Node::Location || node == Node::Title || node == Node::Duration) text_.clear();
    }

    void End() {
        const Node node = open_.back();
        open_.pop_back();
        switch (node) {
        case Node::Location:
            // A track may name several; the first is the one to play.
            if (!track_.location) track_.location = TrimXmlSpace(text_);
            break;
        case Node::Title:
            if (track_.title) {
                report_.AtLine(partLine_, "a second <title> in this track; the first one stays");
            } else {
                track_.title = text_;
            }
            break;
        case Node::Duration:
            if (track_.duration) {
                report_.AtLine(partLine_, "a second <duration> in this track; the first one stays");
            } else {
                track_.duration = TrimXmlSpace(text_);
                track_.durationLine = partLine_;
            }
            break;
        case Node::Track: AddTrack(); break;
        default: break;
        }
    }

    void AddTrack() {
        if (!track_.location) {
            report_.AtLine(track_.line, "a track without a <location>; left out");
            return;
        }
        if (track_.location->empty()) {
            report_.AtLine(track_.line, "the track's <location> is empty; left out");
            return;
        }
        Entry& entry = entries_.emplace_back();
        entry.path = texts_.Keep(PathFromUri(*track_.location));
        if (track_.title) {
            entry.tagged = true;
            entry.title = texts_.Keep(*track_.title);
        }
        if (track_.duration) {
            if (auto seconds = SecondsFromMilliseconds(*track_.duration)) {
                entry.duration = *seconds;
            } else {
                report_.AtLine(track_.durationLine,
                               "the <duration> is not a whole number of milliseconds within 32 bits of seconds; "
                               "the entry has no duration");
            }
        }
    }

    struct Track {
        std::size_t line = 0;
        std::optional<std::string> location, title, duration;
        std::size_t durationLine = 0;
    };

    std::vector<Node> open_;
    std::string text_;
    bool rootSeen_ = false, playlist_ = false, trackList_ = false;
    std::size_t partLine_ = 0;
    std::string rootName_, ns_;
    Track track_;
    std::vector<Entry> entries_;
    TextStore texts_;
    WarningList report_;
};

bool IsXmlBlank(std::string_view t) { return TrimXmlSpace(t).empty(); }

}  // namespace

Playlist ReadXspf(std::string_view text, const ReadOptions& /*options*/) {
    XspfReader reader;
    return ReadXmlWith(text, reader);
}

WriteResult WriteXspf(const std::vector<Entry>& entries, const WriteOptions& options) {
    WriteResult result;
    WarningList report;
    std::string& out = result.text;
    out.append("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    out.append("<playlist version=\"1\" xmlns=\"").append(kXspfNamespace).append("\">\n");
    out.append("  <trackList>\n");
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& entry = entries[i];
        if (IsXmlBlank(entry.path)) {
            report.AtEntry(i + 1, "the path is blank; entry left out");
            continue;
        }
        std::string track = "    <track>\n      <location>";
        // A location is percent-encoded UTF-8: other bytes, and a zero byte, would be encoded,
        // and read back as the escapes themselves.
        if (!IsUtf8(entry.path) || entry.path.find('\0') != std::string_view::npos ||
            !AppendXmlText(track, UriFromPath(entry.path))) {
            report.AtEntry(i + 1, "the path holds bytes that are no UTF-8 or characters that XML cannot hold; "
                                  "entry left out");
            continue;
        }
        track.append("</location>\n");
        if (entry.tagged) {
            track.append("      <title>");
            if (!AppendXmlText(track, entry.title)) {
                report.AtEntry(i + 1, "the title holds bytes that are no UTF-8 or characters that XML cannot "
                                      "hold; written as replacement characters");
            }
            track.append("</title>\n");
        }
        // A track may have a duration and no title; so may an entry read from one.
        if (entry.duration >= 0) {
            track.append("      <duration>")
                .append(std::to_string(std::int64_t{entry.duration} * 1000))
                .append("</duration>\n");
        } else if (entry.duration != -1) {
            report.AtEntry(i + 1, "the duration is negative, which XSPF cannot hold; written without one");
        }
        track.append("    </track>\n");
        out.append(track);
        ++result.written;
        PassOnFullPiece(out, options);
    }
    out.append("  </trackList>\n</playlist>\n");
    PassOnFullPiece(out, options, true);
    result.warnings = report.Take();
    return result;
}

}  // namespace w7p
