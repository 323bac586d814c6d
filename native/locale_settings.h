#pragma once
// What the Windows side reads from the user's locale, taken from the POSIX locale instead:
// the ANSI code page and the date and time settings of the playlist's info line.
#include <locale.h>

#include <array>
#include <string>
#include <string_view>

#include "core/date_text.h"

namespace w7p::native {

// The ANSI code page that Windows gives the language of a POSIX locale name such as
// "ru_RU.UTF-8" or "zh_TW": 1251 for Russian, 932 for Japanese, 936 or 950 for Chinese by
// its territory or script; 1252 for C, POSIX and every language Windows has no other for.
unsigned AnsiCodePageOf(std::string_view localeName);

// The locale that setlocale takes for category (LC_CTYPE, LC_TIME) from the environment:
// LC_ALL, then the category's own variable, then LANG, the first that is set and not
// empty; "C" when none is, or when that locale is not installed.
std::string EnvironmentLocale(int category);

// The ANSI code page of the environment's LC_CTYPE locale.
unsigned EnvironmentAnsiCodePage();

// The settings that Windows's en_US has: M/d/yyyy, h:mm:ss and AM or PM after the time.
DateSettings EnglishDateSettings(unsigned ansiCodePage);

// What a POSIX locale says of dates and times, in UTF-8: its nl_langinfo items D_FMT,
// T_FMT, T_FMT_AMPM, AM_STR and PM_STR, and the names of days (Sunday first) and months.
struct LocaleFormats {
    std::string dateFormat, timeFormat, timeFormat12, am, pm;
    std::array<std::string, 12> months{}, abbreviatedMonths{};
    std::array<std::string, 7> days{}, abbreviatedDays{};
};

LocaleFormats ReadLocaleFormats(locale_t locale);

// The settings that formats give, with their texts in ansiCodePage (a code page that
// CodePageProblem accepts). The short date picture comes from the date format; the hour's
// leading zero, the 12-hour clock, the designator's place and the time separator from the
// time format (or the 12-hour one where that says %r); the designators and the names as
// they are. Whatever gives none, or nothing that the picture and ansiCodePage can hold,
// is en_US's: the date picture and separator, the time settings and designators, or a name.
DateSettings MapDateSettings(const LocaleFormats& formats, unsigned ansiCodePage);

// The same for the environment's LC_TIME locale; en_US's for C and POSIX, as Windows has
// them there.
DateSettings EnvironmentDateSettings(unsigned ansiCodePage);

}  // namespace w7p::native
