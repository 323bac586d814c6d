/*
 * Reads and writes playlists in INI form whose keys carry an entry number. Reading goes line by
 * line: each numbered key finds or creates its entry in one shared collection, so the keys of an
 * entry may come in any order and far apart. Only at the end are the entries put in order of
 * number and the unusable ones dropped. Paths and titles are views into the text read, which must
 * outlive the result. Writing is a single pass that numbers the entries it keeps from 1 without
 * gaps and puts their count last.
 */
#include "formats/pls.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <unordered_map>
#include <utility>

#include "formats/format_text.h"
#include "formats/line_cursor.h"

namespace w7p {
namespace {

// A PLS entry number: decimal digits only, within 32 bits.
std::optional<std::uint32_t> ParseIndex(std::string_view t) {
    // File007 and File7 name the same entry; a bare File has no number at all.
    if (t.empty() || !std::all_of(t.begin(), t.end(), IsDigit)) return std::nullopt;
    std::uint32_t n = 0;
    auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), n);
    // 4294967296 is all digits but does not fit, which from_chars reports as an error instead of
    // wrapping round.
    if (error != std::errc() || end != t.data() + t.size()) return std::nullopt;
    return n;
}

// What a PLS entry has had so far, beside its Entry.
struct PlsSlot {
    std::uint32_t n;
    std::size_t line;  // where the entry's first key stands
    // Set by a blank File key too, which has had its own warning, so that Take drops the entry
    // without a second one.
    bool file = false;
};

// The entries of a PLS text by number. While the file brings its numbers in rising order,
// as writers do, gaps or not, a new number is appended and an old one found by binary
// search; only a file that strays from that pays for a map and a sort.
class PlsEntries {
public:
    // Returns a position that stays good until Take, since slots are only ever appended. After
    // numbers 1 and 3, a 2 ends the rising run: the map takes 1 at place 0 and 3 at place 1, then
    // 2 is appended at place 2. From then on the map does the finding, except for a repeat of the
    // number last asked for.
    std::size_t For(std::uint32_t n, std::size_t line) {
        if (last_ < slots_.size() && slots_[last_].n == n) return last_;
        if (rising_) {
            if (slots_.empty() || n > slots_.back().n) return last_ = Add(n, line);
            auto at = std::lower_bound(slots_.begin(), slots_.end(), n,
                                       [](const PlsSlot& slot, std::uint32_t k) { return slot.n < k; });
            // The search cannot run off the end, as n is not above the last number here.
            if (at->n == n) return last_ = static_cast<std::size_t>(at - slots_.begin());
            rising_ = false;
            index_.reserve(2 * slots_.size() + 16);
            for (std::size_t i = 0; i < slots_.size(); ++i) index_.emplace(slots_[i].n, i);
        }
        // The size is read before Add appends, so the map records the very place the new slot
        // gets.
        auto [at, added] = index_.try_emplace(n, slots_.size());
        if (added) Add(n, line);
        return last_ = at->second;
    }
    Entry& entry(std::size_t i) { return entries_[i]; }
    PlsSlot& slot(std::size_t i) { return slots_[i]; }

    // In order of number, without those that never got a usable File key.
    std::vector<Entry> Take(WarningList& report) {
        if (!rising_) SortByNumber();
        std::size_t kept = 0;
        for (std::size_t i = 0; i < slots_.size(); ++i) {
            if (!slots_[i].file) {
                report.AtLine(slots_[i].line, "an entry with no File key; ignored");
            } else if (!IsBlank(entries_[i].path)) {
                // Kept entries close up in place, and kept never passes i, so none is overwritten
                // before its turn. With numbers 1, 2 and 4, where 2 has no File key, the entry of
                // 4 moves from place 2 to place 1.
                if (kept != i) entries_[kept] = std::move(entries_[i]);
                ++kept;
            }
        }
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(kept), entries_.end());
        return std::move(entries_);
    }

