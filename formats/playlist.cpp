/*
 * Keeps what readers and writers share: warnings up to a cap, text handed on in pieces, and texts
 * stored where they do not move.
 */
#include "formats/playlist.h"

#include <algorithm>
#include <cstring>

namespace w7p {

std::vector<Warning> WarningList::Take() {
    // The closing line comes on top of the cap: 103 warnings give 100 kept and one saying 3 more.
    if (more_ > 0) list_.push_back({0, 0, std::to_string(more_) + " more warnings not shown", "more"});
    more_ = 0;
    return std::move(list_);
}

void WarningList::Add(std::size_t line, std::size_t entry, std::string_view message, std::string_view kind) {
    if (list_.size() < kMaxWarnings) {
        list_.push_back({line, entry, std::string(message), kind});
    } else {
        ++more_;
    }
}

void PassOnFullPiece(std::string& out, const WriteOptions& options, bool end) {
    // At the end a single byte is enough to hand on, but an empty text is not.
    if (!options.pieces || out.size() < (end ? 1 : kPieceSize)) return;
    options.pieces(out);
    out.clear();
}

std::string_view TextStore::Keep(std::string_view text) {
    // Nothing to hold, and perhaps no block yet to point into.
    if (text.empty()) return {};
    if (text.size() > room_ - used_) {
        constexpr std::size_t kBlock = 1 << 20;
        // A text longer than a block gets one of its own size; the rest of the previous block
        // stays unused.
        room_ = std::max(kBlock, text.size());
        // Left unfilled (make_unique_for_overwrite, which emscripten's library lacks).
        blocks_.push_back(std::unique_ptr<char[]>(new char[room_]));
        used_ = 0;
    }
    char* at = blocks_.back().get() + used_;
    std::memcpy(at, text.data(), text.size());
    used_ += text.size();
    return {at, text.size()};
}

}  // namespace w7p
