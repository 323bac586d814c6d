#include "native/plugin_backend.h"

#include <ctime>
#include <string_view>

#include "core/failure.h"
#include "native/iconv_code_page.h"
#include "core/identity_texts.h"
#include "native/locale_settings.h"
#include "core/reader.h"
#include "core/writer.h"

namespace w7p::native {
namespace {

// The texts and class names of the runtime errors that the DLL raises, from the same core.
template <class Body>
std::optional<PluginFault> Run(Body&& body) {
    try {
        body();
        return std::nullopt;
    } catch (...) {
        const RaisedFailure failure = CurrentFailure();
        return PluginFault{failure.className, std::string(failure.message, failure.length)};
    }
}

std::optional<PluginFault> HandOutCopy(HostString& out, std::string_view text) {
    return Run([&] { out = HostString::Copy(text); });
}

}  // namespace

InProcessPlugin::InProcessPlugin(unsigned ansiCodePage, DateSettings dateSettings, ClockFn clock)
    : leadBytes_(CodePageLeadBytes(ansiCodePage)), dateSettings_(std::move(dateSettings)), clock_(clock) {}

InProcessPlugin InProcessPlugin::FromEnvironment() {
    const unsigned codePage = EnvironmentAnsiCodePage();
    return InProcessPlugin(codePage, EnvironmentDateSettings(codePage));
}

// The extension is the one text that is lower-cased, and it passes only as ".w7p": no byte
// outside ASCII lower-cases to one of those four in any code page, so A to Z are enough.
std::optional<PluginFault> InProcessPlugin::In(const HostString& line, const HostString& extension, bool stripExt,
                                           bool useTags) {
    const ReaderEnv env{AsciiLowerCase, &leadBytes_};
    return Run([&] { ReadLine(state_, line, extension.view(), stripExt, useTags, env); });
}

std::optional<PluginFault> InProcessPlugin::InSave(const HostString& pathText, const HostString& title,
                                               const HostString& extension) {
    const WriterEnv env{AsciiLowerCase, &dateSettings_, clock_};
    return Run([&] { WriteEntry(state_, pathText.view(), title.view(), extension.view(), env); });
}

std::optional<PluginFault> InProcessPlugin::DllInfo(HostString& out) const {
    return HandOutCopy(out, kModuleDescription);
}
std::optional<PluginFault> InProcessPlugin::About(HostString& out) const { return HandOutCopy(out, kAboutText); }
std::optional<PluginFault> InProcessPlugin::Info(HostString& out) const { return HandOutCopy(out, kInfoText); }

std::optional<PluginFault> InProcessPlugin::Ext(HostString& out, std::uint8_t format) const {
    if (format != 1) return std::nullopt;
    return HandOutCopy(out, kFormatMask);
}

std::optional<PluginFault> InProcessPlugin::ExtInfo(HostString& out, std::uint8_t format) const {
    if (format != 1) return std::nullopt;
    return HandOutCopy(out, kFormatDescription);
}

LocalTime InProcessPlugin::CurrentLocalTime() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    LocalTime t;
    t.year = static_cast<std::uint16_t>(local.tm_year + 1900);
    t.month = static_cast<std::uint16_t>(local.tm_mon + 1);
    t.dayOfWeek = static_cast<std::uint16_t>(local.tm_wday);
    t.day = static_cast<std::uint16_t>(local.tm_mday);
    t.hour = static_cast<std::uint16_t>(local.tm_hour);
    t.minute = static_cast<std::uint16_t>(local.tm_min);
    // A leap second reads as the last second of its minute, as Windows has no 60.
    t.second = static_cast<std::uint16_t>(local.tm_sec > 59 ? 59 : local.tm_sec);
    t.milliseconds = static_cast<std::uint16_t>(now.tv_nsec / 1000000);
    return t;
}

}  // namespace w7p::native
