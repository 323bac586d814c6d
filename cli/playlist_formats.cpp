/*
 * Turns the text of M3U, PLS and plain path lists into entries and entries back into text, and
 * converts entries to and from the form the plug-in uses for W7P. The readers walk the bytes with
 * a LineCursor and copy what they keep into Entry strings, so a result does not depend on the text
 * staying alive. Faulty input does not stop the work: reading goes on with the next line and
 * writing with the next entry, and a WarningList collects what was noticed. PLS alone needs state
 * between lines for many entries at once, since its keys may come in any order; PlsEntries holds
 * that state until the whole text is read.
 */
#include "playlist_formats.h"

#include <algorithm>
#include <charconv>
#include <unordered_map>
#include <utility>

#include "playlist_format.h"
#include "reader.h"
#include "text.h"

namespace w7p {
namespace {

// Changes A to Z alone and leaves bytes above 127 as they are, whatever the locale, since the
// texts may be in any code page.
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// lowerWord is lower case.
bool EqualsNoCase(std::string_view text, std::string_view lowerWord) {
    if (text.size() != lowerWord.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (AsciiLower(text[i]) != lowerWord[i]) return false;
    }
    return true;
}

// The size test comes first, so a text shorter than the word gives false; "#EXT" does not match
// "#extinf:".
bool StartsWithNoCase(std::string_view text, std::string_view lowerWord) {
    return text.size() >= lowerWord.size() && EqualsNoCase(text.substr(0, lowerWord.size()), lowerWord);
}

bool IsSpaceOrTab(char c) { return c == ' ' || c == '\t'; }

// True for an empty text as well, which is why callers need no separate test for emptiness.
bool IsBlank(std::string_view t) { return std::all_of(t.begin(), t.end(), IsSpaceOrTab); }

std::string_view Trim(std::string_view t) {
    while (!t.empty() && IsSpaceOrTab(t.front())) t.remove_prefix(1);
    while (!t.empty() && IsSpaceOrTab(t.back())) t.remove_suffix(1);
    return t;
}

bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "245", "-1", "+7", "245.75" (the fraction is dropped); nothing else.
std::optional<std::int32_t> ParseDuration(std::string_view t) {
    // A sign is optional, but at least one digit must follow it, so "-", "" and ".5" give nothing,
    // while "5." counts as 5.
    std::size_t i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
    const std::size_t digits = i;
    std::int64_t value = 0;
    for (; i < t.size() && IsDigit(t[i]); ++i) {
        value = value * 10 + (t[i] - '0');
        // One more than INT32_MAX is let through here because the sign is applied later:
        // "-2147483648" is valid, and the same digits without the minus are refused by the last
        // range test. Stopping in the loop also keeps value from overflowing 64 bits, however many
        // digits follow.
        if (value > 2147483648) return std::nullopt;
    }
    if (i == digits) return std::nullopt;
    if (i < t.size() && t[i] == '.') {
        for (++i; i < t.size() && IsDigit(t[i]); ++i) {}
    }
    if (i != t.size()) return std::nullopt;
    if (negative) value = -value;
    if (value > INT32_MAX) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

// A PLS entry number: decimal digits only, within 32 bits.
std::optional<std::uint32_t> ParseIndex(std::string_view t) {
    // from_chars reports 4294967296 as out of range, which gives nothing. Leading zeros are
    // accepted, so File01 and File1 mean the same entry.
    if (t.empty() || !std::all_of(t.begin(), t.end(), IsDigit)) return std::nullopt;
    std::uint32_t n = 0;
    auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), n);
    if (error != std::errc() || end != t.data() + t.size()) return std::nullopt;
    return n;
}

// Takes what follows "#EXTINF:" and returns an entry that still lacks its path; ReadM3u fills that
// in from the next path line. With "-1 group=x,News, live" the duration is -1 and the title "News,
// live", as only the first comma divides.
Entry ParseExtinf(std::string_view rest, std::size_t line, WarningList& report) {
    Entry entry;
    entry.tagged = true;
    const std::size_t comma = rest.find(',');
    if (comma == std::string_view::npos) {
        report.AtLine(line, "#EXTINF has no comma before a title; the title is empty");
    } else {
        entry.title.assign(rest.substr(comma + 1));
    }
    // Without a comma, substr takes the whole rest as the duration part. Trimming has to come
    // before the cut at the first blank, or " 245" would be cut to an empty text.
    std::string_view duration = Trim(rest.substr(0, comma));
    duration = duration.substr(0, std::min(duration.find(' '), duration.find('\t')));
    if (auto value = ParseDuration(duration)) {
        entry.duration = *value;
    } else {
        report.AtLine(line, "#EXTINF duration is not a number within 32 bits; the entry has no duration");
    }
    return entry;
}

// Room for the texts of all entries plus perEntry bytes of keys and numbers each.
std::size_t TextSize(const std::vector<Entry>& entries, std::size_t perEntry, bool titles) {
    // The 64 bytes cover what stands outside the entries. For PLS, the longest case, that is 41
    // bytes of header and footer with CR LF plus at most 20 digits of the count. The result only
    // sizes a reserve, so a low estimate costs a reallocation and nothing else.
    std::size_t size = 64;
    for (const Entry& entry : entries) size += entry.path.size() + (titles ? entry.title.size() : 0) + perEntry;
    return size;
}

// Why no reader could get this path back, or null when one can.
const char* PathProblem(std::string_view path) {
    if (IsBlank(path)) return "the path is blank; entry left out";
    if (std::any_of(path.begin(), path.end(), IsLineBreak)) return "the path holds a line break; entry left out";
    return nullptr;
}

// Appends first and then repairs in place, beginning at start so that the line breaks already
// written to out stay. A CR LF pair turns into two spaces, and one title gives one warning however
// many breaks it holds.
void AppendOneLine(std::string& out, std::string_view title, std::size_t entry, WarningList& report) {
    const std::size_t start = out.size();
    out.append(title);
    bool replaced = false;
    for (std::size_t i = start; i < out.size(); ++i) {
        if (IsLineBreak(out[i])) {
            out[i] = ' ';
            replaced = true;
        }
    }
    if (replaced) report.AtEntry(entry, "the title held a line break, written as a space");
}

// What a PLS entry has had so far, beside its Entry.
struct PlsSlot {
    std::uint32_t n;
    std::size_t line;  // where the entry's first key stands
    bool file = false;
};

// The entries of a PLS text by number. While the file brings its numbers in rising order,
// as writers do, gaps or not, a new number is appended and an old one found by binary
// search; only a file that strays from that pays for a map and a sort.
class PlsEntries {
public:
    // Returns the place of entry n and makes the entry if it is new; line is kept only in that
    // case. The place holds good until Take, which may sort and closes gaps, so Take has to be the
    // last call.
    std::size_t For(std::uint32_t n, std::size_t line) {
        // The keys of one entry usually stand together, so this answers most calls without a
        // search. Before the first entry last_ is SIZE_MAX, which fails the range test.
        if (last_ < slots_.size() && slots_[last_].n == n) return last_;
        if (rising_) {
            if (slots_.empty() || n > slots_.back().n) return last_ = Add(n, line);
            // The search cannot run off the end, because n is at most the last number here.
            auto at = std::lower_bound(slots_.begin(), slots_.end(), n,
                                       [](const PlsSlot& slot, std::uint32_t k) { return slot.n < k; });
            if (at->n == n) return last_ = static_cast<std::size_t>(at - slots_.begin());
            // A new number below the last one ends the rising order for good. After File1 and
            // File3, a File2 finds slot 3, which does not match, so 1 and 3 are put in the map
            // with places 0 and 1, and 2 is appended at place 2. From then on the map answers, and
            // Take sorts.
            rising_ = false;
            index_.reserve(2 * slots_.size() + 16);
            for (std::size_t i = 0; i < slots_.size(); ++i) index_.emplace(slots_[i].n, i);
        }
        // The size before the insertion is the very place that Add gives the new entry, so map and
        // vectors agree only while Add runs directly after a successful try_emplace.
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
                // Reached when an entry had only Title or Length keys. A blank File key was
                // already reported by ReadPlsKey, so such an entry is dropped below without a
                // second warning.
                report.AtLine(slots_[i].line, "an entry with no File key; ignored");
            } else if (!IsBlank(entries_[i].path)) {
                // Kept entries move down over the dropped ones in a single pass. The test avoids
                // moving an entry onto itself, which could empty its strings.
                if (kept != i) entries_[kept] = std::move(entries_[i]);
                ++kept;
            }
        }
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(kept), entries_.end());
        return std::move(entries_);
    }

