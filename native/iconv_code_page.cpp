#include "native/iconv_code_page.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "native/code_page_table.h"

#include "core/text.h"
#include "formats/utf8.h"

namespace w7p {
namespace {

using native::CodePageTable;
using native::CodePageTableFor;
using native::kNoChar;
using native::kUndefined;
using native::kUnheld;

constexpr std::uint32_t kReplacement = 0xFFFD;

// How many bytes from i on are ASCII: they stand for themselves in UTF-8 and in every code
// page that keeps ASCII, so they are copied as a run. Most of a playlist is ASCII.
std::size_t AsciiRun(std::string_view s, std::size_t i) { return AsciiPrefix(s.substr(i)); }

// The character of UTF-8 text at i, or kNoChar, and how many bytes it takes (see NextUtf8).
std::uint32_t NextUtf8Code(std::string_view s, std::size_t i, std::size_t& length) {
    return NextUtf8(s, i, length).value_or(kNoChar);
}

// The output is cleared before the input is read, so bytes must not be a view into utf8. Broken
// sequences each become U+FFFD and the scan goes on, so utf8 is valid even when the result is
// false.
bool DecodeUtf8(std::string_view bytes, std::string& utf8) {
    utf8.clear();
    bool valid = true;
    for (std::size_t i = 0, length; i < bytes.size(); i += length) {
        if ((length = AsciiRun(bytes, i)) != 0) {
            utf8.append(bytes.substr(i, length));
            continue;
        }
        const std::uint32_t code = NextUtf8Code(bytes, i, length);
        if (code == kNoChar) {
            valid = false;
            AppendUtf8(utf8, kReplacement);
        } else {
            utf8.append(bytes.substr(i, length));
        }
    }
    return valid;
}

}  // namespace

bool SystemHasCodePage(unsigned cp) { return cp == kUtf8CodePage || CodePageTableFor(cp); }

bool DecodeAsWindows(unsigned cp, std::string_view bytes, std::string& utf8) {
    if (cp == kUtf8CodePage) return DecodeUtf8(bytes, utf8);
    utf8.clear();
    const CodePageTable* table = CodePageTableFor(cp);
    if (!table) return false;  // a code page that the tables lack: nothing is text
    const CodePageTable& t = *table;
    utf8.reserve(bytes.size());
    bool valid = true;
    for (std::size_t i = 0; i < bytes.size();) {
        if (const std::size_t run = t.keepsAscii ? AsciiRun(bytes, i) : 0) {
            utf8.append(bytes.substr(i, run));
            i += run;
            continue;
        }
        const auto b = static_cast<unsigned char>(bytes[i]);
        std::uint32_t code;
        if (!t.lead.lead[b]) {
            code = t.decode[b];
            ++i;
        } else if (i + 1 < bytes.size() && bytes[i + 1] != '\0') {
            // Windows takes a lead byte and the byte after it as one, even when they name nothing.
            code = t.decode[b << 8 | static_cast<unsigned char>(bytes[i + 1])];
            i += 2;
        } else {
            code = kNoChar;
            ++i;
        }
        if (code == kNoChar || code & kUndefined) valid = false;
        AppendUtf8(utf8, code == kNoChar ? t.defaultChar : code & 0xFFFF);
    }
    return valid;
}

bool EncodeAsWindows(unsigned cp, std::string_view utf8, std::string& bytes) {
    bytes.clear();
    if (cp == kUtf8CodePage) return DecodeUtf8(utf8, bytes);
    const CodePageTable* table = CodePageTableFor(cp);
    if (!table) return false;
    const CodePageTable& t = *table;
    bytes.reserve(utf8.size());
    bool held = true;
    for (std::size_t i = 0, length; i < utf8.size(); i += length) {
        if ((length = t.keepsAscii ? AsciiRun(utf8, i) : 0) != 0) {
            bytes.append(utf8.substr(i, length));
            continue;
        }
        const std::uint32_t code = NextUtf8Code(utf8, i, length);
        const std::uint16_t index = code < 0x10000 ? t.encode[code] : kUnheld;
        if (index == kUnheld) {
            held = false;
            // Windows replaces each UTF-16 unit: a character beyond U+FFFF takes two.
            bytes.append(code != kNoChar && code >= 0x10000 ? 2 : 1, '?');
        } else {
            bytes += native::TableBytes(index);
        }
    }
    return held;
}

namespace native {

LeadBytes CodePageLeadBytes(unsigned cp) {
    const CodePageTable* table = CodePageTableFor(cp);
    return table ? table->lead : LeadBytes{};
}

// Fills the gaps in encode from decode. Entries already set stay, and where several codes read as
// one character the lowest wins, because index rises. Masking off the kUndefined flag lets
// private-use characters be written back as their bytes.
void CompleteTable(CodePageTable& t) {
    for (std::uint32_t index = 0; index < 0x10000; ++index) {
        const std::uint32_t code = t.decode[index];
        if (code != kNoChar && t.encode[code & 0xFFFF] == kUnheld) t.encode[code & 0xFFFF] = static_cast<std::uint16_t>(index);
    }
    t.keepsAscii = true;
    // Both directions must hold for all 128 codes, since decoding and encoding each skip the table
    // for ASCII runs.
    for (std::uint32_t b = 0; b < 0x80; ++b) t.keepsAscii = t.keepsAscii && t.decode[b] == b && t.encode[b] == b;
}

const CodePageTable* CodePageTableFor(unsigned cp) {
    static std::mutex mutex;
    static std::map<unsigned, std::unique_ptr<CodePageTable>> tables;
    if (!IsConvertedCodePage(cp)) return nullptr;
    // Held during the build too, so a second caller waits for a completed table and can then read
    // it without the lock.
    std::lock_guard<std::mutex> lock(mutex);
    auto [at, added] = tables.try_emplace(cp);
    // A failed build leaves a null entry, so it is not tried again. Entries are never erased,
    // which keeps returned pointers valid.
    if (added && (at->second = BuildCodePageTable(cp))) CompleteTable(*at->second);
    return at->second.get();
}

}  // namespace native
}  // namespace w7p
