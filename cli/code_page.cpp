#include "cli/code_page.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>

#include "disk/name_keys.h"
#include "formats/utf8.h"

namespace w7p::cli {
namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

// Windows's ANSI pages read each byte that they leave undefined (0x81, 0x8D, 0x8F, 0x90 and
// 0x9D in 1252) as the C1 control of the same number, and their check lets it pass.
bool HasUndefinedBytes(unsigned cp) { return cp == 874 || (cp >= 1250 && cp <= 1258); }

// The bytes 0x80 to 0x9F that cp reads as the C1 control of the same number: no character.
const std::array<bool, 256>& UndefinedBytes(unsigned cp) {
    static std::map<unsigned, std::array<bool, 256>> known;
    auto [at, added] = known.try_emplace(cp);
    if (added) {
        std::string utf8;
        for (int b = 0x80; b <= 0x9F; ++b) {
            const char byte = static_cast<char>(b);
            at->second[b] = DecodeAsWindows(cp, std::string_view(&byte, 1), utf8) && utf8 == std::string{'\xC2', byte};
        }
    }
    return at->second;
}

// Each undefined byte's C1 control in utf8 becomes U+FFFD; true when there was one.
bool ReplaceUndefined(unsigned cp, std::string_view bytes, std::string& utf8) {
    const std::array<bool, 256>& undefined = UndefinedBytes(cp);
    bool any = false;
    for (char c : bytes) any = any || undefined[static_cast<unsigned char>(c)];
    if (!any) return false;
    std::string shown;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        if (utf8[i] == '\xC2' && i + 1 < utf8.size() && undefined[static_cast<unsigned char>(utf8[i + 1])]) {
            shown.append(kReplacement);
            ++i;
        } else {
            shown.push_back(utf8[i]);
        }
    }
    utf8.swap(shown);
    return true;
}

// utf8 with each four-byte character (beyond the Basic Multilingual Plane) as U+FFFD.
bool CollapseBeyondPlane(std::string_view utf8, std::string& collapsed) {
    collapsed.clear();
    bool any = false;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        if (lead >= 0xF0 && lead <= 0xF4 && i + 3 < utf8.size()) {
            collapsed.append(kReplacement);
            i += 3;
            any = true;
        } else {
            collapsed.push_back(utf8[i]);
        }
    }
    return any;
}

}  // namespace

bool DecodeCodePage(unsigned cp, std::string_view bytes, std::string& utf8) {
    const bool valid = DecodeAsWindows(cp, bytes, utf8);
    if (HasUndefinedBytes(cp) && ReplaceUndefined(cp, bytes, utf8)) return false;
    return valid;
}

bool EncodeCodePage(unsigned cp, std::string_view utf8, std::string& bytes) {
    if (EncodeAsWindows(cp, utf8, bytes)) return true;
    std::string collapsed;
    // UTF-8 holds every character: what failed there is no valid UTF-8.
    if (cp != kUtf8CodePage && CollapseBeyondPlane(utf8, collapsed)) EncodeAsWindows(cp, collapsed, bytes);
    return false;
}

const char* CodePageProblem(unsigned cp) {
    constexpr const char* kNoAscii = "a code page that does not keep ASCII as it is, which W7P needs";
    if (cp == kUtf8CodePage) return nullptr;
    // US-ASCII takes any byte and drops its high bit, so no loss would show.
    if (cp == 20127) return "US-ASCII, which drops the high bit of every other byte without a word";
    const CodePage* listed = ListedCodePage(cp);
    if (listed && !listed->keepsAscii) return kNoAscii;
    // Whatever else a system takes would work on one program alone.
    if (!listed || !SystemHasCodePage(cp)) return "not a code page that w7p can convert without loss going unnoticed";
    // The plug-in finds its marker, colons, backslashes and dots as ASCII bytes.
    if (!KeepsAscii(cp)) return kNoAscii;
    return nullptr;
}

