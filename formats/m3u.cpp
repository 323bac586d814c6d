/*
 * Reads M3U text into a playlist and writes entries back as M3U, keeping attributes and directive
 * lines as extras of the entry they belong to. The reader gathers what precedes a path in one
 * pending entry and its extras; the path line turns them into an entry and empties them. Whether a
 * directive stood before or after the #EXTINF line is kept in its kind, by which the writer puts
 * it back on the same side. M3uDataOf and M3uExtras convert between those extras and an M3uData.
 */
#include "formats/m3u.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "formats/format_text.h"
#include "formats/line_cursor.h"

namespace w7p {
namespace {

constexpr std::string_view kStreamManifest =
    "#EXT-X- lines make this an HLS stream manifest (the pieces of one stream), not a list of tracks";

// rest: what follows "#EXTINF:"; the entry gets its tag and duration, attributes its attributes.
void ParseExtinf(std::string_view rest, std::size_t line, Entry& entry, std::string_view& attributes,
                 WarningList& report) {
    // From 245 tvg="a,b",Song the duration is 245, the attributes are tvg="a,b" and the title is
    // Song: a comma inside quotes does not end the attributes. Blanks after the dividing comma
    // stay in the title.
    entry.tagged = true;
    std::size_t i = 0;
    while (i < rest.size() && IsSpaceOrTab(rest[i])) ++i;
    const std::size_t durationStart = i;
    while (i < rest.size() && rest[i] != ',' && !IsSpaceOrTab(rest[i])) ++i;
    const std::string_view duration = rest.substr(durationStart, i - durationStart);
    std::size_t comma = std::string_view::npos;
    bool quoted = false;
    for (std::size_t j = i; j < rest.size(); ++j) {
        if (rest[j] == '"') {
            quoted = !quoted;
        } else if (rest[j] == ',' && !quoted) {
            comma = j;
            break;
        }
    }
    // A quote that never closes protects nothing.
    if (comma == std::string_view::npos && quoted) comma = rest.find(',', i);
    attributes = Trim(rest.substr(i, comma == std::string_view::npos ? std::string_view::npos : comma - i));
    if (comma == std::string_view::npos) {
        // Emptied, as the duration below is set to -1, because the entry may still hold what an
        // earlier #EXTINF without a path gave it.
        entry.title = {};
        report.AtLine(line, "#EXTINF has no comma before a title; the title is empty");
    } else {
        entry.title = rest.substr(comma + 1);
    }
    if (auto value = ParseDuration(duration)) {
        entry.duration = *value;
    } else {
        entry.duration = -1;
        report.AtLine(line, "#EXTINF duration is not a number within 32 bits; the entry has no duration");
    }
}

// Room for the few that an entry has, made once.
void AddExtra(std::vector<Extra>& extras, const ExtraKind& kind, std::string_view text) {
    if (extras.capacity() == 0) extras.reserve(4);
    extras.push_back(Extra{&kind, {}, std::string(text)});
}

// Kinds are told apart by address, not by their words, which the two directive kinds share.
bool IsDirective(const Extra& extra) { return extra.kind == &kDirective || extra.kind == &kDirectiveBeforeTag; }

// The entry's directives that stand before its #EXTINF line (all of them when it has none), or
// those after it.
void AppendDirectives(std::string& out, std::span<const Extra> items, bool tagged, bool beforeTag,
                      std::string_view lineBreak) {
    for (const Extra& extra : items) {
        // In an untagged entry each directive counts as before, so the call for those after the
        // tag writes none and no directive comes out twice.
        const bool before = extra.kind == &kDirectiveBeforeTag || !tagged;
        if (IsDirective(extra) && before == beforeTag) out.append(extra.text).append(lineBreak);
    }
}

std::string_view TextOf(std::span<const Extra> items, const ExtraKind& kind) {
    for (const Extra& extra : items) {
        if (extra.kind == &kind) return extra.text;
    }
    return {};
}

}  // namespace

const ExtraKind kM3uListAttributes{"the #EXTM3U attributes hold", "the attributes of the #EXTM3U line"};
const ExtraKind kExtinfAttributes{"the #EXTINF attributes hold", "the #EXTINF attributes"};
// Two kinds, for the two places of a directive; one to a message.
constexpr std::string_view kDirectiveHolds = "a directive line holds";
constexpr std::string_view kDirectivesCalled = "the directive lines (#EXTVLCOPT, #EXTGRP and the like)";
const ExtraKind kDirectiveBeforeTag{kDirectiveHolds, kDirectivesCalled};
const ExtraKind kDirective{kDirectiveHolds, kDirectivesCalled};
const ExtraKind* const kM3uExtras[4] = {&kM3uListAttributes, &kExtinfAttributes, &kDirectiveBeforeTag, &kDirective};

// Two passes put the directives before the tag first, whatever the order of items, so
// directivesBeforeTag is both their count and the index where the others begin.
M3uData M3uDataOf(std::span<const Extra> items) {
    M3uData m3u;
    m3u.attributes = TextOf(items, kExtinfAttributes);
    for (const Extra& extra : items) {
        if (extra.kind == &kDirectiveBeforeTag) m3u.directives.push_back(extra.text);
    }
    m3u.directivesBeforeTag = static_cast<std::uint32_t>(m3u.directives.size());
    for (const Extra& extra : items) {
        if (extra.kind == &kDirective) m3u.directives.push_back(extra.text);
    }
    return m3u;
}

// The reverse of M3uDataOf: the attributes go in where the tag stood. Directives a, b, c with
// directivesBeforeTag 1 give a, the attributes, b, c.
std::vector<Extra> M3uExtras(const M3uData& m3u) {
    std::vector<Extra> items;
    for (std::size_t d = 0; d < m3u.directives.size(); ++d) {
        if (d == m3u.directivesBeforeTag && !m3u.attributes.empty()) items.push_back({&kExtinfAttributes, {}, m3u.attributes});
        items.push_back({d < m3u.directivesBeforeTag ? &kDirectiveBeforeTag : &kDirective, {}, m3u.directives[d]});
    }
    // The loop never reaches the split when it lies at or past the end, as with no directives at
    // all; the attributes then come last.
    if (m3u.directivesBeforeTag >= m3u.directives.size() && !m3u.attributes.empty()) {
        items.push_back({&kExtinfAttributes, {}, m3u.attributes});
    }
    return items;
}

Playlist ReadM3u(std::string_view text, const ReadOptions& /*options*/) {
    Playlist result;
    WarningList report;
    Entry pending;
    std::vector<Extra> pendingExtras;
    std::size_t tagLine = 0;        // the line of the #EXTINF that waits for its path
    std::size_t directiveLine = 0;  // the line of the first directive that waits for its path
    bool header = false;
    LineCursor cursor(text);
    Line line;
    while (cursor.Next(line)) {
        const std::string_view t = Trim(line.text);
        if (t.empty()) continue;
        if (t.front() == '#') {
            // These lines would also match the #ext test for directives further down, so the
            // narrower tests must come first. A manifest is refused at once, even after entries
            // have been read.
            if (StartsWithNoCase(t, "#ext-x-")) return Refusal(std::string(kStreamManifest));
            // The eighth character must be a blank or absent, so #EXTM3U8 is no header; it falls
            // to the #ext test and is kept as a directive.
            if (StartsWithNoCase(t, "#extm3u") && (t.size() == 7 || IsSpaceOrTab(t[7]))) {
                const std::string_view attributes = Trim(t.substr(7));
                if (!header) {
                    if (!attributes.empty()) result.listExtras.push_back({&kM3uListAttributes, {}, std::string(attributes)});
                } else if (!attributes.empty()) {
                    report.AtLine(line.number, "a second #EXTM3U line; its attributes are left out, the first line's stay");
                }
                header = true;
            } else if (StartsWithNoCase(t, "#extinf:")) {
                if (tagLine) report.AtLine(tagLine, "#EXTINF with no path after it; ignored");
                // A later #EXTINF wins: the directives so far stand before it.
                std::erase_if(pendingExtras, [](const Extra& e) { return e.kind == &kExtinfAttributes; });
                for (Extra& extra : pendingExtras) extra.kind = &kDirectiveBeforeTag;
                std::string_view attributes;
                ParseExtinf(t.substr(8), line.number, pending, attributes, report);
                if (!attributes.empty()) AddExtra(pendingExtras, kExtinfAttributes, attributes);
                tagLine = line.number;
            } else if (StartsWithNoCase(t, "#ext") || StartsWithNoCase(t, "#kodiprop:")) {
                if (std::none_of(pendingExtras.begin(), pendingExtras.end(), IsDirective)) directiveLine = line.number;
                AddExtra(pendingExtras, kDirective, t);
            }
            continue;
        }
        if (!tagLine) {
            for (Extra& extra : pendingExtras) extra.kind = &kDirectiveBeforeTag;
        }
        Entry& entry = result.entries.emplace_back(std::move(pending));
        entry.path = t;
        // Added in the order of the entries, and only for those that have extras; the entry is in
        // already, so its index is the size less one.
        if (!pendingExtras.empty()) result.extras.push_back({result.entries.size() - 1, std::move(pendingExtras)});
        // Reset, since a moved-from entry may keep its old tag and duration, which would pass to
        // the next path.
        pending = Entry{};
        pendingExtras.clear();
        tagLine = directiveLine = 0;
    }
    if (tagLine) report.AtLine(tagLine, "#EXTINF with no path after it; ignored");
    if (directiveLine) report.AtLine(directiveLine, "directives with no path after them; ignored");
    result.warnings = report.Take();
    return result;
}

WriteResult WriteM3u(const std::vector<Entry>& entries, const WriteOptions& options) {
    WriteResult result;
    WarningList report;
    const std::string_view lineBreak = options.lineBreak;
    std::string& out = result.text;
    // Per entry, 24 bytes hold #EXTINF: (8), the longest 32-bit duration (11), the comma and two
    // CR LF breaks (5); extras are not counted, so the text may still grow.
    out.reserve(TextSize(entries, 24, true, options));
    out.append("#EXTM3U");
    if (const std::string_view list = TextOf(options.listExtras, kM3uListAttributes); !list.empty()) {
        out.append(" ").append(list);
    }
    out.append(lineBreak);
    ExtrasCursor extras(options.extras);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& entry = entries[i];
        const std::span<const Extra> items = extras.Of(i).items;
        // The checks that leave an entry out come before its first append, so it leaves no
        // directive or #EXTINF line behind that the next path would take for its own.
        if (const char* problem = PathProblem(entry.path)) {
            report.AtEntry(i + 1, problem);
            continue;
        }
        if (entry.path.front() == '#') {
            report.AtEntry(i + 1, "the path begins with \"#\", which M3U reads as a comment; entry left out");
            continue;
        }
        if (HasBlankEnds(entry.path)) {
            report.AtEntry(i + 1, "the path begins or ends with a blank, which M3U readers drop; entry left out");
            continue;
        }
        AppendDirectives(out, items, entry.tagged, true, lineBreak);
        if (entry.tagged) {
            out.append("#EXTINF:").append(std::to_string(entry.duration));
            if (const std::string_view attributes = TextOf(items, kExtinfAttributes); !attributes.empty()) {
                out.append(" ").append(attributes);
            }
            out.append(",");
            std::string_view title = entry.title;
            // Only the end is cut: ReadM3u trims the whole line, which takes blanks at its end but
            // not those after the comma. A title of blanks alone comes out empty.
            if (!title.empty() && IsSpaceOrTab(title.back())) {
                while (!title.empty() && IsSpaceOrTab(title.back())) title.remove_suffix(1);
                report.AtEntry(i + 1, "the title ends in blanks, which M3U readers drop; written without them");
            }
            AppendOneLine(out, title, i + 1, report);
            out.append(lineBreak);
        }
        AppendDirectives(out, items, entry.tagged, false, lineBreak);
        out.append(entry.path).append(lineBreak);
        ++result.written;
        // Called between entries, when out ends with a complete one; the call after the loop, with
        // true, comes once nothing more follows, even if only the header was written.
        PassOnFullPiece(out, options);
    }
    PassOnFullPiece(out, options, true);
    result.warnings = report.Take();
    return result;
}

}  // namespace w7p
