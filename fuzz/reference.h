#pragma once
// Plain reference versions of the core's conversions, written straight from their rules and
// built differently on purpose, for the fuzzers to check the core against.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "text.h"

namespace w7p::fuzz {

// A duration text as a signed 32-bit number, or none.
std::optional<std::int32_t> ReferenceInteger(std::string_view text);

// The text after the last "\" or ":" that is a character of its own.
std::string_view ReferenceFileName(std::string_view text, const LeadBytes& leadBytes);

// The reader's path line rule.
bool ReferencePathLine(std::string_view line);

// A text shown in a failure message, bytes outside printable ASCII as \xNN.
std::string Shown(std::string_view bytes);

// Reports a mismatch and aborts, which libFuzzer records as a crash with its input.
[[noreturn]] inline void Mismatch(const std::string& what) {
    std::fprintf(stderr, "MISMATCH: %s\n", what.c_str());
    std::abort();
}

}  // namespace w7p::fuzz
