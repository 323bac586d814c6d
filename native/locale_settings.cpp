#include "native/locale_settings.h"

#include <iconv.h>
#include <langinfo.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

#include "formats/code_pages.h"
#include "native/iconv_code_page.h"

namespace w7p::native {
namespace {

struct LocaleName {
    std::string_view language, territory, modifier;
};

// "ll_TT.codeset@modifier", each part but the language optional.
LocaleName Split(std::string_view name) {
    LocaleName parts;
    const std::size_t at = name.find('@');
    if (at != std::string_view::npos) {
        parts.modifier = name.substr(at + 1);
        name = name.substr(0, at);
    }
    name = name.substr(0, name.find('.'));
    const std::size_t underscore = name.find('_');
    parts.language = name.substr(0, underscore);
    if (underscore != std::string_view::npos) parts.territory = name.substr(underscore + 1);
    return parts;
}

// The script that Wine reads in a POSIX locale's modifier.
constexpr std::pair<std::string_view, std::string_view> kScripts[] = {
    {"arabic", "Arab"},   {"chakma", "Cakm"},    {"cherokee", "Cher"}, {"cyrillic", "Cyrl"}, {"devanagari", "Deva"},
    {"gurmukhi", "Guru"}, {"javanese", "Java"},  {"latin", "Latn"},    {"mongolian", "Mong"}, {"syriac", "Syrc"},
    {"tifinagh", "Tfng"}, {"tibetan", "Tibt"},   {"vai", "Vaii"},      {"yi", "Yiii"},
};

// The value of the first of the variables that is set and not empty.
std::optional<std::string> FirstSet(std::initializer_list<const char*> variables) {
    for (const char* variable : variables) {
        const char* value = variable ? std::getenv(variable) : nullptr;
        if (value && *value) return value;
    }
    return std::nullopt;
}

bool IsPlainC(std::string_view name) {
    const std::string_view language = Split(name).language;
    return language.empty() || language == "C" || language == "POSIX";
}

// A text of the locale, in its own character set, as UTF-8.
std::optional<std::string> Utf8Text(const char* text, const char* codeset) {
    if (!text) return std::nullopt;
    const std::string_view in(text);
    if (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "ANSI_X3.4-1968") == 0) return std::string(in);
    iconv_t cd = iconv_open("UTF-8", codeset);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    std::string out(in.size() * 4 + 4, '\0');
    char* ip = const_cast<char*>(in.data());
    std::size_t il = in.size();
    char* op = out.data();
    std::size_t ol = out.size();
    const bool done = iconv(cd, &ip, &il, &op, &ol) != static_cast<std::size_t>(-1) && il == 0;
    iconv_close(cd);
    if (!done) return std::nullopt;
    out.resize(out.size() - ol);
    return out;
}

// UTF-8 text as bytes of the ANSI code page; none when the code page cannot hold it.
std::optional<std::string> Ansi(std::string_view utf8, unsigned codePage) {
    std::string bytes;
    if (!EncodeAsWindows(codePage, utf8, bytes)) return std::nullopt;
    return bytes;
}

// One conversion of a strftime format: its letter, and whether a "-" asked for no padding.
// E and O modifiers (alternative eras and digits) and the other flags and widths are
// skipped: the picture knows the plain fields only.
struct Conversion {
    char letter = 0;
    bool unpadded = false;
    std::size_t end = 0;  // just after the conversion
};

Conversion ReadConversion(std::string_view format, std::size_t percent) {
    Conversion c;
    std::size_t i = percent + 1;
    while (i < format.size() && std::strchr("-_0^#", format[i])) c.unpadded |= format[i++] == '-';
    while (i < format.size() && format[i] >= '0' && format[i] <= '9') ++i;
    while (i < format.size() && (format[i] == 'E' || format[i] == 'O')) ++i;
    if (i < format.size()) c.letter = format[i++];
    c.end = i;
    return c;
}

// The picture's fields for one date conversion; none for a conversion it has no field for.
std::optional<std::string_view> DateField(const Conversion& c) {
    switch (c.letter) {
    case 'd': return c.unpadded ? "d" : "dd";
    case 'e': return "d";
    case 'm': return c.unpadded ? "M" : "MM";
    case 'y': return "yy";
    case 'Y': return "yyyy";
    case 'b':
    case 'h': return "MMM";
    case 'B': return "MMMM";
    case 'a': return "ddd";
    case 'A': return "dddd";
    default: return std::nullopt;
    }
}

// Expands the conversions that stand for several others.
std::string Expanded(std::string_view format, std::string_view timeFormat12) {
    std::string out;
    for (std::size_t i = 0; i < format.size();) {
        if (format[i] != '%' || i + 1 >= format.size()) {
            out += format[i++];
            continue;
        }
        const Conversion c = ReadConversion(format, i);
        const std::string_view whole = format.substr(i, c.end - i);
        if (c.letter == 'D') out += "%m/%d/%y";
        else if (c.letter == 'F') out += "%Y-%m-%d";
        else if (c.letter == 'T') out += "%H:%M:%S";
        else if (c.letter == 'R') out += "%H:%M";
        else if (c.letter == 'r') out += timeFormat12;
        else if (c.letter == '%') out += "%%";
        else out += whole;
        i = c.end;
    }
    return out;
}

// Literal text of a D_FMT as the picture writes it: as it is when the picture copies it
// unchanged, else in single quotes.
void AppendLiteral(std::string& picture, std::string_view text, const DateSettings& s) {
    bool plain = true;
    for (char c : text) {
        const bool special = std::strchr("dDmMyY'\"", c) || s.leadBytes.lead[static_cast<unsigned char>(c)] ||
                             (c == '/' && s.dateSeparator != "/");
        plain = plain && !special;
    }
    if (plain) {
        picture += text;
        return;
    }
    picture += '\'';
    for (char c : text) {
        if (c == '\'') picture += '\'';
        picture += c;
    }
    picture += '\'';
}

// The picture of a D_FMT, and the date separator: the text between its first two fields
// when that is one byte and no letter or quote of the picture. None when the format holds a conversion the picture cannot show
// or text the code page cannot hold.
bool MapDate(std::string_view format, unsigned codePage, DateSettings& s) {
    struct Piece {
        std::string literal;
        std::string_view field;
    };
    std::vector<Piece> pieces;
    std::string literal;
    std::size_t fields = 0;
    std::optional<std::string> separator;
    for (std::size_t i = 0; i < format.size();) {
        if (format[i] != '%') {
            literal += format[i++];
            continue;
        }
        const Conversion c = ReadConversion(format, i);
        i = c.end;
        if (c.letter == '%') {
            literal += '%';
            continue;
        }
        const std::optional<std::string_view> field = DateField(c);
        if (!field) return false;
        std::optional<std::string> bytes = Ansi(literal, codePage);
        if (!bytes) return false;
        if (fields == 1) separator = *bytes;
        pieces.push_back({std::move(*bytes), *field});
        literal.clear();
        ++fields;
    }
    std::optional<std::string> tail = Ansi(literal, codePage);
    if (fields == 0 || !tail) return false;
    pieces.push_back({std::move(*tail), {}});
    const bool oneMark = separator && separator->size() == 1 && !std::strchr("dDmMyY'\"", (*separator)[0]);
    s.dateSeparator = oneMark ? *separator : "/";
    s.shortDate.clear();
    for (const Piece& piece : pieces) {
        AppendLiteral(s.shortDate, piece.literal, s);
        s.shortDate += piece.field;
    }
    return true;
}

// The time settings of a T_FMT: the hour's conversion gives the clock and the leading
// zero, the text after it the separator, a %p before it the designator's place.
bool MapTime(std::string_view format, unsigned codePage, DateSettings& s) {
    std::optional<char> hour;
    bool unpadded = false, designatorSeen = false, designatorFirst = false;
    std::string separator;
    std::size_t hourEnd = std::string_view::npos;
    for (std::size_t i = 0; i < format.size();) {
        if (format[i] != '%') {
            ++i;
            continue;
        }
        const Conversion c = ReadConversion(format, i);
        if (hour && hourEnd != std::string_view::npos && separator.empty() && c.letter == 'M') {
            separator.assign(format.substr(hourEnd, i - hourEnd));
        }
        if (!hour && std::strchr("HkIl", c.letter)) {
            hour = c.letter;
            unpadded = c.unpadded;
            hourEnd = c.end;
            designatorFirst = designatorSeen;
        }
        if (c.letter == 'p' || c.letter == 'P') designatorSeen = true;
        i = c.end;
    }
    if (!hour) return false;
    s.twentyFourHour = *hour == 'H' || *hour == 'k';
    s.hourLeadingZero = !unpadded && (*hour == 'H' || *hour == 'I');
    s.designatorFirst = designatorFirst;
    std::optional<std::string> bytes = Ansi(separator, codePage);
    s.timeSeparator = bytes && bytes->size() == 1 ? *bytes : ":";
    return true;
}

}  // namespace

