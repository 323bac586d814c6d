#include "formats/paths.h"

#include <algorithm>

#include "core/reader.h"
#include "core/text.h"
#include "formats/utf8.h"

namespace w7p {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool HasDrive(std::string_view p) { return p.size() >= 2 && IsLetter(p[0]) && p[1] == ':'; }
bool IsUnc(std::string_view p) { return p.starts_with("\\\\"); }
bool IsWindowsPath(std::string_view p) { return HasDrive(p) || p.find('\\') != std::string_view::npos; }

// The length of the URL scheme in front of the first ":", or 0 when there is none. A scheme
// has two characters at least, so that a drive letter is none.
std::size_t SchemeLength(std::string_view s) {
    if (s.empty() || !IsLetter(s[0])) return 0;
    std::size_t i = 1;
    while (i < s.size() && (IsLetter(s[i]) || IsDigit(s[i]) || s[i] == '+' || s[i] == '-' || s[i] == '.')) ++i;
    return i >= 2 && i < s.size() && s[i] == ':' ? i : 0;
}

// lowerWord is lower case.
bool EqualsNoCase(std::string_view text, std::string_view lowerWord) {
    return std::equal(text.begin(), text.end(), lowerWord.begin(), lowerWord.end(),
                      [](char a, char b) { return AsciiLower(a) == b; });
}

bool IsFileUrl(std::string_view s) { return SchemeLength(s) == 4 && EqualsNoCase(s.substr(0, 4), "file"); }

void ReplaceAll(std::string& s, char from, char to) { std::replace(s.begin(), s.end(), from, to); }

int HexValue(char c) {
    if (IsDigit(c)) return c - '0';
    const char l = AsciiLower(c);
    return l >= 'a' && l <= 'f' ? l - 'a' + 10 : -1;
}

// nullopt for a "%" without two hex digits after it, an encoded zero byte (which would cut the
// path short) or bytes that are no UTF-8.
std::optional<std::string> PercentDecoded(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out += s[i];
            continue;
        }
        if (s.size() - i < 3) return std::nullopt;
        const int high = HexValue(s[i + 1]), low = HexValue(s[i + 2]);
        if (high < 0 || low < 0 || (high == 0 && low == 0)) return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    if (!IsUtf8(out)) return std::nullopt;
    return out;
}

// Keeps what a URI path may hold as it stands (letters, digits, "-._~!$&'()*+,;=@" and the
// slash), and ":" where asked: a relative URI must not look as if it began with a scheme.
void AppendPercentEncoded(std::string& out, std::string_view s, bool keepColon) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    static constexpr std::string_view kKept = "-._~!$&'()*+,;=@/";
    for (char c : s) {
        if (IsLetter(c) || IsDigit(c) || kKept.find(c) != std::string_view::npos || (keepColon && c == ':')) {
            out += c;
        } else {
            const auto b = static_cast<unsigned char>(c);
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 15];
        }
    }
}

std::string WithSlashes(std::string_view s) {
    std::string out(s);
    ReplaceAll(out, '\\', '/');
    return out;
}

// Without separators at the end, except for a root ("/", "C:\").
std::string_view WithoutTrailingSeparators(std::string_view p) {
    while (p.size() > 1 && IsSeparator(p.back()) && !(p.size() == 3 && HasDrive(p))) p.remove_suffix(1);
    return p;
}

// How much of path the mapping's FROM covers, or nullopt when it does not begin the path
// with whole components.
std::optional<std::size_t> MatchLength(std::string_view path, std::string_view from) {
    from = WithoutTrailingSeparators(from);
    if (from.empty() || path.size() < from.size()) return std::nullopt;
    const bool anyCase = IsWindowsPath(from);
    for (std::size_t i = 0; i < from.size(); ++i) {
        const char a = path[i], b = from[i];
        const bool same = (IsSeparator(a) && IsSeparator(b)) || a == b || (anyCase && AsciiLower(a) == AsciiLower(b));
        if (!same) return std::nullopt;
    }
    if (path.size() == from.size() || IsSeparator(path[from.size()]) || IsSeparator(from.back())) return from.size();
    return std::nullopt;
}

}  // namespace

std::string_view FileExtension(std::string_view path) {
    const std::string_view name = path.substr(path.find_last_of("\\/") + 1);
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}

