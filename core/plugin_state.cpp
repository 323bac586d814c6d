#include "plugin_state.h"

namespace w7p {

void Clear(PluginState& state) noexcept {
    state.Path = HostString();
    state.Title = HostString();
    state.SaveText = HostString();
    state.SaveCapacity = 0;
    state.Duration = -1;
    // Every playlist starts with the counters in step.
    state.TitleCount = state.PathCount;
}

}  // namespace w7p
