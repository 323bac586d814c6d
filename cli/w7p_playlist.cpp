#include "w7p_playlist.h"

namespace w7p::cli {
namespace {

PluginError Fatal(const host::Failure& failure) { return {failure.className + ": " + failure.message}; }

}  // namespace

ReadResult ReadW7p(host::Plugin& plugin, std::string_view text, std::string_view extension, W7pReadFlags flags,
                   Progress& progress) {
    ReadResult result;
    WarningList warnings;
    const HostString ext = HostString::Copy(extension);
    plugin.Clear();
    LineCursor cursor(text, false);
    Line line;
    while (cursor.Next(line)) {
        progress.Step("reading", static_cast<std::size_t>(line.text.data() - text.data()), text.size());
        const HostString lineText = HostString::Copy(line.text);
        if (auto failure = plugin.In(lineText, ext, flags.stripExt, flags.useTags)) {
            if (failure->className != "EConvertError") throw Fatal(*failure);
            warnings.AtLine(line.number, failure->message);
            continue;
        }
        // The plug-in keeps a reference to its path, so the text of an earlier path line
        // stays alive and no later line can be allocated at its address.
        const HostString path = plugin.Path();
        if (path.empty() || path.chars() != lineText.chars()) continue;
        const HostString title = plugin.Title();
        result.entries.push_back(EntryFromW7p(std::string(line.text), std::string(title.view()), plugin.Duration()));
    }
    plugin.Clear();
    result.warnings = warnings.Take();
    return result;
}

WriteResult WriteW7p(host::Plugin& plugin, const std::vector<Entry>& entries, std::string_view extension,
                     Progress& progress) {
    WriteResult result;
    WarningList warnings;
    const HostString ext = HostString::Copy(extension);
    plugin.Clear();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        progress.Step("saving", i, entries.size());
        const Entry& entry = entries[i];
        if (const char* problem = W7pSaveProblem(entry)) {
            warnings.AtEntry(i + 1, problem);
            continue;
        }
        plugin.SetDuration(entry.duration);
        const HostString pathText = HostString::Join({entry.path, kCrLf});
        const HostString title = entry.tagged ? HostString::Join({entry.title, " "}) : HostString();
        if (auto failure = plugin.InSave(pathText, title, ext)) throw Fatal(*failure);
    }
    const HostString text = plugin.SaveText();
    result.text.assign(text.view());
    plugin.Clear();
    result.warnings = warnings.Take();
    return result;
}

}  // namespace w7p::cli
