#pragma once
// list --json: one JSON object a line for each entry.
#include <vector>

#include "cli/console.h"
#include "formats/playlist.h"

namespace w7p::cli {

// {"number":1,"path":"...","title":"...","duration":245,"tagged":true} for each entry, as
// nlohmann::json writes it; what is no valid UTF-8 is replaced as it does.
void PrintJson(const std::vector<Entry>& entries, Output& out);

}  // namespace w7p::cli