private:
    std::size_t Add(std::uint32_t n, std::size_t line) {
        slots_.push_back({n, line});
        entries_.emplace_back();
        return slots_.size() - 1;
    }
    // Sorting (number, place) pairs keeps the sort in cache; each entry then moves once.
    void SortByNumber() {
        // Numbers are unique by now, so the place in each pair never decides the order. Afterwards
        // index_ and last_ still hold the old places, which is harmless only because Take does not
        // look anything up.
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
    std::unordered_map<std::uint32_t, std::size_t> index_;
    // The place that For returned last; SIZE_MAX until there is one.
    std::size_t last_ = SIZE_MAX;
    // While true, slots_ is sorted by number and index_ is empty; once false it stays false.
    bool rising_ = true;
};

enum class PlsKey { File, Title, Length };

// Stores one FileN, TitleN or LengthN value; whichever key comes first creates the entry. For
// repeated keys the last one wins.
void ReadPlsKey(PlsKey key, std::uint32_t n, std::string_view value, std::size_t line, PlsEntries& entries,
                WarningList& report) {
    // For may grow both vectors, so the references below are taken after it and are valid only
    // until its next call.
    const std::size_t i = entries.For(n, line);
    PlsSlot& slot = entries.slot(i);
    Entry& entry = entries.entry(i);
    switch (key) {
    case PlsKey::File:
        if (slot.file) report.AtLine(line, "a second File key for this entry; it replaces the first");
        slot.file = true;
        entry.path.assign(value);
        if (IsBlank(value)) report.AtLine(line, "the File key is blank; entry left out");
        break;
    case PlsKey::Title:
        if (entry.tagged) report.AtLine(line, "a second Title key for this entry; it replaces the first");
        entry.tagged = true;
        entry.title.assign(value);
        break;
    case PlsKey::Length:
        if (auto duration = ParseDuration(value)) {
            entry.duration = *duration;
        } else {
            // Resets the duration, so that a bad second Length does not leave the value of the
            // first one standing.
            entry.duration = -1;
            report.AtLine(line, "the Length is not a number within 32 bits; the entry has no duration");
        }
        break;
    }
}

}  // namespace

