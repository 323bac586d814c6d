// Loads and saves generated playlists of 100,000 and 1,000,000 entries through the real
// DLL, as a player does, against bare baselines in the same process, and compares the
// host's memory manager with the process heap. Prints detail lines, then one
// "figure NAME VALUE" line for each figure.
// Run: bench/run (or plugin_bench.exe [repetitions [small large]] under Wine, the DLL beside
// it; the growth figures compare the two sizes, 100,000 and 1,000,000 unless given).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "bench/bench_common.h"
#include "host/fast_heap.h"
#include "formats/playlist_formats.h"
#include "host/plugin_host.h"

using namespace w7p;
using namespace w7p::bench;
using Clock = std::chrono::steady_clock;

namespace {

// A player reading a playlist: every line through BMK_PL_In, then path, title and
// duration fetched, used and released.
std::uint64_t PlayerLoad(host::Plugin& plugin, std::string_view text, const HostString& extension,
                         std::size_t& failures) {
    std::uint64_t sum = 0;
    plugin.Clear();
    LineCursor cursor(text);
    Line line;
    while (cursor.Next(line)) {
        const HostString copy = HostString::Copy(line.text);
        if (plugin.In(copy, extension, true, true)) ++failures;
        const HostString path = plugin.Path();
        const HostString title = plugin.Title();
        sum += path.size() + title.size() + static_cast<std::uint32_t>(plugin.Duration());
    }
    return sum;
}

// A player saving a playlist: duration and entry for each, then the whole text fetched,
// and released with BMK_PL_Clear once written. Returns the text's length.
std::uint64_t PlayerSave(host::Plugin& plugin, const std::vector<SaveInput>& inputs, const HostString& extension,
                         std::size_t& failures) {
    plugin.Clear();
    for (const SaveInput& e : inputs) {
        plugin.SetDuration(e.duration);
        if (plugin.InSave(e.pathText, e.title, extension)) ++failures;
    }
    const HostString text = plugin.SaveText();
    plugin.Clear();
    return text.size();
}

struct SizeResult {
    Spread load, loadBase, save, saveBase;
    double lines, entries, peakOverText;
};

// Times f after cold caches; returns seconds. Counts the new blocks it took.
template <class F>
double Timed(F&& f, std::uint64_t* allocations = nullptr) {
    ColdCaches();
    const std::uint64_t before = host::GetFastHeapStats().allocations;
    const auto start = Clock::now();
    f();
    const double seconds = Seconds(start);
    if (allocations) *allocations = host::GetFastHeapStats().allocations - before;
    return seconds;
}

SizeResult RunSize(host::Plugin& plugin, const Workload& work, int repetitions) {
    const std::size_t count = work.count;
    const std::string& text = work.text;
    const std::vector<SaveInput>& inputs = work.inputs;
    std::uint64_t lines = 0;
    LineCursor counter(text);
    for (Line l; counter.Next(l);) ++lines;

    const HostString extension = HostString::Copy(".W7P");
    std::size_t failures = 0;
    std::vector<double> load, loadBase, save, saveBase;
    std::uint64_t allocations = 0, baseAllocations = 0, textLength = 0, peak = 0;
    volatile std::uint64_t sink = 0;
    for (int i = 0; i < repetitions; ++i) {
        load.push_back(Timed([&] { sink = sink + PlayerLoad(plugin, text, extension, failures); }, &allocations));
        loadBase.push_back(Timed([&] { sink = sink + BaselineLoad(text); }, &baseAllocations));
        host::ResetFastHeapPeak();
        const std::uint64_t live = host::GetFastHeapStats().liveBytes;
        save.push_back(Timed([&] { textLength = PlayerSave(plugin, inputs, extension, failures); }));
        peak = host::GetFastHeapStats().peakBytes - live;
        saveBase.push_back(Timed([&] { sink = sink + BaselineSave(inputs); }));
    }
    if (failures) std::printf("warning: %zu calls failed\n", failures);
    const SizeResult r{Summarize(load),
                       Summarize(loadBase),
                       Summarize(save),
                       Summarize(saveBase),
                       static_cast<double>(lines),
                       static_cast<double>(count),
                       static_cast<double>(peak) / textLength};
    std::printf("%zu entries: %.1f MB of playlist text, %.1f bytes an entry, %.0f lines\n", count, text.size() / 1e6,
                static_cast<double>(text.size()) / count, r.lines);
    std::printf("  load through the plug-in: %s; %.2f allocations a line\n", Describe(r.load).c_str(),
                static_cast<double>(allocations) / lines);
    std::printf("  load baseline:            %s; %.2f allocations a line\n", Describe(r.loadBase).c_str(),
                static_cast<double>(baseAllocations) / lines);
    std::printf("  save through the plug-in: %s; peak live heap %.1f MB for %.1f MB of text\n",
                Describe(r.save).c_str(), peak / 1e6, textLength / 1e6);
    std::printf("  save baseline:            %s\n", Describe(r.saveBase).c_str());
    return r;
}

// Alloc and free of text-sized blocks: a ring of live blocks, each replaced by a new one
// of another size that gets a line's worth of bytes copied in.
double HeapPairs(const W7pMemoryManager& m, const std::vector<std::uint32_t>& sizes) {
    constexpr std::size_t kLive = 256;
    void* live[kLive] = {};
    char bytes[65];
    std::memset(bytes, 'x', sizeof bytes);
    const auto start = Clock::now();
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        void*& slot = live[i % kLive];
        m.Free(slot);
        slot = m.Alloc(sizes[i]);
        std::memcpy(slot, bytes, std::min<std::uint32_t>(sizes[i], sizeof bytes));
    }
    const double seconds = Seconds(start);
    for (void* p : live) m.Free(p);
    return seconds;
}

