// w7p about and w7p --version: what the plug-in says of itself.
#include <cstdio>

#include "cli/about.h"
#include "cli/command_table.h"
#include "cli/commands.h"
#include "cli/console.h"
#include "cli/playlist_io.h"

namespace w7p::cli {
namespace {

int About(const Options& options) {
    Session session(options);
    Output out;
    out.text() = AboutText(session.Plugin());
    return kDone;
}

}  // namespace

int PrintVersion(const Options& options) {
    std::string text = "w7p " W7P_VERSION "\n";
    // Written and flushed before the session is opened, so w7p's own version is already on stdout
    // if anything about the plug-in then fails.
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    Session session(options);
    Output out;
    // PluginVersion returns its text without a final newline, so the line is ended here.
    out.text() = PluginVersion(session.Plugin()) + "\n";
    return kDone;
}

Command AboutCommand() {
    return {"about", "Print what the plug-in says about itself and its version resource", {}, About};
}

}  // namespace w7p::cli
