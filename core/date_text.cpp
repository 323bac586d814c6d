/*
 * Renders a moment as text from locale settings passed in by the caller, reading no clock or
 * system state of its own. The date part walks a picture string from left to right: runs of d, m
 * or y become fields, quoted parts and other characters are copied, and a slash becomes the
 * locale's separator. The time part has a fixed layout steered by flags instead of a picture. The
 * helpers append to one string owned by the entry point at the end, so the order of calls is the
 * order of the text.
 */
#include "core/date_text.h"

#include <charconv>
#include <cstddef>
#include <string_view>

#include "core/text.h"

namespace w7p {
namespace {

constexpr std::array<std::string_view, 12> kEnglishMonths = {
    "January", "February", "March", "April", "May", "June",
    "July", "August", "September", "October", "November", "December"};
constexpr std::array<std::string_view, 12> kEnglishMonthAbbreviations = {
    "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<std::string_view, 7> kEnglishDays = {
    "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
constexpr std::array<std::string_view, 7> kEnglishDayAbbreviations = {
    "Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// The decimal digits of n, padded with zeros to at least width digits.
void AppendNumber(std::string& out, unsigned n, std::size_t width) {
    // Room for the ten digits of the largest 32-bit value; to_chars writes no terminating zero, so
    // the length comes from the returned end.
    char digits[12];
    auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    std::size_t len = static_cast<std::size_t>(end - digits);
    if (len < width) out.append(width - len, '0');
    out.append(digits, len);
}

// The name at a 0-based index, the English one when the locale left it empty; a date
// field out of range names nothing.
template <std::size_t N>
std::string_view NameAt(const std::array<std::string, N>& names,
                        const std::array<std::string_view, N>& english, unsigned index) {
    // Also catches month 0: the caller's t.month - 1u wraps to a huge unsigned value and yields
    // empty text.
    if (index >= N) return {};
    return names[index].empty() ? english[index] : std::string_view(names[index]);
}

// One field of the picture: the letter (d, m or y) repeated count times.
void AppendField(std::string& out, char letter, std::size_t count, const DateSettings& s,
                 const LocalTime& t) {
    switch (letter) {
    case 'd':
        if (count <= 2) AppendNumber(out, t.day, count);
        else if (count == 3) out += NameAt(s.dayAbbreviations, kEnglishDayAbbreviations, t.dayOfWeek);
        else out += NameAt(s.dayNames, kEnglishDays, t.dayOfWeek);
        break;
    case 'm':
        if (count <= 2) AppendNumber(out, t.month, count);
        else if (count == 3) out += NameAt(s.monthAbbreviations, kEnglishMonthAbbreviations, t.month - 1u);
        else out += NameAt(s.monthNames, kEnglishMonths, t.month - 1u);
        break;
    case 'y':
        // The year 2005 gives "5" for y and "05" for yy; three or more letters give "2005".
        if (count <= 2) AppendNumber(out, t.year % 100u, count);
        else AppendNumber(out, t.year, 4);
        break;
    }
}

void AppendDate(std::string& out, const DateSettings& s, const LocalTime& t) {
    const std::string_view picture = s.shortDate.empty() ? std::string_view("m/d/yy") : s.shortDate;
    std::size_t i = 0;
    while (i < picture.size()) {
        const char c = picture[i];
        const char letter = AsciiLower(c);
        if (letter == 'd' || letter == 'm' || letter == 'y') {
            // The whole run is measured first, because its length picks the form: for March, m
            // gives "3", mm "03", mmm the abbreviation and mmmm the full name.
            std::size_t count = 1;
            while (i + count < picture.size() && AsciiLower(picture[i + count]) == letter) ++count;
            AppendField(out, letter, count, s, t);
            i += count;
        } else if (c == '\'') {
            // Up to the closing quote; two quotes inside stand for one. An unclosed quote runs to the end.
            ++i;
            while (i < picture.size()) {
                if (picture[i] == '\'') {
                    if (i + 1 < picture.size() && picture[i + 1] == '\'') {
                        // So 'o''clock' in the picture comes out as o'clock.
                        out += '\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                out += picture[i++];
            }
        } else if (c == '"') {
            std::size_t close = picture.find('"', i + 1);
            if (close == std::string_view::npos) close = picture.size();
            out += picture.substr(i + 1, close - i - 1);
            // With no closing quote this is one past the end, which the loop's < test still stops
            // at.
            i = close + 1;
        } else if (s.leadBytes.lead[static_cast<unsigned char>(c)] && i + 1 < picture.size()) {
            // Both bytes of a double-byte character are copied together, so the second is not
            // examined as a letter, quote or slash.
            out += picture.substr(i, 2);
            i += 2;
        } else {
            if (c == '/') out += s.dateSeparator;
            else out += c;
            ++i;
        }
    }
}

void AppendTime(std::string& out, const DateSettings& s, const LocalTime& t) {
    unsigned hour = t.hour;
    std::string_view designator;
    if (!s.twentyFourHour) {
        // Chosen from the 24-hour value, so it must precede the reduction below. The fallbacks
        // keep it non-empty, hence an empty designator later means 24-hour time.
        designator = hour < 12 ? (s.am.empty() ? "am" : std::string_view(s.am))
                               : (s.pm.empty() ? "pm" : std::string_view(s.pm));
        // 0 and 12 both become 12, and 13 becomes 1.
        hour %= 12;
        if (hour == 0) hour = 12;
    }
    if (!designator.empty() && s.designatorFirst) {
        out += designator;
        out += ' ';
    }
    AppendNumber(out, hour, s.hourLeadingZero ? 2 : 1);
    out += s.timeSeparator;
    AppendNumber(out, t.minute, 2);
    out += s.timeSeparator;
    AppendNumber(out, t.second, 2);
    if (!designator.empty() && !s.designatorFirst) {
        out += ' ';
        out += designator;
    }
}

}  // namespace

std::string SaveDateText(const DateSettings& settings, const LocalTime& now) {
    std::string text;
    AppendDate(text, settings, now);
    // Milliseconds don't count: half a second past midnight still gives the date alone. With the
    // default settings, 14:07:09 on 5 March 2024 gives "3/5/24 2:07:09 pm".
    if (now.hour != 0 || now.minute != 0 || now.second != 0) {
        text += ' ';
        AppendTime(text, settings, now);
    }
    return text;
}

}  // namespace w7p
