#pragma once
// What every export shares: the module's state, the system services the core is
// handed, and the way a failure leaves the module.
#include <atomic>
#include <cstdint>
#include <optional>

#include "core/failure.h"
#include "core/plugin_state.h"
#include "core/reader.h"
#include "core/writer.h"

namespace w7p {

// Never destroyed by the runtime (see boundary.cpp): DllMain releases its texts.
extern PluginState& g_state;
extern ReaderEnv g_readerEnv;
extern WriterEnv g_writerEnv;

// Reads the locale-dependent settings; called once while the module loads.
void ReadSystemSettings();

// One call at a time. Every export but BMK_PL_Count and BMK_PL_Time (which only read a
// number) takes the plug-in for its call with one atomic exchange; a call that overlaps
// it, from another thread, is refused before it touches anything. No lock and no thread
// storage: a lock could hang a host that calls back in, and thread storage is what the
// runtime could not give back at unload. The runtime's exception record relies on this
// too (runtime.cpp).
extern std::atomic<bool> g_inCall;
// Raises the refusal of an overlapping call to the host (EConcurrentCall).
[[noreturn]] void RefuseOverlappingCall();
inline void EnterCall() {
    if (g_inCall.exchange(true, std::memory_order_acquire)) RefuseOverlappingCall();
}
inline void LeaveCall() noexcept { g_inCall.store(false, std::memory_order_release); }

// Runs body, turning every C++ exception into the failure the host is to get.
// Whatever body held is released by the time this returns.
template <class Body>
std::optional<RaisedFailure> Run(Body&& body) noexcept {
    try {
        body();
        return std::nullopt;
    } catch (...) {
        return CurrentFailure();
    }
}

// Ends the call that EnterCall began with failure: raises it to the host as the
// documented Windows exception, letting the next call in once its texts are taken.
[[noreturn]] void RaiseToHost(const RaisedFailure& failure);
// Ends the call that EnterCall began; returns only when there was no failure.
inline void EndCall(const std::optional<RaisedFailure>& failure) {
    if (failure) RaiseToHost(*failure);
    LeaveCall();
}

// An 8-bit flag or index in a 32-bit slot: only its lowest byte counts.
inline bool IsOne(std::uint32_t slot) { return (slot & 0xFF) == 1; }

// A text the host lends for the length of a call. The host holds its own reference
// throughout, so the call takes none: it works under the host's and gives nothing back.
class Lent {
public:
    explicit Lent(char* chars) noexcept : text_(HostString::Adopt(chars)) {}
    ~Lent() { text_.Detach(); }
    Lent(const Lent&) = delete;
    Lent& operator=(const Lent&) = delete;
    const HostString& text() const noexcept { return text_; }

private:
    HostString text_;
};

// Gives the host the reference that text holds (a state field passed here gives one more
// reference to it): stored first, then the variable's old value released.
inline void HandOut(char** variable, HostString text) noexcept {
    char* old = *variable;
    *variable = text.Detach();
    ReleaseRef(old);
}

}  // namespace w7p
