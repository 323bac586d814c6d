#include "formats/format_table.h"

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

const FormatInfo kFormats[] = {
    {Format::W7p, "w7p", "W7P", {".w7p"}, ReadW7p, WriteW7p, Encoding::Ansi, false, true,
     "W7P text ends every line in CR LF, as the plug-in writes it", {WrittenText::CodePage, WrittenText::CodePage},
     true},
    // Linux players read M3U, PLS and plain lists as UTF-8; Windows players in the ANSI code page.
    {Format::M3u, "m3u", "M3U", {".m3u"}, ReadM3u, WriteM3u, Encoding::AnsiOrUtf8, true, false, {},
     {WrittenText::CodePage, WrittenText::Utf8}},
    {Format::M3u8, "m3u8", "M3U8", {".m3u8"}, ReadM3u, WriteM3u, Encoding::Utf8, true},
    {Format::Pls, "pls", "PLS", {".pls"}, ReadPls, WritePls, Encoding::AnsiOrUtf8, false, false, {},
     {WrittenText::CodePage, WrittenText::Utf8}},
    {Format::Xspf, "xspf", "XSPF", {".xspf"}, ReadXspf, WriteXspf, Encoding::Xml, false},
    {Format::Wpl, "wpl", "WPL", {".wpl"}, ReadWpl, WriteWpl, Encoding::Xml, false},
    {Format::Zpl, "zpl", "ZPL", {".zpl"}, ReadWpl, nullptr, Encoding::Xml, false},
    {Format::Asx, "asx", "ASX", {".asx", ".wax", ".wvx"}, ReadAsx, WriteAsx, Encoding::XmlOrAnsi, false},
    {Format::B4s, "b4s", "B4S", {".b4s"}, ReadB4s, nullptr, Encoding::Xml, false},
    {Format::Itunes, "itunes", "an iTunes library", {".xml"}, ReadItunes, nullptr, Encoding::Xml, false},
    {Format::Plain, "txt", "a plain list", {".txt", ".lst"}, ReadPlain, WritePlain, Encoding::AnsiOrUtf8, false,
     false, {}, {WrittenText::CodePage, WrittenText::Utf8}},
};

std::string Listed(bool extensions, bool writtenOnly = false) {
    std::vector<std::string_view> items;
    for (const FormatInfo& format : kFormats) {
        if (writtenOnly && !format.write) continue;
        if (!extensions) {
            items.push_back(format.name);
            continue;
        }
        for (std::string_view extension : format.extensions) {
            if (!extension.empty()) items.push_back(extension);
        }
    }
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) text.append(i + 1 == items.size() ? " or " : ", ");
        text.append(items[i]);
    }
    return text;
}

}  // namespace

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

std::string FormatNames() { return Listed(false); }
std::string WrittenFormatNames() { return Listed(false, true); }
std::string FormatExtensions() { return Listed(true); }

}  // namespace w7p
