#pragma once
// Plain reference versions of the core's conversions, written straight from their rules and
// built differently on purpose, for the fuzzers to check the core against.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "core/text.h"

namespace w7p::fuzz {

// A duration text as a signed 32-bit number, or none.
std::optional<std::int32_t> ReferenceInteger(std::string_view text);

// The text after the last "\" or ":" that is a character of its own.
std::string_view ReferenceFileName(std::string_view text, const LeadBytes& leadBytes);

// The reader's path line rule.
bool ReferencePathLine(std::string_view line);

// The reader's state, on plain strings.
struct ReferenceState {
    std::string path, title;
    std::int32_t duration = 0;
    std::uint32_t pathCount = 0, titleCount = 0;
};

// The reader's rules for one line, one after another. Returns the duration text that does
// not convert, and then leaves the state alone.
std::optional<std::string> ReferenceReadLine(ReferenceState& state, std::string_view line, std::string_view ext,
                                             bool strip, bool tags, const LeadBytes& leadBytes);
void ReferenceClear(ReferenceState& state);

// A text shown in a failure message, bytes outside printable ASCII as \xNN.
std::string Shown(std::string_view bytes);

// Reports a mismatch and aborts, which libFuzzer records as a crash with its input.
[[noreturn]] inline void Mismatch(const std::string& what) {
    std::fprintf(stderr, "MISMATCH: %s\n", what.c_str());
    std::abort();
}

}  // namespace w7p::fuzz
