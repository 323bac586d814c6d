#pragma once
// The plug-in without the DLL: the portable core run in-process through the same calls
// that the exports make, behind the methods of our DLL host, so that w7p's W7P reading and
// saving work the same on either. Each object is one freshly loaded module: a state of its
// own, with the header and info lines due for its first entry saved.
#include <cstdint>
#include <optional>
#include <string>

#include "core/date_text.h"
#include "core/failure.h"
#include "core/host_string.h"
#include "core/plugin_state.h"

namespace w7p::native {

class InProcessPlugin {
public:
    // With the lead bytes of ansiCodePage for file names, and dateSettings for the info
    // line at the moment that clock gives.
    InProcessPlugin(unsigned ansiCodePage, DateSettings dateSettings, ClockFn clock = CurrentLocalTime);
    // With the environment's locale, as the DLL reads the system's once it is loaded.
    static InProcessPlugin FromEnvironment();

    std::optional<PluginFault> In(const HostString& line, const HostString& extension, bool stripExt, bool useTags);
    HostString Path() const { return state_.path; }
    HostString Title() const { return state_.title; }
    std::int32_t Duration() const { return state_.duration; }
    void Clear() { w7p::Clear(state_); }

    void SetDuration(std::int32_t duration) { state_.duration = duration; }
    std::optional<PluginFault> InSave(const HostString& pathText, const HostString& title, const HostString& extension);
    HostString SaveText() const { return state_.saveText; }

    // The identity queries: each stores a new copy of the plug-in's text in out, releasing
    // what out held; for a format other than 1, out keeps its value.
    std::optional<PluginFault> DllInfo(HostString& out) const;
    std::optional<PluginFault> About(HostString& out) const;
    std::optional<PluginFault> Info(HostString& out) const;
    std::optional<PluginFault> Ext(HostString& out, std::uint8_t format) const;
    std::optional<PluginFault> ExtInfo(HostString& out, std::uint8_t format) const;
    std::uint8_t FormatCount() const { return 1; }

    // The local date and time of this moment, to the millisecond.
    static LocalTime CurrentLocalTime();

private:
    PluginState state_;
    LeadBytes leadBytes_;
    DateSettings dateSettings_;
    ClockFn clock_;
};

}  // namespace w7p::native
