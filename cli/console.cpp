#include "cli/console.h"

#include <cerrno>
#include <cstring>

namespace w7p::cli {

void Output::Flush() {
    errno = 0;
    const bool written = text_.empty() || std::fwrite(text_.data(), 1, text_.size(), stdout) == text_.size();
    text_.clear();
    if (written && std::fflush(stdout) == 0) return;
    // Nothing more can reach the reader. A reader that went away (a closed pipe, which Wine
    // reports as EINVAL) knows it.
    if (errno != EPIPE && errno != EINVAL) std::fprintf(stderr, "w7p: cannot write the output: %s\n", std::strerror(errno));
    std::fflush(stderr);
    EndProcess(2);
}

Progress::Progress() : enabled_(StderrIsTerminal()), start_(Milliseconds()) {}

void Progress::Draw(const char* what, std::size_t done, std::size_t total) {
    const std::uint64_t now = Milliseconds();
    if (now - start_ < 1000 || now - last_ < 100) return;
    last_ = now;
    // Work of no known size (a walk through folders) says how far it has got itself.
    if (total == 0) {
        std::fprintf(stderr, "\rw7p: %s\x1b[K", what);
    } else {
        const auto percent = static_cast<unsigned>(static_cast<std::uint64_t>(done) * 100 / total);
        std::fprintf(stderr, "\rw7p: %s %u%%\x1b[K", what, percent);
    }
    std::fflush(stderr);  // on a pipe, as the launcher gives it, stderr is buffered
    shown_ = true;
}

void Progress::Done() {
    if (shown_) {
        std::fputs("\r\x1b[K", stderr);
        std::fflush(stderr);
    }
    shown_ = false;
}

std::string WithCommas(std::uint64_t number) {
    std::string digits = std::to_string(number);
    for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
    return digits;
}

namespace {

// The length of the UTF-8 character at the start of text, or 0 when it is none.
std::size_t CharacterLength(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                       : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
    if (length == 0 || length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
    }
    // Overlong forms, surrogates and code points past U+10FFFF.
    if ((lead == 0xE0 && byte(1) < 0xA0) || (lead == 0xED && byte(1) >= 0xA0) || (lead == 0xF0 && byte(1) < 0x90) ||
        (lead == 0xF4 && byte(1) >= 0x90)) {
        return 0;
    }
    return length;
}

// Appends text made printable until out has grown by at most room bytes; returns how many
// bytes of text that took.
std::size_t AppendPrintable(std::string& out, std::string_view text, std::size_t room) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const std::size_t limit = out.size() + room;
    std::size_t at = 0;
    while (at < text.size() && out.size() < limit) {
        const unsigned char c = static_cast<unsigned char>(text[at]);
        const std::size_t length = CharacterLength(text.substr(at));
        if (length == 2 && c == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0) {
            out.append("\\u00").push_back(kHex[static_cast<unsigned char>(text[at + 1]) >> 4]);
            out.push_back(kHex[text[at + 1] & 0xF]);
        } else if (length == 0 || c < 0x20 || c == 0x7F) {
            out.append("\\x").push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0xF]);
        } else {
            out.append(text.substr(at, length));
        }
        at += length ? length : 1;
    }
    return at;
}

// Where a text shown whole would take more than a few lines of a terminal.
constexpr std::size_t kShownHead = 300, kShownTail = 60;

}  // namespace

std::string Printable(std::string_view text) {
    std::string out;
    const std::size_t used = AppendPrintable(out, text, kShownHead + kShownTail + 40);
    if (used == text.size()) return out;
    out.clear();
    AppendPrintable(out, text, kShownHead);
    // The end starts at a character, so that no character shows as bytes for the cut alone.
    std::size_t tail = text.size() - kShownTail;
    while (tail < text.size() && (static_cast<unsigned char>(text[tail]) & 0xC0) == 0x80) ++tail;
    out.append(" \xE2\x80\xA6 (cut: " + WithCommas(text.size()) + " bytes in all) \xE2\x80\xA6 ");
    AppendPrintable(out, text.substr(tail), std::string::npos - out.size());
    return out;
}

void PrintWarnings(std::string_view file, const std::vector<Warning>& warnings) {
    const std::string shownFile = Printable(file);
    std::string text;
    for (const Warning& w : warnings) {
        text.append(shownFile);
        if (w.line) {
            text.append(":").append(std::to_string(w.line));
        } else if (w.entry) {
            text.append(": entry ").append(std::to_string(w.entry));
        }
        text.append(": ").append(Printable(w.message)).append("\n");
    }
    std::fwrite(text.data(), 1, text.size(), stderr);
}

}  // namespace w7p::cli