std::optional<PathMapping> ParsePathMapping(std::string_view option, std::string& error) {
    const std::size_t equals = option.find('=');
    if (equals == std::string_view::npos) {
        error = "it is not FROM=TO: there is no \"=\"";
        return std::nullopt;
    }
    PathMapping mapping{std::string(option.substr(0, equals)), std::string(option.substr(equals + 1))};
    if (mapping.from.empty()) {
        error = "FROM, before the \"=\", is empty";
        return std::nullopt;
    }
    if (mapping.to.empty()) {
        error = "TO, after the \"=\", is empty; \".\" stands for the playlist's own folder";
        return std::nullopt;
    }
    return mapping;
}

const PathMapping* MatchingMapping(std::string_view path, const std::vector<PathMapping>& mappings) {
    const PathMapping* best = nullptr;
    std::size_t bestLength = 0;
    for (const PathMapping& mapping : mappings) {
        const std::optional<std::size_t> length = MatchLength(path, mapping.from);
        if (length && (!best || *length > bestLength)) {
            best = &mapping;
            bestLength = *length;
        }
    }
    return best;
}

PathSystem SystemOfPath(std::string_view path) {
    if (IsFileUrl(path)) {
        const std::optional<std::string> local = PathFromFileUrl(path);
        return local ? SystemOfPath(*local) : PathSystem::None;
    }
    if (SchemeLength(path) > 0) return PathSystem::None;
    if (HasDrive(path) || path.starts_with('\\')) return PathSystem::Windows;
    if (path.starts_with('/')) return PathSystem::Posix;
    return PathSystem::None;
}

PathSystem SystemOfMappedPath(std::string_view path, const std::vector<PathMapping>& mappings) {
    if (mappings.empty()) return SystemOfPath(path);
    const std::optional<std::string> local = PathFromFileUrl(path);
    const PathMapping* mapping = MatchingMapping(local ? std::string_view(*local) : path, mappings);
    return SystemOfPath(mapping ? std::string_view(mapping->to) : path);
}

bool IsRelativePath(std::string_view path) {
    return !path.empty() && SchemeLength(path) == 0 && !HasDrive(path) && !IsSeparator(path.front());
}

std::optional<std::string> MapPath(std::string_view path, const std::vector<PathMapping>& mappings) {
    const PathMapping* best = MatchingMapping(path, mappings);
    if (!best) return std::nullopt;
    std::string_view rest = path.substr(*MatchLength(path, best->from));
    while (!rest.empty() && IsSeparator(rest.front())) rest.remove_prefix(1);
    std::string out(WithoutTrailingSeparators(best->to));
    if (rest.empty()) return out;
    const char separator = IsWindowsPath(best->to) ? '\\' : '/';
    if (!IsSeparator(out.back())) out += separator;
    const std::size_t start = out.size();
    out.append(rest);
    std::replace_if(out.begin() + static_cast<std::ptrdiff_t>(start), out.end(), IsSeparator, separator);
    return out;
}

std::optional<std::string> PathFromFileUrl(std::string_view url) {
    if (!IsFileUrl(url)) return std::nullopt;
    std::string_view rest = url.substr(5);
    std::string_view host;
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        const std::size_t slash = std::min(rest.find('/'), rest.size());
        host = rest.substr(0, slash);
        rest.remove_prefix(slash);
        if (EqualsNoCase(host, "localhost")) host = {};
    }
    // The forms are told apart before decoding, so that an encoded character (file:///%2F...,
    // file:///c%3A...) stays a character of the path.
    // file:////NAS/share, the other form of a share.
    if (host.empty() && rest.size() > 2 && rest.starts_with("//") && rest[2] != '/') {
        rest.remove_prefix(2);
        const std::size_t slash = std::min(rest.find('/'), rest.size());
        host = rest.substr(0, slash);
        rest.remove_prefix(slash);
    }
    // file:///C:/a, file:/C:/a, file:C:/a, and the old file:///C|/a.
    std::string_view drive = rest.starts_with('/') ? rest.substr(1) : rest;
    const bool hasDrive = host.empty() && drive.size() >= 2 && IsLetter(drive[0]) && (drive[1] == ':' || drive[1] == '|');
    const std::optional<std::string> decodedHost = PercentDecoded(host);
    std::optional<std::string> path = PercentDecoded(hasDrive ? drive : rest);
    if (!decodedHost || !path) return std::nullopt;
    std::string& p = *path;

    if (!decodedHost->empty()) {
        // file://NAS/share/a.mp3: a share of another machine.
        if (p.size() <= 1) return std::nullopt;
        std::string unc = "\\\\" + *decodedHost + p;
        ReplaceAll(unc, '/', '\\');
        return unc;
    }
    if (hasDrive) {
        p[1] = ':';
        if (p.size() == 2) p += '\\';
        ReplaceAll(p, '/', '\\');
        return p;
    }
    if (p.starts_with('/')) return p;
    return std::nullopt;
}

