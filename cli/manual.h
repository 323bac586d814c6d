#pragma once
// w7p's manual page, made from the command table, so that it says what --help says.
#include <string>

namespace w7p::cli {

// The whole page, in roff with the man macros.
std::string ManualPage();

}  // namespace w7p::cli
