#pragma once
// What goes to the screen: buffered output, the progress line and warnings.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "formats/playlist_formats.h"

namespace w7p::cli {

// stdout and stderr in binary mode, so that lines end in LF and nothing is recoded.
void UseBinaryOutput();
// Whether the progress line may be shown.
bool StderrIsTerminal();
// A steady clock's milliseconds.
std::uint64_t Milliseconds();
// Ends the program at once with status, without running what stands between it and exit.
[[noreturn]] void EndProcess(int status);

// Collects output and writes it in large pieces. When stdout takes no more, w7p ends with
// status 2, saying why unless the reader has closed the pipe.
class Output {
public:
    ~Output() { Flush(); }
    std::string& text() { return text_; }
    // Call after each piece: writes when enough has gathered.
    void FlushWhenFull() {
        if (text_.size() >= kPiece) Flush();
    }
    void Flush();

private:
    static constexpr std::size_t kPiece = 1 << 20;
    std::string text_;
};

// A line on stderr that tells how far long work has got: only when stderr is a terminal
// and only once the work has taken a second, then at most ten times a second.
class Progress final : public ProgressMeter {
public:
    Progress();
    ~Progress() override { Done(); }
    // Cheap enough to call for every line.
    void Step(const char* what, std::size_t done, std::size_t total) override {
        if (enabled_ && (++calls_ & 1023) == 0) Draw(what, done, total);
    }
    // For work that reports seldom (a piece of a file copied): drawn at once, at most ten
    // times a second, rather than at every 1,024th call.
    void Show(const char* what, std::size_t done, std::size_t total) {
        if (enabled_) Draw(what, done, total);
    }
    // Takes the line away again.
    void Done();
    // Whether a line is shown at all (standard error is a terminal).
    bool Enabled() const { return enabled_; }

private:
    void Draw(const char* what, std::size_t done, std::size_t total);
    bool enabled_;
    bool shown_ = false;
    std::uint32_t calls_ = 0;
    std::uint64_t delay_, start_, last_ = 0;
};

// 1,234,567.
std::string WithCommas(std::uint64_t number);

// A text as a terminal may show it: control characters (C0, DEL and C1) and bytes that are
// not UTF-8 written as \xNN (a C1 character in UTF-8 as \u0085), so that a file cannot
// move the cursor or change the colours; a text longer than a few lines keeps its start
// and its end, with the cut and the whole length said between them.
std::string Printable(std::string_view text);

// "FILE:LINE: message" for a line, "FILE: entry N: message" for an entry, "FILE: message"
// otherwise; the file name and the message each printable.
void PrintWarnings(std::string_view file, const std::vector<Warning>& warnings);

}  // namespace w7p::cli
