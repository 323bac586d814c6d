#pragma once
// What ends a command: one line on stderr, status 2.
#include <string>

namespace w7p::cli {

struct CommandFailure {
    std::string message;
    // Of a file of which nothing could be read: why not.
    std::string notRead = {};
};

// A name or an option's value in such a line: the empty one would vanish from it.
inline std::string ShownValue(const std::string& value) { return value.empty() ? "\"\"" : value; }

}  // namespace w7p::cli
