/*
 * Loads the plug-in DLL and wraps its exports so that a raised failure comes back as a PluginFault
 * and texts travel as HostString. PublishManager must run before Plugin::Load, since the plug-in
 * adopts the shared record while it loads. Every Plugin must be gone before WithdrawManager,
 * because unloading still frees texts through that manager.
 */
#include "host/plugin_host.h"

#include "windows/wide_text.h"

namespace w7p::host {
namespace {

W7pMemoryManager g_published{};
W7pSharedMemory* g_record = nullptr;

// SetMemoryManager gets these plain functions; each forwards to the stdcall pointer in
// g_published, which is null until PublishManager has filled it.
void* HostAlloc(std::uint32_t size) { return g_published.Alloc(size); }
void HostFree(void* block) { g_published.Free(block); }
void* HostRealloc(void* block, std::uint32_t size) { return g_published.Realloc(block, size); }

// Lends out's reference to the export as the host's variable, then takes back whatever
// the variable holds afterwards: the new text, or on failure the old one.
template <class Query>
std::optional<PluginFault> IntoVariable(HostString& out, Query call) {
    W7pText variable = out.Detach();
    std::optional<PluginFault> failure = Catching([&] { call(&variable); });
    out = HostString::Adopt(variable);
    return failure;
}

}  // namespace

static_assert(W7P_TEXT_MAX_LENGTH == kMaxTextLength, "one longest text for the header and the core");

std::optional<PluginFault> CatchPluginFailure(void (*fn)(void* context), void* context) {
    W7pFailure failure;
    if (!CallGuarded([&] { fn(context); }, failure)) return std::nullopt;
    // Both texts are copied here because they stay readable only until the next call into the
    // plug-in. The explicit length keeps a message whole when it holds a zero byte.
    return PluginFault{failure.className, std::string(failure.message, failure.length)};
}

const W7pMemoryManager& ProcessHeapManager() { return *W7pProcessHeapManager(); }

bool PublishManager(const W7pMemoryManager& manager) {
    W7pSharedMemory* record = W7pPublishMemoryManager(&manager);
    if (!record) return false;
    g_record = record;
    // Filled before SetMemoryManager, so that the first host text finds real functions behind
    // HostAlloc.
    g_published = manager;
    SetMemoryManager({HostAlloc, HostFree, HostRealloc});
    return true;
}

// g_published keeps its copy, so HostFree still works for texts that outlive the record. A second
// call does nothing, as the record is null by then.
void WithdrawManager() {
    W7pWithdrawMemoryManager(g_record);
    g_record = nullptr;
}

std::unique_ptr<Plugin> Plugin::Load(const std::wstring& path, std::string* error) {
    HMODULE module = LoadLibraryW(path.c_str());
    if (!module) {
        if (error) *error = SystemErrorText(GetLastError(), path);
        return nullptr;
    }
    W7pExports exports;
    if (const char* missing = W7pGetExports(module, &exports)) {
        FreeLibrary(module);
        // missing points to a literal compiled into the host, not into the DLL, so it is still
        // readable after FreeLibrary.
        if (error) *error = std::string("it lacks the export ") + missing;
        return nullptr;
    }
    return std::unique_ptr<Plugin>(new Plugin(module, exports));
}

Plugin::~Plugin() { FreeLibrary(module_); }

HostString Plugin::Fetch(void(__stdcall* out)(W7pText*)) {
    // Must start null: the export releases whatever the variable held before. Adopt then takes
    // over the one reference stored there.
    W7pText text = nullptr;
    out(&text);
    return HostString::Adopt(text);
}

std::optional<PluginFault> Plugin::In(const HostString& line, const HostString& extension, bool stripExt,
                                      bool useTags) {
    return Catching([&] { exports_.In(0, line.chars(), extension.chars(), stripExt, useTags); });
}

std::optional<PluginFault> Plugin::InSave(const HostString& pathText, const HostString& title,
                                      const HostString& extension) {
    return Catching([&] { exports_.InSave(0, pathText.chars(), title.chars(), extension.chars()); });
}

std::optional<PluginFault> Plugin::DllInfo(HostString& out) const { return IntoVariable(out, exports_.DllInfo); }
std::optional<PluginFault> Plugin::About(HostString& out) const { return IntoVariable(out, exports_.About); }
std::optional<PluginFault> Plugin::Info(HostString& out) const { return IntoVariable(out, exports_.Info); }

std::optional<PluginFault> Plugin::Ext(HostString& out, std::uint8_t format) const {
    return IntoVariable(out, [&](W7pText* variable) { exports_.Ext(variable, format); });
}

std::optional<PluginFault> Plugin::ExtInfo(HostString& out, std::uint8_t format) const {
    return IntoVariable(out, [&](W7pText* variable) { exports_.ExtInfo(variable, format); });
}

std::wstring ModulePath(HMODULE module) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        // A name that does not fit comes back cut to the buffer, with its full size.
        const DWORD n = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
        // A cut name returns n equal to the buffer size. For 300 characters, 260 comes back first,
        // the buffer doubles to 520, and the second call returns 300. A failed call returns 0 and
        // gives an empty path.
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

std::wstring ProgramFolder() {
    const std::wstring path = ModulePath(nullptr);
    // For "C:\Apps\w7p.exe" the last separator is at 7, so 8 characters remain: "C:\Apps\". With
    // no separator, npos + 1 wraps to 0 and the result is empty.
    return path.substr(0, path.find_last_of(L"\\/") + 1);
}

}  // namespace w7p::host
