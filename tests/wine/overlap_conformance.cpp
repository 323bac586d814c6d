// The plug-in serves one call at a time. A call that overlaps another, from a second
// thread, is refused with a failure of its own and changes nothing; the call that was
// running goes on undisturbed. The host's manager here is the checking heap behind a gate
// that can hold a call inside the plug-in, at its first allocation, for as long as a test
// needs.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/wine/test_support.h"

namespace w7p::test {
namespace {

// Handshake for one held call: GateAlloc sets this event, and the test waits on it before it
// starts the overlapping calls.
HANDLE g_inside = nullptr;   // set by the held call once it is inside the plug-in
HANDLE g_release = nullptr;  // set by the test to let it go on
std::atomic<DWORD> g_holdThread{0};  // the thread whose next allocation waits

// Runs on the thread that called into the plug-in, so comparing thread ids picks out the call to
// hold; other threads pass straight on to the checking heap. No thread has id 0, so 0 in
// g_holdThread holds nobody.
void* __stdcall GateAlloc(uint32_t size) {
    if (g_holdThread.load() == GetCurrentThreadId()) {
        // Cleared before the wait, so a call is held once: its later allocations find 0 here and
        // go ahead.
        g_holdThread = 0;
        SetEvent(g_inside);
        // The wait comes before the checking heap's Alloc, so a held allocation is not yet counted
        // as an attempt. It has no time limit: the test must set g_release before it joins the
        // thread.
        WaitForSingleObject(g_release, INFINITE);
    }
    return host::CheckingManager().Alloc(size);
}
void __stdcall GateFree(void* block) { host::CheckingManager().Free(block); }
void* __stdcall GateRealloc(void* block, uint32_t size) { return host::CheckingManager().Realloc(block, size); }
// Freeing and resizing are never held. The blocks come from the checking heap itself, so its
// live-block list and counters cover what passes the gate.
const W7pMemoryManager kGate{GateAlloc, GateFree, GateRealloc};

class Overlap : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Both events start unset and reset themselves when a wait succeeds, so one signal lets
        // one wait through.
        g_inside = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        g_release = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        ASSERT_TRUE(host::PublishManager(kGate));
        host::SetHeapErrorHook(FailOnHeapFault);
    }
    static void TearDownTestSuite() {
        host::WithdrawManager();
        CloseHandle(g_inside);
        CloseHandle(g_release);
    }
    void SetUp() override {
        host::ClearHeapErrors();
        // Taken before the plug-in loads, so that whatever it allocates from here on and leaves
        // behind shows up in TearDown.
        baseline_ = host::LiveBlockList();
        plugin_ = LoadPlugin();
        ASSERT_TRUE(plugin_);
    }
    void TearDown() override {
        // TearDown also runs after a failed assertion, so the switch is turned off here however
        // far the test got.
        FailAllocations(false);
        plugin_.reset();
        ExpectOnlyHostBlocks(baseline_);
    }
    std::unique_ptr<host::Plugin> plugin_;
    std::vector<const void*> baseline_;
};

// Class and message must both match, so an EConvertError or EOutOfMemory is not taken for a
// refusal. A call that did not fail gives false.
bool IsRefusal(const std::optional<PluginFault>& f) {
    return f && f->className == "EConcurrentCall" &&
           f->message == "Another call into the plug-in is running: it serves one call at a time";
}

