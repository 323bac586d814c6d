#pragma once
// A playlist given as "-": read from standard input.
#include <string>

namespace w7p::cli {

// Reads standard input to its end, byte for byte; the empty text on success, else the reason.
std::string ReadStandardInput(std::string& bytes);

}  // namespace w7p::cli
