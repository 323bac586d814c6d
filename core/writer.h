#pragma once
// The saving half: one entry at a time appended to the state's save text.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/date_text.h"
#include "core/plugin_state.h"
#include "core/text.h"

namespace w7p {

// The info line's date is the moment that clock gives, rendered with dateSettings.
struct WriterEnv {
    LowerCaseFn lower;
    const DateSettings* dateSettings;
    ClockFn clock;
};

// The decimal text of d, whatever the locale.
std::string DurationText(std::int32_t d);

// Appends the entry's tag line (for a tag title) and its path text, with the header and
// info lines in front of the first entry accepted since load. On OutOfMemoryError the
// state is exactly as before the call.
void WriteEntry(PluginState& state, std::string_view pathText, std::string_view titleText,
                std::string_view extension, const WriterEnv& env);

}  // namespace w7p
