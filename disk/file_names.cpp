#include "disk/file_names.h"

#include <algorithm>
#include <array>

#include "core/text.h"
#include "disk/name_keys.h"
#include "formats/utf8.h"

namespace w7p::disk {
namespace {

// The characters of name that every system takes, each other one made "_"; blanks before and
// dots and blanks after cut.
std::string SafeText(std::string_view name) {
    std::string safe;
    for (std::size_t i = 0; i < name.size();) {
        const std::size_t start = i;
        const std::optional<char32_t> c = NextCodePoint(name, i);
        const bool refused = !c || *c < 0x20 || (*c >= 0x7F && *c <= 0x9F) || *c == 0xFFFD ||
                             (*c < 0x80 && std::string_view("\\/:*?\"<>|").find(static_cast<char>(*c)) !=
                                               std::string_view::npos);
        if (refused) {
            safe += '_';
        } else {
            safe.append(name.substr(start, i - start));
        }
    }
    const std::size_t first = safe.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    safe.erase(0, first);
    safe.erase(safe.find_last_not_of(". ") + 1);
    return safe;
}

// stem, cut between characters where it must be, then suffix and extension (ASCII): at most
// kLongestName bytes and UTF-16 units, and no device's name.
std::string Fitted(std::string_view stem, std::string_view suffix, std::string_view extension) {
    constexpr std::string_view kGuard = "_";
    std::string file;
    for (const bool device : {false, true}) {
        const std::size_t room = kLongestName - suffix.size() - extension.size() - (device ? kGuard.size() : 0);
        std::size_t bytes = 0;
        for (std::size_t i = 0, units = 0; i < stem.size();) {
            units += *NextCodePoint(stem, i) >= 0x10000 ? 2 : 1;
            if (i > room || units > room) break;
            bytes = i;
        }
        std::string cut(stem.substr(0, bytes));
        // A cut may leave a dot or a blank at the end, which the name must not end in.
        if (suffix.empty()) cut.erase(cut.find_last_not_of(". ") + 1);
        if (cut.empty()) cut = "playlist";
        file = std::string(device ? kGuard : "") + cut + std::string(suffix) + std::string(extension);
        if (device || DeviceIn(file).empty()) break;
    }
    return file;
}

}  // namespace

std::string_view DeviceIn(std::string_view name) {
    std::string_view base = name.substr(name.find_last_of("\\/") + 1);
    base = base.substr(0, base.find_first_of(".:"));
    while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
    std::string lower(base);
    AsciiLowerCase(lower.data(), lower.size());
    static constexpr std::array<std::string_view, 7> kNames = {"con",    "prn",     "aux",   "nul",
                                                               "conin$", "conout$", "clock$"};
    if (std::find(kNames.begin(), kNames.end(), lower) != kNames.end()) return base;
    // COM0 to COM9 and LPT0 to LPT9, and with the superscript digits that Windows takes too.
    if (!lower.starts_with("com") && !lower.starts_with("lpt")) return {};
    const std::string_view port = std::string_view(lower).substr(3);
    const bool numbered = (port.size() == 1 && port[0] >= '0' && port[0] <= '9') || port == "\xC2\xB9" ||
                          port == "\xC2\xB2" || port == "\xC2\xB3";
    return numbered ? base : std::string_view();
}

bool FileNames::Claim(const std::string& file, std::string_view source, std::string* holder) {
    const auto [at, fresh] = sources_.try_emplace(NameKey(file), source);
    if (!fresh && holder) *holder = at->second;
    return fresh;
}

std::string FileNames::Take(std::string_view name, std::string_view extension, std::string_view source) {
    std::string stem = SafeText(name);
    if (stem.empty()) stem = "playlist";
    std::string file = Fitted(stem, "", extension), holder;
    if (Claim(file, source, &holder)) return file;
    std::string suffix;
    if (holder != source) {
        suffix = " (from " + std::string(source) + ")";
        file = Fitted(stem, suffix, extension);
        if (Claim(file, source)) return file;
    }
    // Each name numbered goes on from the number that it last gave: one look for each name
    // given, however many share it.
    unsigned& next = next_.try_emplace(NameKey(file), 2).first->second;
    for (;;) {
        file = Fitted(stem, suffix + " (" + std::to_string(next++) + ")", extension);
        if (Claim(file, source)) return file;
    }
}

}  // namespace w7p::disk
