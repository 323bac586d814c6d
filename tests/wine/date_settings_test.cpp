// Under Wine, run once per locale (LC_ALL=de_DE.UTF-8 wine ...): the info line's date and
// time must read as the system's own short date and time formatting in that locale.
#include "plugin/date_settings.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace w7p {
namespace {

SYSTEMTIME Systemtime(WORD year, WORD month, WORD day, WORD dayOfWeek, WORD hour, WORD minute,
                      WORD second, WORD ms = 0) {
    SYSTEMTIME t{};
    t.wYear = year;
    t.wMonth = month;
    t.wDay = day;
    t.wDayOfWeek = dayOfWeek;
    t.wHour = hour;
    t.wMinute = minute;
    t.wSecond = second;
    t.wMilliseconds = ms;
    return t;
}

std::string SystemDate(const SYSTEMTIME& t, const char* picture) {
    char text[256];
    const DWORD flags = picture ? 0 : DATE_SHORTDATE;
    int n = GetDateFormatA(LOCALE_USER_DEFAULT, flags, &t, picture, text, sizeof text);
    EXPECT_GT(n, 0) << "GetDateFormatA error " << GetLastError();
    return n > 0 ? std::string(text, n - 1) : std::string();
}

std::string SystemTime(const SYSTEMTIME& t) {
    char text[256];
    int n = GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &t, nullptr, text, sizeof text);
    EXPECT_GT(n, 0) << "GetTimeFormatA error " << GetLastError();
    return n > 0 ? std::string(text, n - 1) : std::string();
}

TEST(DateSettings, AreTheKnownLocalesOwn) {
    // The settings as Wine's locale data gives them (its German short date has no leading
    // zeros, unlike Windows').
    struct Known {
        LCID locale;
        const char* shortDate;
        const char* dateSeparator;
        const char* timeSeparator;
        bool hourLeadingZero, twentyFourHour;
    };
    const Known known[] = {
        {0x0409, "M/d/yyyy", "/", ":", false, false},   // en_US
        {0x0407, "d.M.yyyy", ".", ":", true, true},     // de_DE
        {0x0419, "dd.MM.yyyy", ".", ":", true, true},   // ru_RU
        {0x0411, "yyyy/M/d", "/", ":", false, true},    // ja_JP
    };
    const LCID locale = GetThreadLocale();
    EXPECT_EQ(locale, GetUserDefaultLCID());
    const Known* k = nullptr;
    for (const Known& candidate : known)
        if (candidate.locale == locale) k = &candidate;
    ASSERT_NE(k, nullptr) << "no settings known for locale " << std::hex << locale;
    const DateSettings s = ReadDateSettings();
    EXPECT_EQ(s.shortDate, k->shortDate);
    EXPECT_EQ(s.dateSeparator, k->dateSeparator);
    EXPECT_EQ(s.timeSeparator, k->timeSeparator);
    EXPECT_EQ(s.hourLeadingZero, k->hourLeadingZero);
    EXPECT_EQ(s.twentyFourHour, k->twentyFourHour);
    EXPECT_FALSE(s.designatorFirst);
}

std::string UserValue(LCTYPE item) {
    char value[128];
    return GetLocaleInfoA(LOCALE_USER_DEFAULT, item, value, sizeof value) > 0 ? value : "";
}

// Changes one of the user's settings for the life of the object, then puts the old value back.
// Windows rewrites related settings on the way, so these tests run in a prefix of their own.
class UserSetting {
public:
    UserSetting(LCTYPE item, const char* value) : item_(item) {
        old_ = UserValue(item);
        ok_ = SetLocaleInfoA(LOCALE_USER_DEFAULT, item, value) != 0;
    }
    ~UserSetting() {
        if (ok_) SetLocaleInfoA(LOCALE_USER_DEFAULT, item_, old_.c_str());
    }
    bool ok() const { return ok_; }

private:
    LCTYPE item_;
    std::string old_;
    bool ok_ = false;
};