std::string Utf8FromCodePage(unsigned cp, std::string_view bytes) {
    std::string utf8;
    DecodeCodePage(cp, bytes, utf8);
    return utf8;
}

bool KeepsAscii(unsigned cp) {
    char bytes[128];
    for (int i = 0; i < 128; ++i) bytes[i] = static_cast<char>(i);
    const std::string_view ascii(bytes, 128);
    std::string utf8, back;
    return DecodeCodePage(cp, ascii, utf8) && utf8 == ascii && EncodeCodePage(cp, utf8, back) && back == ascii;
}

namespace {

// A character that can join the one before it, as the letters of a word do; ASCII
// punctuation and blanks, and the separators of paths, end a word.
bool InWord(std::string_view utf8, std::size_t at) {
    const auto c = static_cast<unsigned char>(utf8[at]);
    return c >= 0x80 || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

bool EncodeComposing(unsigned cp, std::string_view utf8, std::string& bytes, std::string& composed) {
    composed.clear();
    if (EncodeCodePage(cp, utf8, bytes)) return true;
    if (IsAscii(utf8) || !IsUtf8(utf8)) return false;
    composed = disk::ComposedText(utf8);
    if (composed == utf8) return false;
    return EncodeCodePage(cp, composed, bytes);
}

std::string FirstUnheld(unsigned cp, std::string_view utf8) {
    std::string bytes;
    for (std::size_t i = 0; i < utf8.size();) {
        const std::size_t start = i;
        const std::optional<char32_t> c = NextCodePoint(utf8, i);
        if (c && EncodeCodePage(cp, utf8.substr(start, i - start), bytes)) continue;
        // The word that holds it: a combining mark alone would show as nothing, or on the quote.
        std::size_t from = start, to = i;
        while (from > 0 && InWord(utf8, from - 1)) --from;
        while (to < utf8.size() && InWord(utf8, to)) ++to;
        char code[16];
        std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c.value_or(0xFFFD)));
        return "\"" + std::string(utf8.substr(from, to - from)) + "\": " + code;
    }
    return "a character";
}

bool RecodeText(std::string& text, unsigned from, unsigned to) {
    std::string utf8;
    const bool decoded = DecodeCodePage(from, text, utf8);
    if (to == kUtf8CodePage) {
        text.swap(utf8);
        return decoded;
    }
    std::string composed;
    const bool held = EncodeComposing(to, utf8, text, composed);
    return decoded && held;
}

