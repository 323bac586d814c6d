// Reads the plug-in's resources back from BMK_PL_W7P.dll the way Windows programs see them.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/wine/test_support.h"

namespace w7p::test {
namespace {

// Language 0x19 with sublanguage 1 gives 0x0419, the 1049 that the last test expects.
const WORD kRussian = MAKELANGID(LANG_RUSSIAN, SUBLANG_DEFAULT);

// The version strings, in the order that the string block holds them.
const std::vector<std::pair<std::string, std::string>> kVersionStrings = {
    {"CompanyName", "W7P Plugin Authors"},
    {"FileDescription", "PlayList Plugin W7P"},
    {"FileVersion", "1.0.0.15"},
    {"InternalName", "BMK_PL_W7P"},
    {"LegalCopyright", "Copyright (C) 2026 W7P Plugin Authors"},
    {"OriginalFilename", "BMK_PL_W7P.dll"},
    {"ProductName", "W7P PlayList Plugin"},
    {"ProductVersion", "1.0.0.0"},
    {"Comments", "Brightmarrow PlayList Plugin"},
    {"E-mail:", "w7p@example.org"},
    {"Web-sait:", "https://www.example.org/w7p"},
};

// The plug-in mapped as data: its resources are readable, its start-up code does not run.
class PluginFile : public ::testing::Test {
protected:
    void SetUp() override {
        module = LoadLibraryExW(PluginPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(module, nullptr) << "cannot load the plug-in, error " << GetLastError();
    }
    void TearDown() override {
        // TearDown also runs when SetUp failed to load the file, so the handle may be null.
        if (module) FreeLibrary(module);
    }

    // The bytes of one resource in Russian, empty when there is none.
    std::string Resource(LPCSTR type, LPCSTR name) {
        HRSRC found = FindResourceExA(module, type, name, kRussian);
        // An empty string stands for a missing resource, so the tests check for that before they
        // look at the bytes.
        if (!found) return {};
        HGLOBAL loaded = LoadResource(module, found);
        const char* data = static_cast<const char*>(LockResource(loaded));
        // Copies by size, not up to a zero: the data is binary. The copy also stays valid after
        // the module is freed.
        return data ? std::string(data, SizeofResource(module, found)) : std::string();
    }

    HMODULE module = nullptr;
};

// One node of the version-information tree: key, value bytes and child nodes.
struct VersionNode {
    std::string key;
    // The bytes as the file holds them; for a text these are UTF-16 units with the closing zero,
    // which TextValue decodes.
    std::string value;
    bool text = false;
    std::vector<VersionNode> children;
};

std::string Narrow(const std::u16string& wide) {
    std::string out;
    // A character outside ASCII turns into '?', so it makes a comparison fail and does not slip
    // through cut to 8 bits.
    for (char16_t c : wide) out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

// Rounds up to a multiple of 4: 38 becomes 40, and 40 stays 40.
size_t AlignUp(size_t offset) { return (offset + 3) & ~size_t(3); }

// Parses the node at `offset` of a version resource; offsets count from the start of the
// resource, which is DWORD aligned, so that padding works out as in the file.
bool ParseNode(const std::string& block, size_t offset, VersionNode& node) {
    auto word = [&](size_t at) {
        uint16_t w;
        std::memcpy(&w, block.data() + at, 2);
        return w;
    };
    // A node starts with three 16-bit words: its length, the length of its value and its type. The
    // check keeps all three reads inside the block.
    if (offset + 6 > block.size()) return false;
    size_t length = word(offset), valueLength = word(offset + 2);
    node.text = word(offset + 4) == 1;
    // The length covers the whole node with its children, so this is also where the list of
    // children ends.
    size_t end = offset + length;
    if (length < 6 || end > block.size()) return false;
    size_t at = offset + 6;
    std::u16string key;
    // The key is UTF-16 and ends with a zero; the loop also stops at the end of the node if that
    // zero is missing.
    for (; at + 2 <= end && word(at) != 0; at += 2) key += static_cast<char16_t>(word(at));
    node.key = Narrow(key);
    // Steps over the zero and the padding. In the root, 6 bytes of header and 15 characters of
    // "VS_VERSION_INFO" lead to 36, the zero to 38 and the padding to 40. The 52-byte value ends
    // at 92, where the first child starts.
    at = AlignUp(at + 2);
    // The length of a text value counts 16-bit units and that of a binary value counts bytes.
    size_t valueBytes = node.text ? 2 * valueLength : valueLength;
    if (at + valueBytes > end) return false;
    node.value = block.substr(at, valueBytes);
    // Moves on by the child's own length, rounded up. ParseNode has already refused a child
    // shorter than 6 bytes, so the offset grows each time and the loop ends.
    for (at = AlignUp(at + valueBytes); at < end; at = AlignUp(at + word(at))) {
        node.children.emplace_back();
        if (!ParseNode(block, at, node.children.back())) return false;
    }
    return true;
}

// A text value as 8-bit characters, without the terminating zero.
std::string TextValue(const VersionNode& node) {
    std::u16string wide;
    // Joins two bytes, low byte first. Without the casts to uint8_t a byte from 0x80 up would be
    // negative as a char and spoil the upper half.
    for (size_t i = 0; i + 1 < node.value.size(); i += 2)
        wide += static_cast<char16_t>(uint8_t(node.value[i]) | uint8_t(node.value[i + 1]) << 8);
    // Removes one zero only; a second one would stay in the result and fail the comparison.
    if (!wide.empty() && wide.back() == 0) wide.pop_back();
    return Narrow(wide);
}

// Reads the version through Windows' own API, while the PluginFile tests parse the raw resource. A
// lookup by name cannot show the order of the strings or an extra one.
class VersionInfo : public ::testing::Test {
protected:
    void SetUp() override {
        DWORD ignored = 0;
        DWORD size = GetFileVersionInfoSizeW(PluginPath().c_str(), &ignored);
        ASSERT_GT(size, 0u) << "no version information, error " << GetLastError();
        block.resize(size);
        ASSERT_TRUE(GetFileVersionInfoW(PluginPath().c_str(), 0, size, block.data()));
    }

    // The value that VerQueryValueA finds under `path`, or nullptr.
    const void* Query(const std::string& path, UINT& length) {
        // The pointer that comes back points into block, so it is good only as long as the
        // fixture's buffer is left alone.
        void* value = nullptr;
        length = 0;
        if (!VerQueryValueA(block.data(), path.c_str(), &value, &length)) return nullptr;
        return value;
    }

    std::vector<char> block;
};

TEST_F(VersionInfo, FixedPartNamesTheBuild) {
    UINT length = 0;
    auto info = static_cast<const VS_FIXEDFILEINFO*>(Query("\\", length));
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    EXPECT_EQ(info->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(info->dwFileVersionMS, 0x00010000u);
    EXPECT_EQ(info->dwFileVersionLS, 0x0000000Fu);
    EXPECT_EQ(info->dwProductVersionMS, 0x00010000u);
    EXPECT_EQ(info->dwProductVersionLS, 0x0000000Fu);
    EXPECT_EQ(info->dwFileFlagsMask, 0x3Fu);
    EXPECT_EQ(info->dwFileFlags, 0u);
    EXPECT_EQ(info->dwFileOS, static_cast<DWORD>(VOS__WINDOWS32));
    EXPECT_EQ(info->dwFileType, static_cast<DWORD>(VFT_DLL));
    EXPECT_EQ(info->dwFileSubtype, 0u);
    EXPECT_EQ(info->dwFileDateMS, 0u);
    EXPECT_EQ(info->dwFileDateLS, 0u);
}

TEST_F(VersionInfo, OneTranslationUsEnglish1252) {
    UINT length = 0;
    auto translation = static_cast<const WORD*>(Query("\\VarFileInfo\\Translation", length));
    ASSERT_NE(translation, nullptr);
    ASSERT_EQ(length, 2 * sizeof(WORD));
    // This pair names the string block: 0x0409, then 1252, which is 0x04E4, form the key 040904E4
    // used in the next test.
    EXPECT_EQ(translation[0], 0x0409);
    EXPECT_EQ(translation[1], 1252);
}

TEST_F(VersionInfo, EveryStringReadsBack) {
    for (const auto& [key, expected] : kVersionStrings) {
        UINT length = 0;
        auto value = static_cast<const char*>(Query("\\StringFileInfo\\040904E4\\" + key, length));
        ASSERT_NE(value, nullptr) << key;
        EXPECT_EQ(std::string(value), expected) << key;
    }
}

TEST_F(PluginFile, VersionResourceIsNumberOneInRussian) {
    // The resource is filed under Russian although the string block inside it is marked US
    // English; the two languages are independent.
    EXPECT_NE(FindResourceExA(module, RT_VERSION, MAKEINTRESOURCEA(1), kRussian), nullptr);
}

TEST_F(PluginFile, VersionTreeHoldsOneStringBlockInOrder) {
    std::string block = Resource(RT_VERSION, MAKEINTRESOURCEA(1));
    ASSERT_FALSE(block.empty());
    VersionNode root;
    ASSERT_TRUE(ParseNode(block, 0, root));
    EXPECT_EQ(root.key, "VS_VERSION_INFO");
    ASSERT_EQ(root.value.size(), sizeof(VS_FIXEDFILEINFO));

    std::vector<std::string> sections;
    for (const VersionNode& section : root.children) {
        sections.push_back(section.key);
        if (section.key == "StringFileInfo") {
            // Has to stop the test on a wrong count, because the next line takes the first child.
            ASSERT_EQ(section.children.size(), 1u);
            const VersionNode& table = section.children[0];
            EXPECT_EQ(table.key, "040904E4");
            std::vector<std::pair<std::string, std::string>> strings;
            for (const VersionNode& entry : table.children) {
                EXPECT_TRUE(entry.text) << entry.key;
                strings.emplace_back(entry.key, TextValue(entry));
            }
            // Comparing whole lists checks order and number too: a missing, extra or repeated
            // string fails as well as a wrong one.
            EXPECT_EQ(strings, kVersionStrings);
        } else if (section.key == "VarFileInfo") {
            ASSERT_EQ(section.children.size(), 1u);
            EXPECT_EQ(section.children[0].key, "Translation");
            // The same language and code page as two words with the low byte first: 0x0409, then
            // 0x04E4.
            EXPECT_EQ(section.children[0].value, std::string("\x09\x04\xE4\x04", 4));
        }
    }
    // The loop passes over a section it does not know, so an unexpected, missing or swapped one is
    // caught here.
    EXPECT_EQ(sections, (std::vector<std::string>{"StringFileInfo", "VarFileInfo"}));
}

TEST_F(PluginFile, IconGroupPicksImageOneAt32x32) {
    std::string group = Resource(RT_GROUP_ICON, "MAINICON");
    ASSERT_FALSE(group.empty());
    auto bytes = reinterpret_cast<PBYTE>(group.data());
    // Windows picks the image that suits 32 by 32 best and returns its resource number, the one
    // under which the next test loads it.
    EXPECT_EQ(LookupIconIdFromDirectoryEx(bytes, TRUE, 32, 32, LR_DEFAULTCOLOR), 1);

    // Directory header (reserved, type 1 = icon, count) and one 14-byte entry.
    ASSERT_EQ(group.size(), 6u + 14u);
    // The entry's size field is 0x2E8, or 744 bytes, the size the next test works out for the
    // image. The length 20 is given because the literal holds zeros.
    const std::string expected("\0\0\1\0\1\0" "\x20\x20\x10\0" "\1\0\4\0" "\xE8\2\0\0" "\1\0", 20);
    EXPECT_EQ(group, expected);
}

TEST_F(PluginFile, IconImageIs32x32In16Colours) {
    std::string image = Resource(RT_ICON, MAKEINTRESOURCEA(1));
    ASSERT_GE(image.size(), sizeof(BITMAPINFOHEADER));
    BITMAPINFOHEADER header;
    std::memcpy(&header, image.data(), sizeof header);
    EXPECT_EQ(header.biSize, sizeof(BITMAPINFOHEADER));
    EXPECT_EQ(header.biWidth, 32);
    EXPECT_EQ(header.biHeight, 64);  // colour image and mask
    EXPECT_EQ(header.biPlanes, 1);
    EXPECT_EQ(header.biBitCount, 4);
    EXPECT_EQ(header.biCompression, static_cast<DWORD>(BI_RGB));
    // Header, 16 palette entries, 4-bit colour rows and 1-bit mask rows.
    EXPECT_EQ(image.size(), 40u + 16 * 4 + 32 * 16 + 32 * 4);

    // Lets Windows build the icon as well, since a right header and size do not prove that the
    // image can be used.
    HICON icon = CreateIconFromResourceEx(reinterpret_cast<PBYTE>(image.data()), image.size(), TRUE,
                                          0x00030000, 32, 32, LR_DEFAULTCOLOR);
    ASSERT_NE(icon, nullptr) << "error " << GetLastError();
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(icon, &info));
    BITMAP colour{};
    ASSERT_NE(info.hbmColor, nullptr);
    ASSERT_TRUE(GetObjectA(info.hbmColor, sizeof colour, &colour));
    EXPECT_EQ(colour.bmWidth, 32);
    // The finished bitmap has the real height; the mask is a bitmap of its own.
    EXPECT_EQ(colour.bmHeight, 32);
    // GetIconInfo hands out copies of both bitmaps, which the caller must delete apart from the
    // icon.
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyIcon(icon);
}

std::string ResourceName(LPCSTR name) {
    // A numbered resource carries its number in the pointer itself, so it must not be read as a
    // string; number 3 becomes "#3".
    return IS_INTRESOURCE(name) ? "#" + std::to_string(reinterpret_cast<uintptr_t>(name)) : std::string(name);
}

// The innermost of three nested callbacks: types lead to names and names to languages, so each
// resource is added once per language. The set's address travels through all three as the
// LONG_PTR, and TRUE keeps the enumeration going.
BOOL CALLBACK AddLanguage(HMODULE, LPCSTR type, LPCSTR name, WORD language, LONG_PTR found) {
    reinterpret_cast<std::set<std::string>*>(found)->insert(ResourceName(type) + " " + ResourceName(name) + " " +
                                                            std::to_string(language));
    return TRUE;
}

BOOL CALLBACK AddName(HMODULE module, LPCSTR type, LPSTR name, LONG_PTR found) {
    return EnumResourceLanguagesA(module, type, name, AddLanguage, found);
}

BOOL CALLBACK AddType(HMODULE module, LPSTR type, LONG_PTR found) {
    // Passes on the inner result, so a failed enumeration of names or languages stops the outer
    // one too.
    return EnumResourceNamesA(module, type, AddName, found);
}

TEST_F(PluginFile, HoldsNoOtherResources) {
    std::set<std::string> found;
    ASSERT_TRUE(EnumResourceTypesA(module, AddType, reinterpret_cast<LONG_PTR>(&found)));
    // RT_ICON is 3, RT_GROUP_ICON 14, RT_VERSION 16; 1049 is Russian.
    EXPECT_EQ(found, (std::set<std::string>{"#3 #1 1049", "#14 MAINICON 1049", "#16 #1 1049"}));
}

}  // namespace
}  // namespace w7p::test
