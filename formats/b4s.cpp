#include "formats/b4s.h"

#include <charconv>
#include <optional>
#include <string>

#include "formats/format_text.h"
#include "formats/xml_events.h"
#include "formats/xml_text.h"

namespace w7p {
namespace {

enum class Node { Other, Root, Playlist, Entry, Name, Length };

class B4sReader {
public:
    void On(const XmlEvent& event) {
        switch (event.kind) {
        case XmlEvent::Kind::Start: Start(event); break;
        case XmlEvent::Kind::End: End(); break;
        case XmlEvent::Kind::Text:
            if (!open_.empty() && (open_.back() == Node::Name || open_.back() == Node::Length)) text_.append(event.text);
            break;
        }
    }

    Playlist Finish() {
        if (rootName_ != "WinampXML") return Refusal("the root element is <" + rootName_ + ">, not B4S's <WinampXML>");
        if (!playlist_) return Refusal("the text has no <playlist>");
        if (declared_ && *declared_ != entries_.size()) {
            report_.AtLine(playlistLine_, "num_entries says " + std::to_string(*declared_) + ", but " +
                                              std::to_string(entries_.size()) + " entries were read");
        }
        Playlist result(std::move(entries_), report_.Take());
        result.texts = std::move(texts_);
        return result;
    }

private:
    void Start(const XmlEvent& event) {
        Node node = Node::Other;
        const Node parent = open_.empty() ? Node::Other : open_.back();
        if (!rootSeen_) {
            rootSeen_ = true;
            rootName_.assign(event.name);
            if (event.name == "WinampXML") node = Node::Root;
        } else if (parent == Node::Root && event.name == "playlist" && !playlist_) {
            node = Node::Playlist;
            playlist_ = true;
            playlistLine_ = event.line;
            if (const std::optional<std::string_view> n = AttributeOf(event, "num_entries")) {
                const std::string_view t = TrimXmlSpace(*n);
                std::size_t count = 0;
                const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), count);
                if (error == std::errc() && end == t.data() + t.size() && !t.empty()) declared_ = count;
            }
        } else if (parent == Node::Playlist && event.name == "entry") {
            node = Node::Entry;
            item_ = Item{};
            item_.line = event.line;
            item_.playstring = std::string(TrimXmlSpace(AttributeOf(event, "Playstring").value_or("")));
        } else if (parent == Node::Entry && event.name == "Name") {
            node = Node::Name;
        } else if (parent == Node::Entry && event.name == "Length") {
            node = Node::Length;
            item_.lengthLine = event.line;
        }
        open_.push_back(node);
        if (node == Node::Name || node == Node::Length) text_.clear();
    }

    void End() {
        const Node node = open_.back();
        open_.pop_back();
        if (node == Node::Name && !item_.name) item_.name = text_;
        if (node == Node::Length && !item_.length) item_.length = std::string(TrimXmlSpace(text_));
        if (node == Node::Entry) Add();
    }

    void Add() {
        std::string_view path = item_.playstring;
        if (StartsWithNoCase(path, "file:")) path = TrimXmlSpace(path.substr(5));
        if (path.empty()) {
            report_.AtLine(item_.line, "an <entry> without a Playstring to play; left out");
            return;
        }
        Entry& entry = entries_.emplace_back(texts_.Keep(path));
        if (item_.name) {
            entry.tagged = true;
            entry.title = texts_.Keep(*item_.name);
        }
        if (item_.length) {
            if (const std::optional<std::int32_t> seconds = SecondsFromMilliseconds(*item_.length)) {
                entry.duration = *seconds;
            } else {
                report_.AtLine(item_.lengthLine, "the <Length> is not a whole number of milliseconds within 32 bits "
                                                 "of seconds; the entry has no duration");
            }
        }
    }

    struct Item {
        std::size_t line = 0, lengthLine = 0;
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

Playlist ReadB4s(std::string_view text, const ReadOptions&) {
    B4sReader reader;
    return ReadXmlWith(text, reader);
}

}  // namespace w7p