TEST_F(Overlap, EveryCallThatOverlapsARunningOneIsRefusedAndChangesNothing) {
    const auto& x = plugin_->raw();
    const HostString ext = Text(".W7P"), line = Text("C:\\Music\\first.mp3");
    // Gives the plug-in a path, a title, a duration of 5 and a save text, so that a refused call
    // that cleared or replaced one of them would show.
    ASSERT_FALSE(plugin_->In(Text("@TAG:5,First"), ext, false, true));
    ASSERT_FALSE(plugin_->In(line, ext, false, true));
    ASSERT_FALSE(plugin_->InSave(Text("C:\\Music\\first.mp3\r\n"), Text("First "), ext));
    // These keep the texts alive, so the address comparisons further down mean something: an equal
    // chars() is the same block, not just an equal text.
    const HostString path = plugin_->Path(), title = plugin_->Title(), saved = plugin_->SaveText();

    // A tag line, held inside the plug-in while it makes the new title.
    const HostString second = Text("@TAG:7,Second");
    std::optional<PluginFault> heldFailure;
    bool heldRan = false;
    std::thread held([&] {
        // Set on the held thread itself, right before its call. The tag line was already made on
        // the main thread.
        g_holdThread = GetCurrentThreadId();
        heldFailure = plugin_->In(second, ext, false, true);
        heldRan = true;
    });
    ASSERT_EQ(WaitForSingleObject(g_inside, 10000), WAIT_OBJECT_0);

    // Made while the other call is held, which works because the main thread's id does not match
    // g_holdThread, and before the attempts are read, so they do not count.
    const HostString mine = Text("the host's own"), tag = Text("@TAG:9,Third"), other = Text("D:\\other.ogg");
    const HostString otherText = Text("D:\\other.ogg\r\n");
    struct Call {
        const char* name;
        std::function<void(W7pText*)> run;
    };
    // Covers twelve of the exports; BMK_PL_In is there twice, since a tag line and a path line
    // change different state. The raw exports are called, so each one meets the plug-in directly.
    const Call calls[] = {
        {"BMK_PL_PlayLitsInfo", [&](W7pText*) { x.PlayLitsInfo(0, 99, 0, 0, nullptr); }},
        {"BMK_PL_DllInfo", [&](W7pText* v) { x.DllInfo(v); }},
        {"BMK_PL_OutSave", [&](W7pText* v) { x.OutSave(v); }},
        {"BMK_PL_InSave", [&](W7pText*) { x.InSave(0, otherText.chars(), tag.chars(), ext.chars()); }},
        {"BMK_PL_Ext", [&](W7pText* v) { x.Ext(v, 1); }},
        {"BMK_PL_About", [&](W7pText* v) { x.About(v); }},
        {"BMK_PL_ExtInfo", [&](W7pText* v) { x.ExtInfo(v, 1); }},
        {"BMK_PL_Info", [&](W7pText* v) { x.Info(v); }},
        {"BMK_PL_Clear", [&](W7pText*) { x.Clear(0); }},
        {"BMK_PL_Out_2", [&](W7pText* v) { x.Out_2(v); }},
        {"BMK_PL_Out_1", [&](W7pText* v) { x.Out_1(v); }},
        {"BMK_PL_In (tag line)", [&](W7pText*) { x.In(0, tag.chars(), ext.chars(), 0, 1); }},
        {"BMK_PL_In (path line)", [&](W7pText*) { x.In(0, other.chars(), ext.chars(), 0, 1); }},
    };
    // Stands still unless a refused call allocates, because the held thread is waiting in front of
    // the heap and not inside it.
    const long attemptsBefore = host::CheckingHeapStats().attempts;
    for (const Call& c : calls) {
        // A borrowed pointer to the host's text, with no reference of its own. A refused call that
        // stored a result would change the pointer, and one that released the old text would lower
        // the count checked below.
        W7pText variable = mine.chars();
        const auto failure = host::Catching([&] { c.run(&variable); });
        EXPECT_TRUE(IsRefusal(failure)) << c.name << ": " << (failure ? failure->className : "no failure");
        EXPECT_EQ(variable, mine.chars()) << c.name << ": the host's variable was touched";
    }
    EXPECT_EQ(host::CheckingHeapStats().attempts, attemptsBefore) << "a refused call allocated";
    // The two that only read a number always answer.
    EXPECT_EQ(x.Count(), 1);
    EXPECT_EQ(x.Time(), 5) << "the held call has not stored its duration yet";
    // A count of 1 means that no refused call kept a reference to an argument or dropped one.
    for (const HostString* t : {&mine, &tag, &other, &otherText}) EXPECT_EQ(t->refCount(), 1);

    SetEvent(g_release);
    // heldRan and heldFailure are plain variables written by the other thread; they may be read
    // only after the join.
    held.join();
    EXPECT_TRUE(heldRan);
    EXPECT_FALSE(heldFailure) << heldFailure->className;
    // Only the held call had an effect.
    EXPECT_EQ(plugin_->Path().chars(), path.chars());
    EXPECT_EQ(plugin_->Title().view(), "Second ");
    // 7 comes from the held tag line; 9 would mean that the refused "@TAG:9,Third" got through.
    EXPECT_EQ(plugin_->Duration(), 7);
    EXPECT_EQ(plugin_->SaveText().chars(), saved.chars());
    // The title fetched earlier still reads as before: the new title was put in a text of its own,
    // not written over the shared one.
    EXPECT_EQ(title.view(), "First ");
}

// A call that fails, or is refused, lets the next one in.
TEST_F(Overlap, AFailedCallEndsItsTurn) {
    const HostString ext = Text(".W7P"), bad = Text("@TAG:abc,Song"), good = Text("@TAG:5,Song");
    const auto convert = plugin_->In(bad, ext, false, true);
    ASSERT_TRUE(convert);
    EXPECT_EQ(convert->className, "EConvertError");
    // Failing is switched on for this one call only; its texts were made beforehand. Together with
    // the bad duration this covers two ways out of BMK_PL_In, and the calls after them must not be
    // refused.
    FailAllocations(true);
    const auto full = plugin_->In(good, ext, false, true);
    FailAllocations(false);
    ASSERT_TRUE(full);
    EXPECT_EQ(full->className, "EOutOfMemory");
    HostString about;
    EXPECT_FALSE(plugin_->About(about));
    EXPECT_FALSE(about.empty());
    ASSERT_FALSE(plugin_->In(good, ext, false, true));
    EXPECT_EQ(plugin_->Title().view(), "Song ");
}

// What each thread of the hammer did; the save text must hold exactly the entries whose
// BMK_PL_InSave went through, each whole and once.
struct Tally {
    // Each thread writes to its own Tally, so plain counters are enough; they are added up after
    // the join.
    long calls = 0, refused = 0, other = 0;
    std::vector<std::string> saved;
};