std::vector<Warning> WarningList::Take() {
    // This line goes on top of the kMaxWarnings kept ones: 130 warnings come out as 100 and then
    // "30 more warnings not shown". It has neither line nor entry, as it belongs to no single
    // place.
    if (more_ > 0) list_.push_back({0, 0, std::to_string(more_) + " more warnings not shown"});
    more_ = 0;
    return std::move(list_);
}

// The message is copied into a string only when it is kept; beyond the limit a warning costs just
// a count.
void WarningList::Add(std::size_t line, std::size_t entry, std::string_view message) {
    if (list_.size() < kMaxWarnings) {
        list_.push_back({line, entry, std::string(message)});
    } else {
        ++more_;
    }
}

std::optional<Format> FormatForPath(std::string_view path) {
    // The directory part is cut off first, so that a dot in a folder name is not taken for an
    // extension: "C:\my.m3u\song" has no format. Only the last dot counts, so "a.m3u.bak" has none
    // either.
    const std::size_t separator = path.find_last_of("\\/");
    const std::string_view name = separator == std::string_view::npos ? path : path.substr(separator + 1);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return std::nullopt;
    const std::string_view extension = name.substr(dot);
    if (EqualsNoCase(extension, ".w7p")) return Format::W7p;
    if (EqualsNoCase(extension, ".m3u")) return Format::M3u;
    if (EqualsNoCase(extension, ".m3u8")) return Format::M3u8;
    if (EqualsNoCase(extension, ".pls")) return Format::Pls;
    if (EqualsNoCase(extension, ".txt") || EqualsNoCase(extension, ".lst")) return Format::Plain;
    return std::nullopt;
}

// The cursor keeps a view and no copy, so the text must outlive it and the lines it hands out.
LineCursor::LineCursor(std::string_view text, bool skipByteOrderMark) : text_(text) {
    if (skipByteOrderMark && text_.starts_with(kByteOrderMark)) pos_ = kByteOrderMark.size();
}