private:
    // Both vectors must grow together, because one position serves for both.
    std::size_t Add(std::uint32_t n, std::size_t line) {
        slots_.push_back({n, line});
        entries_.emplace_back();
        return slots_.size() - 1;
    }
    // Sorting (number, place) pairs keeps the sort in cache; each entry then moves once.
    void SortByNumber() {
        // Each number has one slot, so the place never decides the order. Afterwards last_ and
        // index_ still hold the old places, so For must not be called again.
        std::vector<std::pair<std::uint32_t, std::size_t>> order;
        order.reserve(slots_.size());
        for (std::size_t i = 0; i < slots_.size(); ++i) order.emplace_back(slots_[i].n, i);
        std::sort(order.begin(), order.end());
        std::vector<PlsSlot> slots;
        std::vector<Entry> entries;
        slots.reserve(order.size());
        entries.reserve(order.size());
        for (auto [n, i] : order) {
            slots.push_back(slots_[i]);
            entries.push_back(std::move(entries_[i]));
        }
        slots_ = std::move(slots);
        entries_ = std::move(entries);
    }

    std::vector<PlsSlot> slots_;
    std::vector<Entry> entries_;
    // Number to place; empty while rising_ holds.
    std::unordered_map<std::uint32_t, std::size_t> index_;
    // Starts out of bounds, so that the shortcut in For fails until there is a slot.
    std::size_t last_ = SIZE_MAX;
    bool rising_ = true;
};

enum class PlsKey { File, Title, Length };

void ReadPlsKey(PlsKey key, std::uint32_t n, std::string_view value, std::size_t line, PlsEntries& entries,
                WarningList& report) {
    const std::size_t i = entries.For(n, line);
    // These references hold only until the next call of For, which may append and so move the
    // vectors' contents.
    PlsSlot& slot = entries.slot(i);
    Entry& entry = entries.entry(i);
    switch (key) {
    case PlsKey::File:
        if (slot.file) report.AtLine(line, "a second File key for this entry; it replaces the first");
        slot.file = true;
        entry.path = value;
        if (IsBlank(value)) report.AtLine(line, "the File key is blank; entry left out");
        break;
    case PlsKey::Title:
        if (entry.tagged) report.AtLine(line, "a second Title key for this entry; it replaces the first");
        entry.tagged = true;
        entry.title = value;
        break;
    case PlsKey::Length:
        if (auto duration = ParseDuration(value)) {
            entry.duration = *duration;
        } else {
            // A bad Length also wipes a good one that came earlier for the same entry.
            entry.duration = -1;
            report.AtLine(line, "the Length is not a number within 32 bits; the entry has no duration");
        }
        break;
    }
}

}  // namespace