// Any call here may be refused, so a path line can meet another thread's tag and the current entry
// proves nothing. BMK_PL_InSave brings its path and title along in one call, which is why the
// saved entries are what gets checked.
void Hammer(const host::Plugin& plugin, int thread, int rounds, Tally& tally) {
    const auto& x = plugin.raw();
    const W7pMemoryManager& heap = kGate;
    const HostString ext = Text(".W7P");
    auto call = [&](auto fn) {
        ++tally.calls;
        const auto failure = host::Catching(std::move(fn));
        if (!failure) return true;
        if (IsRefusal(failure))
            ++tally.refused;
        else
            ++tally.other;
        return false;
    };
    for (int i = 0; i < rounds; ++i) {
        const std::string id = std::to_string(thread) + "-" + std::to_string(i);
        // Thread number and round make the id unique. Thread 1 in round 5 sends "@TAG:5,T1-5" and
        // "C:\t\1-5.mp3", and saves the title "T1-5 ".
        const HostString tag = Text("@TAG:" + std::to_string(i) + ",T" + id), line = Text("C:\\t\\" + id + ".mp3");
        const HostString title = Text("T" + id + " "), pathText = Text("C:\\t\\" + id + ".mp3\r\n");
        call([&] { x.In(0, tag.chars(), ext.chars(), 0, 1); });
        call([&] { x.In(0, line.chars(), ext.chars(), i % 2, 1); });
        for (auto out : {x.Out_1, x.Out_2, x.OutSave}) {
            // Starts null and stays null if the call is refused; the release below runs either
            // way.
            W7pText t = nullptr;
            call([&] { out(&t); });
            W7pReleaseText(&heap, t);
        }
        call([&] { x.Time(); });
        call([&] { x.PlayLitsInfo(0, i, 0, 0, nullptr); });
        if (call([&] { x.InSave(0, pathText.chars(), title.chars(), ext.chars()); })) tally.saved.push_back(id);
        W7pText about = nullptr;
        call([&] { x.About(&about); });
        W7pReleaseText(&heap, about);
    }
}

TEST_F(Overlap, ThreadsHammeringTheExportsCorruptNothing) {
    // Nine calls a round make 4 * 3000 * 9 = 108000 calls in all.
    constexpr int kThreads = 4, kRounds = 3000;
    std::vector<Tally> tallies(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] { Hammer(*plugin_, t, kRounds, tallies[t]); });
    for (std::thread& t : threads) t.join();

    long calls = 0, refused = 0, other = 0;
    std::set<std::string> expected;
    for (const Tally& t : tallies) {
        calls += t.calls;
        refused += t.refused;
        other += t.other;
        expected.insert(t.saved.begin(), t.saved.end());
    }
    EXPECT_EQ(other, 0) << "a call failed for another reason than the overlap";
    EXPECT_GT(refused, 0) << "the threads never overlapped: the test proved nothing";

    // Header, info line, then a tag line and its path line for each entry saved.
    const HostString saved = plugin_->SaveText();
    std::vector<std::string_view> lines;
    // Cuts one line at a time off the front. The last line needs its CR LF too, or the assertion
    // stops the test.
    for (std::string_view rest = saved.view(); !rest.empty();) {
        const std::size_t end = rest.find("\r\n");
        ASSERT_NE(end, std::string_view::npos) << "a line without CR LF";
        lines.push_back(rest.substr(0, end));
        rest.remove_prefix(end + 2);
    }
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "@Brightmarrow PlayList");
    EXPECT_TRUE(lines[1].starts_with("@PlayList Info:")) << lines[1];
    std::map<std::string, int> found;
    for (std::size_t i = 2; i < lines.size(); i += 2) {
        ASSERT_LT(i + 1, lines.size()) << "a tag line without its path line";
        const std::string_view tag = lines[i], path = lines[i + 1];
        const std::size_t comma = tag.find(",T");
        ASSERT_TRUE(tag.starts_with("@TAG:") && comma != std::string_view::npos) << tag;
        // Drops ",T" in front and the closing space. In "@TAG:5,T1-5 " the comma is at 6 and the
        // size is 12, so 3 characters from position 8 give "1-5".
        const std::string id(tag.substr(comma + 2, tag.size() - comma - 3));
        EXPECT_EQ(tag.back(), ' ') << tag;
        EXPECT_EQ(path, "C:\\t\\" + id + ".mp3") << "torn entry after " << tag;
        ++found[id];
    }
    std::set<std::string> present;
    for (const auto& [id, n] : found) {
        EXPECT_EQ(n, 1) << id << " saved " << n << " times";
        present.insert(id);
    }
    // Equality works both ways: an accepted entry that got lost and a refused one that was stored
    // anyway both fail here.
    EXPECT_EQ(present, expected) << "the save text does not hold exactly the accepted entries";
    std::printf("overlap: %d threads, %ld calls, %ld refused as overlapping, %zu entries saved\n", kThreads, calls,
                refused, expected.size());
    plugin_->Clear();
}

}  // namespace
}  // namespace w7p::test