TEST(UserDateSettings, SeparatorsLongerThanOneCharacterAreNotTaken) {
    UserSetting date(LOCALE_SDATE, "-/");
    UserSetting time(LOCALE_STIME, "::");
    ASSERT_TRUE(date.ok() && time.ok()) << "SetLocaleInfoA error " << GetLastError();
    ASSERT_EQ(UserValue(LOCALE_SDATE), "-/");
    ASSERT_EQ(UserValue(LOCALE_STIME), "::");
    const DateSettings s = ReadDateSettings();
    EXPECT_EQ(s.dateSeparator, "/");
    EXPECT_EQ(s.timeSeparator, ":");
}

TEST(UserDateSettings, FollowTheUsersOwnPictureAndSeparators) {
    // Setting a separator rewrites the pictures that hold the old one, so the picture goes first.
    UserSetting picture(LOCALE_SSHORTDATE, "'Day' d/MM/yyyy");
    UserSetting date(LOCALE_SDATE, "-");
    UserSetting time(LOCALE_STIME, ".");
    ASSERT_TRUE(date.ok() && time.ok() && picture.ok()) << "SetLocaleInfoA error " << GetLastError();
    const DateSettings s = ReadDateSettings();
    EXPECT_EQ(s.dateSeparator, "-");
    EXPECT_EQ(s.timeSeparator, ".");
    const SYSTEMTIME t = Systemtime(2024, 12, 1, 0, 9, 5, 7);
    const std::string text = SaveDateText(s, FromSystemTime(t));
    EXPECT_EQ(text, SystemDate(t, nullptr) + " " + SystemTime(t));
    EXPECT_EQ(text.rfind("Day 1-12-2024 ", 0), 0u) << text;
}

TEST(DateSettings, RenderAsTheSystemFormatsShortDateAndTime) {
    const DateSettings s = ReadDateSettings();
    const SYSTEMTIME times[] = {
        Systemtime(2024, 12, 21, 6, 9, 5, 7),    Systemtime(2024, 12, 21, 6, 21, 5, 7),
        Systemtime(2024, 12, 21, 6, 0, 0, 0),    Systemtime(2024, 12, 21, 6, 0, 0, 0, 999),
        Systemtime(2024, 12, 21, 6, 0, 0, 1),    Systemtime(2024, 12, 21, 6, 12, 0, 0),
        Systemtime(2024, 12, 21, 6, 12, 59, 59), Systemtime(2024, 12, 21, 6, 23, 59, 59),
        Systemtime(2009, 3, 5, 4, 0, 30, 0),     Systemtime(2000, 1, 1, 6, 11, 59, 59),
        Systemtime(1601, 1, 1, 1, 1, 2, 3),      Systemtime(30827, 12, 31, 4, 13, 0, 0),
    };
    for (const SYSTEMTIME& t : times) {
        std::string expected = SystemDate(t, nullptr);
        if (t.wHour != 0 || t.wMinute != 0 || t.wSecond != 0) expected += " " + SystemTime(t);
        EXPECT_EQ(SaveDateText(s, FromSystemTime(t)), expected)
            << t.wYear << "-" << t.wMonth << "-" << t.wDay << " " << t.wHour << ":" << t.wMinute << ":"
            << t.wSecond << "." << t.wMilliseconds;
    }
}

TEST(DateSettings, NamesAndFieldsMatchTheSystemPictures) {
    DateSettings s = ReadDateSettings();
    // Without a day number next to them, the system writes month names in their plain form.
    // A lone "y" is left out: Wine pads it to two digits, Windows writes the year without
    // its century and without a leading zero, as the info line does.
    const char* pictures[] = {"dddd|ddd|MMMM|MMM", "yy|yyy|yyyy|yyyyy|M|MM|d|dd", "'d''M' yyyy'/'"};
    for (const char* picture : pictures) {
        s.shortDate = picture;
        for (WORD month = 1; month <= 12; ++month) {
            for (WORD day = 1; day <= 7; ++day) {
                // The round trip through a file time fills in the day of the week.
                SYSTEMTIME t = Systemtime(2006, month, day, 0, 0, 0, 0);
                FILETIME f;
                SystemTimeToFileTime(&t, &f);
                FileTimeToSystemTime(&f, &t);
                EXPECT_EQ(SaveDateText(s, FromSystemTime(t)), SystemDate(t, picture))
                    << picture << " on 2006-" << month << "-" << day;
            }
        }
    }
}

}  // namespace
}  // namespace w7p
