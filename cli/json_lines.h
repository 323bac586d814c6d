#pragma once
// list --json: one JSON object a line for each entry; convert --json: its messages so.
#include <nlohmann/json.hpp>
#include <string_view>
#include <vector>

#include "cli/console.h"
#include "formats/playlist.h"

namespace w7p::cli {

// {"number":1,"path":"...","title":"...","duration":245,"tagged":true} for each entry, as
// nlohmann::json writes it; what is no valid UTF-8 is replaced as it does.
void PrintJson(const std::vector<Entry>& entries, Output& out);

// From the call on, the run's messages go to standard error as JSON lines, each one object
// under the key that says what it is: {"warning": {file, line, entry, kind, message}},
// {"error": {message, notRead}} and {"summary": {...}}; line, entry and kind only where they
// say something.
void SayInJson();
bool SaysInJson();
void PrintJsonWarnings(std::string_view file, const std::vector<Warning>& warnings);
// One line {key: value} on standard error.
void PrintJsonLine(std::string_view key, const nlohmann::ordered_json& value);
// What ends a run that failed: the message, and of a file of which nothing could be read why not.
void PrintJsonFailure(const std::string& message, const std::string& notRead = {});

}  // namespace w7p::cli
