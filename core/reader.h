#pragma once
// The loading half: one playlist line at a time into the current entry of the state.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/failure.h"
#include "core/host_string.h"
#include "core/plugin_state.h"
#include "core/text.h"

namespace w7p {

struct ReaderEnv {
    LowerCaseFn lower;
    const LeadBytes* leadBytes;
};

// The text after the last "\" or ":" of text; a delimiter that is the trail byte of a
// double-byte character does not count.
std::string_view FileNamePart(std::string_view text, const LeadBytes& leadBytes);

// True when the reader takes line for a path line.
bool IsPathLine(std::string_view line);

// Updates the state from one line. On a ConvertError or OutOfMemoryError the state is
// exactly as before the call.
void ReadLine(PluginState& state, const HostString& line, std::string_view extension, bool stripExt,
              bool useTags, const ReaderEnv& env);

}  // namespace w7p
