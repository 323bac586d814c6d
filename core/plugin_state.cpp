#include "plugin_state.h"

namespace w7p {

void Clear(PluginState& state) noexcept {
    state.Path = HostString();
    state.Title = HostString();
    state.SaveText = HostString();
    state.SaveCapacity = 0;
    state.Duration = -1;
}

}  // namespace w7p