Playlist ReadPls(std::string_view text, const ReadOptions& /*options*/) {
    Playlist result;
    WarningList report;
    PlsEntries entries;
    bool inPlaylist = true;  // keys ahead of any section header count
    bool sawPlaylist = false;
    std::optional<std::uint32_t> declared;
    std::size_t declaredLine = 0;
    LineCursor cursor(text);
    Line line;
    while (cursor.Next(line)) {
        const std::string_view t = Trim(line.text);
        if (t.empty() || t.front() == ';' || t.front() == '#') continue;
        if (t.front() == '[' && t.back() == ']') {
            // Another section switches the keys off until a [playlist] header comes again.
            inPlaylist = EqualsNoCase(t, "[playlist]");
            sawPlaylist = sawPlaylist || inPlaylist;
            continue;
        }
        if (!inPlaylist) continue;
        // Only the first equals sign splits, so File1=a=b.mp3 gives the path a=b.mp3.
        const std::size_t equals = line.text.find('=');
        if (equals == std::string_view::npos) {
            report.AtLine(line.number, "neither a key nor a section; ignored");
            continue;
        }
        const std::string_view key = Trim(line.text.substr(0, equals));
        // Blanks around the value are no part of it, as for any INI reader.
        const std::string_view value = Trim(line.text.substr(equals + 1));
        std::optional<PlsKey> entryKey;
        std::string_view number;
        for (auto [name, k] : {std::pair{std::string_view("file"), PlsKey::File},
                               std::pair{std::string_view("title"), PlsKey::Title},
                               std::pair{std::string_view("length"), PlsKey::Length}}) {
            // None of the three names begins another, so at most one matches. What follows it must
            // be the number: Filename leaves "name", which ends in the warning below.
            if (StartsWithNoCase(key, name)) {
                entryKey = k;
                number = key.substr(name.size());
            }
        }
        if (entryKey) {
            if (auto n = ParseIndex(number)) {
                ReadPlsKey(*entryKey, *n, value, line.number, entries, report);
            } else {
                report.AtLine(line.number, "the key's entry number is not a whole number in range; ignored");
            }
        } else if (EqualsNoCase(key, "numberofentries")) {
            // The last such key counts, and a bad one cancels a good one before it.
            declared = ParseIndex(Trim(value));
            declaredLine = line.number;
            if (!declared) report.AtLine(line.number, "NumberOfEntries is not a number; ignored");
        }
        // Version and keys of other programs say nothing about the entries.
    }
    result.entries = entries.Take(report);
    // Keys of entries without the section are still meant as PLS; a text of neither is none.
    if (!sawPlaylist && result.entries.empty()) return Refusal("the text has no [playlist] section and no entries");
    if (!sawPlaylist) report.AtLine(0, "the text has no [playlist] section");
    // Compared with the entries that survived Take: 3 declared with one File key blank warns of 3
    // against 2.
    if (declared && *declared != result.entries.size()) {
        report.AtLine(declaredLine, "NumberOfEntries says " + std::to_string(*declared) + ", but " +
                                        std::to_string(result.entries.size()) + " entries were read");
    }
    result.warnings = report.Take();
    return result;
}

WriteResult WritePls(const std::vector<Entry>& entries, const WriteOptions& options) {
    WriteResult result;
    WarningList report;
    const std::string_view lineBreak = options.lineBreak;
    std::string& out = result.text;
    out.reserve(TextSize(entries, 48, true, options));
    out.append("[playlist]").append(lineBreak);
    std::size_t written = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& entry = entries[i];
        if (const char* problem = PathProblem(entry.path)) {
            report.AtEntry(i + 1, problem);
            continue;
        }
        // ReadPls trims values as well, so such a path would come back as a different one.
        if (HasBlankEnds(entry.path)) {
            report.AtEntry(i + 1, "the path begins or ends with a blank, which PLS readers drop; entry left out");
            continue;
        }
        // Counted only past the checks above. If the second of three entries is left out, the
        // third is written as File2, while warnings about it still say entry 3.
        const std::string n = std::to_string(++written);
        out.append("File").append(n).append("=").append(entry.path).append(lineBreak);
        if (entry.tagged) {
            if (HasBlankEnds(entry.title)) {
                report.AtEntry(i + 1, "the title begins or ends with blanks, which PLS readers drop; written without them");
            }
            out.append("Title").append(n).append("=");
            AppendOneLine(out, Trim(entry.title), i + 1, report);
            out.append(lineBreak);
        }
        // Untagged entries get this line too, with -1 when they have no duration.
        out.append("Length").append(n).append("=").append(std::to_string(entry.duration)).append(lineBreak);
        PassOnFullPiece(out, options);
    }
    result.written = written;
    // The count stands at the end because it is known only now, when earlier pieces may already
    // have been handed on.
    out.append("NumberOfEntries=").append(std::to_string(written)).append(lineBreak);
    out.append("Version=2").append(lineBreak);
    PassOnFullPiece(out, options, true);
    result.warnings = report.Take();
    return result;
}

}  // namespace w7p
