#pragma once
// The moment and settings that give the info line "21.12.2024 10:30:05", the date of the
// worked example, for the writer's tests, fuzzers and benchmarks.
#include "core/date_text.h"

namespace w7p::test {

inline DateSettings ExampleDateSettings() {
    DateSettings s;
    s.shortDate = "dd.MM.yyyy";
    s.dateSeparator = ".";
    s.hourLeadingZero = true;
    s.twentyFourHour = true;
    return s;
}

inline LocalTime ExampleMoment() {
    LocalTime t;
    t.year = 2024, t.month = 12, t.day = 21, t.dayOfWeek = 6;
    t.hour = 10, t.minute = 30, t.second = 5;
    return t;
}

}  // namespace w7p::test
