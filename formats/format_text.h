#pragma once
// Small text helpers that the formats share.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/playlist.h"
#include "core/text.h"

namespace w7p {

// lowerWord is lower case.
bool EqualsNoCase(std::string_view text, std::string_view lowerWord);
bool StartsWithNoCase(std::string_view text, std::string_view lowerWord);

inline bool IsSpaceOrTab(char c) { return c == ' ' || c == '\t'; }
inline bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(std::string_view t);
// Without the spaces and tabs at either end.
std::string_view Trim(std::string_view t);
bool HasBlankEnds(std::string_view t);

// "245", "-1", "+7", "245.5" (a fraction is rounded, halves away from zero); nothing else.
std::optional<std::int32_t> ParseDuration(std::string_view t);

// Room to reserve for a writer's text: all of it (the texts of all entries plus perEntry
// bytes of keys and numbers each), or a piece and an entry's worth when it goes in pieces.
std::size_t TextSize(const std::vector<Entry>& entries, std::size_t perEntry, bool titles, const WriteOptions& options);

// Why no reader could get this path back, or null when one can.
const char* PathProblem(std::string_view path);

// "1 entry", "3 entries".
std::string EntryCount(std::size_t n);

// Appends text with each line break in it made a space, with a warning for the entry.
void AppendOneLine(std::string& out, std::string_view text, std::size_t entry, WarningList& report);

}  // namespace w7p
