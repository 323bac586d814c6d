// A host that publishes no memory manager, with two copies of the plug-in (the DLL under a
// second name, as two plug-in folders give) and a module of its own that adopts the
// manager the first copy published. Texts cross between all three, and they join and
// leave in every order: whoever leaves first, the others go on with a working manager,
// the texts made by one that left stay readable and releasable, and the last to leave
// withdraws the record.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "tests/wine/test_support.h"

namespace w7p::test {
namespace {

auto* const kRecord = reinterpret_cast<W7pSharedMemory*>(uintptr_t{W7P_SHARED_MEMORY_ADDRESS});

bool AddressIsFree() {
    void* p = VirtualAlloc(kRecord, W7P_SHARED_MEMORY_SIZE, MEM_RESERVE, PAGE_NOACCESS);
    if (p) VirtualFree(p, 0, MEM_RELEASE);
    return p == kRecord;
}

std::wstring SecondCopyPath() { return host::ProgramFolder() + L"BMK_PL_W7P_second.dll"; }

struct Copy {
    HMODULE module = nullptr;
    BMK_PL_In_fn In = nullptr;
    BMK_PL_Out_1_fn Out_1 = nullptr;
    BMK_PL_Out_2_fn Out_2 = nullptr;
    BMK_PL_InSave_fn InSave = nullptr;
    BMK_PL_OutSave_fn OutSave = nullptr;
};

template <class Fn>
Fn Export(HMODULE m, const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(m, name)));
}

Copy LoadCopy(const std::wstring& path) {
    Copy c;
    c.module = LoadLibraryW(path.c_str());
    if (!c.module) return c;
    c.In = Export<BMK_PL_In_fn>(c.module, "BMK_PL_In");
    c.Out_1 = Export<BMK_PL_Out_1_fn>(c.module, "BMK_PL_Out_1");
    c.Out_2 = Export<BMK_PL_Out_2_fn>(c.module, "BMK_PL_Out_2");
    c.InSave = Export<BMK_PL_InSave_fn>(c.module, "BMK_PL_InSave");
    c.OutSave = Export<BMK_PL_OutSave_fn>(c.module, "BMK_PL_OutSave");
    return c;
}

// A text the host holds, with the bytes it must still read.
struct Held {
    W7pText text;
    std::string bytes;
};

enum Who { kFirst, kSecond, kHost };
const char* const kNames[] = {"first copy", "second copy", "host module"};
struct Step {
    bool join;
    Who who;
};

