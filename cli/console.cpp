#include "console.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace w7p::cli {
namespace {

// The launcher runs the program with pipes in place of a terminal, since Wine would put a
// console of its own in between; it says so in W7P_STDERR_IS_TERMINAL.
bool StderrIsTerminal() {
    const char* told = std::getenv("W7P_STDERR_IS_TERMINAL");
    return _isatty(_fileno(stderr)) || (told && std::string_view(told) == "1");
}

}  // namespace

void UseBinaryOutput() {
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

void Output::Flush() {
    errno = 0;
    const bool written = text_.empty() || std::fwrite(text_.data(), 1, text_.size(), stdout) == text_.size();
    text_.clear();
    if (written && std::fflush(stdout) == 0) return;
    // Nothing more can reach the reader. A reader that went away (a closed pipe, which Wine
    // reports as EINVAL) knows it.
    if (errno != EPIPE && errno != EINVAL) std::fprintf(stderr, "w7p: cannot write the output: %s\n", std::strerror(errno));
    std::fflush(stderr);
    ExitProcess(2);
}

Progress::Progress() : enabled_(StderrIsTerminal()), start_(GetTickCount64()) {}

void Progress::Draw(const char* what, std::size_t done, std::size_t total) {
    const std::uint64_t now = GetTickCount64();
    if (now - start_ < 1000 || now - last_ < 100) return;
    last_ = now;
    const unsigned percent = total ? static_cast<unsigned>(static_cast<std::uint64_t>(done) * 100 / total) : 0;
    std::fprintf(stderr, "\rw7p: %s %u%%\x1b[K", what, percent);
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

}  // namespace w7p::cli
