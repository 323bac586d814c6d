// The portable core on the same playlists as plugin_bench, natively and without the DLL:
// ReadLine and WriteEntry against the same baselines, on the C library's heap, and the
// native code-page conversions. Prints detail lines and "native NAME VALUE" lines.
// Run: build/bench-native/bin/core_bench [repetitions]
// or core_bench --playlist FILE [entries [cyrillic]]: writes the generated playlist (1,000,000
// entries unless given; Russian names in code page 1251 with "cyrillic") for the command-line
// figures.
#include <malloc.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "bench/bench_common.h"
#include "formats/code_pages.h"
#include "formats/playlist_formats.h"
#include "core/reader.h"
#include "core/writer.h"
#include "tests/unit/example_date.h"

using namespace w7p;
using namespace w7p::bench;
using Clock = std::chrono::steady_clock;

namespace {

const LeadBytes kSingleByte{};
const ReaderEnv kReaderEnv{AsciiLowerCase, &kSingleByte};
const DateSettings kDateSettings = test::ExampleDateSettings();
const WriterEnv kWriterEnv{AsciiLowerCase, &kDateSettings, test::ExampleMoment};

std::uint64_t CoreLoad(PluginState& state, std::string_view text) {
    std::uint64_t sum = 0;
    Clear(state);
    LineCursor cursor(text);
    Line line;
    while (cursor.Next(line)) {
        const HostString copy = HostString::Copy(line.text);
        try {
            ReadLine(state, copy, ".W7P", true, true, kReaderEnv);
        } catch (const ConvertError&) {
        }
        const HostString path = state.path, title = state.title;
        sum += path.size() + title.size() + static_cast<std::uint32_t>(state.duration);
    }
    return sum;
}

std::uint64_t CoreSave(PluginState& state, const std::vector<SaveInput>& inputs) {
    Clear(state);
    for (const SaveInput& e : inputs) {
        state.duration = e.duration;
        WriteEntry(state, e.pathText.view(), e.title.view(), ".W7P", kWriterEnv);
    }
    const HostString text = state.saveText;
    Clear(state);
    return text.size();
}

template <class F>
double Timed(F&& f) {
    ColdCaches();
    const auto start = Clock::now();
    f();
    return Seconds(start);
}

struct Medians {
    double load, loadBase, save, saveBase, lines;
};

Medians RunSize(PluginState& state, const Workload& work, int repetitions) {
    std::uint64_t lines = 0;
    LineCursor counter(work.text);
    for (Line l; counter.Next(l);) ++lines;
    std::vector<double> load, loadBase, save, saveBase;
    volatile std::uint64_t sink = 0;
    for (int i = 0; i < repetitions; ++i) {
        load.push_back(Timed([&] { sink = sink + CoreLoad(state, work.text); }));
        loadBase.push_back(Timed([&] { sink = sink + BaselineLoad(work.text); }));
        save.push_back(Timed([&] { sink = sink + CoreSave(state, work.inputs); }));
        saveBase.push_back(Timed([&] { sink = sink + BaselineSave(work.inputs); }));
    }
    const Spread l = Summarize(load), lb = Summarize(loadBase), s = Summarize(save), sb = Summarize(saveBase);
    std::printf("native core, %zu entries\n", work.count);
    std::printf("  load: %s; baseline %s\n", Describe(l).c_str(), Describe(lb).c_str());
    std::printf("  save: %s; baseline %s\n", Describe(s).c_str(), Describe(sb).c_str());
    return {l.median, lb.median, s.median, sb.median, static_cast<double>(lines)};
}

void Native(const char* name, double value) { std::printf("native %s %.3g\n", name, value); }

// The native w7p's code-page conversions on the same text: code page 1252 to UTF-8 and back.
void CodePageConversions(const std::string& text, int repetitions) {
    std::string utf8, back;
    DecodeAsWindows(1252, "built before the clock runs", utf8);
    std::vector<double> decode, encode;
    for (int i = 0; i < repetitions; ++i) {
        decode.push_back(Timed([&] { DecodeAsWindows(1252, text, utf8); }));
        encode.push_back(Timed([&] { EncodeAsWindows(1252, utf8, back); }));
    }
    const Spread d = Summarize(decode), e = Summarize(encode);
    std::printf("native code pages, %.1f MB of playlist text\n", text.size() / 1e6);
    std::printf("  1252 to UTF-8: %s\n", Describe(d).c_str());
    std::printf("  UTF-8 to 1252: %s%s\n", Describe(e).c_str(), back == text ? "" : "; NOT the same bytes back");
    Native("codepage_decode_mb_per_s", text.size() / 1e6 / d.median);
    Native("codepage_encode_mb_per_s", utf8.size() / 1e6 / e.median);
}

}  // namespace

int WritePlaylist(const char* path, std::size_t count, Letters letters) {
    const std::string text = PlaylistText(MakeEntries(count, letters));
    std::FILE* f = std::fopen(path, "wb");
    const bool written = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
    if (f && std::fclose(f) != 0) return 2;
    if (!written) std::fprintf(stderr, "core_bench: cannot write %s\n", path);
    return written ? 0 : 2;
}

int main(int argc, char** argv) {
    if (argc > 2 && std::string_view(argv[1]) == "--playlist") {
        const Letters letters = argc > 4 && std::string_view(argv[4]) == "cyrillic" ? Letters::cyrillic : Letters::latin;
        if (argc > 5 || (argc > 4 && letters == Letters::latin)) {
            std::fprintf(stderr, "usage: core_bench --playlist FILE [entries [cyrillic]]\n");
            return 2;
        }
        return WritePlaylist(argv[2], argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 1000000, letters);
    }
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    // A fixed threshold: otherwise the C library starts keeping freed blocks of the smaller
    // playlist's size in its heap, and that playlist alone gets pages that are already there.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    PluginState state;
    const Workload smallWork = MakeWorkload(100000), largeWork = MakeWorkload(1000000);
    RunSize(state, smallWork, repetitions);
    const Medians large = RunSize(state, largeWork, repetitions);
    Native("load_ns_per_line", large.load / large.lines * 1e9);
    Native("load_ratio_vs_baseline", large.load / large.loadBase);
    Native("save_ns_per_entry", large.save / static_cast<double>(largeWork.count) * 1e9);
    Native("save_ratio_vs_baseline", large.save / large.saveBase);
    CodePageConversions(largeWork.text, repetitions);
    return 0;
}
