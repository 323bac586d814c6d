// Our host library loading plug-ins: the reason it gives when a DLL does not load or
// lacks an export, and the names of modules and of the program, however long.
#include <gtest/gtest.h>

#include "tests/wine/test_support.h"

namespace w7p::test {
namespace {

// A folder of its own beside the test program, nested until its name is longer than
// MAX_PATH characters; the long-name form reaches below that limit.
std::wstring LongFolder() {
    std::wstring folder = host::ProgramFolder() + L"long_names";
    CreateDirectoryW((L"\\\\?\\" + folder).c_str(), nullptr);
    while (folder.size() <= MAX_PATH + 20) {
        folder += L"\\a_folder_with_a_rather_long_name";
        CreateDirectoryW((L"\\\\?\\" + folder).c_str(), nullptr);
    }
    return folder + L"\\";
}

TEST(HostLoad, ModuleAndProgramNamesLongerThanMaxPathComeWhole) {
    const std::wstring copy = LongFolder() + L"BMK_PL_W7P.dll";
    ASSERT_GT(copy.size(), MAX_PATH);
    ASSERT_TRUE(CopyFileW((L"\\\\?\\" + PluginPath()).c_str(), (L"\\\\?\\" + copy).c_str(), FALSE)) << GetLastError();
    HMODULE module = LoadLibraryW((L"\\\\?\\" + copy).c_str());
    if (!module) GTEST_SKIP() << "Wine loads no module from a name this long (error " << GetLastError() << ")";
    const std::wstring name = host::ModulePath(module);
    FreeLibrary(module);
    EXPECT_EQ(name.size(), copy.size());
    EXPECT_TRUE(CompareStringOrdinal(name.c_str(), -1, copy.c_str(), -1, TRUE) == CSTR_EQUAL);

    const std::wstring program = host::ModulePath(nullptr), folder = host::ProgramFolder();
    EXPECT_EQ(program.substr(0, folder.size()), folder);
    EXPECT_EQ(folder.back(), L'\\');
}

TEST(HostLoad, RefusesADllThatLacksAnExportAndNamesTheFirstMissing) {
    std::string error;
    EXPECT_FALSE(host::Plugin::Load(host::ProgramFolder() + L"partial_plugin.dll", &error));
    EXPECT_EQ(error, "it lacks the export BMK_PL_Out_1");
    EXPECT_EQ(GetModuleHandleW(L"partial_plugin.dll"), nullptr) << "the refused DLL stays loaded";
}

TEST(HostLoad, ANameThatDoesNotLoadGivesTheSystemsReason) {
    std::string error;
    EXPECT_FALSE(host::Plugin::Load(host::ProgramFolder() + L"no_such_plugin.dll", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(error.find("error "), std::string::npos) << error;  // a text, not a bare number
}

TEST(HostLoad, ThePluginLoadsWithEveryExport) {
    PublishCheckingManager();
    auto plugin = LoadPlugin();
    ASSERT_TRUE(plugin);
#define W7P_EXPECT_EXPORT(ordinal, name, result, parameters) \
    EXPECT_EQ(reinterpret_cast<void*>(plugin->raw().name),  \
              reinterpret_cast<void*>(GetProcAddress(plugin->module(), MAKEINTRESOURCEA(ordinal)))) << #name;
    W7P_EXPORTS(W7P_EXPECT_EXPORT)
#undef W7P_EXPECT_EXPORT
}

}  // namespace
}  // namespace w7p::test
