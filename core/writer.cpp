/*
 * Appends one playlist entry per call to the save text. A title ending in a space brings a tag
 * line with the state's duration; any other title is left out and the path stands alone.
 */
#include "core/writer.h"

#include <charconv>
#include <limits>

#include "core/playlist_format.h"

namespace w7p {

std::string DurationText(std::int32_t d) {
    // The longest result, "-2147483648", has 11 characters, so to_chars cannot run out of room.
    char digits[12];
    auto end = std::to_chars(digits, digits + sizeof digits, d).ptr;
    return std::string(digits, end);
}

void WriteEntry(PluginState& state, std::string_view pathText, std::string_view titleText,
                std::string_view extension, const WriterEnv& env) {
    if (!IsFormatExtension(extension, env.lower)) return;
    const bool first = state.saveCount == 0;
    const std::string date = first ? SaveDateText(*env.dateSettings, env.clock()) : std::string();
    const bool tagged = EndsWithSpace(titleText);
    const std::string duration = tagged ? DurationText(state.duration) : std::string();
    // Unwanted pieces become empty views, so a single all-or-nothing Append serves every case.
    auto when = [](bool b, std::string_view s) { return b ? s : std::string_view(); };
    // Counted only after this succeeds: if it throws, the next entry still brings the header.
    Append(state.saveText, state.saveCapacity,
           {when(first, kHeaderLine), when(first, kInfoPrefix), date, when(first, kLineBreak),
            when(tagged, kTagMarker), duration, when(tagged, ","), when(tagged, titleText), when(tagged, kLineBreak),
            pathText});
    // Stops rather than wraps: a count back at 0 would bring the header lines again.
    if (state.saveCount != std::numeric_limits<std::int32_t>::max()) ++state.saveCount;
}

}  // namespace w7p
