/*
 * Cuts a text into numbered lines, one for each call of Next, until it returns false. The lines
 * are views into the text, which must outlive them; SplitLines gathers them all at once.
 */
#include "formats/line_cursor.h"

#include "formats/playlist.h"
#include "core/text.h"

namespace w7p {

LineCursor::LineCursor(std::string_view text, bool skipByteOrderMark) : text_(text) {
    if (skipByteOrderMark && text_.starts_with(kByteOrderMark)) pos_ = kByteOrderMark.size();
}

bool LineCursor::Next(Line& line) {
    if (pos_ >= text_.size()) return false;
    const std::size_t found = FindEither(text_.substr(pos_), '\r', '\n');
    const std::size_t end = found == std::string_view::npos ? text_.size() : pos_ + found;
    line = {++number_, text_.substr(pos_, end - pos_)};
    pos_ = end;
    if (pos_ < text_.size()) {
        // CR LF is stepped over as one break; taken singly, it would add an empty line and put the
        // numbers out.
        const bool crLf = text_[pos_] == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n';
        pos_ += crLf ? 2 : 1;
    }
    return true;
}

std::vector<Line> SplitLines(std::string_view text) {
    std::vector<Line> lines;
    LineCursor cursor(text);
    Line line;
    while (cursor.Next(line)) lines.push_back(line);
    return lines;
}

}  // namespace w7p