void Figure(const char* name, double value) { std::printf("figure %s %.3g\n", name, value); }

}  // namespace

int main(int argc, char** argv) {
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    if (!host::PublishManager(host::FastHeapManager())) {
        std::fprintf(stderr, "plugin_bench: the shared memory address is taken\n");
        return 2;
    }
    std::string error;
    auto plugin = host::Plugin::Load(host::ProgramFolder() + L"BMK_PL_W7P.dll", &error);
    if (!plugin) {
        std::fprintf(stderr, "plugin_bench: %s\n", error.c_str());
        return 2;
    }
    std::printf("through BMK_PL_W7P.dll under Wine, %d repetitions, each from cold caches\n", repetitions);
    const std::size_t smallCount = argc > 3 ? std::strtoul(argv[2], nullptr, 10) : 100000;
    const std::size_t largeCount = argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 1000000;
    // Both made before anything is timed, so that the entries of each lie in the heap in
    // the order they were made, not in blocks that an earlier pass left behind.
    const Workload smallWork = MakeWorkload(smallCount), largeWork = MakeWorkload(largeCount);
    const SizeResult small = RunSize(*plugin, smallWork, repetitions);
    const SizeResult large = RunSize(*plugin, largeWork, repetitions);

    std::vector<std::uint32_t> sizes(2000000);
    std::mt19937 random(7);
    for (std::uint32_t& s : sizes) s = 16 + random() % 285;
    std::vector<double> fast, process;
    for (int i = 0; i < repetitions; ++i) {
        fast.push_back(HeapPairs(host::FastHeapManager(), sizes));
        process.push_back(HeapPairs(host::ProcessHeapManager(), sizes));
    }
    const Spread fastPairs = Summarize(fast), processPairs = Summarize(process);
    std::printf("%zu alloc+free pairs of 16..300 bytes, 256 live\n", sizes.size());
    std::printf("  host's manager: %s\n", Describe(fastPairs).c_str());
    std::printf("  process heap:   %s\n", Describe(processPairs).c_str());

    Figure("load_ns_per_line", large.load.median / large.lines * 1e9);
    Figure("load_ratio_vs_baseline", large.load.median / large.loadBase.median);
    Figure("load_growth_10x", large.load.median / small.load.median);
    Figure("save_ns_per_entry", large.save.median / large.entries * 1e9);
    Figure("save_ratio_vs_baseline", large.save.median / large.saveBase.median);
    Figure("save_growth_10x", large.save.median / small.save.median);
    Figure("save_peak_over_text", large.peakOverText);
    Figure("heap_ns_per_pair", fastPairs.median / sizes.size() * 1e9);
    Figure("heap_ratio_vs_heapalloc", fastPairs.median / processPairs.median);
    return 0;
}
