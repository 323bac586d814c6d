#pragma once
// What ends a command: one line on stderr, status 2.
#include <string>

namespace w7p::cli {

struct CommandFailure {
    std::string message;
};

}  // namespace w7p::cli
