#pragma once
// What the W7P reader and writer ask of the plug-in: the calls of its exports, made on the
// DLL or in-process, whichever the program runs.
#include <cstdint>
#include <optional>
#include <string>

#include "core/host_string.h"

namespace w7p {

// An exception that the plug-in raised: its class name and message. Thrown on when it ends
// the work, as its heap running out does.
struct PluginFault {
    std::string className;
    std::string message;
};

class PluginCalls {
public:
    virtual ~PluginCalls() = default;
    virtual void Clear() = 0;
    virtual std::optional<PluginFault> In(const HostString& line, const HostString& extension, bool stripExt,
                                          bool useTags) = 0;
    virtual HostString Path() = 0;
    virtual HostString Title() = 0;
    virtual std::int32_t Duration() = 0;
    virtual void SetDuration(std::int32_t duration) = 0;
    virtual std::optional<PluginFault> InSave(const HostString& pathText, const HostString& title,
                                              const HostString& extension) = 0;
    virtual HostString SaveText() = 0;
};

// The calls of a backend that has them as members (the DLL through the host library, or
// the core in-process), each failure taken for a PluginFault.
template <class Backend>
class PluginCallsOf final : public PluginCalls {
public:
    explicit PluginCallsOf(Backend& backend) : b_(backend) {}
    void Clear() override { b_.Clear(); }
    std::optional<PluginFault> In(const HostString& line, const HostString& extension, bool stripExt,
                                  bool useTags) override {
        return Fault(b_.In(line, extension, stripExt, useTags));
    }
    HostString Path() override { return b_.Path(); }
    HostString Title() override { return b_.Title(); }
    std::int32_t Duration() override { return b_.Duration(); }
    void SetDuration(std::int32_t duration) override { b_.SetDuration(duration); }
    std::optional<PluginFault> InSave(const HostString& pathText, const HostString& title,
                                      const HostString& extension) override {
        return Fault(b_.InSave(pathText, title, extension));
    }
    HostString SaveText() override { return b_.SaveText(); }

private:
    template <class Failure>
    static std::optional<PluginFault> Fault(const std::optional<Failure>& failure) {
        if (!failure) return std::nullopt;
        return PluginFault{failure->className, failure->message};
    }
    Backend& b_;
};

}  // namespace w7p
