#pragma once
// What the fuzzers of the XML formats check of every reader: an entry has a path without
// blanks at either end, texts in UTF-8 of characters that XML holds (the parser hands out
// nothing else; Texts says where else they come from), a duration of -1 or more and a title only when tagged; warnings stay within
// kMaxWarnings and the one that counts the rest. And entries compared in full, with their
// extras.
#include <string>
#include <vector>

#include "formats/playlist.h"
#include "formats/utf8.h"
#include "formats/xml_text.h"
#include "fuzz/reference.h"
#include "fuzz/shown_extra.h"

namespace w7p::fuzz {

inline bool IsXmlText(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const std::optional<char32_t> c = NextCodePoint(s, i);
        if (!c || !IsXmlCharacter(*c)) return false;
    }
    return true;
}

inline std::string ShownXmlEntry(const Entry& e, const std::vector<Extra>& extras = {}) {
    std::string shown = "{\"" + Shown(e.path) + "\", \"" + Shown(e.title) + "\", " + std::to_string(e.duration) +
                        (e.tagged ? ", tagged" : "");
    for (const Extra& extra : extras) shown += ", " + ShownExtra(extra);
    return shown + "}";
}

// What a reader's texts are: XML's characters in UTF-8, any UTF-8 (a path percent-decoded
// from a URL), or any bytes (ASX of a code page's bytes).
enum class Texts { Xml, Utf8, Bytes };

inline void CheckXmlRead(const Playlist& read, Texts texts) {
    if (read.warnings.size() > kMaxWarnings + 1) Mismatch(std::to_string(read.warnings.size()) + " warnings");
    for (const Entry& e : read.entries) {
        if (TrimXmlSpace(e.path).size() != e.path.size() || e.path.empty()) Mismatch("path of " + ShownXmlEntry(e));
        if (texts == Texts::Xml && (!IsXmlText(e.path) || !IsXmlText(e.title))) Mismatch("no XML text: " + ShownXmlEntry(e));
        if (texts == Texts::Utf8 && (!IsUtf8(e.path) || !IsXmlText(e.title))) Mismatch("no UTF-8: " + ShownXmlEntry(e));
        if (read.utf8 && (!IsUtf8(e.path) || !IsUtf8(e.title))) Mismatch("said to be UTF-8, and is not: " + ShownXmlEntry(e));
        if (e.duration < -1) Mismatch("duration of " + ShownXmlEntry(e));
        if (!e.tagged && !e.title.empty()) Mismatch("a title without a tag: " + ShownXmlEntry(e));
    }
}

// got and want: entries with their extras.
inline void ExpectSameEntries(const std::vector<Entry>& got, const std::vector<EntryExtras>& gotExtras,
                              const std::vector<Entry>& want, const std::vector<EntryExtras>& wantExtras,
                              std::string_view text) {
    ExtrasCursor gotMore(gotExtras), wantMore(wantExtras);
    for (std::size_t i = 0; i < std::max(got.size(), want.size()); ++i) {
        const std::string was = i < want.size() ? ShownXmlEntry(want[i], wantMore.Of(i).items) : "none";
        const std::string is = i < got.size() ? ShownXmlEntry(got[i], gotMore.Of(i).items) : "none";
        if (was != is) {
            Mismatch("entry " + std::to_string(i + 1) + " was " + was + ", read back " + is + " from \"" +
                     Shown(text) + "\"");
        }
    }
}

}  // namespace w7p::fuzz