std::string WindowsLocaleName(std::string_view posixName) {
    const std::size_t end = posixName.find_first_of("_.@");
    if (end == std::string_view::npos) return posixName == "C" || posixName == "POSIX" ? "en-US" : std::string(posixName);
    const LocaleName name = Split(posixName);
    std::string windows(name.language);
    std::string_view suffix;
    for (const auto& [modifier, script] : kScripts) {
        if (name.modifier == modifier) windows.append("-").append(script);
    }
    if (name.modifier == "saaho") windows = "ssy";
    if (name.modifier == "valencia") suffix = "-valencia";
    if (posixName[end] == '_') windows.append("-").append(name.territory);
    return windows.append(suffix);
}

unsigned AnsiCodePageOf(std::string_view localeName) { return AnsiCodePageOfLanguage(WindowsLocaleName(localeName)); }

std::string EnvironmentLocale(int category) {
    const char* own = category == LC_TIME ? "LC_TIME" : category == LC_CTYPE ? "LC_CTYPE" : nullptr;
    std::string name = FirstSet({"LC_ALL", own, "LANG"}).value_or("C");
    locale_t locale = newlocale(LC_ALL_MASK, name.c_str(), static_cast<locale_t>(0));
    if (!locale) return "C";
    freelocale(locale);
    return name;
}

