#include "cli/table.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <optional>

#include "core/text.h"
#include "formats/utf8.h"

namespace w7p {
namespace {

// Wide (two-column) characters of East Asian scripts and emoji, roughly as terminals draw them.
bool IsWide(std::uint32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF && c != 0x303F) ||
           (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
           (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1FAFF) ||
           (c >= 0x20000 && c <= 0x3FFFD);
}

bool IsCombining(std::uint32_t c) {
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x20D0 && c <= 0x20FF) ||
           (c >= 0xFE20 && c <= 0xFE2F) || c == 0x200B || c == 0x200D;
}

struct Number {
    char digits[24];
    std::size_t size;
    std::string_view view() const { return {digits, size}; }
};

Number Decimal(std::int64_t n) {
    Number number;
    number.size = static_cast<std::size_t>(std::to_chars(number.digits, number.digits + sizeof number.digits, n).ptr -
                                           number.digits);
    return number;
}

Number DurationCell(const Entry& entry) { return entry.duration == -1 ? Number{{}, 0} : Decimal(entry.duration); }

// Writes text as AppendCell says at to, unless to is null; returns the cell's width, and to
// moved past what it wrote. Printable ASCII throughout, most cells of any playlist, is
// measured and copied in one go.
std::size_t Cell(char*& to, std::string_view text) {
    if (PrintableAsciiPrefix(text) == text.size()) {
        if (to && !text.empty()) {  // an empty text may point nowhere
            std::memcpy(to, text.data(), text.size());
            to += text.size();
        }
        return text.size();
    }
    std::size_t width = 0;
    std::size_t kept = 0;  // the bytes before this go out as they stand, when the cell ends or a control comes
    const auto keep = [&](std::size_t end) {
        if (to) {
            std::memcpy(to, text.data() + kept, end - kept);
            to += end - kept;
        }
    };
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        // Printable ASCII is measured in runs.
        if (b >= 0x20 && b < 0x7F) {
            const std::size_t run = PrintableAsciiPrefix(text.substr(i));
            width += run;
            i += run;
            continue;
        }
        std::size_t next = i;
        const std::optional<char32_t> c = NextCodePoint(text, next);
        if (!c) {
            // What is no character, a sequence cut short say, is one cell with what follows it.
            while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80) ++next;
        }
        // C0 and C1 controls and DEL: a title must not move the cursor or switch colours; nor
        // bytes that are no UTF-8, which a terminal of another encoding may take for C1.
        if (!c || *c < 0x20 || *c == 0x7F || (*c >= 0x80 && *c < 0xA0)) {
            keep(i);
            if (to) *to++ = '?';
            width += 1;
            kept = next;
        } else {
            width += IsCombining(*c) ? 0 : IsWide(*c) ? 2 : 1;
        }
        i = next;
    }
    keep(text.size());
    return width;
}

char* Padded(char* to, std::size_t pad) {
    std::memset(to, ' ', pad);
    return to + pad;
}

// Written into room made first for the most that it can take (a cell is never longer than
// its text), through a pointer of its own: a row costs a few copies, not a dozen appends.
void AppendLine(std::string& out, const TableLayout& layout, std::string_view number, std::string_view duration,
                std::string_view title, std::string_view path) {
    const std::size_t start = out.size();
    out.resize(start + std::max(layout.number, number.size()) + std::max(layout.duration, duration.size()) +
               layout.title + title.size() + path.size() + 7);
    char* to = out.data() + start;
    to = Padded(to, layout.number - std::min(layout.number, number.size()));
    std::memcpy(to, number.data(), number.size());
    to = Padded(to + number.size(), 2);
    to = Padded(to, layout.duration - std::min(layout.duration, duration.size()));
    std::memcpy(to, duration.data(), duration.size());
    to = Padded(to + duration.size(), 2);
    const std::size_t width = Cell(to, title);
    to = Padded(to, layout.title - std::min(layout.title, width) + 2);
    Cell(to, path);
    *to++ = '\n';
    out.resize(static_cast<std::size_t>(to - out.data()));
}

}  // namespace

std::size_t AppendCell(std::string* out, std::string_view text) {
    if (!out) {
        char* nowhere = nullptr;
        return Cell(nowhere, text);
    }
    const std::size_t start = out->size();
    out->resize(start + text.size());
    char* to = out->data() + start;
    const std::size_t width = Cell(to, text);
    out->resize(static_cast<std::size_t>(to - out->data()));
    return width;
}

TableLayout LayOut(const std::vector<Entry>& entries) {
    TableLayout layout{std::max<std::size_t>(1, Decimal(static_cast<std::int64_t>(entries.size())).size), 8, 5};
    // The widest duration is that of the largest or of the most negative.
    std::int32_t most = 0, least = 0;
    for (const Entry& e : entries) {
        if (e.duration != -1) {
            most = std::max(most, e.duration);
            least = std::min(least, e.duration);
        }
        // Once the column is as wide as it may be, no title can widen it.
        if (layout.title < kMaxTitleWidth) {
            layout.title = std::max(layout.title, std::min(kMaxTitleWidth, AppendCell(nullptr, e.title)));
        }
    }
    layout.duration = std::max({layout.duration, Decimal(most).size, Decimal(least).size});
    return layout;
}

void AppendHeading(std::string& out, const TableLayout& layout) {
    AppendLine(out, layout, "#", "Duration", "Title", "Path");
}

void AppendRow(std::string& out, const TableLayout& layout, std::size_t number, const Entry& entry) {
    AppendLine(out, layout, Decimal(static_cast<std::int64_t>(number)).view(), DurationCell(entry).view(), entry.title,
               entry.path);
}

}  // namespace w7p
