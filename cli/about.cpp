/*
 * Gathers what the plug-in says of itself into one block of UTF-8 text. Each identity call fills a
 * HostString inside Ask, which throws on a failure and otherwise has Lines split and convert the
 * bytes. AboutText collects the answers as labelled rows, lays them out through AppendRows and
 * puts the version resource text after a blank line. PluginVersion takes the same path for a
 * single answer.
 */
#include "cli/about.h"

#include <algorithm>
#include <cstdint>

#include "cli/code_page.h"
#include "cli/command_failure.h"
#include "cli/backend.h"

namespace w7p::cli {
namespace {

// The identity texts are fixed bytes: the Info text's Russian lines are Windows-1251 and
// the About text's one byte outside ASCII is the copyright sign of Windows-1252.
constexpr unsigned kAboutCodePage = 1252;
constexpr unsigned kInfoCodePage = 1251;

// About and Info break their lines with two CRs.
std::string Lines(const HostString& text, unsigned cp) {
    std::string lines;
    std::string_view rest = text.view();
    // The search restarts after each pair, so "A\r\rB" gives "A\nB" and a text that ends in a pair
    // keeps a trailing newline. A lone CR is no break and stays in its line.
    for (std::size_t cr; (cr = rest.find("\r\r")) != std::string_view::npos; rest.remove_prefix(cr + 2)) {
        lines.append(Utf8FromCodePage(cp, rest.substr(0, cr))).append("\n");
    }
    return lines.append(Utf8FromCodePage(cp, rest));
}

template <class Query>
std::string Ask(Query query, unsigned cp) {
    HostString text;
    // A failure leaves here as an exception, so one failing call ends the whole listing and no
    // partial rows are returned.
    if (auto failure = query(text)) throw Failure{"the plug-in failed: " + failure->className + ": " + failure->message};
    return Lines(text, cp);
}

}  // namespace

void AppendRows(std::string& out, const std::vector<AboutRow>& rows, std::string_view indent) {
    std::size_t width = 0;
    // Widths count bytes, so labels line up as long as they are ASCII.
    for (const auto& [label, value] : rows) width = std::max(width, label.size());
    for (const auto& [label, value] : rows) {
        // Since width is the longest label, the count cannot drop below 2. With BMK_PL_ExtInfo(1)
        // the longest at 17 bytes, BMK_PL_DllInfo at 14 gets 5 spaces and both values start at
        // column 19.
        out.append(indent).append(label).append(width + 2 - label.size(), ' ');
        for (std::size_t start = 0;;) {
            const std::size_t end = value.find('\n', start);
            // An empty value still ends its row with a newline, because the first find fails and
            // the loop stops after one pass.
            out.append(value, start, end == std::string::npos ? std::string::npos : end - start).append("\n");
            if (end == std::string::npos) break;
            start = end + 1;
            out.append(indent).append(width + 2, ' ');
        }
    }
}

std::string AboutText(const Backend& plugin) {
    std::vector<AboutRow> rows;
    rows.emplace_back("BMK_PL_DllInfo", Ask([&](HostString& t) { return plugin.DllInfo(t); }, kAboutCodePage));
    rows.emplace_back("BMK_PL_About", Ask([&](HostString& t) { return plugin.About(t); }, kAboutCodePage));
    rows.emplace_back("BMK_PL_Info", Ask([&](HostString& t) { return plugin.Info(t); }, kInfoCodePage));
    const unsigned count = plugin.FormatCount();
    rows.emplace_back("BMK_PL_Count", std::to_string(count));
    // Formats are numbered from 1, so the count itself is the last valid number; a count of 0 adds
    // no rows.
    for (unsigned i = 1; i <= count; ++i) {
        const auto format = static_cast<std::uint8_t>(i);
        const std::string n = "(" + std::to_string(i) + ")";
        rows.emplace_back("BMK_PL_Ext" + n, Ask([&](HostString& t) { return plugin.Ext(t, format); }, kAboutCodePage));
        rows.emplace_back("BMK_PL_ExtInfo" + n,
                          Ask([&](HostString& t) { return plugin.ExtInfo(t, format); }, kAboutCodePage));
    }
    std::string out;
    AppendRows(out, rows, "");
    return out + "\n" + VersionResourceText(plugin);
}

std::string PluginVersion(const Backend& plugin) {
    return PluginFileVersion(plugin) + ": " +
           Ask([&](HostString& t) { return plugin.DllInfo(t); }, kAboutCodePage);
}

}  // namespace w7p::cli
