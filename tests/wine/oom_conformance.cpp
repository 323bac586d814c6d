// Out of memory at every allocation, through the real DLL. Each scenario runs again and
// again on a freshly loaded module with the 1st, then the 2nd, ... allocation from the
// shared heap failing, once alone and once with every later one failing too, until it
// runs through without meeting a failure. A call that meets one must raise EOutOfMemory
// and leave everything the host can see as it was; the host then makes the call again
// with memory to spare, and from there on the run must go exactly as one that never
// failed, down to the probe calls at its end, which show the counters and the header
// state. After each run the module is unloaded and the heap holds only the host's texts.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>

#include "core/playlist_format.h"
#include "tests/wine/test_support.h"

namespace w7p::test {
namespace {

// One host call. Its texts are made beforehand: the host's own texts come from the same
// heap, so none may be made while failures are armed.
using Step = std::function<std::optional<PluginFault>(host::Plugin&)>;

struct Scenario {
    std::string name;
    std::vector<Step> setup;  // run before failures are armed
    std::vector<Step> calls;  // run with the n-th allocation failing
    std::shared_ptr<HostString> held = std::make_shared<HostString>();      // a text the host keeps
    std::shared_ptr<HostString> variable = std::make_shared<HostString>();  // the identity queries' out
};

// One text as the host sees it: which text, its bytes and its count.
struct TextSeen {
    const char* chars;
    std::string bytes;
    std::int32_t count;
};
TextSeen See(const HostString& t) { return {t.chars(), std::string(t.view()), t.refCount()}; }

struct Seen {
    TextSeen path, title, save, held, variable;
    std::int32_t duration;
};

Seen Look(host::Plugin& p, const Scenario& sc) {
    // Each fetched reference is released again at once, so looking changes no count.
    auto fetched = [](HostString t) {
        TextSeen s = See(t);
        --s.count;
        return s;
    };
    return {fetched(p.Path()), fetched(p.Title()), fetched(p.SaveText()), See(*sc.held), See(*sc.variable),
            p.Duration()};
}

void ExpectSameText(const TextSeen& a, const TextSeen& b, const std::string& what) {
    EXPECT_EQ(a.chars, b.chars) << what << " is another text";
    EXPECT_EQ(a.bytes, b.bytes) << what << " changed";
    EXPECT_EQ(a.count, b.count) << what << " has another count";
}

void ExpectSame(const Seen& a, const Seen& b, const std::string& where) {
    ExpectSameText(a.path, b.path, where + ": Path");
    ExpectSameText(a.title, b.title, where + ": Title");
    ExpectSameText(a.save, b.save, where + ": the save text");
    ExpectSameText(a.held, b.held, where + ": the text the host holds");
    ExpectSameText(a.variable, b.variable, where + ": the host's variable");
    EXPECT_EQ(a.duration, b.duration) << where;
}

// The info line's date differs from run to run; everything else must not.
std::string WithoutDate(std::string text) {
    const std::size_t at = text.find(kInfoPrefix);
    if (at != std::string::npos) {
        const std::size_t from = at + kInfoPrefix.size();
        text.replace(from, text.find("\r\n", from) - from, "<date>");
    }
    return text;
}

std::string Transcript(const std::optional<PluginFault>& failure, const Seen& s) {
    std::string t = failure ? failure->className + ": " + failure->message : "ok";
    return t + " | path " + s.path.bytes + " | title " + s.title.bytes + " | duration " + std::to_string(s.duration) +
           " | save " + WithoutDate(s.save.bytes) + " | held " + WithoutDate(s.held.bytes) + " | variable " +
           s.variable.bytes;
}

Step In(std::string_view line, bool strip = false, std::string_view extension = ".W7P") {
    const HostString l = Text(line), ext = Text(extension);
    return [l, ext, strip](host::Plugin& p) { return p.In(l, ext, strip, true); };
}
Step Duration(std::int32_t duration) {
    return [duration](host::Plugin& p) {
        p.SetDuration(duration);
        return std::optional<PluginFault>();
    };
}
Step InSave(std::string_view pathText, std::string_view title) {
    const HostString path = Text(pathText), t = Text(title), ext = Text(".W7P");
    return [=](host::Plugin& p) { return p.InSave(path, t, ext); };
}
Step Clear() {
    return [](host::Plugin& p) {
        p.Clear();
        return std::optional<PluginFault>();
    };
}
Step Hold(const std::shared_ptr<HostString>& held) {
    return [held](host::Plugin& p) {
        *held = p.SaveText();
        return std::optional<PluginFault>();
    };
}

// A line as the host's runtime keeps its constants: count -1, never counted or freed.
struct ConstantText {
    std::int32_t count = -1;
    std::int32_t length = 0;
    char chars[256] = {};
};
std::deque<ConstantText> g_constants;

Step InConstant(std::string_view line) {
    ConstantText& k = g_constants.emplace_back();
    k.length = static_cast<std::int32_t>(line.copy(k.chars, sizeof k.chars - 1));
    const HostString l = HostString::Share(k.chars), ext = Text(".W7P");
    return [l, ext](host::Plugin& p) { return p.In(l, ext, false, true); };
}

// The identity queries, into the scenario's variable.
using Query = std::function<std::optional<PluginFault>(const host::Plugin&, HostString&)>;
Step Ask(const Query& query, const std::shared_ptr<HostString>& variable) {
    return [query, variable](host::Plugin& p) { return query(p, *variable); };
}
// The variable gets the host's only reference to a text of its own.
Step Put(const std::shared_ptr<HostString>& variable, std::string_view bytes) {
    return [variable, b = std::string(bytes)](host::Plugin&) {
        *variable = Text(b);
        return std::optional<PluginFault>();
    };
}
// The variable gets a reference to the plug-in's title, which the plug-in keeps too.
Step PutTitle(const std::shared_ptr<HostString>& variable) {
    return [variable](host::Plugin& p) {
        *variable = p.Title();
        return std::optional<PluginFault>();
    };
}

// Run after the calls: their titles show the lag between the counters, the save shows
// whether the header is still due, and every text shows what it was appended to.
std::vector<Step> Probe() {
    return {In("C:\\probe\\one.mp3"), In("@TAG:77,Probe"), In("C:\\probe\\two.mp3"),
            Duration(9), InSave("C:\\probe\\two.mp3\r\n", "Probe ")};
}

// Names the first call after which the host saw something else than in the run that never failed.
void ExpectSameRun(const std::vector<std::string>& seen, const std::vector<std::string>& reference,
                   const std::string& run) {
    ASSERT_EQ(seen.size(), reference.size()) << run;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        if (seen[i] != reference[i]) {
            ADD_FAILURE() << run << ", after call " << i + 1 << " (the probe's are the last " << Probe().size()
                          << "):\n  seen      "
                          << seen[i] << "\n  expected  " << reference[i];
            return;
        }
    }
}

struct Figures : ::testing::Environment {
    long runs = 0, failedAllocations = 0, scenarios = 0;
    void TearDown() override {
        std::printf("out of memory: %ld scenarios, %ld runs of the module, %ld allocations failed\n", scenarios,
                    runs, failedAllocations);
    }
};
Figures& g_figures = *static_cast<Figures*>(::testing::AddGlobalTestEnvironment(new Figures));

class OutOfMemory : public ::testing::Test {
protected:
    void SetUp() override {
        PublishCheckingManager();
        host::ClearHeapErrors();
        host::FailAllocation(0);
    }
    void TearDown() override { host::FailAllocation(0); }