bool LineCursor::Next(Line& line) {
    // After a final line break pos_ equals the size, so "a\n" is one line, whereas "a\n\n" is two,
    // the second one empty. An empty text has no lines.
    if (pos_ >= text_.size()) return false;
    std::size_t end = pos_;
    while (end < text_.size() && text_[end] != '\r' && text_[end] != '\n') ++end;
    line = {++number_, text_.substr(pos_, end - pos_)};
    pos_ = end;
    if (pos_ < text_.size()) {
        // CR LF is consumed as one break, or each such line would be followed by an empty one and
        // the numbers in warnings would double. A CR as the very last byte is not looked past.
        const bool crLf = text_[pos_] == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n';
        pos_ += crLf ? 2 : 1;
    }
    return true;
}

// The lines are views into text, without their line breaks, and are valid only as long as it is.
std::vector<Line> SplitLines(std::string_view text) {
    std::vector<Line> lines;
    LineCursor cursor(text);
    Line line;
    while (cursor.Next(line)) lines.push_back(line);
    return lines;
}

ReadResult ReadM3u(std::string_view text) {
    ReadResult result;
    WarningList report;
    // The tag of the last #EXTINF, waiting for its path. Blank lines and other comments in between
    // leave it waiting; a second #EXTINF replaces it with a warning at the line of the first.
    std::optional<Entry> pending;
    std::size_t pendingLine = 0;
    LineCursor cursor(text);
    Line line;
    while (cursor.Next(line)) {
        const std::string_view t = line.text;
        if (IsBlank(t)) continue;
        if (t.front() == '#') {
            if (!StartsWithNoCase(t, "#extinf:")) continue;
            if (pending) report.AtLine(pendingLine, "#EXTINF with no path after it; ignored");
            pending = ParseExtinf(t.substr(8), line.number, report);
            pendingLine = line.number;
            continue;
        }
        Entry& entry = result.entries.emplace_back(pending ? std::move(*pending) : Entry{});
        // Moving out of the optional leaves it engaged, so without the reset the next path would
        // count as tagged too.
        pending.reset();
        entry.path.assign(t);
    }
    if (pending) report.AtLine(pendingLine, "#EXTINF with no path after it; ignored");
    result.warnings = report.Take();
    return result;
}

ReadResult ReadPls(std::string_view text) {
    ReadResult result;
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
            // Any other section header switches key reading off until [playlist] comes again.
            inPlaylist = EqualsNoCase(t, "[playlist]");
            sawPlaylist = sawPlaylist || inPlaylist;
            continue;
        }
        if (!inPlaylist) continue;
        // The first "=" divides, so a path or title may itself contain one.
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
        // None of the three names begins another, so at most one matches, and what follows it in
        // the key is the entry number. "File" alone or "Filename" thus ends in the warning about
        // the number.
        for (auto [name, k] : {std::pair{std::string_view("file"), PlsKey::File},
                               std::pair{std::string_view("title"), PlsKey::Title},
                               std::pair{std::string_view("length"), PlsKey::Length}}) {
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
            declared = ParseIndex(Trim(value));
            declaredLine = line.number;
            if (!declared) report.AtLine(line.number, "NumberOfEntries is not a number; ignored");
        }
        // Version and keys of other programs say nothing about the entries.
    }
    // Must come before the count is compared, because entries without a usable path are dropped
    // here. With NumberOfEntries=3 and one File key blank, two entries are left and the mismatch
    // is reported at the line that declared 3.
    result.entries = entries.Take(report);
    if (!sawPlaylist) report.AtLine(0, "the text has no [playlist] section");
    if (declared && *declared != result.entries.size()) {
        report.AtLine(declaredLine, "NumberOfEntries says " + std::to_string(*declared) + ", but " +
                                        std::to_string(result.entries.size()) + " entries were read");
    }
    result.warnings = report.Take();
    return result;
}

ReadResult ReadPlain(std::string_view text) {
    ReadResult result;
    LineCursor cursor(text);
    Line line;
    while (cursor.Next(line)) {
        // A line that begins with "#" is a path here, unlike in M3U, and blanks at either end of a
        // path are kept.
        if (!IsBlank(line.text)) result.entries.emplace_back().path.assign(line.text);
    }
    return result;
}

