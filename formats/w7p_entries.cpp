/*
 * Converts between an Entry and the path, title and duration that the plug-in deals in, and says
 * beforehand which entries would not survive the trip. On the plug-in's side a tag title is one
 * space longer than in the entry: EntryFromW7p takes the space off, W7pTitle puts it back, and
 * W7pSaveProblem reckons with it, so the three must change together.
 */
#include "formats/w7p_entries.h"

#include <algorithm>
#include <utility>

#include "formats/format_text.h"
#include "core/playlist_format.h"
#include "core/reader.h"
#include "core/text.h"

namespace w7p {

Entry EntryFromW7p(std::string_view path, std::string_view title, std::int32_t duration, bool fromTagLine) {
    Entry entry(path);
    entry.tagged = fromTagLine;
    if (entry.tagged) {
        // One character goes at most, so a title whose own text ends in a space keeps that space.
        if (EndsWithSpace(title)) title.remove_suffix(1);
        entry.duration = duration;
    }
    entry.title = title;
    return entry;
}

HostString W7pTitle(const Entry& entry) { return entry.tagged ? HostString::Join({entry.title, " "}) : HostString(); }

const char* W7pSaveProblem(const Entry& entry) {
    if (std::any_of(entry.path.begin(), entry.path.end(), IsLineBreak)) {
        return "the path holds a line break; entry left out";
    }
    // The title goes to the plug-in with a space after it, in one text of its own.
    if (entry.tagged && entry.title.size() > kMaxTextLength - 1) return "the title is too long; entry left out";
    if (entry.tagged && std::any_of(entry.title.begin(), entry.title.end(), IsLineBreak)) {
        return "the title holds a line break; entry left out";
    }
    // Tested before IsPathLine, so that a path holding the marker gets this message whatever that
    // test would say.
    if (entry.path.find(kTagMarker) != std::string::npos) {
        return "the path holds \"@TAG:\", which the plug-in reads as a tag line; entry left out";
    }
    if (!IsPathLine(entry.path)) {
        return "the plug-in does not take this for a path (it needs a drive like \"C:\\\" or a "
               "backslash and a dot); entry left out";
    }
    return nullptr;
}

}  // namespace w7p
