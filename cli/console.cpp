#include "cli/console.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "formats/utf8.h"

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

namespace {

// The tests ask for the line at once (W7P_PROGRESS_AFTER_MS=0), so that they need no input
// large enough to take a second on a fast machine. Not for users: no help names it.
std::uint64_t ProgressDelay() {
    const char* told = std::getenv("W7P_PROGRESS_AFTER_MS");
    if (!told || !*told) return 1000;
    char* end = nullptr;
    const unsigned long long ms = std::strtoull(told, &end, 10);
    return *end == '\0' ? ms : 1000;
}

}  // namespace

Progress::Progress() : enabled_(StderrIsTerminal()), delay_(ProgressDelay()), start_(Milliseconds()) {}

void Progress::Draw(const char* what, std::size_t done, std::size_t total) {
    const std::uint64_t now = Milliseconds();
    if (now - start_ < delay_ || now - last_ < 100) return;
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

// Appends text made printable until out has grown by at most room bytes; returns how many
// bytes of text that took.
std::size_t AppendPrintable(std::string& out, std::string_view text, std::size_t room) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const std::size_t limit = out.size() + room;
    std::size_t at = 0;
    while (at < text.size() && out.size() < limit) {
        const unsigned char c = static_cast<unsigned char>(text[at]);
        std::size_t next = at;  // past the character, or one byte on from a byte that starts none
        const std::optional<char32_t> character = NextCodePoint(text, next);
        if (character && *character >= 0x80 && *character < 0xA0) {
            out.append("\\u00").push_back(kHex[*character >> 4]);
            out.push_back(kHex[*character & 0xF]);
        } else if (!character || c < 0x20 || c == 0x7F) {
            out.append("\\x").push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0xF]);
        } else {
            out.append(text.substr(at, next - at));
        }
        at = next;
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