class TwoCopies : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(CopyFileW(PluginPath().c_str(), SecondCopyPath().c_str(), FALSE)); }
    static void TearDownTestSuite() { DeleteFileW(SecondCopyPath().c_str()); }

    void SetUp() override { ASSERT_TRUE(AddressIsFree()); }

    W7pText NewText(const std::string& bytes) {
        return W7pNewText(&manager_, bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    void Keep(W7pText text) {
        ASSERT_NE(text, nullptr);
        held_.push_back({text, std::string(text, W7pTextLength(text))});
    }

    // One copy reads a tag line and a path line and saves an entry, with texts that the
    // others made where there are any.
    void Use(Copy& c, int step) {
        const std::string n = std::to_string(step);
        W7pText ext = NewText(".W7P"), tag = NewText("@TAG:" + n + ",Song " + n);
        W7pText pathText = NewText("C:\\Music\\song" + n + ".mp3\r\n");
        c.In(0, tag, ext, 0, 1);
        W7pText title = nullptr, path = nullptr, saved = nullptr;
        c.Out_2(&title);
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(std::string(title), "Song " + n + " ");
        Keep(title);
        // The oldest path line kept, which another module may have made: the copy keeps it
        // as its path and hands back that very text.
        W7pText line = nullptr;
        for (const Held& h : held_)
            if (!line && h.bytes.starts_with("C:\\Music\\")) line = h.text;
        if (!line) {
            Keep(NewText("C:\\Music\\song" + n + ".mp3"));
            line = held_.back().text;
        }
        c.In(0, line, ext, 0, 1);
        c.Out_1(&path);
        EXPECT_EQ(path, line) << "the very text passed in";
        Keep(path);
        // An entry saved with the oldest title kept.
        W7pText oldTitle = nullptr;
        for (const Held& h : held_)
            if (!oldTitle && h.bytes.starts_with("Song ")) oldTitle = h.text;
        c.InSave(0, pathText, oldTitle, ext);
        c.OutSave(&saved);
        ASSERT_NE(saved, nullptr);
        EXPECT_NE(std::strstr(saved, (std::string(",") + oldTitle + "\r\n" + pathText).c_str()), nullptr);
        Keep(saved);
        for (W7pText t : {ext, tag, pathText}) W7pReleaseText(&manager_, t);
    }

    // The host module makes a text and releases one that a copy made.
    void UseOnHostModule(int step) {
        Keep(NewText("made by the host module at step " + std::to_string(step)));
        if (held_.size() > 1) {
            W7pReleaseText(&manager_, held_.front().text);
            held_.erase(held_.begin());
        }
    }

    void ExpectHeldReadable(const char* when) {
        for (const Held& h : held_) ASSERT_EQ(std::string(h.text, W7pTextLength(h.text)), h.bytes) << when;
    }

    void Run(const std::vector<Step>& steps) {
        std::string order;
        for (const Step& s : steps) order += std::string(s.join ? " +" : " -") + kNames[s.who];
        SCOPED_TRACE("order:" + order);
        std::array<Copy, 2> copies;
        W7pSharedMemory* adopted = nullptr;
        bool in[3] = {false, false, false};
        int step = 0;
        for (const Step& s : steps) {
            ++step;
            if (s.who == kHost && s.join) {
                adopted = W7pAdoptMemoryManager();
                ASSERT_EQ(adopted, kRecord);
            } else if (s.who == kHost) {
                W7pLeaveMemoryManager(adopted);
            } else if (s.join) {
                copies[s.who] = LoadCopy(s.who == kFirst ? PluginPath() : SecondCopyPath());
                ASSERT_TRUE(copies[s.who].module) << kNames[s.who];
                if (step == 1) manager_ = kRecord->manager;  // the first to load published
            } else {
                EXPECT_TRUE(FreeLibrary(copies[s.who].module));
                copies[s.who] = Copy();
            }
            in[s.who] = s.join;
            const LONG users = in[kFirst] + in[kSecond] + in[kHost];
            if (users > 0) {
                ASSERT_FALSE(AddressIsFree()) << "withdrawn while in use, after step " << step;
                EXPECT_EQ(kRecord->magic, W7P_SHARED_MEMORY_MAGIC);
                EXPECT_EQ(kRecord->users, users) << "after step " << step;
            } else {
                EXPECT_TRUE(AddressIsFree()) << "the last to leave withdraws the record";
            }
            ExpectHeldReadable("after a module left");
            for (Copy& c : copies)
                if (c.module) Use(c, step);
            if (in[kHost]) UseOnHostModule(step);
        }
        // Everyone has gone: the texts are still released through the manager.
        ExpectHeldReadable("after every module left");
        for (const Held& h : held_) W7pReleaseText(&manager_, h.text);
        held_.clear();
        EXPECT_EQ(GetModuleHandleA("BMK_PL_W7P.dll"), nullptr);
        EXPECT_EQ(GetModuleHandleA("BMK_PL_W7P_second.dll"), nullptr);
    }

    W7pMemoryManager manager_{};
    std::vector<Held> held_;
};

// Every order of the six steps in which each joins before it leaves, a copy of the
// plug-in comes first (someone must publish) and the host module adopts only while a copy
// is loaded.
std::vector<std::vector<Step>> EveryOrder() {
    std::vector<Step> steps{{true, kFirst}, {true, kSecond}, {true, kHost},
                            {false, kFirst}, {false, kSecond}, {false, kHost}};
    std::vector<int> order{0, 1, 2, 3, 4, 5};
    std::vector<std::vector<Step>> orders;
    do {
        bool in[3] = {false, false, false}, ok = true;
        int joined[3] = {-1, -1, -1};
        for (int i = 0; i < 6 && ok; ++i) {
            const Step& s = steps[order[i]];
            if (s.join) {
                ok = s.who != kHost || in[kFirst] || in[kSecond];
                joined[s.who] = i;
            } else {
                ok = joined[s.who] >= 0;
            }
            in[s.who] = s.join;
        }
        ok = ok && steps[order[0]].who != kHost;
        if (!ok) continue;
        std::vector<Step> o;
        for (int i : order) o.push_back(steps[i]);
        orders.push_back(o);
    } while (std::next_permutation(order.begin(), order.end()));
    return orders;
}

TEST_F(TwoCopies, EveryOrderOfJoiningAndLeaving) {
    const auto orders = EveryOrder();
    for (const auto& order : orders) {
        Run(order);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(AddressIsFree());
    }
    std::printf("two copies: %zu orders of joining and leaving\n", orders.size());
}

// The same file loaded anew while the other copy holds the record adopts it again.
TEST_F(TwoCopies, AReloadedCopyAdoptsTheRecordItLeft) {
    Run({{true, kFirst}, {true, kSecond}, {false, kFirst}, {true, kFirst}, {false, kSecond}, {false, kFirst}});
}

// On a host's manager the copies count nothing and withdraw nothing: the record is the host's.
TEST_F(TwoCopies, OnAHostsManagerTheRecordStaysTheHosts) {
    ASSERT_TRUE(host::PublishManager(host::ProcessHeapManager()));
    manager_ = kRecord->manager;
    std::array<Copy, 2> copies{LoadCopy(PluginPath()), LoadCopy(SecondCopyPath())};
    ASSERT_TRUE(copies[0].module && copies[1].module);
    Use(copies[0], 1);
    Use(copies[1], 2);
    EXPECT_TRUE(FreeLibrary(copies[0].module));
    EXPECT_EQ(kRecord->users, 0);
    Use(copies[1], 3);
    EXPECT_TRUE(FreeLibrary(copies[1].module));
    ASSERT_FALSE(AddressIsFree()) << "a copy withdrew the host's record";
    EXPECT_EQ(kRecord->users, 0);
    ExpectHeldReadable("after both copies left");
    for (const Held& h : held_) W7pReleaseText(&manager_, h.text);
    held_.clear();
    host::WithdrawManager();
}

}  // namespace
}  // namespace w7p::test
