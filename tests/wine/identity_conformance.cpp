// What the plug-in says about itself, asked through the real DLL as a player asks.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "tests/wine/test_support.h"

namespace w7p::test {
namespace {

// Windows-1251 bytes of a UTF-8 text, converted by the system rather than by hand.
std::string Cp1251(const char8_t* utf8) {
    const char* bytes = reinterpret_cast<const char*>(utf8);
    // A source length of -1 makes both calls count and convert the terminating zero too, so the
    // buffer ends in one extra character that pop_back removes below.
    std::wstring wide(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes, -1, nullptr, 0), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes, -1, wide.data(), static_cast<int>(wide.size()));
    wide.pop_back();
    BOOL lossy = FALSE;
    // The explicit length excludes the zero, so this sizing call gives exactly the number of text
    // bytes. The second call writes that many and sets lossy again if a character had to be
    // replaced.
    std::string out(WideCharToMultiByte(1251, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr,
                                        &lossy),
                    '\0');
    WideCharToMultiByte(1251, 0, wide.data(), static_cast<int>(wide.size()), out.data(),
                        static_cast<int>(out.size()), nullptr, &lossy);
    EXPECT_FALSE(lossy) << "not all of the text is in Windows-1251";
    return out;
}

// Joins the lines with a doubled carriage return between them and none at the end: "a" and "b"
// become "a\r\rb". The separator depends on out being non-empty, so an empty first line would get
// none after it.
std::string Lines(std::initializer_list<std::string> lines) {
    std::string out;
    for (const std::string& line : lines) out += (out.empty() ? "" : "\r\r") + line;
    return out;
}

// 43 characters in all: 5 + 15 + 3 + 15 + 5. The Info text both starts and ends with it.
const std::string kBar = std::string(5, '|') + std::string(15, '*') + "W7P" + std::string(15, '*') + std::string(5, '|');

// A text query as the raw export, and as our host library calls it.
struct TextQuery {
    const char* name;
    // The raw form gets the address of the host's variable and works on whatever reference it
    // already holds. Lambdas without captures convert to these plain function pointers.
    void (*raw)(const W7pExports&, W7pText* variable);
    // An empty optional means the call raised nothing.
    std::optional<PluginFault> (*call)(const host::Plugin&, HostString& out);
    std::string expected;
};

std::vector<TextQuery> TextQueries() {
    return {
        {"DllInfo", [](const W7pExports& e, W7pText* v) { e.DllInfo(v); },
         [](const host::Plugin& p, HostString& out) { return p.DllInfo(out); },
         "Brightmarrow PlayList {Wolf 7 Park ver. 1.0}"},
        {"Ext", [](const W7pExports& e, W7pText* v) { e.Ext(v, 1); },
         [](const host::Plugin& p, HostString& out) { return p.Ext(out, 1); }, "*.W7P"},
        {"ExtInfo", [](const W7pExports& e, W7pText* v) { e.ExtInfo(v, 1); },
         [](const host::Plugin& p, HostString& out) { return p.ExtInfo(out, 1); }, "Brightmarrow PlayList"},
        {"About", [](const W7pExports& e, W7pText* v) { e.About(v); },
         [](const host::Plugin& p, HostString& out) { return p.About(out); },
         Lines({"PlayList Plugin W7P", "Copyright \xAE 2026 W7P Plugin Authors", "Library Brightmarrow PlayList Plugin",
                "Version 1.0"})},
        {"Info", [](const W7pExports& e, W7pText* v) { e.Info(v); },
         [](const host::Plugin& p, HostString& out) { return p.Info(out); },
         Lines({kBar, Cp1251(u8"Поддержка списков воспроизведения: W7P"),
                Cp1251(u8"Сайт разработчика: ") + "https://www.example.org/w7p",
                Cp1251(u8"Электронная почта: ") + "w7p@example.org", kBar})},
    };
}

// A text as the host's runtime keeps its constants: count -1, never counted or freed.
struct ConstantText {
    // The count and the length sit directly before the characters, so a pointer to chars can be
    // passed as a text. The length of 3 leaves out the closing zero.
    std::int32_t refCount = -1;
    std::int32_t length = 3;
    char chars[4] = "old";
};

class Identity : public PluginTest {
protected:
    void SetUp() override {
        PluginTest::SetUp();
        // Taken after the base set-up, so blocks already live by then do not show up in Added().
        baseline_ = LiveBlocks();
    }
    long Added() const { return LiveBlocks() - baseline_; }

