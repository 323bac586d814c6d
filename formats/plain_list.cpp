/*
 * Carries paths alone between text and entries, one a line, so a title, a duration or extras are
 * lost on writing.
 */
#include "formats/plain_list.h"

#include "formats/format_text.h"
#include "formats/line_cursor.h"

namespace w7p {

Playlist ReadPlain(std::string_view text, const ReadOptions& /*options*/) {
    Playlist result;
    LineCursor cursor(text);
    Line line;
    while (cursor.Next(line)) {
        if (!IsBlank(line.text)) result.entries.emplace_back(line.text);
    }
    return result;
}

WriteResult WritePlain(const std::vector<Entry>& entries, const WriteOptions& options) {
    WriteResult result;
    WarningList report;
    std::string& out = result.text;
    out.reserve(TextSize(entries, 2, false, options));
    bool first = true;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string_view path = entries[i].path;
        if (const char* problem = PathProblem(path)) {
            // Entries left out still count in i, so the warning names the place in the list given,
            // not the line written.
            report.AtEntry(i + 1, problem);
            continue;
        }
        // The reader skips a mark at the very start; one of our own keeps such a path whole.
        if (first && path.starts_with(kByteOrderMark)) out.append(kByteOrderMark);
        // Cleared only once a path is written: when entry 1 is left out, entry 2 starts the text
        // and still needs the check above.
        first = false;
        out.append(path).append(options.lineBreak);
        ++result.written;
        PassOnFullPiece(out, options);
    }
    PassOnFullPiece(out, options, true);
    result.warnings = report.Take();
    return result;
}

}  // namespace w7p
