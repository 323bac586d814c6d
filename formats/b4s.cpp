/*
 * Reads Winamp's B4S playlists, an XML format, into a Playlist. The parser calls Start, Text and
 * End in document order; Start notes where it is by the parent element and fills one item, End
 * completes it, and Add turns it into an entry when <entry> closes. Finish then judges the whole:
 * it refuses a wrong root or a missing <playlist>, and compares the declared count with what was
 * read. Unlike the ASX reader, it matches names with their case and looks only at the direct
 * parent.
 */
#include "formats/b4s.h"

#include <charconv>
#include <optional>
#include <string>

#include "formats/format_text.h"
#include "formats/xml_expat.h"
#include "formats/xml_text.h"

namespace w7p {
namespace {

enum class Node { Other, Root, Playlist, Entry, Name, Length };

// Holds the state of a single parse: calls must come balanced, and Finish empties the reader.
class B4sReader {
public:
    void Text(std::string_view text, const XmlPlace&) {
        if (!open_.empty() && (open_.back() == Node::Name || open_.back() == Node::Length)) text_.append(text);
    }

    Playlist Finish() {
        if (rootName_ != "WinampXML") return Refusal("the root element is <" + rootName_ + ">, not B4S's <WinampXML>");
        if (!playlist_) return Refusal("the text has no <playlist>");
        // Entries that Add left out are not in the count: with num_entries="3" and one entry
        // lacking a Playstring, the warning says 3 against 2.
        if (declared_ && *declared_ != entries_.size()) {
            report_.AtLine(playlistLine_, "num_entries says " + std::to_string(*declared_) + ", but " +
                                              std::to_string(entries_.size()) + " entries were read");
        }
        Playlist result(std::move(entries_), report_.Take());
        result.texts = std::move(texts_);
        result.utf8 = true;
        return result;
    }

    void Start(const XmlElement& element) {
        Node node = Node::Other;
        const Node parent = open_.empty() ? Node::Other : open_.back();
        const std::string_view name = element.name.Local();
        if (!rootSeen_) {
            rootSeen_ = true;
            rootName_.assign(name);
            if (name == "WinampXML") node = Node::Root;
        } else if (parent == Node::Root && name == "playlist" && !playlist_) {
            node = Node::Playlist;
            playlist_ = true;
            playlistLine_ = element.place.Line();
            if (const std::optional<std::string_view> n = element.attributes.Find("num_entries")) {
                const std::string_view t = TrimXmlSpace(*n);
                std::size_t count = 0;
                const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), count);
                // The count is used only if the whole trimmed value is a number that fits. "12x"
                // leaves declared_ empty, and Finish then compares nothing.
                if (error == std::errc() && end == t.data() + t.size() && !t.empty()) declared_ = count;
            }
        } else if (parent == Node::Playlist && name == "entry") {
            node = Node::Entry;
            // Starts from a clean item, so nothing carries over from the entry before.
            item_ = Item{};
            item_.at = element.place.Offset();
            item_.playstring = std::string(TrimXmlSpace(element.attributes.Find("Playstring").value_or("")));
        } else if (parent == Node::Entry && name == "Name") {
            node = Node::Name;
        } else if (parent == Node::Entry && name == "Length") {
            node = Node::Length;
            item_.lengthAt = element.place.Offset();
        }
        open_.push_back(node);
        // One buffer serves both elements, so it is emptied as either opens.
        if (node == Node::Name || node == Node::Length) text_.clear();
    }

    void End(const XmlElement& element) {
        const Node node = open_.back();
        open_.pop_back();
        // The first <Name> counts and keeps its blanks, while the length is trimmed because it has
        // to read as a number.
        if (node == Node::Name && !item_.name) item_.name = text_;
        if (node == Node::Length && !item_.length) item_.length = std::string(TrimXmlSpace(text_));
        if (node == Node::Entry) Add(element.place);
    }

private:
    void Add(const XmlPlace& place) {
        std::string_view path = item_.playstring;
        // The prefix is five characters long and matches in any case: "file:C:\Music\a.mp3" gives
        // "C:\Music\a.mp3". With nothing after it, the entry is left out like one without a
        // Playstring.
        if (StartsWithNoCase(path, "file:")) path = TrimXmlSpace(path.substr(5));
        if (path.empty()) {
            report_.AtLine(place.LineAt(item_.at), "an <entry> without a Playstring to play; left out");
            return;
        }
        Entry& entry = entries_.emplace_back(texts_.Keep(path));
        // An empty <Name> still tags the entry; only a missing one leaves it untagged.
        if (item_.name) {
            entry.tagged = true;
            entry.title = texts_.Keep(*item_.name);
        }
        if (item_.length) {
            // A length that does not read costs the entry its duration, not its place in the list.
            if (const std::optional<std::int32_t> seconds = SecondsFromMilliseconds(*item_.length)) {
                entry.duration = *seconds;
            } else {
                report_.AtLine(place.LineAt(item_.lengthAt), "the <Length> is not a whole number of milliseconds within 32 bits "
                                                 "of seconds; the entry has no duration");
            }
        }
    }

    struct Item {
        // Offsets of the <entry> and its latest <Length>, turned into line numbers only when a
        // warning needs them.
        std::size_t at = 0, lengthAt = 0;
        std::string playstring;
        std::optional<std::string> name, length;
    };

    std::vector<Node> open_;
    std::string text_;
    bool rootSeen_ = false, playlist_ = false;
    std::size_t playlistLine_ = 0;
    std::optional<std::size_t> declared_;
    std::string rootName_;
    Item item_;
    std::vector<Entry> entries_;
    TextStore texts_;
    WarningList report_;
};

}  // namespace

// The text goes to the parser as it stands, without the tidying that ASX gets.
Playlist ReadB4s(std::string_view text, const ReadOptions&) {
    B4sReader reader;
    return ReadXmlWith(text, reader);
}

}  // namespace w7p
