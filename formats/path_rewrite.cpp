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
    std::string next = mapped ? std::move(*mapped) : path;
    if (rewrite.toW7p) {
        if (!IsPathLine(next)) {
            std::optional<std::string> line = W7pPathFrom(next);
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

}  // namespace w7p