    long baseline_ = 0;
};

TEST_F(Identity, EveryTextByteForByteWithItsZeroAfterIt) {
    for (const TextQuery& q : TextQueries()) {
        W7pText variable = nullptr;
        q.raw(plugin_->raw(), &variable);
        // A null variable must stop the test here, since the checks below read through it.
        ASSERT_NE(variable, nullptr) << q.name;
        // Takes over the reference the plug-in stored without adding one, so the count of 1
        // checked below is the plug-in's own. It is released at the end of each pass, which keeps
        // Added() at 1 for every query.
        HostString text = HostString::Adopt(variable);
        EXPECT_EQ(text.view(), q.expected) << q.name;
        // The view stops at the stored length and cannot show the terminator, so it is read
        // through the raw pointer, which stays valid while text holds the block.
        EXPECT_EQ(variable[text.size()], '\0') << q.name;
        EXPECT_EQ(text.refCount(), 1) << q.name;
        EXPECT_EQ(Added(), 1) << q.name;
    }
}

TEST_F(Identity, TheOldValueIsReleasedOnceTheNewTextIsStored) {
    for (const TextQuery& q : TextQueries()) {
        SCOPED_TRACE(q.name);
        {
            W7pText variable = nullptr;
            q.raw(plugin_->raw(), &variable);
            EXPECT_EQ(HostString::Adopt(variable).view(), q.expected);
        }
        {
            W7pText variable = Text("old").Detach();  // the variable's only reference
            q.raw(plugin_->raw(), &variable);
            HostString text = HostString::Adopt(variable);
            EXPECT_EQ(text.view(), q.expected);
            EXPECT_EQ(Added(), 1);  // the old text is gone
        }
        {
            // The copy brings the count to 2 and Detach hands that second reference to the raw
            // variable. The call must drop just this one: kept falls back to 1 with its bytes
            // intact, and two blocks stay live, the old text and the new.
            const HostString kept = Text("old");
            W7pText variable = HostString(kept).Detach();  // one of two references
            q.raw(plugin_->raw(), &variable);
            HostString text = HostString::Adopt(variable);
            EXPECT_EQ(text.view(), q.expected);
            EXPECT_EQ(kept.refCount(), 1);
            EXPECT_EQ(kept.view(), "old");
            EXPECT_EQ(Added(), 2);
        }
        {
            // This text lives on the stack, not on the heap. The count must still be -1
            // afterwards, and only the new text adds a live block.
            ConstantText constant;
            W7pText variable = constant.chars;
            q.raw(plugin_->raw(), &variable);
            HostString text = HostString::Adopt(variable);
            EXPECT_EQ(text.view(), q.expected);
            EXPECT_EQ(constant.refCount, -1);
            EXPECT_STREQ(constant.chars, "old");
            EXPECT_EQ(Added(), 1);
        }
        // Every text of the four blocks above has gone out of scope, so a surplus reference left
        // by any of the calls would show here as a live block.
        EXPECT_EQ(Added(), 0);
    }
}

TEST_F(Identity, OnlyAFormatIndexWhoseLowestByteIsOneIsAnswered) {
    struct Case {
        std::uint32_t slot;
        bool answered;
    };
    // Only the low 8 bits decide: 0x101 and 0xFFFFFF01 end in 01 and are answered, while 0x100 and
    // 0xFFFFFF00 end in 00 and are not, although their upper bits are set.
    const Case cases[] = {{0, false},     {1, true},      {2, false},          {255, false},
                          {0x101, true},  {0x100, false}, {0xFFFFFF01, true},  {0xFFFFFF00, false}};
    struct FormatQuery {
        const char* name;
        void (*call)(const W7pExports&, W7pText*, std::uint32_t);
        const char* expected;
    };
    const FormatQuery queries[] = {
        {"Ext", [](const W7pExports& e, W7pText* v, std::uint32_t slot) { e.Ext(v, slot); }, "*.W7P"},
        {"ExtInfo", [](const W7pExports& e, W7pText* v, std::uint32_t slot) { e.ExtInfo(v, slot); },
         "Brightmarrow PlayList"},
    };
    for (const FormatQuery& q : queries) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(q.name) + " slot " + std::to_string(c.slot));
            W7pText empty = nullptr;
            q.call(plugin_->raw(), &empty, c.slot);
            HostString answer = HostString::Adopt(empty);
            // For a refused index the variable stays null, which reads as an empty text.
            EXPECT_EQ(answer.view(), c.answered ? q.expected : "");
            if (c.answered) {
                EXPECT_EQ(answer.refCount(), 1);
            }

            const HostString kept = Text("held");
            W7pText held = HostString(kept).Detach();
            // Counted after answer and kept exist, so that a refused call can be shown to add no
            // block.
            const long before = Added();
            q.call(plugin_->raw(), &held, c.slot);
            HostString after = HostString::Adopt(held);
            if (c.answered) {
                EXPECT_EQ(after.view(), q.expected);
                EXPECT_EQ(kept.refCount(), 1);
            } else {
                // Refused means untouched: the variable still points to the very same text, and
                // both references, kept and after, are still counted.
                EXPECT_EQ(after.chars(), kept.chars());
                EXPECT_EQ(kept.refCount(), 2);
                EXPECT_EQ(Added(), before);
            }
        }
    }
}

