// SaveDateText with any picture and settings. The text must be the date alone when hour,
// minute and second are all zero, else that same date, one space and the long time as the
// reference below builds it; a picture with nothing in it to fill in comes out as it is.
//
// Input: fields separated by LF: the short date picture, the date separator, the time
// separator, the AM and PM designators, a flags field (byte 0: bit 0 leading zero, bit 1
// 24-hour clock, bit 2 designator first, bit 3 a lead-byte range from bytes 1 and 2), the
// time (bytes: year low and high, month, day, day of week, hour, minute, second) and the
// names, separated by "|": 12 months, 12 abbreviations, 7 days, 7 abbreviations.
#include <algorithm>
#include <vector>

#include "core/date_text.h"
#include "fuzz/reference.h"

using namespace w7p;
using namespace w7p::fuzz;

namespace {

std::vector<std::string> Split(std::string_view text, char at, std::size_t most) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (parts.size() + 1 < most) {
        const std::size_t end = text.find(at, start);
        if (end == std::string_view::npos) break;
        parts.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    parts.emplace_back(text.substr(std::min(start, text.size())));
    return parts;
}

std::string TwoDigits(unsigned n) { return (n < 10 ? "0" : "") + std::to_string(n); }

std::string ReferenceTime(const DateSettings& s, const LocalTime& t) {
    unsigned hour = t.hour;
    std::string designator;
    if (!s.twentyFourHour) {
        designator = hour < 12 ? (s.am.empty() ? "am" : s.am) : (s.pm.empty() ? "pm" : s.pm);
        hour = hour % 12 == 0 ? 12 : hour % 12;
    }
    const std::string time = (s.hourLeadingZero ? TwoDigits(hour) : std::to_string(hour)) + s.timeSeparator +
                             TwoDigits(t.minute) + s.timeSeparator + TwoDigits(t.second);
    if (designator.empty()) return time;
    return s.designatorFirst ? designator + " " + time : time + " " + designator;
}

// True when no byte of the picture asks for anything but itself (and "/" for the separator).
bool Plain(const DateSettings& s) {
    for (unsigned char c : s.shortDate) {
        const char lower = static_cast<char>(c | 0x20);
        if (lower == 'd' || lower == 'm' || lower == 'y' || c == '\'' || c == '"' || s.leadBytes.lead[c]) return false;
    }
    return !s.shortDate.empty();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string> f = Split(std::string_view(reinterpret_cast<const char*>(data), size), '\n', 8);
    auto field = [&](std::size_t i) { return i < f.size() ? f[i] : std::string(); };
    DateSettings s;
    s.shortDate = field(0);
    s.dateSeparator = field(1);
    s.timeSeparator = field(2);
    s.am = field(3);
    s.pm = field(4);
    const std::string flags = field(5);
    const std::uint8_t bits = flags.empty() ? 0 : static_cast<std::uint8_t>(flags[0]);
    s.hourLeadingZero = bits & 1;
    s.twentyFourHour = bits & 2;
    s.designatorFirst = bits & 4;
    if ((bits & 8) && flags.size() >= 3) {
        const std::uint8_t a = static_cast<std::uint8_t>(flags[1]), b = static_cast<std::uint8_t>(flags[2]);
        const std::uint8_t range[] = {std::min(a, b), std::max(a, b)};
        s.leadBytes = MakeLeadBytes(range, 1);
    }
    const std::string time = field(6);
    auto byte = [&](std::size_t i) -> unsigned { return i < time.size() ? static_cast<std::uint8_t>(time[i]) : 0; };
    LocalTime t;
    t.year = static_cast<std::uint16_t>(byte(0) | byte(1) << 8);
    t.month = static_cast<std::uint16_t>(byte(2));
    t.day = static_cast<std::uint16_t>(byte(3));
    t.dayOfWeek = static_cast<std::uint16_t>(byte(4));
    t.hour = static_cast<std::uint16_t>(byte(5));
    t.minute = static_cast<std::uint16_t>(byte(6));
    t.second = static_cast<std::uint16_t>(byte(7));
    const std::vector<std::string> names = Split(field(7), '|', 38);
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i < 12) s.monthNames[i] = names[i];
        else if (i < 24) s.monthAbbreviations[i - 12] = names[i];
        else if (i < 31) s.dayNames[i - 24] = names[i];
        else s.dayAbbreviations[i - 31] = names[i];
    }

    const std::string text = SaveDateText(s, t);
    LocalTime midnight = t;
    midnight.hour = midnight.minute = midnight.second = 0;
    const std::string date = SaveDateText(s, midnight);
    const std::string want = t.hour || t.minute || t.second ? date + " " + ReferenceTime(s, t) : date;
    if (text != want) Mismatch("\"" + Shown(text) + "\", expected \"" + Shown(want) + "\"");
    if (Plain(s)) {
        std::string copied;
        for (char c : s.shortDate) copied += c == '/' ? s.dateSeparator : std::string(1, c);
        if (date != copied) Mismatch("picture \"" + Shown(s.shortDate) + "\" gave \"" + Shown(date) + "\"");
    }
    return 0;
}
