#pragma once
// Lines of a playlist text.
#include <cstddef>
#include <string_view>
#include <vector>

namespace w7p {

struct Line {
    std::size_t number;  // 1-based
    std::string_view text;
};

// Walks the lines of a text. A line ends at CR LF, LF or a lone CR; a break at the very
// end opens no further line. A UTF-8 byte-order mark at the start is skipped (unless
// told not to: W7P has none, so its first line goes to the plug-in as it stands), and
// the rest of that first line is line 1.
class LineCursor {
public:
    explicit LineCursor(std::string_view text, bool skipByteOrderMark = true);
    bool Next(Line& line);

private:
    std::string_view text_;
    std::size_t pos_ = 0;
    std::size_t number_ = 0;
};

std::vector<Line> SplitLines(std::string_view text);

}  // namespace w7p