WriteResult WriteM3u(const std::vector<Entry>& entries, std::string_view lineBreak) {
    WriteResult result;
    WarningList report;
    std::string& out = result.text;
    // 24 is the most an entry needs beside its texts: 8 for "#EXTINF:", 11 for "-2147483648", 1
    // for the comma and 4 for two CR LF.
    out.reserve(TextSize(entries, 24, true));
    out.append("#EXTM3U").append(lineBreak);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& entry = entries[i];
        if (const char* problem = PathProblem(entry.path)) {
            // Warnings name the entry's place in the input, counted from 1, even when earlier
            // entries were left out.
            report.AtEntry(i + 1, problem);
            continue;
        }
        if (entry.path.front() == '#') {
            report.AtEntry(i + 1, "the path begins with \"#\", which M3U reads as a comment; entry left out");
            continue;
        }
        if (entry.tagged) {
            out.append("#EXTINF:").append(std::to_string(entry.duration)).append(",");
            AppendOneLine(out, entry.title, i + 1, report);
            out.append(lineBreak);
        }
        out.append(entry.path).append(lineBreak);
    }
    result.warnings = report.Take();
    return result;
}

WriteResult WritePls(const std::vector<Entry>& entries, std::string_view lineBreak) {
    WriteResult result;
    WarningList report;
    std::string& out = result.text;
    // Keys, equals signs, CR LFs and the longest duration take 35 bytes, and N is written three
    // times, so 48 suffices up to four digits of N.
    out.reserve(TextSize(entries, 48, true));
    out.append("[playlist]").append(lineBreak);
    std::size_t written = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& entry = entries[i];
        if (const char* problem = PathProblem(entry.path)) {
            report.AtEntry(i + 1, problem);
            continue;
        }
        // The number rises only for entries that are written, so leaving one out makes no gap: if
        // the second of three is dropped, the third becomes File2 and the total is 2.
        const std::string n = std::to_string(++written);
        out.append("File").append(n).append("=").append(entry.path).append(lineBreak);
        if (entry.tagged) {
            out.append("Title").append(n).append("=");
            AppendOneLine(out, entry.title, i + 1, report);
            out.append(lineBreak);
        }
        out.append("Length").append(n).append("=").append(std::to_string(entry.duration)).append(lineBreak);
    }
    out.append("NumberOfEntries=").append(std::to_string(written)).append(lineBreak);
    out.append("Version=2").append(lineBreak);
    result.warnings = report.Take();
    return result;
}

WriteResult WritePlain(const std::vector<Entry>& entries, std::string_view lineBreak) {
    WriteResult result;
    WarningList report;
    std::string& out = result.text;
    out.reserve(TextSize(entries, 2, false));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string& path = entries[i].path;
        if (const char* problem = PathProblem(path)) {
            report.AtEntry(i + 1, problem);
            continue;
        }
        // The reader skips a mark at the very start; one of our own keeps such a path whole.
        if (out.empty() && path.starts_with(kByteOrderMark)) out.append(kByteOrderMark);
        out.append(path).append(lineBreak);
    }
    result.warnings = report.Take();
    return result;
}

Entry EntryFromW7p(std::string path, std::string title, std::int32_t duration, bool fromTagLine) {
    Entry entry;
    entry.path = std::move(path);
    entry.tagged = fromTagLine;
    if (entry.tagged) {
        // Only one space goes, the one W7pTitle adds, so a title that ends in spaces of its own
        // keeps them through a save and a load.
        if (EndsWithSpace(title)) title.pop_back();
        entry.duration = duration;
    }
    entry.title = std::move(title);
    return entry;
}

// A tagged entry with an empty title gives " ", which is not empty and so still differs from an
// untagged one.
HostString W7pTitle(const Entry& entry) { return entry.tagged ? HostString::Join({entry.title, " "}) : HostString(); }

const char* W7pSaveProblem(const Entry& entry) {
    if (std::any_of(entry.path.begin(), entry.path.end(), IsLineBreak)) {
        return "the path holds a line break; entry left out";
    }
    // An untagged entry's title is not checked, since W7pTitle does not hand it over.
    if (entry.tagged && std::any_of(entry.title.begin(), entry.title.end(), IsLineBreak)) {
        return "the title holds a line break; entry left out";
    }
    if (entry.path.find(kTagMarker) != std::string::npos) {
        return "the path holds \"@TAG:\", which the plug-in reads as a tag line; entry left out";
    }
    if (!IsPathLine(entry.path)) {
        return "the plug-in does not take this for a path (it needs a drive like \"C:\\\" or a "
               "backslash and a dot); entry left out";
    }
    return nullptr;
}

}  // namespace w7p
