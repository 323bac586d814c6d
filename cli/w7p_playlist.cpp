#include "w7p_playlist.h"

#include "playlist_format.h"

namespace w7p::cli {
namespace {

PluginError Fatal(const host::Failure& failure) { return {failure.className + ": " + failure.message}; }

}  // namespace

ReadResult ReadW7p(host::Plugin& plugin, std::string_view text, std::string_view extension, W7pReadFlags flags,
                   Progress& progress) {
    ReadResult result;
    WarningList warnings;
    const HostString ext = HostString::Copy(extension);
    if (text.starts_with(kByteOrderMark)) {
        warnings.AtLine(1, "the file starts with a UTF-8 byte-order mark, which W7P files have none of; "
                           "it stays part of the first line, which is then no path line");
    }
    plugin.Clear();
    LineCursor cursor(text, false);
    Line line;
    std::size_t pendingTag = 0;  // the line of a tag line that still waits for its path line
    HostString title = plugin.Title();  // what the plug-in reports after each line: the next line's "before"
    while (cursor.Next(line)) {
        progress.Step("reading", static_cast<std::size_t>(line.text.data() - text.data()), text.size());
        const HostString lineText = HostString::Copy(line.text);
        // Held across the call, so that a title the plug-in makes during it cannot get its address.
        const HostString titleBefore = std::move(title);
        if (auto failure = plugin.In(lineText, ext, flags.stripExt, flags.useTags)) {
            title = titleBefore;  // a refused line changes nothing
            if (failure->className != "EConvertError") throw Fatal(*failure);
            warnings.AtLine(line.number, failure->message);
            continue;
        }
        // The plug-in keeps a reference to its path, so the text of an earlier path line
        // stays alive and no later line can be allocated at its address.
        const HostString path = plugin.Path();
        title = plugin.Title();
        const bool newTitle = title.chars() != titleBefore.chars();
        const bool pathLine = !path.empty() && path.chars() == lineText.chars();
        // Any other line after a tag line puts the plug-in's counters out of step, and every
        // later path line then gets a title made from its path.
        if (pendingTag && !pathLine) warnings.AtLine(pendingTag, "tag line without a path line after it");
        pendingTag = !pathLine && newTitle && line.text.find(kTagMarker) != std::string_view::npos ? line.number : 0;
        if (!pathLine) continue;
        // A title the plug-in made during the path line came from the path; one it already
        // held came from the tag line before, if tag lines are read at all.
        const bool fromTagLine = flags.useTags && !newTitle && !title.empty();
        result.entries.push_back(
            EntryFromW7p(std::string(line.text), std::string(title.view()), plugin.Duration(), fromTagLine));
    }
    if (pendingTag) warnings.AtLine(pendingTag, "tag line without a path line after it");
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
        const HostString pathText = HostString::Join({entry.path, kLineBreak});
        if (auto failure = plugin.InSave(pathText, W7pTitle(entry), ext)) throw Fatal(*failure);
        ++result.written;
    }
    const HostString text = plugin.SaveText();
    result.text.assign(text.view());
    plugin.Clear();
    result.warnings = warnings.Take();
    return result;
}

}  // namespace w7p::cli
