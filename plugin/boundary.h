#pragma once
// What every export shares: the module's state, the system services the core is
// handed, and the way a failure leaves the module.
#include <cstdint>
#include <optional>

#include "failure.h"
#include "plugin_state.h"
#include "reader.h"
#include "writer.h"

namespace w7p {

// Never destroyed by the runtime (see boundary.cpp): DllMain releases its texts.
extern PluginState& g_state;
extern ReaderEnv g_readerEnv;
extern WriterEnv g_writerEnv;

// Reads the locale-dependent settings; called once while the module loads.
void ReadSystemSettings();

// Runs body, turning every C++ exception into the failure the host is to get.
// Whatever body held is released by the time this returns.
template <class Body>
std::optional<Failure> Run(Body&& body) noexcept {
    try {
        body();
        return std::nullopt;
    } catch (...) {
        return CurrentFailure();
    }
}

// Raises the failure to the host as the documented Windows exception; returns for none.
void RaiseToHost(const std::optional<Failure>& failure);

// An 8-bit flag or index in a 32-bit slot: only its lowest byte counts.
inline bool IsOne(std::uint32_t slot) { return (slot & 0xFF) == 1; }

// Gives the host the reference that text holds (a state field passed here gives one more
// reference to it): stored first, then the variable's old value released.
inline void HandOut(char** variable, HostString text) noexcept {
    char* old = *variable;
    *variable = text.Detach();
    ReleaseRef(old);
}

}  // namespace w7p
