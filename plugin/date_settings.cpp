/*
 * Reads the thread locale's date and time settings through the ANSI Windows calls into one
 * DateSettings, and takes the local clock for the moment to print. Each setting passes through
 * LocaleText, whose empty result lets the caller choose a fallback, so a missing item never fails
 * the whole read. The texts stay in the locale's own code page, and the lead bytes stored with
 * them are for that page.
 */
#include "plugin/date_settings.h"

#include <windows.h>

#include <cstring>
#include <optional>

#include "core/integer.h"

namespace w7p {
namespace {

// The locale's text for item, in the locale's ANSI code page; none when the locale has none.
std::optional<std::string> LocaleText(LCID locale, LCTYPE item) {
    int size = GetLocaleInfoA(locale, item, nullptr, 0);
    if (size <= 0) return std::nullopt;
    std::string text(static_cast<std::size_t>(size), '\0');
    size = GetLocaleInfoA(locale, item, text.data(), size);
    if (size <= 0) return std::nullopt;
    // The size that Windows returns counts the closing zero, which must not stay in the string.
    text.resize(strnlen(text.data(), static_cast<std::size_t>(size)));
    return text;
}

std::string TextOr(LCID locale, LCTYPE item, const char* fallback) {
    std::optional<std::string> text = LocaleText(locale, item);
    return text && !text->empty() ? *text : fallback;
}

// A separator is taken only when it is a single character; longer ones get the fallback.
std::string SeparatorOr(LCID locale, LCTYPE item, const char* fallback) {
    std::optional<std::string> text = LocaleText(locale, item);
    return text && text->size() == 1 ? *text : fallback;
}

// A missing or non-numeric text counts as false, "0" too; "1" is true.
bool Flag(LCID locale, LCTYPE item) {
    std::optional<std::string> text = LocaleText(locale, item);
    return text && TextToInteger(*text).value_or(0) != 0;
}

// The lead bytes of the code page that the locale's texts come in.
LeadBytes LocaleLeadBytes(LCID locale) {
    std::optional<std::string> page = LocaleText(locale, LOCALE_IDEFAULTANSICODEPAGE);
    UINT codePage = page ? static_cast<UINT>(TextToInteger(*page).value_or(0)) : 0;
    CPINFO info;
    // A locale with only Unicode reports page 0, so the system's ANSI page stands in, as for a
    // page that Windows cannot describe.
    if (codePage == 0 || !GetCPInfo(codePage, &info)) codePage = CP_ACP;
    return CodePageLeadBytes(codePage);
}

}  // namespace

LeadBytes CodePageLeadBytes(UINT codePage) {
    CPINFO info;
    if (!GetCPInfo(codePage, &info) || info.MaxCharSize < 2) return {};
    // LeadByte holds first and last bytes of ranges, ended by zeros: 81 9F E0 FC 00 00 gives 2
    // pairs.
    std::size_t pairs = 0;
    while (pairs < MAX_LEADBYTES / 2 && info.LeadByte[2 * pairs] != 0) ++pairs;
    return MakeLeadBytes(info.LeadByte, pairs);
}

DateSettings ReadDateSettings() {
    const LCID locale = GetThreadLocale();
    DateSettings s;
    s.shortDate = TextOr(locale, LOCALE_SSHORTDATE, "m/d/yy");
    s.dateSeparator = SeparatorOr(locale, LOCALE_SDATE, "/");
    s.timeSeparator = SeparatorOr(locale, LOCALE_STIME, ":");
    s.hourLeadingZero = Flag(locale, LOCALE_ITLZERO);
    s.twentyFourHour = Flag(locale, LOCALE_ITIME);
    s.designatorFirst = Flag(locale, LOCALE_ITIMEMARKPOSN);
    s.am = TextOr(locale, LOCALE_S1159, "am");
    s.pm = TextOr(locale, LOCALE_S2359, "pm");
    for (int i = 0; i < 12; ++i) {
        s.monthNames[i] = LocaleText(locale, LOCALE_SMONTHNAME1 + i).value_or("");
        s.monthAbbreviations[i] = LocaleText(locale, LOCALE_SABBREVMONTHNAME1 + i).value_or("");
    }
    // Windows counts the days from Monday, the settings from Sunday.
    for (int i = 0; i < 7; ++i) {
        // Sunday, i = 0, gives 6, the seventh Windows name; Monday, i = 1, gives 0.
        const int windowsDay = (i + 6) % 7;
        s.dayNames[i] = LocaleText(locale, LOCALE_SDAYNAME1 + windowsDay).value_or("");
        s.dayAbbreviations[i] = LocaleText(locale, LOCALE_SABBREVDAYNAME1 + windowsDay).value_or("");
    }
    s.leadBytes = LocaleLeadBytes(locale);
    return s;
}

LocalTime FromSystemTime(const SYSTEMTIME& t) {
    LocalTime now;
    // Both sides count dayOfWeek from Sunday as 0, so it needs no shift, unlike the names.
    now.year = t.wYear;
    now.month = t.wMonth;
    now.dayOfWeek = t.wDayOfWeek;
    now.day = t.wDay;
    now.hour = t.wHour;
    now.minute = t.wMinute;
    now.second = t.wSecond;
    now.milliseconds = t.wMilliseconds;
    return now;
}

LocalTime CurrentLocalTime() {
    SYSTEMTIME t;
    GetLocalTime(&t);
    return FromSystemTime(t);
}

}  // namespace w7p
