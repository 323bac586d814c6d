#include "formats/format_table.h"

#include <algorithm>

#include "formats/asx.h"
#include "formats/b4s.h"
#include "formats/format_text.h"
#include "formats/itunes.h"
#include "formats/paths.h"
#include "formats/m3u.h"
#include "formats/plain_list.h"
#include "formats/pls.h"
#include "formats/w7p.h"
#include "formats/wpl.h"
#include "formats/xspf.h"

namespace w7p {
namespace {

const LibraryReading kItunesLibrary{ReadLibrary, "an iTunes or Music library"};

const FormatInfo kFormats[] = {
    {"w7p", "W7P", {".w7p"}, ReadW7p, WriteW7p, {Encoding::Ansi, Written::Ansi}, Room::Tagged, Extras::None,
     Handler::Plugin, Paths::PathLines, "W7P text ends every line in CR LF, as the plug-in writes it"},
    {"m3u", "M3U", {".m3u"}, ReadM3u, WriteM3u, {Encoding::AnsiOrUtf8, Written::AnsiOnWindows}, Room::Tagged,
     Extras::M3u},
    {"m3u8", "M3U8", {".m3u8"}, ReadM3u, WriteM3u, {Encoding::Utf8, Written::Utf8}, Room::Tagged, Extras::M3u},
    {"pls", "PLS", {".pls"}, ReadPls, WritePls, {Encoding::AnsiOrUtf8, Written::AnsiOnWindows},
     Room::AnyDuration},
    {"xspf", "XSPF", {".xspf"}, ReadXspf, WriteXspf, {Encoding::Utf8, Written::Utf8, Declared::XmlDeclaration},
     Room::AnyDuration, Extras::None, Handler::Host, Paths::Uris},
    {"wpl", "WPL", {".wpl"}, ReadWpl, WriteWpl, {Encoding::Utf8, Written::Utf8, Declared::XmlDeclaration},
     Room::OwnAttributes, Extras::Wpl},
    {"zpl", "ZPL", {".zpl"}, ReadWpl, nullptr, {Encoding::Utf8, Written::Utf8, Declared::XmlDeclaration},
     Room::OwnAttributes, Extras::Wpl},
    {"asx", "ASX", {".asx", ".wax", ".wvx"}, ReadAsx, WriteAsx,
     {Encoding::AnsiOrUtf8, Written::Utf8, Declared::XmlDeclaration}, Room::AnyDuration, Extras::Asx},
    {"b4s", "B4S", {".b4s"}, ReadB4s, nullptr, {Encoding::Utf8, Written::Utf8, Declared::XmlDeclaration},
     Room::Tagged},
    {"itunes", "an iTunes library", {".xml"}, ReadItunes, nullptr,
     {Encoding::Utf8, Written::Utf8, Declared::XmlDeclaration}, Room::Tagged, Extras::None, Handler::Host, Paths::AsGiven,
     {}, &kItunesLibrary},
    {"txt", "a plain list", {".txt", ".lst"}, ReadPlain, WritePlain, {Encoding::AnsiOrUtf8, Written::AnsiOnWindows},
     Room::Path},
};

// What a list of the table's formats names: each one's name, or each of its extensions.
enum class Listing { Names, Extensions };

std::string Joined(const std::vector<std::string_view>& items) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) text.append(i + 1 == items.size() ? " or " : ", ");
        text.append(items[i]);
    }
    return text;
}

std::string Listed(Listing listing) {
    std::vector<std::string_view> items;
    for (const FormatInfo& format : kFormats) {
        if (listing == Listing::Names) {
            items.push_back(format.name);
            continue;
        }
        for (std::string_view extension : format.extensions) {
            if (!extension.empty()) items.push_back(extension);
        }
    }
    return Joined(items);
}

std::string Entries(std::size_t n) { return std::to_string(n) + (n == 1 ? " entry" : " entries"); }

}  // namespace

bool WrittenInUtf8(const TextRules& text, Destination destination) {
    switch (text.written) {
    case Written::Ansi: return false;
    case Written::Utf8: return true;
    case Written::AnsiOnWindows: return destination != Destination::Windows;
    }
    return false;
}

std::span<const FormatInfo> Formats() { return kFormats; }

const FormatInfo* FormatForPath(std::string_view path) {
    const std::string_view given = FileExtension(path);
    if (given.empty()) return nullptr;
    for (const FormatInfo& format : kFormats) {
        for (std::string_view extension : format.extensions) {
            if (!extension.empty() && EqualsNoCase(given, extension)) return &format;
        }
    }
    return nullptr;
}

const FormatInfo* FormatNamed(std::string_view name) {
    for (const FormatInfo& format : kFormats) {
        if (EqualsNoCase(name, format.name)) return &format;
    }
    return nullptr;
}

std::string FormatNames() { return Listed(Listing::Names); }
std::string FormatExtensions() { return Listed(Listing::Extensions); }

std::string LibraryNames() {
    std::vector<std::string_view> names;
    for (const FormatInfo& format : kFormats) {
        if (format.library) names.push_back(format.library->called.substr(format.library->called.find(' ') + 1));
    }
    return Joined(names);
}

void LeaveOutWhatHasNoRoom(Playlist& list, const FormatInfo& target, WarningList& notes) {
    if (target.extras != Extras::M3u) {
        WarnM3uDataLeftOut(list.extras, list.listAttributes, target.shown, notes);
        list.listAttributes.clear();
    }
    if (target.room == Room::Path) {
        const auto titled = std::count_if(list.entries.begin(), list.entries.end(),
                                          [](const Entry& e) { return e.tagged || e.duration >= 0; });
        if (titled > 0) {
            notes.AtLine(0, "the titles and durations of " + Entries(static_cast<std::size_t>(titled)) +
                                " have no place in " + std::string(target.shown) + "; left out");
        }
    }
    if (target.extras != Extras::Asx) WarnXmlDataLeftOut(list.extras, target.shown, notes);
}

}  // namespace w7p
