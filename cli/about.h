#pragma once
// w7p about and w7p --version: what the plug-in says of itself. The identity texts come
// through the backend's calls; the version resource is the Windows program's to read, as
// only the DLL has one (cli/windows/about.cpp, cli/posix/about.cpp).
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/backend.h"

namespace w7p::cli {

// What the plug-in says of itself (the six identity exports) and of its version resource,
// as lines of UTF-8 text.
std::string AboutText(const Backend& plugin);
// One line: the plug-in's file and version (PluginFileVersion) and its description
// (BMK_PL_DllInfo).
std::string PluginVersion(const Backend& plugin);

// The system's part: the version resource as lines of text, and the plug-in's file name
// with its file version.
std::string VersionResourceText(const Backend& plugin);
std::string PluginFileVersion(const Backend& plugin);

// A label and its value, which may take several lines.
using AboutRow = std::pair<std::string, std::string>;
// Rows with their labels in one column; a value of several lines goes on under its first.
void AppendRows(std::string& out, const std::vector<AboutRow>& rows, std::string_view indent);

}  // namespace w7p::cli
