#pragma once
// The entries as a table for the terminal: number, duration, title, path, in UTF-8.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "formats/playlist_formats.h"

namespace w7p {

// Appends text, UTF-8, as a table cell to out (unless null): control characters become
// "?", so that no playlist can steer the terminal. Returns the width in terminal columns
// that the cell takes: East Asian wide characters take two, combining marks none.
std::size_t AppendCell(std::string* out, std::string_view text);

// The widths of the first three columns; the path, last, is not padded. The title column
// is at most kMaxTitleWidth wide: a longer title pushes the path of its own row along, so
// that one long title cannot pad every row of a long list.
inline constexpr std::size_t kMaxTitleWidth = 60;
struct TableLayout {
    std::size_t number, duration, title;
};
TableLayout LayOut(const std::vector<Entry>& entries);

// The heading line and an entry's line, each ending in LF. Two spaces part the columns;
// the numbers are right-aligned, and a duration of -1 (none) leaves its cell empty.
void AppendHeading(std::string& out, const TableLayout& layout);
void AppendRow(std::string& out, const TableLayout& layout, std::size_t number, const Entry& entry);

}  // namespace w7p
