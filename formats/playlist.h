#pragma once
// What every playlist format reads into and writes from. Texts are bytes exactly as they
// stand in the file; converting code pages is the caller's job.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <span>
#include <utility>
#include <vector>

#include "formats/destination.h"

namespace w7p {

// One playlist entry as the whole host sees it. Its texts stand elsewhere, mostly in the
// text it was read from, else in a TextStore (Playlist::texts), so that a long playlist
// is held once and an entry costs a few words.
struct Entry {
    Entry(std::string_view path = {}, std::string_view title = {}, std::int32_t duration = -1, bool tagged = false)
        : path(path), title(title), duration(duration), tagged(tagged) {}

    std::string_view path;
    // Without the trailing space that marks a tag title in W7P.
    std::string_view title;
    // -1: none. Only PLS gives an untagged entry one (a Length without a Title).
    std::int32_t duration = -1;
    // The entry came with a tag line, #EXTINF, PLS title or XSPF title, and is written with one.
    bool tagged = false;

    friend bool operator==(const Entry&, const Entry&) = default;
};

// Whether a conversion says so when it leaves out extras of a kind that the target has no
// room for: Silently where the entry's own title and duration say what they say.
enum class LeftOut { Told, Silently };

// One kind of text that a format keeps beside an entry, or beside the list, beyond the
// entries' paths, titles and durations: M3U's #EXTINF attributes and directive lines, the
// attributes of a WPL <media>, an ASX entry's fallback references. Each kind is its
// format's (formats/m3u.h, ...); a row of the format table names the kinds that its format
// keeps. holds is what a message says of one whose text did not carry over into a code page
// ("a directive line holds"); called is what messages and the docs call them ("the directive
// lines (#EXTVLCOPT, #EXTGRP and the like)"; kinds called alike are counted as one).
struct ExtraKind {
    std::string_view holds;
    std::string_view called;
    LeftOut leftOut = LeftOut::Told;
};

// One text that a format keeps, in the playlist's code page as the entries' texts are, with
// its name where its kind has names (a WPL attribute's).
struct Extra {
    const ExtraKind* kind = nullptr;
    std::string name;
    std::string text;
    friend bool operator==(const Extra&, const Extra&) = default;
};

// What formats keep of one entry beyond its path, title and duration, in the order its
// format reads and writes them; held beside the entries rather than in each, as most
// entries have none.
struct EntryExtras {
    std::size_t entry = 0;  // its index among the entries
    std::vector<Extra> items;
    friend bool operator==(const EntryExtras&, const EntryExtras&) = default;
};

// The extras of entries 0, 1, 2 ... in turn, as a writer walks the entries.
class ExtrasCursor {
public:
    explicit ExtrasCursor(std::span<const EntryExtras> extras) : extras_(extras) {}
    // Those of entry i (none when it has none); i must not go down.
    const EntryExtras& Of(std::size_t i) {
        static const EntryExtras none;
        while (next_ < extras_.size() && extras_[next_].entry < i) ++next_;
        return next_ < extras_.size() && extras_[next_].entry == i ? extras_[next_] : none;
    }

private:
    std::span<const EntryExtras> extras_;
    std::size_t next_ = 0;
};

// Keeps the extras (in the order of their entries) with their entries while a loop leaves
// some entries out and moves the others forward: At(i) for entry i, in order; Kept(i, at)
// when entry i moves to at; Finish() drops the extras of the entries left out.
class ExtrasKeeper {
public:
    explicit ExtrasKeeper(std::vector<EntryExtras>* extras) : extras_(extras) {}
    EntryExtras* At(std::size_t i) {
        if (!extras_) return nullptr;
        while (next_ < extras_->size() && (*extras_)[next_].entry < i) ++next_;
        return next_ < extras_->size() && (*extras_)[next_].entry == i ? &(*extras_)[next_] : nullptr;
    }
    void Kept(std::size_t i, std::size_t at) {
        if (EntryExtras* extras = At(i)) {
            extras->entry = at;
            if (&(*extras_)[kept_] != extras) (*extras_)[kept_] = std::move(*extras);
            ++kept_;
        }
    }
    void Finish() {
        if (extras_) extras_->resize(kept_);
    }

private:
    std::vector<EntryExtras>* extras_;
    std::size_t next_ = 0, kept_ = 0;
};

// Keeps the entries for which keep(i, entry, extras) holds (extras: the entry's, or null),
// in their order, with their numbers (when given) and their extras.
template <class Keep>
void KeepEntries(std::vector<Entry>& entries, std::vector<std::uint32_t>* numbers, std::vector<EntryExtras>* extras,
                 Keep keep) {
    ExtrasKeeper keeper(extras);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!keep(i, entries[i], keeper.At(i))) continue;
        keeper.Kept(i, kept);
        if (kept != i) {
            entries[kept] = std::move(entries[i]);
            if (numbers) (*numbers)[kept] = (*numbers)[i];
        }
        ++kept;
    }
    entries.resize(kept);
    if (numbers) numbers->resize(kept);
    keeper.Finish();
}

// Holds texts for entries that have nowhere else to point, end to end in large blocks
// that never move (nor when the store itself moves): a copy each, with no room to spare
// and no allocation each.
class TextStore {
public:
    std::string_view Keep(std::string_view text);

private:
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::size_t used_ = 0, room_ = 0;
};

