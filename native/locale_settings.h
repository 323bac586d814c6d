#pragma once
// What the Windows side reads from the user's locale, taken from the POSIX locale instead:
// the ANSI code page and the date and time settings of the playlist's info line.
#include <locale.h>

#include <array>
#include <string>
#include <string_view>

#include "core/date_text.h"

namespace w7p::native {

// The Windows locale name that Wine makes of a POSIX one: "sr_RS.UTF-8@latin" is
// "sr-Latn-RS" (the codeset dropped, a script's modifier as the script), C and POSIX en-US.
std::string WindowsLocaleName(std::string_view posixName);

// The ANSI code page of the Windows locale that Wine makes of a POSIX locale name, such
// as "ru_RU.UTF-8" or "zh_TW", whatever its codeset: 1251 for Russian, 936 or 950 for
// Chinese by its territory, 65001 for a locale that has only Unicode (hi_IN); 1252 for C,
// POSIX and every locale that Windows lacks ("sr_RS", where Windows has sr-Latn-RS and
// sr-Cyrl-RS), as Wine then takes en-US: formats/code_pages.h's table, which the page reads
// a browser's language by too.
unsigned AnsiCodePageOf(std::string_view localeName);

// The locale that setlocale takes for category (LC_CTYPE, LC_TIME) from the environment:
// LC_ALL, then the category's own variable, then LANG, the first that is set and not
// empty; "C" when none is, or when that locale is not installed.
std::string EnvironmentLocale(int category);

// The ANSI code page that Wine takes from the environment: that of the LC_CTYPE locale
// (EnvironmentLocale) when it is installed; otherwise that of LC_ALL as it is named,
// installed or not; 1252 without one.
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

// The settings that formats give, with their texts in ansiCodePage (a code page that w7p
// converts). The short date picture comes from the date format; the hour's
// leading zero, the 12-hour clock, the designator's place and the time separator from the
// time format (or the 12-hour one where that says %r); the designators and the names as
// they are. Whatever gives none, or nothing that the picture and ansiCodePage can hold,
// is en_US's: the date picture and separator, the time settings and designators, or a name.
DateSettings MapDateSettings(const LocaleFormats& formats, unsigned ansiCodePage);

// The same for the environment's LC_TIME locale; en_US's for C and POSIX, as Windows has
// them there.
DateSettings EnvironmentDateSettings(unsigned ansiCodePage);

}  // namespace w7p::native
