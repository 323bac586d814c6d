#include "plugin/boundary.h"

#include <windows.h>

#include "plugin/date_settings.h"
#include "w7p_plugin.h"

namespace w7p {

static_assert(kMaxTextLength == W7P_TEXT_MAX_LENGTH, "the core and the hosts' header take texts of one length");

namespace {

// The runtime's destructors run after DllMain, when the shared heap has been left or, at
// process exit, when the host's manager may be gone already. So the state is never
// destroyed: DllMain releases its texts at unload and leaves them to the process at exit.
union StateStorage {
    PluginState state;
    constexpr StateStorage() : state() {}
    ~StateStorage() {}
};
StateStorage g_storage;

LeadBytes g_leadBytes;
DateSettings g_dateSettings;

void LowerCase(char* bytes, std::size_t n) { CharLowerBuffA(bytes, static_cast<DWORD>(n)); }

}  // namespace

PluginState& g_state = g_storage.state;
std::atomic<bool> g_inCall{false};
ReaderEnv g_readerEnv{LowerCase, &g_leadBytes};
WriterEnv g_writerEnv{LowerCase, &g_dateSettings, CurrentLocalTime};

void ReadSystemSettings() {
    g_leadBytes = CodePageLeadBytes(CP_ACP);
    g_dateSettings = ReadDateSettings();
}

void RefuseOverlappingCall() {
    static const char className[] = "EConcurrentCall", message[] =
        "Another call into the plug-in is running: it serves one call at a time";
    // Nothing of the running call's is touched: its message may be on its way out.
    const ULONG_PTR args[3] = {reinterpret_cast<ULONG_PTR>(className), reinterpret_cast<ULONG_PTR>(message),
                               sizeof message - 1};
    RaiseException(W7P_EXCEPTION_CODE, EXCEPTION_NONCONTINUABLE, 3, args);
    __builtin_unreachable();
}

void RaiseToHost(const RaisedFailure& failure) {
    // The length too: a duration text may hold a zero byte, which would cut the message short.
    const ULONG_PTR args[3] = {reinterpret_cast<ULONG_PTR>(failure.className),
                               reinterpret_cast<ULONG_PTR>(failure.message), failure.length};
    LeaveCall();
    RaiseException(W7P_EXCEPTION_CODE, EXCEPTION_NONCONTINUABLE, 3, args);
    __builtin_unreachable();
}

}  // namespace w7p
