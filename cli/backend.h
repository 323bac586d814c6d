#pragma once
// The W7P side of w7p on this system: the DLL under Windows, the core in-process elsewhere.
// Both give the calls that PlaylistBackend names, which the formats reach as PluginCalls.
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>

#include "core/host_string.h"
#include "formats/plugin_calls.h"

#ifdef _WIN32
#include "cli/windows/backend.h"
#else
#include "cli/posix/backend.h"
#endif

namespace w7p::cli {

// What w7p asks of a backend: the playlist calls, each failure with the plug-in's class
// name and message, and the identity texts that about prints.
template <class B>
concept PlaylistBackend = requires(B b, const B cb, const HostString& text, bool flag, std::int32_t n,
                                   HostString& out, std::uint8_t format) {
    { b.In(text, text, flag, flag)->className } -> std::convertible_to<std::string>;
    { b.In(text, text, flag, flag)->message } -> std::convertible_to<std::string>;
    { b.InSave(text, text, text)->className } -> std::convertible_to<std::string>;
    { b.Path() } -> std::same_as<HostString>;
    { b.Title() } -> std::same_as<HostString>;
    { b.Duration() } -> std::same_as<std::int32_t>;
    { b.SaveText() } -> std::same_as<HostString>;
    b.Clear();
    b.SetDuration(n);
    { cb.DllInfo(out) } -> std::same_as<decltype(b.In(text, text, flag, flag))>;
    { cb.About(out) } -> std::same_as<decltype(b.In(text, text, flag, flag))>;
    { cb.Info(out) } -> std::same_as<decltype(b.In(text, text, flag, flag))>;
    { cb.Ext(out, format) } -> std::same_as<decltype(b.In(text, text, flag, flag))>;
    { cb.ExtInfo(out, format) } -> std::same_as<decltype(b.In(text, text, flag, flag))>;
};
static_assert(PlaylistBackend<Backend>);

// The backend's calls as the W7P reader and writer take them.
using BackendCalls = PluginCallsOf<Backend>;

}  // namespace w7p::cli
