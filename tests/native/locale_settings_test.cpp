/*
 * Checks how POSIX locale names, the locale variables and the formats of installed locales turn
 * into Windows code pages, locale names and date settings. The date tests follow one path:
 * LocaleFormats, read from a locale or filled in by hand, go through MapDateSettings, and
 * SaveDateText renders the result for a fixed date. Tests that depend on LC_ALL, LC_CTYPE, LC_TIME
 * or LANG set them through an Environment object, which changes the whole process, so they must
 * not run beside other threads that read the environment. Several cases need certain locales
 * installed and others need them missing.
 */
#include "native/locale_settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <ostream>
#include <utility>
#include <vector>
#include <string>

namespace w7p::native {
namespace {

// The date is always Saturday, 5 December 2026. Months count from 1 here but from 0 in the name
// tables, and weekdays count from Sunday as 0, so this date uses months[11] and days[6]. The
// one-digit day shows whether a leading zero is written; the month cannot, as M and MM both give
// 12, so the tests compare the picture too.
LocalTime At(std::uint16_t hour, std::uint16_t minute, std::uint16_t second) {
    LocalTime t;
    t.year = 2026, t.month = 12, t.day = 5, t.dayOfWeek = 6;
    t.hour = hour, t.minute = minute, t.second = second;
    return t;
}

struct CodePageOf {
    const char* locale;
    unsigned cp;
};
// The quotes make the case with an empty locale name visible in the test output.
void PrintTo(const CodePageOf& c, std::ostream* os) { *os << '"' << c.locale << '"'; }

class AnsiCodePageChoice : public testing::TestWithParam<CodePageOf> {};

TEST_P(AnsiCodePageChoice, IsTheOneWindowsUsesForTheLanguage) {
    EXPECT_EQ(AnsiCodePageOf(GetParam().locale), GetParam().cp);
}

// Serbian shows how much the parts of a name matter: @cyrillic gives 1251, @latin gives 1250, sr
// alone gives 1250, and sr_RS without a script falls to 1252. RU_ru is accepted like ru_RU, so
// case does not count.
INSTANTIATE_TEST_SUITE_P(
    Locales, AnsiCodePageChoice,
    testing::Values(CodePageOf{"C", 1252}, CodePageOf{"POSIX", 1252}, CodePageOf{"C.UTF-8", 1252}, CodePageOf{"", 1252},
                    CodePageOf{"en_US.UTF-8", 1252}, CodePageOf{"de_DE", 1252}, CodePageOf{"fr_FR.UTF-8", 1252},
                    CodePageOf{"es_ES@euro", 1252}, CodePageOf{"ru_RU.UTF-8", 1251}, CodePageOf{"uk_UA", 1251},
                    CodePageOf{"bg_BG.CP1251", 1251}, CodePageOf{"be_BY", 1251}, CodePageOf{"sr_RS@cyrillic", 1251},
                    CodePageOf{"sr_RS@latin", 1250}, CodePageOf{"cs_CZ.UTF-8", 1250}, CodePageOf{"pl_PL", 1250},
                    CodePageOf{"hu_HU", 1250}, CodePageOf{"el_GR", 1253}, CodePageOf{"tr_TR.UTF-8", 1254},
                    CodePageOf{"he_IL", 1255}, CodePageOf{"ar_EG", 1256}, CodePageOf{"lt_LT", 1257},
                    CodePageOf{"vi_VN", 1258}, CodePageOf{"th_TH", 874}, CodePageOf{"ja_JP.UTF-8", 932},
                    CodePageOf{"zh_CN.UTF-8", 936}, CodePageOf{"zh_SG", 936}, CodePageOf{"zh_TW.UTF-8", 950},
                    CodePageOf{"zh_HK.UTF-8", 950}, CodePageOf{"ko_KR.UTF-8", 949},
                    // The codeset is no part of it; the territory and the script are.
                    CodePageOf{"ru_RU.KOI8-R", 1251}, CodePageOf{"el_GR.ISO-8859-7", 1253}, CodePageOf{"en", 1252},
                    CodePageOf{"el", 1253}, CodePageOf{"RU_ru", 1251}, CodePageOf{"pt_BR", 1252},
                    CodePageOf{"uz_UZ@cyrillic", 1251}, CodePageOf{"az_AZ@latin", 1254}, CodePageOf{"tg_TJ", 1251},
                    CodePageOf{"ckb_IQ", 1256}, CodePageOf{"ca_ES.UTF-8@valencia", 1252},
                    // Windows has these only as Unicode.
                    CodePageOf{"hi_IN.UTF-8", 65001}, CodePageOf{"ka_GE", 65001}, CodePageOf{"hy_AM", 65001},
                    // Windows lacks these, or has them only as custom locales: en-US's.
                    CodePageOf{"sr_RS", 1252}, CodePageOf{"sr", 1250}, CodePageOf{"ar_IN", 1252},
                    CodePageOf{"ru_UA", 1252}, CodePageOf{"el_CY", 1252}, CodePageOf{"xx_YY", 1252},
                    CodePageOf{"ks_IN", 1252}));

struct WindowsName {
    const char* posix;
    const char* windows;
};
void PrintTo(const WindowsName& c, std::ostream* os) { *os << '"' << c.posix << '"'; }

class WindowsNameOf : public testing::TestWithParam<WindowsName> {};

TEST_P(WindowsNameOf, IsTheOneWineMakes) { EXPECT_EQ(WindowsLocaleName(GetParam().posix), GetParam().windows); }

// The codeset is dropped, and the modifier decides the rest: @latin becomes a script placed before
// the territory (sr-Latn-RS), @valencia a variant at the end, @saaho replaces the language itself
// (byn becomes ssy), and @euro leaves no trace. C and C.UTF-8 differ: the first becomes en-US, the
// second stays C.
INSTANTIATE_TEST_SUITE_P(
    Locales, WindowsNameOf,
    testing::Values(WindowsName{"C", "en-US"}, WindowsName{"POSIX", "en-US"}, WindowsName{"C.UTF-8", "C"},
                    WindowsName{"", ""}, WindowsName{"en", "en"}, WindowsName{"pt_BR", "pt-BR"},
                    WindowsName{"sr_RS.UTF-8@latin", "sr-Latn-RS"}, WindowsName{"sr@latin", "sr-Latn"},
                    WindowsName{"ca_ES@valencia", "ca-ES-valencia"}, WindowsName{"byn_ER@saaho", "ssy-ER"},
                    WindowsName{"de_DE@euro", "de-DE"}, WindowsName{"ru.KOI8-R", "ru"}));

// Sets the locale variables for one test and puts them back after it.
class Environment {
public:
    // own is the value for the variable that ownName names, LC_CTYPE or LC_TIME. An empty optional
    // leaves a variable unset, while an empty string sets it to nothing; the cases need both.
    Environment(std::optional<std::string> all, std::optional<std::string> own, const char* ownName,
                std::optional<std::string> lang) {
        // All four are cleared, also those that the test does not set, so that the settings of the
        // machine cannot change a result.
        for (const char* name : {"LC_ALL", "LC_CTYPE", "LC_TIME", "LANG"}) {
            const char* value = std::getenv(name);
            // The value is copied before unsetenv runs, because the pointer from getenv need not
            // stay valid once the environment changes.
            saved_.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
            unsetenv(name);
        }
        if (all) setenv("LC_ALL", all->c_str(), 1);
        if (own) setenv(ownName, own->c_str(), 1);
        if (lang) setenv("LANG", lang->c_str(), 1);
    }
    ~Environment() {
        for (const auto& [name, value] : saved_) {
            // A variable that was set but empty goes back as empty, and one that was unset is
            // removed again.
            if (value) setenv(name, value->c_str(), 1);
            else unsetenv(name);
        }
    }

private:
    // The names are string literals, so keeping bare pointers to them is enough.
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

struct EnvironmentCase {
    std::optional<std::string> all, own, lang;
    const char* expected;
};
void PrintTo(const EnvironmentCase& c, std::ostream* os) { *os << "expecting " << c.expected; }

class EnvironmentChoice : public testing::TestWithParam<EnvironmentCase> {};

// The same value serves first as LC_CTYPE and then as LC_TIME, since both categories have to
// follow one order: LC_ALL, the category's own variable, LANG.
TEST_P(EnvironmentChoice, FollowsTheOrderThatSetlocaleReadsTheVariablesIn) {
    const EnvironmentCase& c = GetParam();
    {
        // The block ends this environment before the next one begins, so each saves and restores
        // the machine's own values and not those of the other.
        const Environment env(c.all, c.own, "LC_CTYPE", c.lang);
        EXPECT_EQ(EnvironmentLocale(LC_CTYPE), c.expected);
    }
    const Environment env(c.all, c.own, "LC_TIME", c.lang);
    EXPECT_EQ(EnvironmentLocale(LC_TIME), c.expected);
}

// An empty variable is passed over like an unset one: in the second case the empty LC_ALL gives
// way to ja_JP, in the third the empty category variable gives way to LANG. The locales expected
// back have to be installed, en_US among them.
INSTANTIATE_TEST_SUITE_P(
    Variables, EnvironmentChoice,
    testing::Values(EnvironmentCase{"ru_RU.UTF-8", "ja_JP.UTF-8", "de_DE.UTF-8", "ru_RU.UTF-8"},
                    EnvironmentCase{"", "ja_JP.UTF-8", "de_DE.UTF-8", "ja_JP.UTF-8"},
                    EnvironmentCase{std::nullopt, "", "de_DE.UTF-8", "de_DE.UTF-8"},
                    EnvironmentCase{std::nullopt, std::nullopt, "en_US.UTF-8", "en_US.UTF-8"},
                    EnvironmentCase{std::nullopt, std::nullopt, std::nullopt, "C"},
                    // A locale that is not installed leaves the program in C, as setlocale does.
                    EnvironmentCase{"xx_YY.UTF-8", std::nullopt, "de_DE.UTF-8", "C"}));

struct EnvironmentCodePage {
    std::optional<std::string> all, ctype, lang;
    unsigned cp;
};
void PrintTo(const EnvironmentCodePage& c, std::ostream* os) { *os << "expecting " << c.cp; }

class EnvironmentCodePageChoice : public testing::TestWithParam<EnvironmentCodePage> {};

// The same name can give two answers: el_GR, not installed, gives 1253 in LC_ALL but 1252 in
// LC_CTYPE or LANG. A missing LC_CTYPE locale does not hand over to LANG either: with ru_RU in
// LANG the answer is still 1252, not 1251.
TEST_P(EnvironmentCodePageChoice, IsWines) {
    const EnvironmentCodePage& c = GetParam();
    const Environment env(c.all, c.ctype, "LC_CTYPE", c.lang);
    EXPECT_EQ(EnvironmentAnsiCodePage(), c.cp);
}

// ru_RU, ja_JP and de_DE are installed (scripts/setup), el_GR and he_IL not.
INSTANTIATE_TEST_SUITE_P(
    Variables, EnvironmentCodePageChoice,
    testing::Values(EnvironmentCodePage{std::nullopt, "ru_RU.UTF-8", "ja_JP.UTF-8", 1251},
                    EnvironmentCodePage{std::nullopt, std::nullopt, "ja_JP.UTF-8", 932},
                    EnvironmentCodePage{"", std::nullopt, "ja_JP.UTF-8", 932},
                    // LC_ALL counts as named, installed or not.
                    EnvironmentCodePage{"el_GR.UTF-8", "ru_RU.UTF-8", "ja_JP.UTF-8", 1253},
                    EnvironmentCodePage{"he_IL.UTF-8", std::nullopt, std::nullopt, 1255},
                    // LC_CTYPE and LANG count only when installed.
                    EnvironmentCodePage{std::nullopt, "el_GR.UTF-8", "ru_RU.UTF-8", 1252},
                    EnvironmentCodePage{std::nullopt, std::nullopt, "el_GR.UTF-8", 1252},
                    EnvironmentCodePage{"C", std::nullopt, "ru_RU.UTF-8", 1252},
                    EnvironmentCodePage{std::nullopt, std::nullopt, std::nullopt, 1252}));

// A locale of this machine, read through nl_langinfo (scripts/setup generates them).
DateSettings SettingsOf(const char* name, unsigned cp) {
    locale_t locale = newlocale(LC_ALL_MASK, name, static_cast<locale_t>(0));
    // EXPECT and not ASSERT, because ASSERT returns without a value and works only in functions
    // that return void. The next line then leaves with empty settings, so that the null locale is
    // never read.
    EXPECT_NE(locale, static_cast<locale_t>(0)) << name << " is not installed; run scripts/setup";
    if (!locale) return {};
    const LocaleFormats formats = ReadLocaleFormats(locale);
    // The locale is freed before the mapping, so the formats must not hold pointers into it.
    freelocale(locale);
    return MapDateSettings(formats, cp);
}

struct Installed {
    const char* locale;
    unsigned cp;
    // These are bytes in the code page cp, not UTF-8, as the settings are.
    std::string picture, dateSeparator, timeSeparator;
    bool leadingZero, twentyFourHour;
    std::string am, pm;
    std::string morning, evening;  // the info line's date at 09:05:07 and 21:05:07
};
void PrintTo(const Installed& l, std::ostream* os) { *os << l.locale << " in code page " << l.cp; }

class InstalledLocale : public testing::TestWithParam<Installed> {};

TEST_P(InstalledLocale, MapsOntoTheSettingsOfTheInfoLine) {
    const Installed& l = GetParam();
    const DateSettings s = SettingsOf(l.locale, l.cp);
    EXPECT_EQ(s.shortDate, l.picture);
    EXPECT_EQ(s.dateSeparator, l.dateSeparator);
    EXPECT_EQ(s.timeSeparator, l.timeSeparator);
    EXPECT_EQ(s.hourLeadingZero, l.leadingZero);
    EXPECT_EQ(s.twentyFourHour, l.twentyFourHour);
    EXPECT_FALSE(s.designatorFirst);
    EXPECT_EQ(s.am, l.am);
    EXPECT_EQ(s.pm, l.pm);
    // The two times complement each other: 9 o'clock shows the leading zero and the morning
    // designator, 21 o'clock shows whether the clock has 12 or 24 hours.
    EXPECT_EQ(SaveDateText(s, At(9, 5, 7)), l.morning);
    EXPECT_EQ(SaveDateText(s, At(21, 5, 7)), l.evening);
}

// In code page 932 the N after 0x94 is the second byte of a character, not a letter of the
// picture. The literals with 0x8E before 05 are split because the hex escape would take in the
// digits. The Japanese designators are kept in the settings, yet the 24-hour clock never writes
// them. Under 1252 the picture and designators are replaced, but the clock stays at 24 hours, so
// the fallback works item by item.
INSTANTIATE_TEST_SUITE_P(
    Locales, InstalledLocale,
    testing::Values(
        Installed{"en_US.UTF-8", 1252, "MM/dd/yyyy", "/", ":", true, false, "AM", "PM", "12/05/2026 09:05:07 AM",
                  "12/05/2026 09:05:07 PM"},
        Installed{"de_DE.UTF-8", 1252, "dd.MM.yyyy", ".", ":", true, true, "", "", "05.12.2026 09:05:07",
                  "05.12.2026 21:05:07"},
        Installed{"ru_RU.UTF-8", 1251, "dd.MM.yyyy", ".", ":", true, true, "", "", "05.12.2026 09:05:07",
                  "05.12.2026 21:05:07"},
        // Japanese text in the picture is quoted, in code page 932; a two-byte separator is none.
        Installed{"ja_JP.UTF-8", 932, "yyyy'\x94N'MM'\x8C\x8E'dd'\x93\xFA'", "/", ":", true, true, "\x8C\xDF\x91O",
                  "\x8C\xDF\x8C\xE3", "2026\x94N12\x8C\x8E" "05\x93\xFA 09:05:07",
                  "2026\x94N12\x8C\x8E" "05\x93\xFA 21:05:07"},
        // What code page 1252 cannot hold is en_US's.
        Installed{"ja_JP.UTF-8", 1252, "M/d/yyyy", "/", ":", true, true, "", "", "12/5/2026 09:05:07",
                  "12/5/2026 21:05:07"}));

TEST(InstalledLocale, GivesItsNamesInTheAnsiCodePage) {
    const DateSettings s = SettingsOf("ru_RU.UTF-8", 1251);
    EXPECT_EQ(s.dayNames[0], "\xC2\xEE\xF1\xEA\xF0\xE5\xF1\xE5\xED\xFC\xE5");  // Воскресенье
    EXPECT_EQ(s.monthNames[11], "\xE4\xE5\xEA\xE0\xE1\xF0\xFF");               // декабря
    EXPECT_FALSE(s.leadBytes.any);
    // 0x94 is the first byte of the year sign in the Japanese picture; without the lead byte table
    // its second byte would pass for a plain N.
    EXPECT_TRUE(SettingsOf("ja_JP.UTF-8", 932).leadBytes.lead[0x94]);
}

TEST(EnvironmentDateSettings, AreEnglishForCAndPosix) {
    for (const char* name : {"C", "POSIX"}) {
        const Environment env(name, std::nullopt, "LC_TIME", std::nullopt);
        const DateSettings s = EnvironmentDateSettings(1252);
        EXPECT_EQ(SaveDateText(s, At(21, 5, 7)), "12/5/2026 9:05:07 PM") << name;
        // At exactly 00:00:00 the time is left out and the date stands alone.
        EXPECT_EQ(SaveDateText(s, At(0, 0, 0)), "12/5/2026") << name;
    }
}

// LC_TIME wins over LANG; en_US would have given a 12-hour time with PM.
TEST(EnvironmentDateSettings, FollowTheTimeLocale) {
    const Environment env(std::nullopt, "de_DE.UTF-8", "LC_TIME", "en_US.UTF-8");
    EXPECT_EQ(SaveDateText(EnvironmentDateSettings(1252), At(21, 5, 7)), "05.12.2026 21:05:07");
}

struct Formats {
    // These are strftime formats; time12 is what %r in time stands for and is empty where the case
    // does not use it.
    std::string date, time, time12;
    std::string picture, dateSeparator;
    std::string rendered;  // at 21:05:07, with the names of the en_US locale
};
void PrintTo(const Formats& f, std::ostream* os) { *os << '"' << f.date << "\", \"" << f.time << '"'; }

class DateFormatMapping : public testing::TestWithParam<Formats> {};

TEST_P(DateFormatMapping, GivesThePictureThatWritesTheSameDate) {
    const Formats& f = GetParam();
    LocaleFormats formats;
    formats.dateFormat = f.date;
    formats.timeFormat = f.time;
    formats.timeFormat12 = f.time12;
    formats.am = "AM", formats.pm = "PM";
    // Only the names that the date of At needs are filled in. With another month or weekday the
    // cases that spell out names would render empty ones.
    formats.months[11] = "December", formats.abbreviatedMonths[11] = "Dec";
    formats.days[6] = "Saturday", formats.abbreviatedDays[6] = "Sat";
    const DateSettings s = MapDateSettings(formats, 1252);
    EXPECT_EQ(s.shortDate, f.picture);
    EXPECT_EQ(s.dateSeparator, f.dateSeparator);
    EXPECT_EQ(SaveDateText(s, At(21, 5, 7)), f.rendered);
}

// A minus flag drops the zero, so %-d gives d and %d gives dd; %D, %F, %T and %R are expanded
// first, and %R gets seconds although it names none. A single character after the first field can
// become the date separator, as the dot in %-d.%-m.%y does, while longer text such as " de "
// leaves it at a slash. In the picture four quotes in a row make one literal quote: an outer pair
// around a doubled one. A time format without an hour, %M:%S, falls back to en_US's time but keeps
// its own date.
INSTANTIATE_TEST_SUITE_P(
    Formats, DateFormatMapping,
    testing::Values(
        Formats{"%-d.%-m.%y", "%H:%M:%S", "", "d.M.yy", ".", "5.12.26 21:05:07"},
        Formats{"%e %B %Y", "%k.%M.%S", "", "d MMMM yyyy", " ", "5 December 2026 21.05.07"},
        Formats{"%a %d %b %Y", "%-H:%M:%S", "", "ddd dd MMM yyyy", " ", "Sat 05 Dec 2026 21:05:07"},
        Formats{"%A, %Y-%m-%d", "%T", "", "dddd, yyyy-MM-dd", "/", "Saturday, 2026-12-05 21:05:07"},
        Formats{"%D", "%R", "", "MM/dd/yy", "/", "12/05/26 21:05:07"},
        Formats{"%F", "%I:%M:%S %p", "", "yyyy-MM-dd", "-", "2026-12-05 09:05:07 PM"},
        Formats{"%Ey/%Om/%Od", "%r", "%l:%M:%S %p", "yy/MM/dd", "/", "26/12/05 9:05:07 PM"},
        // Letters of the picture's fields, quotes and a slash that is no separator are quoted.
        Formats{"%d de %B de %Y", "%T", "", "dd' de 'MMMM' de 'yyyy", "/", "05 de December de 2026 21:05:07"},
        Formats{"%d.%m/%Y", "%T", "", "dd.MM'/'yyyy", ".", "05.12/2026 21:05:07"},
        Formats{"%d'%m %%%Y", "%T", "", "dd''''MM %yyyy", "/", "05'12 %2026 21:05:07"},
        // A format the picture cannot show, or none, gives en_US's settings.
        Formats{"%j.%Y", "%T", "", "M/d/yyyy", "/", "12/5/2026 21:05:07"},
        Formats{"", "", "", "M/d/yyyy", "/", "12/5/2026 9:05:07 PM"},
        Formats{"%d.%m.%Y", "%M:%S", "", "dd.MM.yyyy", ".", "05.12.2026 9:05:07 PM"}));

// %p before the hour sets designatorFirst, which puts AM between the date and the time. No month
// or day names are filled in, because this picture has numbers only.
TEST(DateFormatMapping, PutsTheDesignatorWhereTheTimeFormatHasIt) {
    LocaleFormats formats;
    formats.dateFormat = "%Y/%m/%d";
    formats.timeFormat = "%p %I:%M:%S";
    formats.am = "AM", formats.pm = "PM";
    const DateSettings s = MapDateSettings(formats, 1252);
    EXPECT_TRUE(s.designatorFirst);
    EXPECT_EQ(SaveDateText(s, At(9, 5, 7)), "2026/12/05 AM 09:05:07");
}

}  // namespace
}  // namespace w7p::native