namespace {

// The UTF-8 of each byte of a code page that reads as a character on its own, found once
// through the system, so that a text of such bytes decodes without a call into the system
// for each of a million titles. A byte that does not (a lead byte, a byte that is no
// text) has none, and a text that holds one is left to the system. Hebrew (1255) and
// Vietnamese (1258) are left to it whole: they have combining marks, which a system may
// join to the letter before them.
class ByteTable {
public:
    explicit ByteTable(unsigned cp) {
        if (cp == kUtf8CodePage || cp == 1255 || cp == 1258) return;
        std::string utf8;
        for (int b = 0; b < 256; ++b) {
            const char byte = static_cast<char>(b);
            if (DecodeCodePage(cp, std::string_view(&byte, 1), utf8) && !utf8.empty() && utf8.size() <= 4) {
                std::memcpy(utf8_[b], utf8.data(), utf8.size());
                length_[b] = static_cast<std::uint8_t>(utf8.size());
                any_ = any_ || b >= 0x80;
            }
        }
    }
    // False, with utf8 spoilt, when some byte of text has no entry.
    bool Decode(std::string_view text, std::string& utf8) const {
        if (!any_) return false;  // UTF-8 and the code pages left to the system: no room made for nothing
        utf8.resize(4 * text.size());
        char* out = utf8.data();
        for (const char c : text) {
            const auto b = static_cast<unsigned char>(c);
            if (length_[b] == 0) return false;
            std::memcpy(out, utf8_[b], 4);
            out += length_[b];
        }
        utf8.resize(static_cast<std::size_t>(out - utf8.data()));
        return true;
    }

private:
    char utf8_[256][4] = {};
    std::uint8_t length_[256] = {};
    bool any_ = false;  // some byte beyond ASCII has an entry: the table is worth asking
};

// Carries texts from one code page to another for Recode.
class Carrier {
public:
    Carrier(unsigned from, unsigned to)
        : from_(from), to_(to), asciiStays_(KeepsAscii(from) && KeepsAscii(to)), table_(from) {}
    // True when the text needs no change at all: ASCII that both keep, or UTF-8 that stays UTF-8.
    bool Stays(std::string_view text) const {
        return (asciiStays_ && IsAscii(text)) || (from_ == kUtf8CodePage && to_ == kUtf8CodePage && IsUtf8(text));
    }
    // The text carried over; true when it came over unchanged in meaning, else what went
    // wrong goes into problem.
    bool Carry(std::string_view text, std::string& out, std::string& problem) {
        std::string& utf8 = to_ == kUtf8CodePage ? out : utf8_;
        if (!table_.Decode(text, utf8) && !DecodeCodePage(from_, text, utf8)) {
            problem = "bytes that are no text in " + CodePageName(from_);
            if (to_ != kUtf8CodePage) EncodeCodePage(to_, utf8, out);
            return false;
        }
        if (to_ != kUtf8CodePage && !EncodeComposing(to_, utf8, out, composed_)) {
            problem = FirstUnheld(to_, composed_.empty() ? utf8 : composed_) + ", which " + CodePageName(to_) +
                      " cannot hold";
            return false;
        }
        return true;
    }
    bool Carry(std::string& text, std::string& problem) {
        if (Stays(text)) return true;
        const bool carried = Carry(text, bytes_, problem);
        // A copy of its own size: the room that the conversion took would stay with the entry.
        text = std::string(bytes_);
        return carried;
    }
    // A text that changes is kept in texts.
    bool Carry(std::string_view& text, std::string& problem, TextStore& texts) {
        if (Stays(text)) return true;
        const bool carried = Carry(text, bytes_, problem);
        text = texts.Keep(bytes_);
        return carried;
    }

private:
    unsigned from_, to_;
    bool asciiStays_;
    ByteTable table_;
    std::string utf8_, bytes_, composed_;
};

}  // namespace

void Recode(std::vector<Entry>& entries, unsigned from, unsigned to, BadPath badPath, WarningList& warnings,
            Progress& progress, TextStore& texts, std::vector<std::uint32_t>* numbers, std::vector<EntryExtras>* extras) {
    Carrier carrier(from, to);
    auto carry = [&](std::string_view& text, std::string& problem) { return carrier.Carry(text, problem, texts); };
    const bool leaveOut = badPath == BadPath::LeaveOut;
    const char* replaced = leaveOut ? "; written with a replacement character" : "; shown with a replacement character";
    std::string problem;
    KeepEntries(entries, numbers, extras, [&](std::size_t i, Entry& entry, EntryExtras* more) {
        progress.Step("converting code pages", i, entries.size());
        const std::size_t number = numbers ? (*numbers)[i] : i + 1;
        if (!carry(entry.path, problem)) {
            warnings.AtEntry(number, "the path holds " + problem + (leaveOut ? "; entry left out" : replaced),
                             leaveOut ? "pathNotHeld" : "pathReplaced");
            if (leaveOut) return false;
        }
        if (!entry.title.empty() && !carry(entry.title, problem)) {
            warnings.AtEntry(number, "the title holds " + problem + replaced, "titleReplaced");
        }
        for (Extra& extra : more ? std::span<Extra>(more->items) : std::span<Extra>()) {
            if (!carrier.Carry(extra.text, problem))
                warnings.AtEntry(number, std::string(extra.kind->holds) + " " + problem + replaced, "textReplaced");
        }
        return true;
    });
}

}  // namespace w7p::cli
