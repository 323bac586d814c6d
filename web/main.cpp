// w7p in the page: the commands of the native w7p on the plug-in's core, in-process, with
// the files in the module's memory and the date settings of the browser's locale. The page
// (w7p_runner.js) runs each command in a fresh instance of the module, as a process.
#include <emscripten/emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/backend.h"
#include "cli/commands.h"
#include "cli/conversion.h"
#include "disk/file_names.h"
#include "disk/local_path.h"
#include "disk/name_keys.h"
#include "formats/format_table.h"
#include "native/locale_settings.h"

namespace {

// What the page says of the browser's locale (w7p_runner.js, localeLines), in the
// environment: the code page that a W7P is written in, then one line each for the date
// format, the time formats (24- and 12-hour, as strftime pictures), AM, PM, the months,
// their abbreviations, the days from Sunday and their abbreviations; all UTF-8.
constexpr const char* kLocaleVariable = "W7P_PAGE_LOCALE";

struct PageLocale {
    unsigned codePage = 1252;
    w7p::native::LocaleFormats formats;
    bool hasFormats = false;
};

PageLocale ReadPageLocale() {
    const char* text = std::getenv(kLocaleVariable);
    std::istringstream in(text ? text : "1252");
    PageLocale locale;
    std::string line;
    if (std::getline(in, line)) locale.codePage = static_cast<unsigned>(std::strtoul(line.c_str(), nullptr, 10));
    w7p::native::LocaleFormats& f = locale.formats;
    std::vector<std::string*> fields = {&f.dateFormat, &f.timeFormat, &f.timeFormat12, &f.am, &f.pm};
    for (auto& m : f.months) fields.push_back(&m);
    for (auto& m : f.abbreviatedMonths) fields.push_back(&m);
    for (auto& d : f.days) fields.push_back(&d);
    for (auto& d : f.abbreviatedDays) fields.push_back(&d);
    std::size_t read = 0;
    for (std::string* field : fields) read += static_cast<bool>(std::getline(in, *field));
    locale.hasFormats = read == fields.size();
    return locale;
}

}  // namespace

namespace w7p::cli {

std::unique_ptr<Backend> LoadBackend(const std::string& pluginOption, std::string& error) {
    if (!pluginOption.empty()) {
        error = "--plugin " + pluginOption + ": the page loads no DLL; it runs the plug-in's core in-process";
        return nullptr;
    }
    const PageLocale locale = ReadPageLocale();
    const DateSettings settings = locale.hasFormats ? native::MapDateSettings(locale.formats, locale.codePage)
                                                    : native::EnglishDateSettings(locale.codePage);
    return std::make_unique<Backend>(locale.codePage, settings);
}

}  // namespace w7p::cli

// The keys of names as the lookups compare them, for the page's guess of where the folder
// picked is in the playlists' paths: size bytes of names, each ended by a NUL, into their
// keys, each so, in a text that the caller frees.
// Which system's full path a place is, for the page's folder on the computer that plays the
// playlists, as the page's disk takes it: 1 Windows, 2 POSIX, 0 neither.
extern "C" EMSCRIPTEN_KEEPALIVE int w7p_place_system(const char* place) {
    const std::optional<w7p::disk::PathStyle> style = w7p::disk::FullPathStyle(place);
    return !style ? 0 : *style == w7p::disk::PathStyle::Windows ? 1 : 2;
}

// The names of the files that the page saves conversions as, by the rule that a conversion
// into a folder names them by (disk::FileNames): size bytes of pairs, each text ended by a
// NUL, of an input file's name and, of a library, its playlist's name (empty for the file
// itself), into their files' names with extension, each ended by a NUL, in a text that the
// caller frees.
extern "C" EMSCRIPTEN_KEEPALIVE char* w7p_file_names(const char* pairs, std::size_t size, const char* extension) {
    std::vector<std::string> texts;
    for (std::size_t at = 0; at < size;) {
        const std::size_t end = std::string_view(pairs + at, size - at).find('\0');
        if (end == std::string_view::npos) break;
        texts.emplace_back(pairs + at, end);
        at += end + 1;
    }
    w7p::disk::FileNames names;
    std::string files;
    for (std::size_t i = 0; i + 1 < texts.size(); i += 2) {
        const w7p::FormatInfo* format = w7p::FormatForPath(texts[i]);
        const std::string_view source = format ? w7p::cli::SourceLabel(*format) : std::string_view();
        const std::string name = texts[i + 1].empty() ? w7p::cli::StemOf(texts[i]) : texts[i + 1];
        files.append(names.Take(name, extension, source)).push_back('\0');
    }
    char* out = static_cast<char*>(std::malloc(files.size() + 1));
    if (out) std::memcpy(out, files.c_str(), files.size() + 1);
    return out;
}

extern "C" EMSCRIPTEN_KEEPALIVE char* w7p_name_keys(const char* names, std::size_t size) {
    std::string keys;
    for (std::size_t at = 0; at < size;) {
        const std::size_t end = std::string_view(names + at, size - at).find('\0');
        if (end == std::string_view::npos) break;
        w7p::disk::AppendNameKey(std::string_view(names + at, end), keys);
        keys += '\0';
        at += end + 1;
    }
    char* out = static_cast<char*>(std::malloc(keys.size() + 1));
    if (out) std::memcpy(out, keys.c_str(), keys.size() + 1);
    return out;
}

int main(int argc, char** argv) {
    // Whatever escapes the commands becomes a message, never a bare number in the page.
    try {
        return w7p::cli::Main(std::vector<std::string>(argv, argv + argc));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "w7p: internal error: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "w7p: internal error\n");
    }
    return w7p::cli::kFailed;
}
