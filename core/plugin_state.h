#pragma once
// The one module-wide record that the exports work on between calls.
#include <cstdint>

#include "core/host_string.h"

namespace w7p {

struct PluginState {
    HostString path;
    HostString title;
    HostString saveText;
    std::int32_t pathCount = 0;
    std::int32_t titleCount = 0;
    std::int32_t saveCount = 0;
    std::int32_t duration = 0;
    // Room for characters in saveText's block; meaningful while the state holds its only reference.
    std::uint32_t saveCapacity = 0;
};

// Empties the three texts, sets duration to -1 and puts titleCount level with pathCount.
void Clear(PluginState& state) noexcept;

// The counters are compared for equality only, so they wrap rather than overflow.
inline std::int32_t Next(std::int32_t counter) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(counter) + 1u);
}

}  // namespace w7p
