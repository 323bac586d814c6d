#include "playlist.h"

namespace w7p {

std::vector<Warning> WarningList::Take() {
    if (more_ > 0) list_.push_back({0, 0, std::to_string(more_) + " more warnings not shown"});
    more_ = 0;
    return std::move(list_);
}

void WarningList::Add(std::size_t line, std::size_t entry, std::string_view message) {
    if (list_.size() < kMaxWarnings) {
        list_.push_back({line, entry, std::string(message)});
    } else {
        ++more_;
    }
}

}  // namespace w7p
