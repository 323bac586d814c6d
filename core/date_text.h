#pragma once
// The date and time of the playlist's info line, rendered from locale settings that
// the Windows side reads once at load; portable, so tests drive it with fixed values.
#include <array>
#include <cstdint>
#include <string>

#include "core/text.h"

namespace w7p {

// The fields of a Windows SYSTEMTIME.
struct LocalTime {
    std::uint16_t year = 0, month = 1, dayOfWeek = 0, day = 1;  // dayOfWeek: 0 is Sunday
    std::uint16_t hour = 0, minute = 0, second = 0, milliseconds = 0;
};

struct DateSettings {
    std::string shortDate = "m/d/yy";  // the short date picture
    std::string dateSeparator = "/";   // written for "/" in the picture
    std::string timeSeparator = ":";
    bool hourLeadingZero = false;
    bool twentyFourHour = false;
    bool designatorFirst = false;
    std::string am = "am", pm = "pm";
    std::array<std::string, 12> monthNames{}, monthAbbreviations{};  // January first
    std::array<std::string, 7> dayNames{}, dayAbbreviations{};       // Sunday first
    LeadBytes leadBytes;  // of the code page the picture is in: a trail byte is never a field letter
};

// Where the writer takes the current moment from: the system's clock, or a fixed one in tests.
using ClockFn = LocalTime (*)();

// The short date; then, unless hour, minute and second are all zero, one space and the long time.
std::string SaveDateText(const DateSettings& settings, const LocalTime& now);

}  // namespace w7p
