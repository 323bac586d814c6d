#pragma once
// What the fuzzers of the host's own playlist formats check, whatever the format: every
// entry a reader gives is one line of the file, its warnings name lines the text has, a text
// refused as no playlist of the format gives no entries, and entries (and the extras of the
// list and of the entries) that a reader gave come back the same once written and read again,
// with no warning on the way, whichever line break the writer uses.
#include <string>
#include <vector>

#include "formats/playlist_formats.h"
#include "fuzz/reference.h"
#include "fuzz/shown_extra.h"

namespace w7p::fuzz {

inline std::string ShownEntry(const Entry& e, const std::vector<Extra>& extras = {}) {
    std::string shown = "{path \"" + Shown(e.path) + "\", title \"" + Shown(e.title) + "\", duration " +
                        std::to_string(e.duration) + (e.tagged ? ", tagged" : "");
    for (const Extra& extra : extras) shown += ", " + ShownExtra(extra);
    return shown + "}";
}

// Each entry of the list shown with its extras.
inline std::vector<std::string> ShownEntries(const Playlist& list) {
    std::vector<std::string> shown;
    ExtrasCursor extras(list.extras);
    for (std::size_t i = 0; i < list.entries.size(); ++i) shown.push_back(ShownEntry(list.entries[i], extras.Of(i).items));
    return shown;
}

inline bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

inline bool IsBlank(std::string_view s) { return s.find_first_not_of(" \t") == std::string_view::npos; }

inline void CheckRead(std::string_view text, const Playlist& read) {
    if (!read.refused.empty() && !read.entries.empty()) Mismatch("refused, yet with entries: " + read.refused);
    std::size_t lines = 0;
    LineCursor cursor(text);
    for (Line line; cursor.Next(line);) ++lines;
    for (const Entry& e : read.entries) {
        if (IsBlank(e.path) || HasLineBreak(e.path) || HasLineBreak(e.title)) Mismatch("entry " + ShownEntry(e));
        if (!e.tagged && !e.title.empty()) Mismatch("a title without a tag: " + ShownEntry(e));
    }
    if (read.warnings.size() > kMaxWarnings + 1) Mismatch(std::to_string(read.warnings.size()) + " warnings");
    for (const Warning& w : read.warnings) {
        if (w.entry != 0 || w.line > lines) {  // line 0: the whole text
            Mismatch("warning at line " + std::to_string(w.line) + " of " + std::to_string(lines) + ", entry " +
                     std::to_string(w.entry) + ": " + w.message);
        }
    }
}

template <typename Read, typename Write>
void CheckRoundTrip(const Playlist& first, Read read, Write write) {
    if (!first.refused.empty()) return;
    for (std::string_view lineBreak : {"\r\n", "\n", "\r"}) {
        WriteOptions options(lineBreak);
        options.listExtras = first.listExtras;
        options.extras = first.extras;
        const WriteResult written = write(first.entries, options);
        if (!written.warnings.empty()) Mismatch("the writer warned: " + written.warnings[0].message);
        const Playlist again = read(written.text, ReadOptions{});
        if (!again.warnings.empty()) Mismatch("reading the written text warned: " + again.warnings[0].message);
        if (again.listExtras != first.listExtras) {
            Mismatch("the list's extras " + ShownEntry({}, again.listExtras) + ", read " + ShownEntry({}, first.listExtras));
        }
        const std::vector<std::string> before = ShownEntries(first), after = ShownEntries(again);
        for (std::size_t i = 0; i < std::max(before.size(), after.size()); ++i) {
            const std::string was = i < before.size() ? before[i] : "none";
            const std::string is = i < after.size() ? after[i] : "none";
            if (was != is) {
                Mismatch("entry " + std::to_string(i + 1) + " was " + was + ", read back " + is + " from \"" +
                         Shown(written.text) + "\"");
            }
        }
    }
}

}  // namespace w7p::fuzz