unsigned EnvironmentAnsiCodePage() {
    // Wine's LC_CTYPE after setlocale(LC_CTYPE, ""); in C it reads LC_ALL as named, installed or not.
    std::string name = EnvironmentLocale(LC_CTYPE);
    if (name == "C") name = FirstSet({"LC_ALL"}).value_or("");
    // None, or longer than a Windows locale name can be: en-US's.
    if (name.empty() || name.size() >= 85) return 1252;
    return AnsiCodePageOf(name);
}

DateSettings EnglishDateSettings(unsigned ansiCodePage) {
    DateSettings s;
    s.shortDate = "M/d/yyyy";
    s.am = "AM";
    s.pm = "PM";
    s.leadBytes = CodePageLeadBytes(ansiCodePage);
    return s;
}

LocaleFormats ReadLocaleFormats(locale_t locale) {
    const char* codeset = nl_langinfo_l(CODESET, locale);
    const auto text = [&](nl_item item) { return Utf8Text(nl_langinfo_l(item, locale), codeset).value_or(""); };
    LocaleFormats f;
    f.dateFormat = text(D_FMT);
    f.timeFormat = text(T_FMT);
    f.timeFormat12 = text(T_FMT_AMPM);
    f.am = text(AM_STR);
    f.pm = text(PM_STR);
    for (int i = 0; i < 12; ++i) {
        f.months[i] = text(MON_1 + i);
        f.abbreviatedMonths[i] = text(ABMON_1 + i);
    }
    for (int i = 0; i < 7; ++i) {
        f.days[i] = text(DAY_1 + i);
        f.abbreviatedDays[i] = text(ABDAY_1 + i);
    }
    return f;
}

DateSettings MapDateSettings(const LocaleFormats& formats, unsigned ansiCodePage) {
    DateSettings s = EnglishDateSettings(ansiCodePage);
    DateSettings mapped = s;
    if (MapDate(Expanded(formats.dateFormat, formats.timeFormat12), ansiCodePage, mapped)) {
        s.shortDate = mapped.shortDate;
        s.dateSeparator = mapped.dateSeparator;
    }
    mapped = s;
    if (MapTime(Expanded(formats.timeFormat, formats.timeFormat12), ansiCodePage, mapped)) {
        s = mapped;
        s.am = Ansi(formats.am, ansiCodePage).value_or("");
        s.pm = Ansi(formats.pm, ansiCodePage).value_or("");
    }
    const auto names = [&](auto& into, const auto& from) {
        for (std::size_t i = 0; i < from.size(); ++i) into[i] = Ansi(from[i], ansiCodePage).value_or("");
    };
    names(s.monthNames, formats.months);
    names(s.monthAbbreviations, formats.abbreviatedMonths);
    names(s.dayNames, formats.days);
    names(s.dayAbbreviations, formats.abbreviatedDays);
    return s;
}

DateSettings EnvironmentDateSettings(unsigned ansiCodePage) {
    const std::string name = EnvironmentLocale(LC_TIME);
    if (IsPlainC(name)) return EnglishDateSettings(ansiCodePage);
    locale_t locale = newlocale(LC_ALL_MASK, name.c_str(), static_cast<locale_t>(0));
    if (!locale) return EnglishDateSettings(ansiCodePage);
    const LocaleFormats formats = ReadLocaleFormats(locale);
    freelocale(locale);
    return MapDateSettings(formats, ansiCodePage);
}

}  // namespace w7p::native