// line: where a reader met it (1-based); entry: which entry a writer met it at (1-based).
// Both 0 for a warning about the whole text. kind: what the warnings of one kind share, where
// their messages differ from entry to entry ("missing", "notHeld"), for convert --json to
// group them by; empty where the message says it alone.
struct Warning {
    std::size_t line = 0;
    std::size_t entry = 0;
    std::string message;
    std::string_view kind = {};
};
// A list holds at most this many warnings; a last one then says how many more there were.
inline constexpr std::size_t kMaxWarnings = 100;

// Collects warnings: keeps the first kMaxWarnings and counts the rest, so that a text of
// nothing but faulty lines cannot fill memory with them.
class WarningList {
public:
    void AtLine(std::size_t line, std::string_view message, std::string_view kind = {}) { Add(line, 0, message, kind); }
    void AtEntry(std::size_t entry, std::string_view message, std::string_view kind = {}) {
        Add(0, entry, message, kind);
    }
    std::vector<Warning> Take();

private:
    void Add(std::size_t line, std::size_t entry, std::string_view message, std::string_view kind);
    std::vector<Warning> list_;
    std::size_t more_ = 0;
};

inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// A playlist as read: its entries, what was warned about on the way, and what holds
// their texts.
struct Playlist {
    Playlist(std::vector<Entry> entries = {}, std::vector<Warning> warnings = {}, std::string refused = {})
        : entries(std::move(entries)), warnings(std::move(warnings)), refused(std::move(refused)) {}

    // Their texts stand in the text read (bytes, when whoever read the file keeps it here)
    // or in texts, which must outlive them.
    std::vector<Entry> entries;
    std::vector<Warning> warnings;
    // What formats keep of the list as a whole (the attributes of M3U's #EXTM3U line).
    std::vector<Extra> listExtras;
    // What formats keep of the entries that have any, in their order.
    std::vector<EntryExtras> extras;
    // Not empty when the text is no playlist of the format at all: why, and nothing was read.
    std::string refused;
    TextStore texts;
    // The text the entries were read from, held where a move of the playlist leaves it (as
    // a short string would not be), and the code page its texts stand in; 0 when not known.
    std::unique_ptr<const std::string> bytes;
    unsigned codePage = 0;
    // The code page that the text plainly reads as when it was read in another, as its
    // warning says; 0 when none.
    unsigned readsAs = 0;
};

// A text that is no playlist of its format: nothing read, and why.
inline Playlist Refusal(std::string why) { return Playlist({}, {}, std::move(why)); }

// Told how far long work has got; cheap enough to call for every line. This one tells no one.
class ProgressMeter {
public:
    virtual ~ProgressMeter() = default;
    virtual void Step(const char* /*what*/, std::size_t /*done*/, std::size_t /*total*/) {}
};

class PluginCalls;

// How a reader reads: what only W7P asks for (the plug-in, loaded when first asked for,
// the extension to hand it, UseTags and StripExt) and where progress goes.
struct ReadOptions {
    std::function<PluginCalls&()> plugin;
    std::string_view extension;
    bool useTags = true;
    bool stripExt = false;
    ProgressMeter* progress = nullptr;
    void Step(const char* what, std::size_t done, std::size_t total) const {
        if (progress) progress->Step(what, done, total);
    }
};

// Takes a writer's text in pieces, in order, as it is made.
using TextPieces = std::function<void(std::string_view piece)>;
// About the size of each piece: large enough that a piece costs nothing to hand on.
inline constexpr std::size_t kPieceSize = 1 << 20;

// How a writer lays out its text. Every writer ends each line with lineBreak (CR LF, LF or
// CR). With pieces, the text goes there as it is made, so that a long playlist's text is
// never held whole, and the result's text stays empty.
struct WriteOptions {
    WriteOptions(std::string_view lineBreak = "\r\n", TextPieces pieces = {})
        : lineBreak(lineBreak), pieces(std::move(pieces)) {}
    std::string_view lineBreak;
    TextPieces pieces;
    // What formats keep of the list and of the entries beyond their paths, titles and
    // durations; each writer writes the kinds that its format keeps.
    std::span<const Extra> listExtras;
    std::span<const EntryExtras> extras;
    // What only W7P asks for: the plug-in, loaded when first asked for, and the extension
    // to hand it.
    std::function<PluginCalls&()> plugin;
    std::string_view extension;
    ProgressMeter* progress = nullptr;
    // The system whose players will play it, for a format that writes paths as they want them.
    Destination destination = Destination::Windows;
    void Step(const char* what, std::size_t done, std::size_t total) const {
        if (progress) progress->Step(what, done, total);
    }
};

// Hands out on to options.pieces once it holds a piece's worth, or, at the end, whatever it
// holds; without pieces the text stays whole in out.
void PassOnFullPiece(std::string& out, const WriteOptions& options, bool end = false);

struct WriteResult {
    WriteResult(std::string text = {}, std::vector<Warning> warnings = {}, std::size_t written = 0)
        : text(std::move(text)), warnings(std::move(warnings)), written(written) {}

    std::string text;
    std::vector<Warning> warnings;
    // How many entries the text holds; the others were left out, each with a warning.
    std::size_t written = 0;
};

}  // namespace w7p
