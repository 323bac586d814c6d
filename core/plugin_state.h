#pragma once
// The one module-wide record that the exports work on between calls.
#include <cstdint>

#include "host_string.h"

namespace w7p {

struct PluginState {
    HostString Path;
    HostString Title;
    HostString SaveText;
    std::int32_t PathCount = 0;
    std::int32_t TitleCount = 0;
    std::int32_t SaveCount = 0;
    std::int32_t Duration = 0;
    // Room for characters in SaveText's block; meaningful while the state holds its only reference.
    std::uint32_t SaveCapacity = 0;
};

// Empties the three texts, sets Duration to -1 and puts TitleCount level with PathCount.
void Clear(PluginState& state) noexcept;

// The counters are compared for equality only, so they wrap rather than overflow.
inline std::int32_t Next(std::int32_t counter) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(counter) + 1u);
}

}  // namespace w7p