    // Loads a fresh module, plays the scenario with allocation n failing (0: none) and
    // returns what the host saw after every call.
    std::vector<std::string> Play(const Scenario& sc, long n, bool everyAfter, bool& met) {
        std::vector<std::string> seen;
        auto plugin = LoadPlugin();
        if (!plugin) return seen;
        ++g_figures.runs;
        for (const Step& step : sc.setup) EXPECT_FALSE(step(*plugin)) << sc.name << ": setup";
        const std::string run = sc.name + (everyAfter ? ", failing from allocation " : ", failing allocation ") +
                                std::to_string(n);
        host::FailAllocation(n, everyAfter);
        for (std::size_t i = 0; i < sc.calls.size(); ++i) {
            const std::string where = run + ", call " + std::to_string(i + 1);
            const Seen before = Look(*plugin, sc);
            const long failedBefore = host::CheckingHeapStats().failed;
            std::optional<PluginFault> failure = sc.calls[i](*plugin);
            if (const long failed = host::CheckingHeapStats().failed - failedBefore; failed != 0) {
                met = true;
                g_figures.failedAllocations += failed;
                host::FailAllocation(0);
                EXPECT_TRUE(failure) << where << ": a failed allocation went unreported";
                if (failure) {
                    EXPECT_EQ(failure->className, "EOutOfMemory") << where;
                    EXPECT_EQ(failure->message, "Out of memory") << where;
                }
                ExpectSame(before, Look(*plugin, sc), where);
                failure = sc.calls[i](*plugin);  // again, with memory to spare
            }
            seen.push_back(Transcript(failure, Look(*plugin, sc)));
        }
        host::FailAllocation(0);
        for (const Step& step : Probe()) {
            const std::optional<PluginFault> failure = step(*plugin);
            seen.push_back(Transcript(failure, Look(*plugin, sc)));
        }
        plugin.reset();
        *sc.held = HostString();
        *sc.variable = HostString();
        return seen;
    }

