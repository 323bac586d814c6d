#pragma once
// Our host side of the plug-in: loads BMK_PL_W7P.dll, publishes a memory manager, calls
// the exports through typed stdcall pointers and turns a raised failure into a value.
#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/failure.h"
#include "core/host_string.h"
#include "w7p.hpp"
#include "w7p_plugin.h"

namespace w7p::host {

// Calls fn(context); if it raises the plug-in's exception, the call is abandoned and the
// failure returned. Other exceptions pass on untouched.
std::optional<PluginFault> CatchPluginFailure(void (*fn)(void* context), void* context);

template <class F>
std::optional<PluginFault> Catching(F&& f) {
    return CatchPluginFailure([](void* c) { (*static_cast<F*>(c))(); }, &f);
}

// A manager on the process heap.
const W7pMemoryManager& ProcessHeapManager();

// Makes manager the one the host's own texts use and publishes it for the plug-in. Once
// per process; returns false when the shared address is taken.
bool PublishManager(const W7pMemoryManager& manager);
// Withdraws what PublishManager published. The host's own texts stay on that manager, so
// that a text made before is still freed by the heap that it came from.
void WithdrawManager();

class Plugin {
public:
    // Loads the DLL at path; on failure returns null and error gets the reason alone, in
    // UTF-8: the system's, or the first of the fourteen exports that the DLL lacks.
    static std::unique_ptr<Plugin> Load(const std::wstring& path, std::string* error);
    ~Plugin();
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    // Every export, by name.
    const W7pExports& raw() const { return exports_; }
    HMODULE module() const { return module_; }

    std::optional<PluginFault> In(const HostString& line, const HostString& extension, bool stripExt, bool useTags);
    HostString Path() const { return Fetch(exports_.Out_1); }
    HostString Title() const { return Fetch(exports_.Out_2); }
    std::int32_t Duration() const { return exports_.Time(); }
    void Clear() const { exports_.Clear(0); }

    void SetDuration(std::int32_t duration) const { exports_.PlayLitsInfo(0, duration, 0, 0, nullptr); }
    std::optional<PluginFault> InSave(const HostString& pathText, const HostString& title, const HostString& extension);
    HostString SaveText() const { return Fetch(exports_.OutSave); }

    // The identity queries. Each stores its answer in out as the export stores it in the
    // host's variable, releasing what out held; when the call fails, or the format is not
    // one the plug-in answers for, out keeps its value.
    std::optional<PluginFault> DllInfo(HostString& out) const;
    std::optional<PluginFault> About(HostString& out) const;
    std::optional<PluginFault> Info(HostString& out) const;
    std::optional<PluginFault> Ext(HostString& out, std::uint8_t format) const;
    std::optional<PluginFault> ExtInfo(HostString& out, std::uint8_t format) const;
    std::uint8_t FormatCount() const { return exports_.Count(); }

private:
    Plugin(HMODULE module, const W7pExports& exports) : module_(module), exports_(exports) {}
    static HostString Fetch(void(__stdcall* out)(W7pText*));

    HMODULE module_;
    W7pExports exports_;
};


// The full name of a loaded module (null: the running program), however long.
std::wstring ModulePath(HMODULE module);
// The folder of the running program, with a trailing backslash.
std::wstring ProgramFolder();

}  // namespace w7p::host
