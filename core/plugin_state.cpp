#include "core/plugin_state.h"

namespace w7p {

void Clear(PluginState& state) noexcept {
    state.path = HostString();
    state.title = HostString();
    state.saveText = HostString();
    state.saveCapacity = 0;
    state.duration = -1;
    // Every playlist starts with the counters in step.
    state.titleCount = state.pathCount;
}

}  // namespace w7p
