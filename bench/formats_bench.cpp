// Prints how long each of w7p's readers and writers takes on the generated playlist of a
// million entries (about 140 MB as M3U), natively, and how the time to read ASX of hostile
// shapes grows with its size (figure hostile_growth). Run: bench/run (or
// build/bench-native/bin/formats_bench [entries]).
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_common.h"
#include "formats/code_pages.h"
#include "formats/playlist_formats.h"
#include "formats/asx.h"
#include "formats/xspf.h"

namespace {

// The generated entries as w7p holds them once read: UTF-8 (the titles' bytes are code page
// 1252's), the title without the space that marks a tag title in W7P. Their texts stay for
// the whole run.
std::vector<w7p::Entry> MakeEntries(std::size_t count) {
    static w7p::TextStore texts;
    std::vector<w7p::Entry> entries;
    entries.reserve(count);
    std::string path, title;
    for (const w7p::bench::BenchEntry& e : w7p::bench::MakeEntries(count)) {
        w7p::DecodeAsWindows(1252, e.path, path);
        w7p::DecodeAsWindows(1252, e.title, title);
        title.pop_back();
        entries.emplace_back(texts.Keep(path), texts.Keep(title), e.duration, true);
    }
    return entries;
}

// Best of three runs, in milliseconds; reset frees the last run's result off the clock.
double Time(const std::function<void()>& run, const std::function<void()>& reset = [] {}) {
    double best = 1e300;
    for (int i = 0; i < 3; ++i) {
        reset();
        auto start = std::chrono::steady_clock::now();
        run();
        std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
}

void Print(const char* what, std::size_t bytes, double ms) {
    std::printf("%-28s %8.1f MB %9.1f ms %8.0f MB/s\n", what, bytes / 1e6, ms, bytes / 1e6 / (ms / 1e3));
}

// PLS keys in a shuffled order of entries, so that the reader cannot take the in-order path.
std::string ShuffledPls(const std::string& pls) {
    std::vector<w7p::Line> lines = w7p::SplitLines(pls);
    std::vector<std::size_t> groups;  // first line of each File/Title/Length group
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (lines[i].text.starts_with("File")) groups.push_back(i);
    }
    std::vector<std::size_t> order(groups.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    std::string out = "[playlist]\r\n";
    for (std::size_t g : order) {
        std::size_t end = g + 1 < groups.size() ? groups[g + 1] : lines.size() - 2;
        for (std::size_t i = groups[g]; i < end; ++i) out.append(lines[i].text).append("\r\n");
    }
    return out;
}

// ASX of the shapes whose reading once grew with the square of the file, of n: end tags of
// nothing open, elements nested deep in an entry, one <ref> of n attributes, a title of "&"
// with no ";" to end a reference.
std::string HostileAsx(int shape, std::size_t n) {
    std::string t = "<asx><entry><ref href=\"a.mp3\"/>";
    std::string repeated;
    switch (shape) {
    case 0:
        for (std::size_t i = 0; i < n; ++i) t += "<a>";
        for (std::size_t i = 0; i < n; ++i) t += "</b>";
        break;
    case 1:
        for (std::size_t i = 0; i < n; ++i) t += "<x>";
        for (std::size_t i = 0; i < n; ++i) t += "</x>";
        break;
    case 2:
        t += "<ref href=\"b.mp3\"";
        for (std::size_t i = 0; i < n; ++i) t += " a" + std::to_string(i) + "=\"v\"";
        t += "/>";
        break;
    default: t += "<title>" + std::string(n, '&') + "</title>"; break;
    }
    return t + "</entry></asx>";
}

// The best of three runs, each in a process of its own, in milliseconds: each reads from a
// heap of its own, as w7p does, not from memory that the runs before left, which would make
// the small runs cheap and the growth look steeper than it is.
double TimeApart(const std::function<void()>& run) {
    double best = 1e300;
    for (int i = 0; i < 3; ++i) {
        int channel[2];
        if (pipe(channel) != 0) std::abort();
        const pid_t child = fork();
        if (child < 0) std::abort();
        if (child == 0) {
            const auto start = std::chrono::steady_clock::now();
            run();
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            _exit(write(channel[1], &ms, sizeof ms) == sizeof ms ? 0 : 1);
        }
        double ms = 1e300;
        if (read(channel[0], &ms, sizeof ms) != sizeof ms) std::abort();
        waitpid(child, nullptr, 0);
        close(channel[0]);
        close(channel[1]);
        best = std::min(best, ms);
    }
    return best;
}

// The worst growth of the time to read those shapes from n to 10 n; linear reading is 10.
double HostileGrowth() {
    const struct {
        const char* name;
        std::size_t n;
    } shapes[] = {{"end tags of nothing open", 100000}, {"nested elements", 100000},
                  {"attributes of one ref", 1000000}, {"& without ;", 1000000}};
    double worst = 0;
    for (int shape = 0; shape < 4; ++shape) {
        double ms[2];
        std::size_t bytes[2];
        for (int times = 0; times < 2; ++times) {
            const std::string text = HostileAsx(shape, shapes[shape].n * (times ? 10 : 1));
            bytes[times] = text.size();
            ms[times] = TimeApart([&] { w7p::ReadAsx(text); });
        }
        const std::string what = std::string("read ASX, ") + shapes[shape].name;
        Print(what.c_str(), bytes[0], ms[0]);
        Print((what + " x10").c_str(), bytes[1], ms[1]);
        worst = std::max(worst, ms[1] / ms[0]);
    }
    return worst;
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000000;
    const std::vector<w7p::Entry> entries = MakeEntries(count);
    std::printf("%zu entries\n", count);

    std::string m3u, pls, plain;
    w7p::Playlist result;
    std::size_t read = 0;
    const auto dropResult = [&] { result = {}; };
    double ms = Time([&] { m3u = w7p::WriteM3u(entries).text; }, [&] { m3u = {}; });
    Print("write M3U", m3u.size(), ms);
    ms = Time([&] { result = w7p::ReadM3u(m3u); }, dropResult);
    read += result.entries.size();
    Print("read M3U", m3u.size(), ms);

    ms = Time([&] { pls = w7p::WritePls(entries).text; }, [&] { pls = {}; });
    Print("write PLS", pls.size(), ms);
    ms = Time([&] { result = w7p::ReadPls(pls); }, dropResult);
    read += result.entries.size();
    Print("read PLS (in order)", pls.size(), ms);
    const std::string shuffled = ShuffledPls(pls);
    ms = Time([&] { result = w7p::ReadPls(shuffled); }, dropResult);
    read += result.entries.size();
    Print("read PLS (shuffled)", shuffled.size(), ms);

    ms = Time([&] { plain = w7p::WritePlain(entries).text; }, [&] { plain = {}; });
    Print("write plain", plain.size(), ms);
    ms = Time([&] { result = w7p::ReadPlain(plain); }, dropResult);
    read += result.entries.size();
    Print("read plain", plain.size(), ms);

    ms = Time([&] { read += w7p::SplitLines(m3u).size(); });
    Print("split M3U lines", m3u.size(), ms);

    // The check that tells UTF-8 from an ANSI code page runs over every input but W7P; the
    // M3U is valid UTF-8 throughout, so it reads to the end.
    const std::string& utf8 = m3u;
    bool isUtf8 = false;
    ms = Time([&] { isUtf8 = w7p::IsUtf8BeyondAscii(utf8); });
    read += isUtf8;
    Print("tell UTF-8 (valid throughout)", utf8.size(), ms);

    // An IPTV list: attributes on every #EXTINF and two directives with every entry.
    std::vector<w7p::Entry> iptv = entries;
    std::vector<w7p::EntryExtras> iptvExtras;
    for (std::size_t i = 0; i < iptv.size(); ++i) {
        iptv[i].tagged = true;
        iptvExtras.push_back({i, w7p::M3uExtras({
            "tvg-id=\"channel.example\" group-title=\"News, Weather\" tvg-logo=\"http://img.example.org/n.png\"",
            {"#EXTGRP:News", "#EXTVLCOPT:http-user-agent=Mozilla/5.0 (X11; Linux x86_64)"}, 1})});
    }
    w7p::WriteOptions iptvOptions;
    iptvOptions.extras = iptvExtras;
    std::string iptvText;
    ms = Time([&] { iptvText = w7p::WriteM3u(iptv, iptvOptions).text; }, [&] { iptvText = {}; });
    Print("write M3U (IPTV)", iptvText.size(), ms);
    ms = Time([&] { result = w7p::ReadM3u(iptvText); }, dropResult);
    read += result.entries.size();
    Print("read M3U (IPTV)", iptvText.size(), ms);

    // Every path through the rewriting that a W7P target asks for, and through a mapping.
    const w7p::PathRewrite intoW7p{{}, true};
    const w7p::PathRewrite mapped{{{"C:\\Music", "/home/me/Music"}}};
    for (const auto& [what, rewrite] : {std::pair{"rewrite paths (into W7P)", &intoW7p},
                                        std::pair{"rewrite paths (--map)", &mapped}}) {
        std::vector<std::string> copy;
        std::size_t bytes = 0;
        for (const w7p::Entry& e : entries) bytes += e.path.size();
        w7p::PathNotice notice;
        ms = Time([&] {
                      for (std::string& path : copy)
                          read += w7p::RewritePath(path, *rewrite, notice) != w7p::PathChange::None;
                  },
                  [&] {
                      copy.clear();
                      for (const w7p::Entry& e : entries) copy.emplace_back(e.path);
                  });
        Print(what, bytes, ms);
    }

    std::string xspf;
    ms = Time([&] { xspf = w7p::WriteXspf(entries).text; }, [&] { xspf = {}; });
    Print("write XSPF", xspf.size(), ms);
    ms = Time([&] { result = w7p::ReadXspf(xspf); }, dropResult);
    read += result.entries.size();
    Print("read XSPF", xspf.size(), ms);
    std::printf("figure hostile_growth %.3g\n", HostileGrowth());
    return read > 0 ? 0 : 1;
}