TEST_F(Identity, EveryCallGivesAStringOfItsOwn) {
    HostString first, second;
    ASSERT_FALSE(plugin_->Info(first));
    ASSERT_FALSE(plugin_->Info(second));
    EXPECT_NE(first.chars(), second.chars());
    EXPECT_EQ(first.view(), second.view());
    EXPECT_EQ(first.refCount(), 1);
    EXPECT_EQ(second.refCount(), 1);
    EXPECT_EQ(Added(), 2);
    // Copied before first is released, so the later comparison would show whether the second text
    // depended on the first one's storage.
    const std::string bytes(second.view());
    first = HostString();
    EXPECT_EQ(Added(), 1);
    EXPECT_EQ(second.view(), bytes);
    EXPECT_EQ(second.refCount(), 1);
}

// Calls BMK_PL_Count with EAX preloaded and returns the whole of EAX afterwards.
std::uint32_t CallWithEax(BMK_PL_Count_fn count, std::uint32_t eax) {
    // EAX is both input and output, and the target sits in ESI, which the callee must preserve.
    // ECX and EDX are listed as clobbered because a called function may change them.
    __asm__ volatile("call *%1" : "+a"(eax) : "S"(count) : "ecx", "edx", "memory", "cc");
    return eax;
}

TEST_F(Identity, CountIsOneByteAndLeavesTheRestOfEax) {
    EXPECT_EQ(plugin_->FormatCount(), 1);  // the first call after loading
    EXPECT_EQ(CallWithEax(plugin_->raw().Count, 0x12345600u), 0x12345601u);
    // Starting from FF shows that the low byte is set to 1 rather than incremented, which would
    // give 00, and that the upper three bytes survive.
    EXPECT_EQ(CallWithEax(plugin_->raw().Count, 0xABCDEFFFu), 0xABCDEF01u);
    EXPECT_EQ(plugin_->FormatCount(), 1);
}

TEST_F(Identity, AFullHeapRaisesOutOfMemoryAndLeavesTheVariable) {
    for (const TextQuery& q : TextQueries()) {
        SCOPED_TRACE(q.name);
        HostString empty;
        const HostString kept = Text("held");
        // Shares its text with kept, so the count is 2 and a reference dropped by the failing call
        // would be noticed.
        HostString held = kept;
        const long before = Added();

        // Both calls run before any check, and no host text is made until allocations work again,
        // because host texts come from the same heap.
        FailAllocations(true);
        const auto onEmpty = q.call(*plugin_, empty);
        const auto onHeld = q.call(*plugin_, held);
        FailAllocations(false);

        for (const auto& failure : {onEmpty, onHeld}) {
            ASSERT_TRUE(failure);
            EXPECT_EQ(failure->className, "EOutOfMemory");
            EXPECT_EQ(failure->message, "Out of memory");
        }
        EXPECT_TRUE(empty.empty());
        // The failed call must not release the old text before the new one exists: same pointer,
        // still two references, no block gained or lost.
        EXPECT_EQ(held.chars(), kept.chars());
        EXPECT_EQ(kept.refCount(), 2);
        EXPECT_EQ(Added(), before);

        // Once there is memory again the same call answers.
        ASSERT_FALSE(q.call(*plugin_, held));
        EXPECT_EQ(held.view(), q.expected);
        // The successful call replaced the reference in held, leaving kept as the sole owner of
        // the old text.
        EXPECT_EQ(kept.refCount(), 1);
    }
}

TEST_F(Identity, QueriesLeaveTheEntryBeingReadAlone) {
    plugin_->Clear();
    ASSERT_FALSE(plugin_->In(Text("@TAG:245,Artist - Song"), Text(".W7P"), false, true));
    ASSERT_FALSE(plugin_->In(Text("C:\\Music\\song.mp3"), Text(".W7P"), false, true));
    // Holding a reference keeps this block alive, so its address cannot be reused and the pointer
    // comparison below really shows that the path is the same text.
    const HostString path = plugin_->Path();
    for (const TextQuery& q : TextQueries()) {
        HostString out;
        ASSERT_FALSE(q.call(*plugin_, out)) << q.name;
    }
    EXPECT_EQ(plugin_->FormatCount(), 1);
    EXPECT_EQ(plugin_->Path().chars(), path.chars());
    // The title comes back with a space at its end that the tag line did not have.
    EXPECT_EQ(plugin_->Title().view(), "Artist - Song ");
    EXPECT_EQ(plugin_->Duration(), 245);
    // The next tag line still pairs with the next path line.
    ASSERT_FALSE(plugin_->In(Text("@TAG:7,Next"), Text(".W7P"), false, true));
    ASSERT_FALSE(plugin_->In(Text("C:\\Music\\next.mp3"), Text(".W7P"), false, true));
    EXPECT_EQ(plugin_->Title().view(), "Next ");
    EXPECT_EQ(plugin_->Duration(), 7);
}

}  // namespace
}  // namespace w7p::test
