/*
 * Turns the version resource of the loaded plug-in's module into text, either in full or as one
 * line of file name and version. Both paths find the module's file through its handle and read the
 * resource block from that file. The fixed numbers and the translation list come from
 * VerQueryValueW, while the string tables are walked node by node with ReadNode and EachChild,
 * which lists them whatever their names are. Nodes hold pointers into the block, so it must
 * outlive them.
 */
#include "cli/about.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "host/plugin_host.h"
#include "windows/wide_text.h"

namespace w7p::cli {
namespace {

// One node of a version resource: a key, a value and the nodes inside it.
struct VersionNode {
    std::wstring_view key;
    const BYTE* value;
    std::size_t valueBytes;
    bool text;
    const BYTE* children;
    const BYTE* end;
};

// Rounds up to a multiple of four counted from base, the block's start, not from the memory
// address: offset 38 becomes 40, and 40 stays.
const BYTE* Aligned(const BYTE* p, const BYTE* base) { return base + ((p - base + 3) & ~std::ptrdiff_t{3}); }

// The node at p, which must lie inside [p, limit); false when it does not fit.
bool ReadNode(const BYTE* p, const BYTE* limit, const BYTE* base, VersionNode& node) {
    if (limit - p < 6) return false;
    WORD length, valueLength, type;
    std::memcpy(&length, p, 2);
    std::memcpy(&valueLength, p + 2, 2);
    std::memcpy(&type, p + 4, 2);
    // A length under 6 could not cover the header just read, and a zero would keep EachChild on
    // the same node for ever.
    if (length < 6 || length > limit - p) return false;
    node.end = p + length;
    const auto* key = reinterpret_cast<const WCHAR*>(p + 6);
    std::size_t n = 0;
    while (reinterpret_cast<const BYTE*>(key + n + 1) <= node.end && key[n]) ++n;
    node.key = std::wstring_view(key, n);
    node.text = type == 1;
    // For the root, the key VS_VERSION_INFO has 15 characters, so its closing zero ends at offset
    // 6 + 32 = 38 and the value starts at 40.
    node.value = Aligned(reinterpret_cast<const BYTE*>(key + n + 1), base);
    // A text value counts its length in characters, its closing zero among them.
    node.valueBytes = node.text ? valueLength * sizeof(WCHAR) : valueLength;
    // The value is brought back inside the node first, as the subtraction below would otherwise go
    // negative and turn into a huge size.
    if (node.value > node.end) node.value = node.end;
    if (node.valueBytes > static_cast<std::size_t>(node.end - node.value)) {
        node.valueBytes = static_cast<std::size_t>(node.end - node.value);
    }
    // Rounding can put this up to three bytes past end; EachChild then finds no child, as it
    // compares before it reads.
    node.children = Aligned(node.value + node.valueBytes, base);
    return true;
}

// Stops without a word at the first child that does not fit. The node handed to visit is
// overwritten by the next one.
template <class Visit>
void EachChild(const VersionNode& parent, const BYTE* base, Visit visit) {
    VersionNode child;
    for (const BYTE* p = parent.children; p < parent.end && ReadNode(p, parent.end, base, child);
         p = Aligned(child.end, base)) {
        visit(child);
    }
}

std::string Version(DWORD high, DWORD low) {
    char text[64];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", unsigned{HIWORD(high)}, unsigned{LOWORD(high)}, unsigned{HIWORD(low)},
                  unsigned{LOWORD(low)});
    return text;
}

// The version resource is read in its own UTF-16: the ANSI calls would pass its texts
// through the ANSI code page, which may not hold them.
std::string VersionText(HMODULE module) {
    const std::wstring path = host::ModulePath(module);
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    std::vector<BYTE> block(size);
    if (size == 0 || !GetFileVersionInfoW(path.c_str(), 0, size, block.data())) {
        return "Version resource: none (" + SystemErrorText(GetLastError(), path) + ")\n";
    }
    std::vector<AboutRow> rows;
    void* value = nullptr;
    UINT length = 0;
    if (VerQueryValueW(block.data(), L"\\", &value, &length) && length >= sizeof(VS_FIXEDFILEINFO)) {
        const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
        rows.emplace_back("File version", Version(fixed->dwFileVersionMS, fixed->dwFileVersionLS));
        rows.emplace_back("Product version", Version(fixed->dwProductVersionMS, fixed->dwProductVersionLS));
    }
    if (VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", &value, &length)) {
        std::string translations;
        // Each four bytes are a language and a code page, so 09 04 B0 04 reads as language 0x0409,
        // code page 1200; an incomplete pair at the end is left out.
        for (UINT i = 0; i + 4 <= length; i += 4) {
            WORD pair[2];
            std::memcpy(pair, static_cast<const BYTE*>(value) + i, 4);
            char text[48];
            std::snprintf(text, sizeof text, "%slanguage 0x%04X, code page %u", i ? "; " : "", pair[0], pair[1]);
            translations += text;
        }
        rows.emplace_back("Translation", translations);
    }
    std::string out = "Version resource:\n";
    AppendRows(out, rows, "  ");
    const BYTE* base = block.data();
    VersionNode root;
    // If the root does not fit, the rows gathered so far are still returned.
    if (!ReadNode(base, base + block.size(), base, root)) return out;
    EachChild(root, base, [&](const VersionNode& info) {
        if (info.key != L"StringFileInfo") return;
        EachChild(info, base, [&](const VersionNode& table) {
            rows.clear();
            EachChild(table, base, [&](const VersionNode& entry) {
                // The division drops an odd last byte, and the loop below takes off closing zeros,
                // which the stored length may count.
                std::wstring_view text(reinterpret_cast<const WCHAR*>(entry.value), entry.valueBytes / sizeof(WCHAR));
                while (!text.empty() && text.back() == L'\0') text.remove_suffix(1);
                rows.emplace_back(Utf8(entry.key), Utf8(text));
            });
            out.append("  Strings ").append(Utf8(table.key)).append(":\n");
            AppendRows(out, rows, "    ");
        });
    });
    return out;
}

}  // namespace

std::string VersionResourceText(const Backend& plugin) { return VersionText(plugin.module()); }

std::string PluginFileVersion(const Backend& plugin) {
    const std::wstring path = host::ModulePath(plugin.module());
    // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, which keeps the whole
    // path.
    std::string line = Utf8(std::wstring_view(path).substr(path.find_last_of(L"\\/") + 1));
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    std::vector<BYTE> block(size);
    void* value = nullptr;
    UINT length = 0;
    // The order matters: the block must be filled before it is queried, and a failure at any step
    // ends in the line without a version.
    if (size != 0 && GetFileVersionInfoW(path.c_str(), 0, size, block.data()) &&
        VerQueryValueW(block.data(), L"\\", &value, &length) && length >= sizeof(VS_FIXEDFILEINFO)) {
        const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
        return line + " " + Version(fixed->dwFileVersionMS, fixed->dwFileVersionLS);
    }
    return line + " (no version resource)";
}

}  // namespace w7p::cli
