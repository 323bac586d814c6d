/*
 * Reads and writes extended M3U. ReadM3u gathers what stands before a path, the #EXTINF tag and
 * the directives, in a pending entry, and the path line completes it; a tag or directive with no
 * path after it ends as a warning. WriteM3u puts the same parts back in the same order, with
 * directivesBeforeTag telling which directives go above the tag. WarnM3uDataLeftOut is for targets
 * that cannot hold these extras.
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

// rest: what follows "#EXTINF:"; the entry gets its tag, duration and attributes.
void ParseExtinf(std::string_view rest, std::size_t line, Entry& entry, M3uData& m3u, WarningList& report) {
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
    m3u.attributes.assign(Trim(rest.substr(i, comma == std::string_view::npos ? std::string_view::npos : comma - i)));
    if (comma == std::string_view::npos) {
        entry.title = {};
        report.AtLine(line, "#EXTINF has no comma before a title; the title is empty");
    } else {
        entry.title = rest.substr(comma + 1);
    }
    if (auto value = ParseDuration(duration)) {
        entry.duration = *value;
    } else {
        // -1 stands for no duration; the title and attributes already read are kept.
        entry.duration = -1;
        report.AtLine(line, "#EXTINF duration is not a number within 32 bits; the entry has no duration");
    }
}

std::string Entries(std::size_t n) { return std::to_string(n) + (n == 1 ? " entry" : " entries"); }

}  // namespace

Playlist ReadM3u(std::string_view text, const ReadOptions& /*options*/) {
    Playlist result;
    WarningList report;
    Entry pending;
    M3uData pendingM3u;
    std::size_t tagLine = 0;        // the line of the #EXTINF that waits for its path
    std::size_t directiveLine = 0;  // the line of the first directive that waits for its path
    bool header = false;
    LineCursor cursor(text);
    Line line;
    while (cursor.Next(line)) {
        const std::string_view t = Trim(line.text);
        if (t.empty()) continue;
        if (t.front() == '#') {
            // Checked before the general "#ext" test below, which would take these lines for
            // directives. What was read so far is thrown away.
            if (StartsWithNoCase(t, "#ext-x-")) return {{}, {}, {}, std::string(kStreamManifest)};
            // The name must end there: "#EXTM3U8" is no header and falls through to the
            // directives.
            if (StartsWithNoCase(t, "#extm3u") && (t.size() == 7 || IsSpaceOrTab(t[7]))) {
                const std::string_view attributes = Trim(t.substr(7));
                if (!header) {
                    result.listAttributes.assign(attributes);
                } else if (!attributes.empty()) {
                    report.AtLine(line.number, "a second #EXTM3U line; its attributes are left out, the first line's stay");
                }
                header = true;
            } else if (StartsWithNoCase(t, "#extinf:")) {
                // A second tag before any path replaces the first, but the directives gathered so
                // far stay with the entry to come.
                if (tagLine) report.AtLine(tagLine, "#EXTINF with no path after it; ignored");
                // With #EXTVLCOPT, #EXTINF and #EXTGRP in that order this is 1: one directive
                // above the tag, the other below it.
                pendingM3u.directivesBeforeTag = static_cast<std::uint32_t>(pendingM3u.directives.size());
                ParseExtinf(t.substr(8), line.number, pending, pendingM3u, report);
                tagLine = line.number;
            } else if (StartsWithNoCase(t, "#ext") || StartsWithNoCase(t, "#kodiprop:")) {
                if (pendingM3u.directives.empty()) directiveLine = line.number;
                pendingM3u.directives.emplace_back(t);
            }
            continue;
        }
        // With no tag, all the directives count as standing before it.
        if (!tagLine) pendingM3u.directivesBeforeTag = static_cast<std::uint32_t>(pendingM3u.directives.size());
        Entry& entry = result.entries.emplace_back(std::move(pending));
        entry.path = t;
        // Made only when there is something to hold, so plain entries carry no extra data.
        if (!pendingM3u.empty()) entry.m3u = std::make_shared<const M3uData>(std::move(pendingM3u));
        // The moved-from objects are set anew, so nothing of this entry reaches the next.
        pending = Entry{};
        pendingM3u = M3uData{};
        tagLine = directiveLine = 0;
    }
    // Whatever still waits at the end of the text has no path to belong to.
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
    out.reserve(TextSize(entries, 24, true, options));
    out.append("#EXTM3U");
    if (!options.listAttributes.empty()) out.append(" ").append(options.listAttributes);
    out.append(lineBreak);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& entry = entries[i];
        // Comes before the other tests because front() needs a path that is not empty. Warnings
        // count entries from 1, over the whole list, left-out ones included.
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
        const M3uData& m3u = entry.m3uData();
        // The smaller of the two keeps the loops within the directives even if the count is larger
        // than their number.
        const std::size_t before = entry.tagged ? std::min<std::size_t>(m3u.directivesBeforeTag, m3u.directives.size())
                                                : m3u.directives.size();
        for (std::size_t d = 0; d < before; ++d) out.append(m3u.directives[d]).append(lineBreak);
        if (entry.tagged) {
            out.append("#EXTINF:").append(std::to_string(entry.duration));
            if (!m3u.attributes.empty()) out.append(" ").append(m3u.attributes);
            out.append(",");
            std::string_view title = entry.title;
            if (!title.empty() && IsSpaceOrTab(title.back())) {
                while (!title.empty() && IsSpaceOrTab(title.back())) title.remove_suffix(1);
                // Warned about only when something was cut, as the title would not read back the
                // same.
                report.AtEntry(i + 1, "the title ends in blanks, which M3U readers drop; written without them");
            }
            AppendOneLine(out, title, i + 1, report);
            out.append(lineBreak);
        }
        for (std::size_t d = before; d < m3u.directives.size(); ++d) out.append(m3u.directives[d]).append(lineBreak);
        out.append(entry.path).append(lineBreak);
        ++result.written;
        // Called once the path is written, so out then holds whole entries only.
        PassOnFullPiece(out, options);
    }
    // Needed after the loop as well: a list that is empty, or whose last entries were left out,
    // does not reach the call above.
    PassOnFullPiece(out, options, true);
    result.warnings = report.Take();
    return result;
}

void WarnM3uDataLeftOut(const std::vector<Entry>& entries, std::string_view listAttributes, std::string_view target,
                        WarningList& report) {
    std::size_t attributes = 0, directives = 0;
    for (const Entry& entry : entries) {
        // Counts entries, not lines: one with three directives adds 1.
        attributes += !entry.m3uData().attributes.empty();
        directives += !entry.m3uData().directives.empty();
    }
    const std::string place = std::string(" have no place in ").append(target).append("; left out");
    if (!listAttributes.empty()) report.AtLine(0, "the attributes of the #EXTM3U line" + place);
    if (attributes) report.AtLine(0, "the #EXTINF attributes of " + Entries(attributes) + place);
    if (directives) {
        report.AtLine(0, "the directive lines (#EXTVLCOPT, #EXTGRP and the like) of " + Entries(directives) + place);
    }
}

}  // namespace w7p
