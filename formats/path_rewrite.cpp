/*
 * Changes entry paths on their way to the target. RewritePath does the work on UTF-8 text;
 * EntryPathRewriter wraps it for entries in another code page, converting there and back, and says
 * in problem() why an entry must be left out.
 */
#include "formats/path_rewrite.h"

#include <optional>

#include "core/reader.h"

namespace w7p {

PathChange RewritePath(std::string& path, const PathRewrite& rewrite) {
    if (rewrite.toW7p && rewrite.mappings.empty() && IsPathLine(path)) return PathChange::None;
    std::optional<std::string> mapped;
    if (!rewrite.mappings.empty()) {
        const std::optional<std::string> local = PathFromFileUrl(path);
        mapped = MapPath(local ? *local : path, rewrite.mappings);
    }
    // Without a match the original path goes on, not its local form, so a file URL stays a URL.
    std::string next = mapped ? std::move(*mapped) : path;
    if (rewrite.toW7p) {
        if (!IsPathLine(next)) {
            std::optional<std::string> line = W7pPathFrom(next);
            // Returns before path is assigned, so the caller can still name the original in its
            // message.
            if (!line) return PathChange::Unfit;
            next = std::move(*line);
        }
    } else if (rewrite.slashes) {
        next = RelativeWithSlashes(next);
    }
    if (next == path) return PathChange::None;
    path = std::move(next);
    return PathChange::Rewritten;
}

bool EntryPathRewriter::Rewrite(Entry& entry, TextStore& texts) {
    const unsigned utf8 = conversion_.utf8;
    // An ASCII path is the same bytes in UTF-8. Bytes that are no text in cp stay as they
    // are: the separators that matter are ASCII.
    path_.assign(entry.path);
    // A failed conversion may have altered path_, so the entry's bytes are copied in again.
    if (cp_ != utf8 && !conversion_.isAscii(path_) && !conversion_.recode(path_, cp_, utf8)) path_.assign(entry.path);
    const PathChange change = RewritePath(path_, rewrite_);
    if (change == PathChange::Unfit) {
        problem_ = "\"" + path_ + "\" cannot be a W7P path line (" + std::string(WhyNoPathLine(path_)) +
                   "); entry left out (--map FROM=TO rewrites the beginnings of paths)";
        return false;
    }
    // The entry keeps its own bytes, with no conversion back that could fail.
    if (change == PathChange::None) return true;
    if (cp_ == utf8 || conversion_.isAscii(path_)) {
        entry.path = texts.Keep(path_);
        return true;
    }
    // Converts a copy, because the message below needs path_ in UTF-8.
    std::string bytes = path_;
    if (!conversion_.recode(bytes, utf8, cp_)) {
        problem_ = "the path, rewritten as \"" + path_ + "\", holds characters that " + conversion_.name(cp_) +
                   " cannot hold; entry left out";
        return false;
    }
    entry.path = texts.Keep(bytes);
    return true;
}

}  // namespace w7p
