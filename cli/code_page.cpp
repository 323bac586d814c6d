#include "code_page.h"

namespace w7p::cli {

std::string Utf8FromCodePage(unsigned cp, std::string_view bytes) {
    std::string utf8;
    DecodeCodePage(cp, bytes, utf8);
    return utf8;
}

bool IsAscii(std::string_view text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

bool KeepsAscii(unsigned cp) {
    char bytes[128];
    for (int i = 0; i < 128; ++i) bytes[i] = static_cast<char>(i);
    const std::string_view ascii(bytes, 128);
    std::string utf8, back;
    return DecodeCodePage(cp, ascii, utf8) && utf8 == ascii && EncodeCodePage(cp, utf8, back) && back == ascii;
}

std::string CodePageName(unsigned cp) { return cp == kUtf8CodePage ? "UTF-8" : "code page " + std::to_string(cp); }

bool RecodeText(std::string& text, unsigned from, unsigned to) {
    std::string utf8;
    const bool decoded = DecodeCodePage(from, text, utf8);
    if (to == kUtf8CodePage) {
        text.swap(utf8);
        return decoded;
    }
    const bool held = EncodeCodePage(to, utf8, text);
    return decoded && held;
}

void Recode(std::vector<Entry>& entries, unsigned from, unsigned to, BadPath badPath, WarningList& warnings,
            Progress& progress, std::vector<std::uint32_t>* numbers) {
    std::string utf8, bytes;
    const bool asciiStays = KeepsAscii(from) && KeepsAscii(to);
    // One text: true when it came over unchanged in meaning; what went wrong goes into problem.
    auto carry = [&](std::string& text, std::string& problem) {
        if (asciiStays && IsAscii(text)) return true;
        if (!DecodeCodePage(from, text, utf8)) {
            problem = "bytes that are no text in " + CodePageName(from);
            if (to == kUtf8CodePage) {
                text.swap(utf8);
            } else {
                EncodeCodePage(to, utf8, text);
            }
            return false;
        }
        if (to == kUtf8CodePage) {
            text.swap(utf8);
            return true;
        }
        if (!EncodeCodePage(to, utf8, bytes)) {
            problem = FirstUnheld(to, utf8) + ", which " + CodePageName(to) + " cannot hold";
            text.swap(bytes);
            return false;
        }
        text.swap(bytes);
        return true;
    };
    const bool leaveOut = badPath == BadPath::LeaveOut;
    const char* replaced = leaveOut ? "; written with a replacement character" : "; shown with a replacement character";
    std::size_t kept = 0;
    std::string problem;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        progress.Step("converting code pages", i, entries.size());
        Entry& entry = entries[i];
        const std::size_t number = numbers ? (*numbers)[i] : i + 1;
        if (!carry(entry.path, problem)) {
            warnings.AtEntry(number, "the path holds " + problem + (leaveOut ? "; entry left out" : replaced));
            if (leaveOut) continue;
        }
        if (!entry.title.empty() && !carry(entry.title, problem)) {
            warnings.AtEntry(number, "the title holds " + problem + replaced);
        }
        if (!entry.attributes.empty() && !carry(entry.attributes, problem)) {
            warnings.AtEntry(number, "the #EXTINF attributes hold " + problem + replaced);
        }
        for (std::string& directive : entry.directives) {
            if (!carry(directive, problem)) warnings.AtEntry(number, "a directive line holds " + problem + replaced);
        }
        if (kept != i) {
            entries[kept] = std::move(entry);
            if (numbers) (*numbers)[kept] = (*numbers)[i];
        }
        ++kept;
    }
    entries.resize(kept);
    if (numbers) numbers->resize(kept);
}

}  // namespace w7p::cli
