/*
 * Tests SaveDateText, which renders a LocalTime by the pictures, separators and names of a
 * DateSettings. The tests start from UnitedStates, Germany or default settings, change the few
 * fields under test and compare the whole text, so an unwanted change in the date part shows in a
 * time test as well. Settings are passed in and not read from the machine, which keeps the results
 * the same under any locale. Check and the loops name the failing case.
 */
#include "core/date_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace w7p {
namespace {

// dayOfWeek is taken as given, 0 for Sunday, and not worked out from the date, so a test that
// prints a day name has to pass it. Nothing is range-checked, which lets
// OutOfRangeFieldsNameNothing build dates that do not exist.
LocalTime At(std::uint16_t year, std::uint16_t month, std::uint16_t day, std::uint16_t hour = 0,
             std::uint16_t minute = 0, std::uint16_t second = 0, std::uint16_t ms = 0,
             std::uint16_t dayOfWeek = 0) {
    LocalTime t;
    t.year = year;
    t.month = month;
    t.day = day;
    t.hour = hour;
    t.minute = minute;
    t.second = second;
    t.milliseconds = ms;
    t.dayOfWeek = dayOfWeek;
    return t;
}

// The separators keep their defaults, which the expected texts show to be / and :.
DateSettings UnitedStates() {
    DateSettings s;
    s.shortDate = "M/d/yyyy";
    s.am = "AM";
    s.pm = "PM";
    return s;
}

DateSettings Germany() {
    DateSettings s;
    s.shortDate = "dd.MM.yyyy";
    s.dateSeparator = ".";
    s.hourLeadingZero = true;
    s.twentyFourHour = true;
    s.am = "";
    s.pm = "";
    return s;
}

struct TimeCase {
    const char* name;
    DateSettings settings;
    LocalTime time;
    std::string expected;
};

void Check(const TimeCase& c) {
    EXPECT_EQ(SaveDateText(c.settings, c.time), c.expected) << c.name;
}

TEST(SaveDateText, ExamplesOfTwoLocales) {
    Check({"24-hour, leading zeros", Germany(), At(2024, 12, 21, 9, 5, 7), "21.12.2024 09:05:07"});
    Check({"12-hour, designator after", UnitedStates(), At(2024, 12, 21, 21, 5, 7), "12/21/2024 9:05:07 PM"});
}

// Milliseconds do not count: 00:00:00.999 is still midnight and gives the date alone, while a
// single second brings in the whole time.
TEST(SaveDateText, TimeIsLeftOutOnlyWhenHourMinuteAndSecondAreZero) {
    const TimeCase cases[] = {
        {"midnight", UnitedStates(), At(2024, 12, 21, 0, 0, 0, 0), "12/21/2024"},
        {"midnight, milliseconds", UnitedStates(), At(2024, 12, 21, 0, 0, 0, 999), "12/21/2024"},
        {"one second", UnitedStates(), At(2024, 12, 21, 0, 0, 1), "12/21/2024 12:00:01 AM"},
        {"one minute", UnitedStates(), At(2024, 12, 21, 0, 1, 0), "12/21/2024 12:01:00 AM"},
        {"one hour", UnitedStates(), At(2024, 12, 21, 1, 0, 0), "12/21/2024 1:00:00 AM"},
        {"24-hour midnight", Germany(), At(2024, 12, 21, 0, 0, 0, 500), "21.12.2024"},
        {"24-hour one second", Germany(), At(2024, 12, 21, 0, 0, 1), "21.12.2024 00:00:01"},
    };
    for (const TimeCase& c : cases) Check(c);
}

// On a 12-hour clock hours 0 and 12 both print as 12, and 21 prints as 21 - 12 = 9. Hour 12 is
// already PM. Empty designators leave no gap but give am and pm in lower case.
TEST(SaveDateText, TwelveAndTwentyFourHourClocks) {
    DateSettings first = UnitedStates();
    first.designatorFirst = true;
    DateSettings unnamed = UnitedStates();
    unnamed.am = "";
    unnamed.pm = "";
    DateSettings zero = UnitedStates();
    zero.hourLeadingZero = true;
    DateSettings plain24 = Germany();
    plain24.hourLeadingZero = false;
    plain24.am = "AM";  // a 24-hour clock never shows them
    plain24.pm = "PM";
    const TimeCase cases[] = {
        {"noon", UnitedStates(), At(2024, 1, 2, 12, 0, 0), "1/2/2024 12:00:00 PM"},
        {"before noon", UnitedStates(), At(2024, 1, 2, 11, 59, 59), "1/2/2024 11:59:59 AM"},
        {"after noon", UnitedStates(), At(2024, 1, 2, 13, 0, 0), "1/2/2024 1:00:00 PM"},
        {"last second", UnitedStates(), At(2024, 1, 2, 23, 59, 59), "1/2/2024 11:59:59 PM"},
        {"hour 0", UnitedStates(), At(2024, 1, 2, 0, 30, 0), "1/2/2024 12:30:00 AM"},
        {"designator first, am", first, At(2024, 1, 2, 0, 30, 0), "1/2/2024 AM 12:30:00"},
        {"designator first, pm", first, At(2024, 1, 2, 21, 5, 7), "1/2/2024 PM 9:05:07"},
        {"no am string", unnamed, At(2024, 1, 2, 9, 5, 7), "1/2/2024 9:05:07 am"},
        {"no pm string", unnamed, At(2024, 1, 2, 12, 5, 7), "1/2/2024 12:05:07 pm"},
        {"12-hour leading zero", zero, At(2024, 1, 2, 21, 5, 7), "1/2/2024 09:05:07 PM"},
        {"12-hour leading zero, noon", zero, At(2024, 1, 2, 12, 0, 9), "1/2/2024 12:00:09 PM"},
        {"24-hour no leading zero", plain24, At(2024, 1, 2, 9, 5, 7), "02.01.2024 9:05:07"},
        {"24-hour evening", plain24, At(2024, 1, 2, 21, 5, 7), "02.01.2024 21:05:07"},
        {"24-hour after midnight", plain24, At(2024, 1, 2, 0, 0, 7), "02.01.2024 0:00:07"},
        {"24-hour leading zero", Germany(), At(2024, 1, 2, 0, 5, 0), "02.01.2024 00:05:00"},
    };
    for (const TimeCase& c : cases) Check(c);
}

// Separators are whole strings: each / of the picture becomes dateSeparator, and timeSeparator
// goes in twice, so "h " gives 9h 05h 07.
TEST(SaveDateText, Separators) {
    DateSettings dashes = UnitedStates();
    dashes.dateSeparator = "-";
    dashes.timeSeparator = ".";
    DateSettings wide = UnitedStates();
    wide.dateSeparator = " / ";
    wide.timeSeparator = "h ";
    DateSettings none = UnitedStates();
    none.dateSeparator = "";
    none.timeSeparator = "";
    const TimeCase cases[] = {
        {"one character", dashes, At(2024, 12, 21, 9, 5, 7), "12-21-2024 9.05.07 AM"},
        {"several characters", wide, At(2024, 12, 21, 9, 5, 7), "12 / 21 / 2024 9h 05h 07 AM"},
        {"empty", none, At(2024, 12, 21, 9, 5, 7), "12212024 90507 AM"},
    };
    for (const TimeCase& c : cases) Check(c);
}

struct PictureCase {
    std::string picture;
    LocalTime date;
    std::string expected;
};

// The length of a run of one letter, in either case, picks the form: d is 5, dd is 05, ddd is Thu,
// and four or more give the full name. For years, y is the year modulo 100 without padding and yy
// the same with it, so 2009 gives 9 and 09, and 65535 gives 35 for yy; from yyy on the year is
// whole, and yyyy pads it to four digits.
TEST(SaveDateText, PictureFields) {
    const LocalTime march5 = At(2009, 3, 5, 0, 0, 0, 0, 4);  // a Thursday
    const PictureCase cases[] = {
        {"m/d/yy", march5, "3/5/09"},  // the picture used when the locale has none
        {"", march5, "3/5/09"},
        {"MM/dd/yyyy", march5, "03/05/2009"},
        {"d.M.y", At(2024, 12, 21), "21.12.24"},
        {"D.M.Y", march5, "5.3.9"},  // letters in either case
        {"DD-mm-YYYY", march5, "05-03-2009"},
        {"dDd", march5, "Thu"},
        {"y|yy|yyy|yyyy|yyyyy", march5, "9|09|2009|2009|2009"},
        {"y|yy|yyyy", At(2000, 1, 1), "0|00|2000"},
        {"yy|yyyy", At(5, 1, 1), "05|0005"},
        {"yyyy", At(0, 1, 1), "0000"},
        {"yy|yyyy", At(65535, 1, 1), "35|65535"},
        {"ddd dddd ddddd", march5, "Thu Thursday Thursday"},
        {"MMM MMMM MMMMMM", march5, "Mar March March"},
        {"dddd d MMMM", At(2024, 12, 21, 0, 0, 0, 0, 6), "Saturday 21 December"},
        {"dddd", At(2024, 1, 7, 0, 0, 0, 0, 0), "Sunday"},
        {"MMMM", At(2024, 1, 7), "January"},
    };
    for (const PictureCase& c : cases) {
        DateSettings s;
        s.shortDate = c.picture;
        EXPECT_EQ(SaveDateText(s, c.date), c.expected) << "picture \"" << c.picture << "\"";
    }
}

// Single quotes can be doubled, double quotes cannot: 'd''M' gives d'M, while "a""b" is two quoted
// texts side by side, ab. In ''' the first quote opens, the next two stand for one, and the end of
// the picture closes the text.
TEST(SaveDateText, QuotedAndLiteralText) {
    const LocalTime march5 = At(2009, 3, 5);
    const PictureCase cases[] = {
        {"'Day' d", march5, "Day 5"},
        {"\"Day\" d", march5, "Day 5"},
        {"'d''M'", march5, "d'M"},  // two quotes inside quotes stand for one
        {"''d", march5, "5"},       // an empty quoted text
        {"'''", march5, "'"},
        {"'a\"b'", march5, "a\"b"},
        {"\"a'b\"", march5, "a'b"},
        {"\"a\"\"b\"", march5, "ab"},
        {"d'/'M", march5, "5/3"},  // a quoted slash is no separator
        {"d 'open", march5, "5 open"},
        {"d \"open", march5, "5 open"},
        {"d'", march5, "5"},
        {"d\"", march5, "5"},
        {"yyyy-MM-dd, h:s t", march5, "2009-03-05, h:s t"},
        {"d. M. yyyy \xE3.", march5, "5. 3. 2009 \xE3."},
    };
    for (const PictureCase& c : cases) {
        DateSettings s;
        s.shortDate = c.picture;
        // Different from / so that d'/'M can show a quoted slash being kept: 5/3, not 5-3.
        s.dateSeparator = "-";
        EXPECT_EQ(SaveDateText(s, c.date), c.expected) << "picture \"" << c.picture << "\"";
    }
}

TEST(SaveDateText, DoubleByteCharactersAreCopiedWhole) {
    DateSettings s;
    // Two pairs of first and last lead byte: 0x81 to 0x9F and 0xE0 to 0xFC.
    const std::uint8_t ranges[] = {0x81, 0x9F, 0xE0, 0xFC};  // code page 932
    s.leadBytes = MakeLeadBytes(ranges, 2);
    // Trail bytes that look like "d", "M", "y" and "/".
    s.shortDate = "yyyy\x83" "d" "M\x83M" "d\x83y" "\x81/";
    // A / on its own would turn into this -, so the / kept after 0x81 shows that the pair was
    // copied whole. The picture's literal is split because a hex escape would take the d after
    // 0x83 as one more digit.
    s.dateSeparator = "-";
    EXPECT_EQ(SaveDateText(s, At(2024, 12, 21)), "2024\x83" "d" "12\x83M" "21\x83y" "\x81/");
    s.shortDate = "d\x83";  // a lead byte at the end stands alone
    EXPECT_EQ(SaveDateText(s, At(2024, 12, 21)), "21\x83");
}

// Day names start with Sunday and month names with January, so day 4 is Donnerstag and month 3 is
// found at index 2.
TEST(SaveDateText, LocaleNamesWithEnglishForTheMissing) {
    DateSettings s;
    s.shortDate = "ddd dddd, MMM MMMM";
    s.dayNames = {"Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"};
    s.dayAbbreviations = {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"};
    s.monthNames = {"Januar", "Februar", "M\xE4rz", "April", "Mai", "Juni",
                    "Juli", "August", "September", "Oktober", "November", "Dezember"};
    s.monthAbbreviations = {"Jan", "Feb", "M\xE4r", "Apr", "Mai", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};
    EXPECT_EQ(SaveDateText(s, At(2009, 3, 5, 0, 0, 0, 0, 4)), "Do Donnerstag, M\xE4r M\xE4rz");
    EXPECT_EQ(SaveDateText(s, At(2024, 12, 22, 0, 0, 0, 0, 0)), "So Sonntag, Dez Dezember");
    // Names are replaced one by one: Sa and Oktober stay German beside the English Saturday and
    // Oct.
    s.dayNames[6] = "";
    s.monthAbbreviations[9] = "";
    EXPECT_EQ(SaveDateText(s, At(2024, 10, 5, 0, 0, 0, 0, 6)), "Sa Saturday, Oct Oktober");
}

// A name out of range prints as nothing, but day and month numbers print as they are, even 99 or
// 65535.
TEST(SaveDateText, OutOfRangeFieldsNameNothing) {
    DateSettings s;
    s.shortDate = "ddd|dddd|MMM|MMMM|d|M|y";
    EXPECT_EQ(SaveDateText(s, At(2024, 0, 0, 0, 0, 0, 0, 7)), "||||0|0|24");
    EXPECT_EQ(SaveDateText(s, At(2024, 13, 99, 0, 0, 0, 0, 65535)), "||||99|13|24");
    EXPECT_EQ(SaveDateText(s, At(65535, 65535, 65535, 0, 0, 0, 0, 65535)), "||||65535|65535|35");
    // A time no clock shows still renders in full.
    DateSettings us = UnitedStates();
    // 65535 - 5461 * 12 = 3 gives the hour, and hours from 12 up are PM; minute and second go out
    // in full.
    EXPECT_EQ(SaveDateText(us, At(2024, 1, 2, 65535, 65535, 65535)), "1/2/2024 3:65535:65535 PM");
}

}  // namespace
}  // namespace w7p
