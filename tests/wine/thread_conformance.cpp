// The host hands the texts it fetched from the plug-in to other threads, which release
// them while the main thread goes on calling the exports, all on the one checking heap:
// the plug-in replaces and releases the same texts at the same time, so every text must be
// freed exactly once, by whichever side lets go of it last.
#include <gtest/gtest.h>

#include <chrono>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>

#include "tests/wine/test_support.h"

namespace w7p::test {
namespace {

// Texts on their way to the releasing threads; each entry is one reference.
class Handover {
public:
    void Push(W7pText text) {
        if (!text) return;
        {
            std::lock_guard<std::mutex> guard(lock_);
            texts_.push_back(text);
            ++pushed_;
        }
        ready_.notify_one();
    }
    // Null once Close was called and nothing is left.
    W7pText Pop() {
        std::unique_lock<std::mutex> guard(lock_);
        ready_.wait(guard, [&] { return !texts_.empty() || closed_; });
        if (texts_.empty()) return nullptr;
        W7pText t = texts_.front();
        texts_.pop_front();
        return t;
    }
    void Close() {
        {
            std::lock_guard<std::mutex> guard(lock_);
            closed_ = true;
        }
        ready_.notify_all();
    }
    long pushed() {
        std::lock_guard<std::mutex> guard(lock_);
        return pushed_;
    }

private:
    std::mutex lock_;
    std::condition_variable ready_;
    std::deque<W7pText> texts_;
    long pushed_ = 0;
    bool closed_ = false;
};

class Threads : public PluginTest {};

TEST_F(Threads, TextsReleasedOnOtherThreadsWhileTheExportsRun) {
    constexpr int kThreads = 4;
    constexpr int kRounds = 10000;
    const auto& x = plugin_->raw();
    const HostString ext = Text(".W7P");
    const host::HeapStats start = host::CheckingHeapStats();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);

    Handover handover;
    std::atomic<long> released{0}, damaged{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([&] {
            while (W7pText text = handover.Pop()) {
                // A text freed too early would show the heap's fill here, not a live count.
                const HostString mine = HostString::Adopt(text);
                if (mine.refCount() < 1 || mine.chars()[mine.size()] != '\0') ++damaged;
                ++released;
            }
        });
    }

    int rounds = 0;
    for (; rounds < kRounds && std::chrono::steady_clock::now() < deadline; ++rounds) {
        const std::string n = std::to_string(rounds);
        const HostString tag = Text("@TAG:" + n + ",Song " + n), line = Text("C:\\Music\\song" + n + ".mp3");
        ASSERT_FALSE(plugin_->In(tag, ext, false, true));
        W7pText t = nullptr;
        x.Out_2(&t);  // the plug-in's new title, then the same once more
        handover.Push(t);
        t = nullptr;
        x.Out_2(&t);
        handover.Push(t);
        ASSERT_FALSE(plugin_->In(line, ext, false, true));
        t = nullptr;
        x.Out_1(&t);  // the host's own line, which the plug-in keeps as its path
        handover.Push(t);
        if (rounds % 3 == 0) {  // an untagged entry: a title the plug-in derives
            const HostString untagged = Text("D:\\Other\\track" + n + ".ogg");
            ASSERT_FALSE(plugin_->In(untagged, ext, true, true));
            t = nullptr;
            x.Out_2(&t);
            handover.Push(t);
        }
        plugin_->SetDuration(rounds);
        ASSERT_FALSE(plugin_->InSave(line, tag, ext));
        t = nullptr;
        x.OutSave(&t);  // held on another thread while the next entry is appended
        handover.Push(t);
        if (rounds % 50 == 49) plugin_->Clear();
    }
    handover.Close();
    for (std::thread& w : workers) w.join();

    EXPECT_EQ(released, handover.pushed());
    EXPECT_EQ(damaged, 0);
    plugin_->Clear();
    const host::HeapStats end = host::CheckingHeapStats();
    EXPECT_EQ(end.liveBlocks, start.liveBlocks) << "only the plug-in's state was left, and Clear emptied it";
    EXPECT_EQ(end.allocations - start.allocations, end.frees - start.frees);
    std::printf("threads: %d releasing threads, %d rounds, %ld releases on them, %ld blocks made and freed\n",
                kThreads, rounds, released.load(), end.allocations - start.allocations);
}

}  // namespace
}  // namespace w7p::test
