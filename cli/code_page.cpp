#include "cli/code_page.h"

#include <cstring>

namespace w7p::cli {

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
    // True when the text needs no change at all.
    bool Stays(std::string_view text) const { return asciiStays_ && IsAscii(text); }
    // The text carried over; true when it came over unchanged in meaning, else what went
    // wrong goes into problem.
    bool Carry(std::string_view text, std::string& out, std::string& problem) {
        std::string& utf8 = to_ == kUtf8CodePage ? out : utf8_;
        if (!table_.Decode(text, utf8) && !DecodeCodePage(from_, text, utf8)) {
            problem = "bytes that are no text in " + CodePageName(from_);
            if (to_ != kUtf8CodePage) EncodeCodePage(to_, utf8, out);
            return false;
        }
        if (to_ != kUtf8CodePage && !EncodeCodePage(to_, utf8, out)) {
            problem = FirstUnheld(to_, utf8) + ", which " + CodePageName(to_) + " cannot hold";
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
    std::string utf8_, bytes_;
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
            warnings.AtEntry(number, "the path holds " + problem + (leaveOut ? "; entry left out" : replaced));
            if (leaveOut) return false;
        }
        if (!entry.title.empty() && !carry(entry.title, problem)) {
            warnings.AtEntry(number, "the title holds " + problem + replaced);
        }
        for (Extra& extra : more ? std::span<Extra>(more->items) : std::span<Extra>()) {
            if (!carrier.Carry(extra.text, problem)) warnings.AtEntry(number, std::string(extra.kind->holds) + " " + problem + replaced);
        }
        return true;
    });
}

}  // namespace w7p::cli