std::optional<std::string> W7pPathFrom(std::string_view path) {
    std::string out;
    if (IsFileUrl(path)) {
        std::optional<std::string> local = PathFromFileUrl(path);
        if (!local) return std::nullopt;
        out = std::move(*local);
    } else if (SchemeLength(path) > 0) {
        return std::nullopt;
    } else {
        out.assign(path);
    }
    if (out.empty() || out.front() == '/') return std::nullopt;
    ReplaceAll(out, '/', '\\');
    const bool relative = !HasDrive(out) && out.front() != '\\';
    if (relative && !IsPathLine(out)) out.insert(0, ".\\");
    if (!IsPathLine(out)) return std::nullopt;
    return out;
}

std::string_view WhyNoPathLine(std::string_view path) {
    if (path.size() >= 4 && IsSeparator(path[0]) && IsSeparator(path[1]) && (path[2] == '?' || path[2] == '.') &&
        IsSeparator(path[3])) {
        return "a name with the \\\\?\\ or \\\\.\\ prefix, which the plug-in does not take for a path";
    }
    if (HasDrive(path) && (path.size() == 2 || !IsSeparator(path[2]))) {
        return "a drive-relative name, which means a file in that drive's current folder, whatever it is then";
    }
    return "a URL or a POSIX path";
}

std::string UriFromPath(std::string_view path) {
    // A file: URL is written as its path would be, so that it reads back as the same path
    // and writes again as the same URI; one that names no path stays as it is.
    if (IsFileUrl(path)) {
        const std::optional<std::string> local = PathFromFileUrl(path);
        return local ? UriFromPath(*local) : std::string(path);
    }
    if (SchemeLength(path) > 0) return std::string(path);
    std::string uri;
    if (HasDrive(path)) {
        uri = "file:///";
        uri += path.substr(0, 2);
        AppendPercentEncoded(uri, WithSlashes(path.substr(2)), true);
    } else if (IsUnc(path)) {
        // file://localhost/ is this machine's root, so a share of "localhost" takes the other
        // form of a share, file:////localhost/share.
        const std::string_view host = path.substr(2, path.find_first_of("\\/", 2) - 2);
        uri = EqualsNoCase(host, "localhost") ? "file:////" : "file://";
        AppendPercentEncoded(uri, WithSlashes(path.substr(2)), true);
    } else if (path.starts_with('/')) {
        // A backslash is an ordinary character of a POSIX name. A path that begins with just
        // two slashes encodes the second, which would make it a share, and one that begins
        // like a drive (/c:/) the colon.
        uri = "file://";
        if (path.size() > 2 && path[1] == '/' && path[2] != '/') {
            uri += "/%2F";
            path.remove_prefix(2);
        } else if (path.size() > 2 && IsLetter(path[1]) && path[2] == ':') {
            uri += path.substr(0, 2);
            uri += "%3A";
            path.remove_prefix(3);
        }
        AppendPercentEncoded(uri, path, true);
    } else if (path.starts_with('\\')) {
        // A Windows path from the root of the current drive: its first backslash stays one,
        // since a slash would make it a POSIX path.
        uri = "%5C";
        AppendPercentEncoded(uri, WithSlashes(path.substr(1)), false);
    } else {
        AppendPercentEncoded(uri, WithSlashes(path), false);
    }
    return uri;
}

std::string PathFromUri(std::string_view uri) {
    if (IsFileUrl(uri)) {
        std::optional<std::string> path = PathFromFileUrl(uri);
        return path ? std::move(*path) : std::string(uri);
    }
    if (SchemeLength(uri) > 0) return std::string(uri);
    // A "%" that starts no escape is a sign of a path written as it stands, not a URI.
    std::string path = PercentDecoded(uri).value_or(std::string(uri));
    if (HasDrive(path) || path.starts_with('\\')) ReplaceAll(path, '/', '\\');
    return path;
}

}  // namespace w7p
