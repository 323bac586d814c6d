#include "boundary.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "date_settings.h"
#include "w7p_plugin.h"

namespace w7p {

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

// Module memory, not the shared heap: the message must survive a shared heap that is full.
std::string g_message;
char g_fallbackMessage[256];
const char* g_messageText = "";
std::size_t g_messageLength = 0;

}  // namespace

PluginState& g_state = g_storage.state;
std::atomic<bool> g_inCall{false};
ReaderEnv g_readerEnv{LowerCase, &g_leadBytes};
WriterEnv g_writerEnv{LowerCase, [] { return CurrentDateText(g_dateSettings); }};

void ReadSystemSettings() {
    g_leadBytes = CodePageLeadBytes(CP_ACP);
    g_dateSettings = ReadDateSettings();
}

void KeepConvertMessage(const std::string& text) noexcept {
    static const char suffix[] = "' is not a valid integer value";
    try {
        g_message.clear();
        g_message.reserve(1 + text.size() + sizeof suffix);
        g_message += '\'';
        g_message += text;
        g_message += suffix;
        g_messageText = g_message.c_str();
        g_messageLength = g_message.size();
    } catch (...) {
        // Too little memory even for the message: keep what fits.
        std::snprintf(g_fallbackMessage, sizeof g_fallbackMessage, "'%.200s%s", text.c_str(), suffix);
        g_messageText = g_fallbackMessage;
        g_messageLength = std::strlen(g_fallbackMessage);
    }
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

void RaiseToHost(Failure failure) {
    const char* className = "EConvertError";
    if (failure == Failure::OutOfMemory) {
        className = "EOutOfMemory";
        g_messageText = "Out of memory";
        g_messageLength = std::strlen(g_messageText);
    }
    // The length too: a duration text may hold a zero byte, which would cut the message short.
    const ULONG_PTR args[3] = {reinterpret_cast<ULONG_PTR>(className), reinterpret_cast<ULONG_PTR>(g_messageText),
                               g_messageLength};
    LeaveCall();
    RaiseException(W7P_EXCEPTION_CODE, EXCEPTION_NONCONTINUABLE, 3, args);
    __builtin_unreachable();
}

}  // namespace w7p
