/*
 * Turns one playlist path into the form its target needs: names are split and normalised, moved by
 * the rebase, joined again, and wrapped in the mapping and W7P steps. RewritePath works on UTF-8
 * in a fixed order, mapping first, then relative moves, then the path line, so that a mapped
 * result that is relative is still rebased. EntryPathRewriter::Rewrite carries an entry's path
 * from its code page into that function and back, and holds the notice and problem text until the
 * next call.
 */
#include "formats/path_rewrite.h"

#include <algorithm>
#include <optional>

#include "core/reader.h"

namespace w7p {
namespace {

// Names without "." and empty ones, each ".." taking away the name before it; ups counts
// those left in front.
void AddNames(std::vector<std::string_view>& names, std::size_t& ups, const std::vector<std::string_view>& more) {
    for (const std::string_view name : more) {
        if (name.empty() || name == ".") continue;
        if (name != "..") {
            // The ".."s kept all stand in front, so more names than ups means that the last is a
            // real one to take away: "a/../../b" gives "..", "b" with ups 1.
            names.push_back(name);
        } else if (names.size() > ups) {
            names.pop_back();
        } else {
            names.push_back(name);
            ++ups;
        }
    }
}

std::string Joined(const std::vector<std::string_view>& names, char separator) {
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) out += separator;
        out.append(names[i]);
    }
    return out;
}

}  // namespace

// The names are views into path, empty ones included: "a//b" gives "a", "", "b", and a separator
// at the end gives a last empty name.
std::vector<std::string_view> RelativeNames(std::string_view path) {
    const std::string_view separators = path.find('/') == std::string_view::npos ? "\\/" : "/";
    std::vector<std::string_view> names;
    for (std::size_t start = 0;;) {
        const std::size_t end = path.find_first_of(separators, start);
        names.push_back(path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) return names;
        start = end + 1;
    }
}

std::optional<std::string> RebasedPath(std::string_view path, const Rebase& rebase, char separator) {
    std::vector<std::string_view> own;
    std::size_t ups = 0;
    AddNames(own, ups, RelativeNames(path));
    // Checked on the path alone, before the rebase's names could absorb its ".."s: with depth 1,
    // "../../x" has ups 2 and is refused.
    if (ups > rebase.depth) return std::nullopt;
    std::vector<std::string_view> names;
    std::size_t leading = 0;
    // Both calls share names and leading, so the path's ".." can cancel a component: "..", "lists"
    // and "../a.mp3" join as "../a.mp3".
    AddNames(names, leading, {rebase.components.begin(), rebase.components.end()});
    AddNames(names, leading, own);
    // Nothing is put between the root and the names, so root must bring its own separator.
    if (!rebase.root.empty()) return rebase.root + Joined(names, separator);
    return names.empty() ? std::string(".") : Joined(names, separator);
}

PathChange RewritePath(std::string& path, const PathRewrite& rewrite, PathNotice& notice) {
    notice = PathNotice::None;
    if (rewrite.toW7p && rewrite.mappings.empty() && rewrite.rebase.Idle() && IsPathLine(path)) return PathChange::None;
    std::optional<std::string> mapped;
    if (!rewrite.mappings.empty()) {
        const std::optional<std::string> local = PathFromFileUrl(path);
        mapped = MapPath(local ? *local : path, rewrite.mappings);
    }
    // The work is done on a copy, so path stays whole for Unfit and for the comparison at the end.
    std::string next = mapped ? std::move(*mapped) : path;
    if (IsRelativePath(next)) {
        const char separator = rewrite.toW7p ? '\\' : rewrite.separator;
        if (!rewrite.rebase.Idle()) {
            if (std::optional<std::string> moved = RebasedPath(next, rewrite.rebase, separator ? separator : '/')) {
                next = std::move(*moved);
            } else {
                // next stays relative here, so the Windows check below cannot overwrite this
                // notice.
                notice = PathNotice::AboveRoot;
            }
        } else if (separator == '/' && next.find('/') == std::string::npos) {
            // As RelativeNames splits: backslashes separate where there is no slash.
            std::replace(next.begin(), next.end(), '\\', '/');
        } else if (separator == '\\') {
            std::replace(next.begin(), next.end(), '/', '\\');
        }
    }
    if (rewrite.toW7p) {
        if (!IsPathLine(next)) {
            std::optional<std::string> line = W7pPathFrom(next);
            if (!line) return PathChange::Unfit;
            next = std::move(*line);
        }
    } else if (rewrite.posixPlayer && SystemOfPath(next) == PathSystem::Windows) {
        notice = PathNotice::WindowsPath;
    }
    // A mapping that yields the same text counts as no change.
    if (next == path) return PathChange::None;
    path = std::move(next);
    return PathChange::Rewritten;
}

bool EntryPathRewriter::Rewrite(Entry& entry, TextStore& texts) {
    const unsigned utf8 = conversion_.utf8;
    notice_ = PathNotice::None;
    // What nothing rewrites is left as it is, without a look at its text: an absolute path
    // or a URL, with no mapping, into another format than W7P, that a player there opens.
    if (rewrite_.mappings.empty() && !rewrite_.toW7p && !IsRelativePath(entry.path) &&
        !(rewrite_.posixPlayer && SystemOfPath(entry.path) == PathSystem::Windows)) {
        return true;
    }
    // An ASCII path is the same bytes in UTF-8. Bytes that are no text in cp stay as they
    // are: the separators that matter are ASCII.
    path_.assign(entry.path);
    // A failed recode may have altered path_, hence the second assign.
    if (cp_ != utf8 && !conversion_.isAscii(path_) && !conversion_.recode(path_, cp_, utf8)) path_.assign(entry.path);
    const PathChange change = RewritePath(path_, rewrite_, notice_);
    if (change == PathChange::Unfit) {
        problemKind_ = "notAPathLine";
        problem_ = "\"" + path_ + "\" cannot be a W7P path line (" + std::string(WhyNoPathLine(path_)) +
                   "); entry left out (--map FROM=TO rewrites the beginnings of paths)";
        return false;
    }
    // The entry keeps its own bytes, with no round trip through UTF-8.
    if (change == PathChange::None) return true;
    if (cp_ == utf8 || conversion_.isAscii(path_)) {
        entry.path = texts.Keep(path_);
        return true;
    }
    // Recoded in a copy, since the message and path() need path_ in UTF-8.
    std::string bytes = path_;
    if (!conversion_.recode(bytes, utf8, cp_)) {
        problemKind_ = "pathNotHeld";
        problem_ = "the path, rewritten as \"" + path_ + "\", holds characters that " + conversion_.name(cp_) +
                   " cannot hold; entry left out";
        return false;
    }
    entry.path = texts.Keep(bytes);
    return true;
}

}  // namespace w7p
