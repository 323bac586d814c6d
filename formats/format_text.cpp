/*
 * Gives the readers and writers their shared tests and conversions on text: comparing without
 * case, trimming, parsing seconds, sizing a buffer and keeping an entry's text on one line. Blank
 * means spaces and tabs only, so a line break is never trimmed away and has to be looked for
 * separately. Letter case is folded for ASCII alone.
 */
#include "formats/format_text.h"

#include <algorithm>

namespace w7p {

// A capital in lowerWord can never match, as only text is lowered.
bool EqualsNoCase(std::string_view text, std::string_view lowerWord) {
    if (text.size() != lowerWord.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (AsciiLower(text[i]) != lowerWord[i]) return false;
    }
    return true;
}

bool StartsWithNoCase(std::string_view text, std::string_view lowerWord) {
    return text.size() >= lowerWord.size() && EqualsNoCase(text.substr(0, lowerWord.size()), lowerWord);
}

// True for an empty text too.
bool IsBlank(std::string_view t) { return std::all_of(t.begin(), t.end(), IsSpaceOrTab); }

std::string_view Trim(std::string_view t) {
    while (!t.empty() && IsSpaceOrTab(t.front())) t.remove_prefix(1);
    while (!t.empty() && IsSpaceOrTab(t.back())) t.remove_suffix(1);
    return t;
}

bool HasBlankEnds(std::string_view t) { return !t.empty() && (IsSpaceOrTab(t.front()) || IsSpaceOrTab(t.back())); }

std::optional<std::int32_t> ParseDuration(std::string_view t) {
    std::size_t i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
    const std::size_t digits = i;
    std::int64_t value = 0;
    for (; i < t.size() && IsDigit(t[i]); ++i) {
        value = value * 10 + (t[i] - '0');
        // Stops a long run of digits before it can overflow 64 bits. The exact 32-bit range is
        // tested at the end, once rounding and sign are applied.
        if (value > 2147483649) return std::nullopt;
    }
    // A digit must come before the point: ".5" is refused.
    if (i == digits) return std::nullopt;
    if (i < t.size() && t[i] == '.') {
        // The first digit of the fraction alone decides. The sign comes later, so "-1.5" goes from
        // 1 to 2 to -2.
        if (++i < t.size() && IsDigit(t[i]) && t[i] >= '5') ++value;
        for (; i < t.size() && IsDigit(t[i]); ++i) {}
    }
    if (i != t.size()) return std::nullopt;
    if (negative) value = -value;
    if (value > INT32_MAX || value < INT32_MIN) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

std::size_t TextSize(const std::vector<Entry>& entries, std::size_t perEntry, bool titles, const WriteOptions& options) {
    if (options.pieces) return 2 * kPieceSize;
    // Two entries with paths of 20 bytes, titles of 10 and perEntry 30 make 64 + 2 * 60 = 184.
    std::size_t size = 64;
    for (const Entry& entry : entries) size += entry.path.size() + (titles ? entry.title.size() : 0) + perEntry;
    return size;
}

const char* PathProblem(std::string_view path) {
    if (IsBlank(path)) return "the path is blank; entry left out";
    if (std::any_of(path.begin(), path.end(), IsLineBreak)) return "the path holds a line break; entry left out";
    return nullptr;
}

std::string EntryCount(std::size_t n) { return std::to_string(n) + (n == 1 ? " entry" : " entries"); }

void AppendOneLine(std::string& out, std::string_view text, std::size_t entry, WarningList& report) {
    const std::size_t start = out.size();
    out.append(text);
    bool replaced = false;
    // Begins where the new text begins, so line breaks already in out stay. A CR LF becomes two
    // spaces, and a title gets one warning however many breaks it held.
    for (std::size_t i = start; i < out.size(); ++i) {
        if (IsLineBreak(out[i])) {
            out[i] = ' ';
            replaced = true;
        }
    }
    if (replaced) report.AtEntry(entry, "the title held a line break, written as a space");
}

}  // namespace w7p
