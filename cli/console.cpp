#include "console.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cstdlib>

namespace w7p::cli {
namespace {

// Wide (two-column) characters of East Asian scripts, roughly as terminals draw them.
bool IsWide(std::uint32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF && c != 0x303F) ||
           (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
           (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1FAFF) ||
           (c >= 0x20000 && c <= 0x3FFFD);
}

bool IsCombining(std::uint32_t c) {
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x20D0 && c <= 0x20FF) ||
           (c >= 0xFE20 && c <= 0xFE2F) || c == 0x200B || c == 0x200D;
}

}  // namespace

void UseBinaryOutput() {
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

void Output::Flush() {
    if (!text_.empty()) std::fwrite(text_.data(), 1, text_.size(), stdout);
    text_.clear();
    std::fflush(stdout);
}

// The launcher runs the program with pipes in place of a terminal, since Wine would put a
// console of its own in between; it says so in W7P_STDERR_IS_TERMINAL.
Progress::Progress()
    : enabled_(_isatty(_fileno(stderr)) || (std::getenv("W7P_STDERR_IS_TERMINAL") &&
                                           std::string_view(std::getenv("W7P_STDERR_IS_TERMINAL")) == "1")),
      start_(GetTickCount64()) {}

void Progress::Draw(const char* what, std::size_t done, std::size_t total) {
    const std::uint64_t now = GetTickCount64();
    if (now - start_ < 1000 || now - last_ < 100) return;
    last_ = now;
    const unsigned percent = total ? static_cast<unsigned>(static_cast<std::uint64_t>(done) * 100 / total) : 0;
    std::fprintf(stderr, "\rw7p: %s %u%%\x1b[K", what, percent);
    shown_ = true;
}

void Progress::Done() {
    if (shown_) std::fputs("\r\x1b[K", stderr);
    shown_ = false;
}

void PrintWarnings(std::string_view file, const std::vector<Warning>& warnings) {
    std::string text;
    for (const Warning& w : warnings) {
        text.append(file);
        if (w.line) {
            text.append(":").append(std::to_string(w.line));
        } else if (w.entry) {
            text.append(": entry ").append(std::to_string(w.entry));
        }
        text.append(": ").append(w.message).append("\n");
    }
    std::fwrite(text.data(), 1, text.size(), stderr);
}

std::size_t AppendCell(std::string* out, std::string_view text) {
    std::size_t width = 0;
    for (std::size_t i = 0; i < text.size();) {
        // Printable ASCII, most of any playlist, goes over in runs.
        std::size_t run = i;
        while (run < text.size() && text[run] >= 0x20 && text[run] < 0x7F) ++run;
        if (run > i) {
            if (out) out->append(text.substr(i, run - i));
            width += run - i;
            i = run;
            continue;
        }
        const unsigned char b = static_cast<unsigned char>(text[i]);
        const std::size_t n = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        std::uint32_t c = n == 1 ? b : b & (0x7F >> n);
        for (std::size_t k = 1; k < n && i + k < text.size(); ++k) c = c << 6 | (text[i + k] & 0x3F);
        // C0 and C1 controls and DEL: a title must not move the cursor or switch colours.
        if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) {
            if (out) out->push_back('?');
            width += 1;
        } else {
            if (out) out->append(text.substr(i, n));
            width += IsCombining(c) ? 0 : IsWide(c) ? 2 : 1;
        }
        i += n;
    }
    return width;
}

}  // namespace w7p::cli