    void Run(const Scenario& sc) {
        ++g_figures.scenarios;
        const std::vector<const void*> ours = host::LiveBlockList();
        bool met = false;
        const std::vector<std::string> reference = Play(sc, 0, false, met);
        ExpectOnlyHostBlocks(ours);
        ASSERT_FALSE(met);
        for (bool everyAfter : {false, true}) {
            for (long n = 1; !HasFailure(); ++n) {
                ASSERT_LT(n, 1000) << sc.name << ": never ran through";
                met = false;
                const std::vector<std::string> seen = Play(sc, n, everyAfter, met);
                ExpectOnlyHostBlocks(ours);
                ExpectSameRun(seen, reference, sc.name + (everyAfter ? ", failing from " : ", failing ") +
                                                   std::to_string(n));
                if (!met) break;
            }
        }
    }
};

TEST_F(OutOfMemory, ReadingALine) {
    const std::string longTitle(300000, 't');
    const std::string longPath = "C:\\" + std::string(300000, 'f') + "\\" + std::string(300000, 'n') + ".mp3";
    const Scenario scenarios[] = {
        {"tag line", {Clear()}, {In("@TAG:245,Artist - Song")}},
        {"tag line whose title ends in a space", {Clear()}, {In("@TAG:5,Song ")}},
        {"tag line with an empty title", {Clear()}, {In("@TAG:245,")}},
        {"path line with a derived title", {Clear()}, {In("D:\\Other\\track07.ogg", true)}},
        {"path line after its tag line", {Clear(), In("@TAG:5,Song")}, {In("C:\\a\\song.mp3")}},
        {"line with no path, counters out of step", {Clear(), In("@TAG:1,One")}, {In("song.mp3", true)}},
        {"path line after two tag lines", {Clear(), In("@TAG:1,One"), In("@TAG:2,Two")}, {In("C:\\a\\two.mp3")}},
        {"tag line after a complete entry", {Clear(), In("@TAG:1,One"), In("C:\\one.mp3")}, {In("@TAG:2,Two")}},
        {"refused duration", {Clear(), In("@TAG:1,One"), In("C:\\one.mp3")}, {In("@TAG:12x,Song")}},
        {"long tag line", {Clear()}, {In("@TAG:3," + longTitle)}},
        {"long path line with a derived title", {Clear()}, {In(longPath)}},
        {"long line whose title is all of it", {Clear(), In("@TAG:1,One")}, {In(longTitle)}},
        {"another extension", {Clear()}, {In("@TAG:1,x", false, ".m3u")}},
        {"constant path line, copied", {Clear(), In("@TAG:5,Song")}, {InConstant("C:\\a\\song.mp3")}},
        {"constant line whose title is all of it", {Clear(), In("@TAG:1,One")}, {InConstant("song")}},
    };
    for (const Scenario& sc : scenarios) Run(sc);
}

TEST_F(OutOfMemory, SavingAnEntry) {
    const std::string longPath = "C:\\" + std::string(400000, 'p') + ".mp3\r\n";
    const std::string longTitle(200000, 't');
    auto held = std::make_shared<HostString>();
    const Step a[] = {Duration(1), InSave("C:\\a.mp3\r\n", "a ")}, b[] = {Duration(2), InSave("C:\\b.mp3\r\n", "b ")};
    const Step c[] = {Duration(3), InSave("C:\\c.mp3\r\n", "c ")};
    const Scenario scenarios[] = {
        {"first save: header, info line and tag line", {},
         {Duration(215), InSave("C:\\Music\\first.mp3\r\n", "First Song ")}},
        {"first save without a tag line", {}, {Duration(5), InSave("C:\\a.mp3\r\n", "")}},
        {"first save after Clear", {Clear()}, {Duration(-1), InSave("C:\\a.mp3\r\n", "a ")}},
        {"later save that grows the text", {a[0], a[1]}, {b[0], b[1]}},
        {"later save that fits", {a[0], a[1], b[0], b[1]}, {c[0], c[1]}},
        {"save while the host holds the text", {a[0], a[1], b[0], b[1], Hold(held)}, {c[0], c[1]}, held},
        {"save after Clear", {a[0], a[1], Clear()}, {b[0], b[1]}},
        {"long save", {a[0], a[1]}, {Duration(3), InSave(longPath, longTitle + " ")}},
    };
    for (const Scenario& sc : scenarios) Run(sc);
}

TEST_F(OutOfMemory, AWholeLoadAndSaveSession) {
    auto held = std::make_shared<HostString>(), variable = std::make_shared<HostString>();
    const Step about = Ask([](const host::Plugin& p, HostString& v) { return p.About(v); }, variable);
    const Step mask = Ask([](const host::Plugin& p, HostString& v) { return p.Ext(v, 1); }, variable);
    const Scenario session{
        "load and save session",
        {},
        {about, Clear(), In("@TAG:245,Artist - Song"), mask, In("C:\\Music\\Artist - Song.mp3"),
         In("D:\\Other\\track07.ogg", true), In("@TAG:-1,Live, Part Two"), In("D:\\Audio\\third.wav"),
         In("@TAG:12x,bad"), In(""),
         Clear(), Duration(245), InSave("C:\\Music\\Artist - Song.mp3\r\n", "Artist - Song "),
         Duration(245), InSave("D:\\Other\\track07.ogg\r\n", "track07"), Hold(held),
         Duration(-1), InSave("D:\\Audio\\third.wav\r\n", "Live, Part Two "),
         about, Clear(), Duration(1), InSave("E:\\again.mp3\r\n", "Again ")},
        held,
        variable};
    Run(session);
}

TEST_F(OutOfMemory, IdentityQueries) {
    struct Named {
        const char* name;
        Query query;
    };
    const Named queries[] = {
        {"DllInfo", [](const host::Plugin& p, HostString& v) { return p.DllInfo(v); }},
        {"About", [](const host::Plugin& p, HostString& v) { return p.About(v); }},
        {"Info", [](const host::Plugin& p, HostString& v) { return p.Info(v); }},
        {"Ext", [](const host::Plugin& p, HostString& v) { return p.Ext(v, 1); }},
        {"ExtInfo", [](const host::Plugin& p, HostString& v) { return p.ExtInfo(v, 1); }},
    };
    for (const Named& q : queries) {
        const std::string name = q.name;
        auto held = std::make_shared<HostString>(), variable = std::make_shared<HostString>();
        const Scenario scenarios[] = {
            {name + " into an empty variable", {}, {Ask(q.query, variable)}, held, variable},
            {name + " into a variable with the host's only reference", {Put(variable, "old")},
             {Ask(q.query, variable)}, held, variable},
            {name + " into a variable sharing the plug-in's title", {In("@TAG:5,Song"), PutTitle(variable)},
             {Ask(q.query, variable)}, held, variable},
            {name + " twice, then reading on", {Clear(), In("@TAG:5,Song")},
             {Ask(q.query, variable), Ask(q.query, variable), In("C:\\a\\song.mp3")}, held, variable},
        };
        for (const Scenario& sc : scenarios) Run(sc);
    }
}

// A text longer than a 32-bit length can hold is refused before anything is allocated or
// read: the path text here claims a length far beyond the few bytes that can be read
// behind it, so reading any further would fault.
TEST_F(OutOfMemory, AppendPastWhatA32BitTextHoldsIsRefused) {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    const DWORD page = info.dwPageSize;
    auto* region = static_cast<char*>(VirtualAlloc(nullptr, 2 * page, MEM_RESERVE, PAGE_NOACCESS));
    ASSERT_TRUE(region);
    ASSERT_TRUE(VirtualAlloc(region, page, MEM_COMMIT, PAGE_READWRITE));
    auto* header = reinterpret_cast<StringHeader*>(region + page - 16);
    char* chars = reinterpret_cast<char*>(header + 1);
    std::memcpy(chars, "C:\\x.mp", 8);
    header->refCount = 1;  // the host's one reference

    const HostString ext = Text(".W7P"), first = Text("C:\\a.mp3\r\n");
    const Scenario none{};
    const std::vector<const void*> ours = host::LiveBlockList();
    {
        auto plugin = LoadPlugin();
        ASSERT_TRUE(plugin);
        ASSERT_FALSE(plugin->InSave(first, HostString(), ext));
        const std::uint32_t saved = plugin->SaveText().size();
        const std::uint32_t room = kMaxTextLength - saved;  // the most that still fits
        struct Case {
            const char* name;
            std::uint32_t length;
            long attempts;  // allocation attempts expected
        };
        const Case cases[] = {
            {"one byte more than fits", room + 1, 0},
            {"a length whose 32-bit sum wraps", 0xFFFFFFF0u, 0},
            {"the most that fits", room, 1},
        };
        for (const Case& c : cases) {
            header->length = static_cast<std::int32_t>(c.length);
            const Seen before = Look(*plugin, none);
            host::FailAllocation(1);  // a block of 2 GiB is not to be had anyway
            auto failure = host::Catching([&] { plugin->raw().InSave(0, chars, nullptr, ext.chars()); });
            const host::HeapStats s = host::CheckingHeapStats();
            host::FailAllocation(0);
            ASSERT_TRUE(failure) << c.name;
            EXPECT_EQ(failure->className, "EOutOfMemory") << c.name;
            EXPECT_EQ(s.attempts, c.attempts) << c.name;
            if (c.attempts) {
                EXPECT_EQ(s.lastFailedSize, 0x7FFFFFFFu) << c.name << ": the block for the longest text";
            }
            ExpectSame(before, Look(*plugin, none), c.name);
        }
        EXPECT_EQ(header->refCount, 1);
        ASSERT_FALSE(plugin->InSave(first, HostString(), ext));
        EXPECT_EQ(plugin->SaveText().size(), saved + first.size()) << "the module works on";
    }
    ExpectOnlyHostBlocks(ours);
    VirtualFree(region, 0, MEM_RELEASE);
}

}  // namespace
}  // namespace w7p::test
