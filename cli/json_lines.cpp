#include "cli/json_lines.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>

#include "core/text.h"
#include "formats/utf8.h"

namespace w7p::cli {
namespace {

// Appends text as a JSON string, as nlohmann::json's dump writes it (control characters as
// \u00XX, the rest of the UTF-8 as it stands), or false when the text is no valid UTF-8.
bool AppendJsonString(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out.push_back('"');
    for (std::size_t i = 0; i < text.size();) {
        // Printable ASCII, most of any text, goes over in runs between its quotes and backslashes.
        std::string_view printable = text.substr(i, PrintableAsciiPrefix(text.substr(i)));
        i += printable.size();
        for (std::size_t at; (at = FindEither(printable, '"', '\\')) != std::string_view::npos;) {
            out.append(printable.substr(0, at)).push_back('\\');
            out.push_back(printable[at]);
            printable.remove_prefix(at + 1);
        }
        out.append(printable);
        if (i == text.size()) break;
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            const std::size_t start = i;
            if (!NextCodePoint(text, i)) return false;
            out.append(text.substr(start, i - start));
            continue;
        }
        ++i;
        switch (c) {
        case '\b': out.append("\\b"); break;
        case '\f': out.append("\\f"); break;
        case '\n': out.append("\\n"); break;
        case '\r': out.append("\\r"); break;
        case '\t': out.append("\\t"); break;
        default:
            if (c < 0x20) {
                out.append("\\u00").push_back(kHex[c >> 4]);
                out.push_back(kHex[c & 0xF]);
            } else {
                out.push_back(static_cast<char>(c));
            }
        }
    }
    out.push_back('"');
    return true;
}

void AppendJsonNumber(std::string& out, std::int64_t n) {
    char digits[24];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
}

// The line as nlohmann::json writes it, which replaces what is no valid UTF-8.
std::string JsonLineOfLibrary(const Entry& e, std::size_t number) {
    const nlohmann::ordered_json line = {{"number", number},
                                         {"path", std::string(e.path)},
                                         {"title", std::string(e.title)},
                                         {"duration", e.duration == -1 ? nlohmann::ordered_json(nullptr)
                                                                       : nlohmann::ordered_json(e.duration)},
                                         {"tagged", e.tagged}};
    return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// The line of an entry whose texts are printable ASCII of a few hundred bytes, as most are,
// composed in room of its own and appended once: under Wine every small append is a call
// into msvcrt, and those were most of what --json cost. False for any other entry.
bool AppendAsciiJsonLine(std::string& out, const Entry& e, std::size_t number) {
    constexpr std::size_t kLongest = 512;
    if (e.path.size() > kLongest || e.title.size() > kLongest || PrintableAsciiPrefix(e.path) != e.path.size() ||
        PrintableAsciiPrefix(e.title) != e.title.size())
        return false;
    char line[4 * kLongest + 128];  // each text escaped at most twice its length
    char* p = line;
    auto put = [&](std::string_view piece) {
        std::memcpy(p, piece.data(), piece.size());
        p += piece.size();
    };
    auto putString = [&](std::string_view text) {
        *p++ = '"';
        for (const char c : text) {
            if (c == '"' || c == '\\') *p++ = '\\';
            *p++ = c;
        }
        *p++ = '"';
    };
    put("{\"number\":");
    p = std::to_chars(p, p + 24, number).ptr;
    put(",\"path\":");
    putString(e.path);
    put(",\"title\":");
    putString(e.title);
    put(",\"duration\":");
    if (e.duration == -1) {
        put("null");
    } else {
        p = std::to_chars(p, p + 24, e.duration).ptr;
    }
    put(e.tagged ? std::string_view(",\"tagged\":true}\n") : std::string_view(",\"tagged\":false}\n"));
    out.append(line, static_cast<std::size_t>(p - line));
    return true;
}

bool saysInJson = false;

std::string Dumped(const nlohmann::ordered_json& value) {
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace

void SayInJson() { saysInJson = true; }
bool SaysInJson() { return saysInJson; }

void PrintJsonLine(std::string_view key, const nlohmann::ordered_json& value) {
    const std::string line = Dumped({{key, value}}) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

void PrintJsonWarnings(std::string_view file, const std::vector<Warning>& warnings) {
    std::string text;
    for (const Warning& w : warnings) {
        nlohmann::ordered_json warning = {{"file", file}};
        if (w.line) warning["line"] = w.line;
        if (w.entry) warning["entry"] = w.entry;
        if (!w.kind.empty()) warning["kind"] = w.kind;
        warning["message"] = w.message;
        text += Dumped({{"warning", warning}}) + "\n";
    }
    std::fwrite(text.data(), 1, text.size(), stderr);
}

void PrintJsonFailure(const std::string& message, const std::string& notRead) {
    nlohmann::ordered_json error = {{"message", message}};
    if (!notRead.empty()) error["notRead"] = notRead;
    PrintJsonLine("error", error);
}

// Written by hand: a JSON value built and dumped for each entry cost more than all the rest
// of listing it; the library still writes a line whose texts are no valid UTF-8.
void PrintJson(const std::vector<Entry>& entries, Output& out) {
    std::string& text = out.text();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        if (AppendAsciiJsonLine(text, e, i + 1)) {
            out.FlushWhenFull();
            continue;
        }
        const std::size_t start = text.size();
        text.append("{\"number\":");
        AppendJsonNumber(text, static_cast<std::int64_t>(i + 1));
        text.append(",\"path\":");
        bool valid = AppendJsonString(text, e.path);
        text.append(",\"title\":");
        valid = valid && AppendJsonString(text, e.title);
        text.append(",\"duration\":");
        if (e.duration == -1) {
            text.append("null");
        } else {
            AppendJsonNumber(text, e.duration);
        }
        text.append(e.tagged ? ",\"tagged\":true}" : ",\"tagged\":false}");
        if (!valid) text.replace(start, std::string::npos, JsonLineOfLibrary(e, i + 1));
        text.push_back('\n');
        out.FlushWhenFull();
    }
}


}  // namespace w7p::cli
