/*
 * Builds a repeatable playlist from a seeded word maker and supplies the plain work that timed
 * passes are compared with. Entries are made first; from them come both the text to load and the
 * inputs to save, so the two directions cover the same data. The load baseline splits and copies
 * that text, the save baseline appends those inputs to one buffer. A benchmark calls the cache
 * walk before each clock start, then turns its collected seconds into a spread and a printable
 * line.
 */
#include "bench/bench_common.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <random>

#include "core/playlist_format.h"
#include "formats/playlist_formats.h"
#include "core/text.h"

namespace w7p::bench {
namespace {

// A fixed moment instead of the clock, so the text and its length don't vary between runs.
const std::string kInfo = std::string(kInfoPrefix).append("21.12.2024 10:30:05").append(kLineBreak);

// The same syllables in Latin letters and in Russian ones (code page 1251), each starting
// with a lower-case letter, which in both is its capital plus 0x20.
const char* const kLatinSyllables[] = {"ka", "lo",  "mi",  "ra", "ven", "tor", "sil", "dan", "mor", "ia",
                                       "el", "ost", "ber", "qu", "in",  "ta",  "ne",  "ro",  "sha", "lu",
                                       "vi", "ger", "an",  "dre", "so", "fi",  "mar", "ce",  "lin", "go"};
const char* const kCyrillicSyllables[] = {
    "\xEA\xE0",     "\xEB\xEE",     "\xEC\xE8", "\xF0\xE0", "\xE2\xE5\xED", "\xF2\xEE\xF0", "\xF1\xE8\xEB", "\xE4\xE0\xED",
    "\xEC\xEE\xF0", "\xE8\xFF",     "\xE5\xEB\xFC", "\xEE\xF1\xF2", "\xE1\xE5\xF0", "\xEA\xF3", "\xE8\xED", "\xF2\xE0",
    "\xED\xE5",     "\xF0\xEE",     "\xF8\xE0", "\xEB\xF3", "\xE2\xE8",     "\xE3\xE5\xF0", "\xE0\xED",     "\xE4\xF0\xE5",
    "\xF1\xEE",     "\xF4\xE8",     "\xEC\xE0\xF0", "\xF6\xE5", "\xEB\xE8\xED", "\xE3\xEE"};
// Name() draws its index from the size of the Latin table whichever table is in use, so a shorter
// Russian one would be read past its end.
static_assert(std::size(kLatinSyllables) == std::size(kCyrillicSyllables));

class Words {
public:
    Words(std::uint32_t seed, Letters letters)
        : random_(seed), syllables_(letters == Letters::cyrillic ? kCyrillicSyllables : kLatinSyllables) {}

    // Plain modulo on the raw generator: the standard fixes the output of mt19937 but not that of
    // its distributions. n must not be 0.
    std::uint32_t Below(std::uint32_t n) { return random_() % n; }

    // Made-up words of one to four syllables, capitalised; now and then a word of a
    // title gets a Western European letter or is Russian (ANSI bytes of code pages
    // 1252 and 1251).
    std::string Name(std::uint32_t minWords, std::uint32_t maxWords) {
        static const char* const russian[] = {"\xCF\xE5\xF1\xED\xFF", "\xCD\xEE\xF7\xFC", "\xC2\xE5\xF2\xE5\xF0"};
        std::string name;
        const std::uint32_t words = minWords + Below(maxWords - minWords + 1);
        for (std::uint32_t w = 0; w < words; ++w) {
            if (w) name += ' ';
            if (Below(400) == 0) {
                name += russian[Below(3)];
                continue;
            }
            const std::size_t start = name.size();
            for (std::uint32_t s = 1 + Below(4); s > 0; --s) name += syllables_[Below(std::size(kLatinSyllables))];
            // Works for both tables: 'k' 0x6B becomes 'K' 0x4B, and 0xEA becomes 0xCA.
            name[start] = static_cast<char>(name[start] - 0x20);
            // Overwrites the last byte, so the length stays. Every syllable has at least two
            // bytes, so the capital is never hit.
            if (Below(100) == 0) name[name.size() - 1] = "\xE9\xF6\xE5\xF1"[Below(4)];
        }
        return name;
    }

private:
    std::mt19937 random_;
    const char* const* syllables_;
};

// Appends pieces to a buffer of the current memory manager, doubling its room.
struct GrowingBuffer {
    char* bytes = nullptr;
    std::uint64_t length = 0, room = 0;

    void Add(std::string_view piece) {
        if (length + piece.size() > room) {
            // With a full room of 40, a piece of 5 gives 80, but a piece of 100 gives 140, since
            // doubling alone would be too small.
            room = std::max<std::uint64_t>(2 * room, length + piece.size());
            void* grown = CurrentMemoryManager().realloc(bytes, static_cast<std::uint32_t>(room));
            if (!grown) throw OutOfMemoryError{};
            bytes = static_cast<char*>(grown);
        }
        std::memcpy(bytes + length, piece.data(), piece.size());
        length += piece.size();
    }
};

}  // namespace

std::vector<BenchEntry> MakeEntries(std::size_t count, Letters letters) {
    // All draws come from this one generator, so adding, dropping or moving one changes every
    // later entry and makes new timings incomparable with old ones.
    Words words(20241221, letters);
    std::vector<std::string> artists(3000);
    for (std::string& a : artists) a = (words.Below(10) == 0 ? "The " : "") + words.Name(1, 3);
    // Repeats are weights: three picks in six give the first folder, and below three in eight give
    // .mp3.
    static const char* const roots[] = {"C:\\Music\\", "C:\\Music\\", "C:\\Music\\", "D:\\Audio\\Lossless\\",
                                        "E:\\", "\\\\nas\\media\\music\\"};
    static const char* const extensions[] = {".mp3", ".mp3", ".mp3", ".flac", ".flac", ".ogg", ".m4a", ".wav"};

    std::vector<BenchEntry> entries;
    entries.reserve(count);
    // An album at a time, as a library is laid out on disk.
    while (entries.size() < count) {
        const std::string& artist = artists[words.Below(artists.size())];
        std::string album = words.Name(1, 4);
        if (words.Below(8) == 0) album += " (Remastered " + std::to_string(1990 + words.Below(30)) + ")";
        const std::string folder = roots[words.Below(std::size(roots))] + artist + "\\" + album + "\\";
        const char* extension = extensions[words.Below(std::size(extensions))];
        // An album has 6 to 15 tracks; the second condition cuts the last one short so that
        // exactly count entries come out.
        for (std::uint32_t track = 1, tracks = 6 + words.Below(10); track <= tracks && entries.size() < count;
             ++track) {
            const std::string song = words.Name(1, 6);
            char number[4];
            std::snprintf(number, sizeof number, "%02u", track);
            // One track in a hundred has -1 for its length, the others 60 to 659.
            const std::int32_t duration = words.Below(100) == 0 ? -1 : static_cast<std::int32_t>(60 + words.Below(600));
            entries.push_back({folder + number + " - " + song + extension, artist + " - " + song + " ", duration});
        }
    }
    return entries;
}

std::string PlaylistText(const std::vector<BenchEntry>& entries) {
    std::string text(kHeaderLine);
    text += kInfo;
    for (const BenchEntry& e : entries) {
        text.append(kTagMarker).append(std::to_string(e.duration)).append(",").append(e.title).append("\r\n");
        text.append(e.path).append("\r\n");
    }
    return text;
}

std::vector<SaveInput> MakeSaveInputs(const std::vector<BenchEntry>& entries) {
    std::vector<SaveInput> inputs;
    inputs.reserve(entries.size());
    for (const BenchEntry& e : entries)
        inputs.push_back({HostString::Join({e.path, "\r\n"}), HostString::Copy(e.title), e.duration});
    return inputs;
}

std::uint64_t BaselineLoad(std::string_view text) {
    std::uint64_t sum = 0;
    LineCursor cursor(text);
    Line line;
    while (cursor.Next(line)) {
        const HostString copy = HostString::Copy(line.text);
        sum += copy.size();
        if (line.text.starts_with(kTagMarker)) {
            // Cuts at the first comma, so later commas stay in the title. Without a comma, npos +
            // 1 wraps to 0 and the whole line is taken.
            const std::string_view title = line.text.substr(line.text.find(',') + 1);
            const HostString kept = EndsWithSpace(title) ? HostString::Copy(title) : HostString::Join({title, " "});
            sum += kept.size();
        }
    }
    return sum;
}

std::uint64_t BaselineSave(const std::vector<SaveInput>& inputs) {
    GrowingBuffer buffer;
    buffer.Add(kHeaderLine);
    buffer.Add(kInfo);
    for (const SaveInput& e : inputs) {
        // A title without the closing space gets no tag line, just its path.
        if (EndsWithSpace(e.title.view())) {
            // Room for the longest value, -2147483648, at 11 characters, so to_chars cannot fail.
            // It writes no terminator, hence the explicit length below.
            char digits[12];
            const char* end = std::to_chars(digits, digits + sizeof digits, e.duration).ptr;
            buffer.Add(kTagMarker);
            buffer.Add({digits, static_cast<std::size_t>(end - digits)});
            buffer.Add(",");
            buffer.Add(e.title.view());
            buffer.Add("\r\n");
        }
        // The path text already carries its line break from MakeSaveInputs.
        buffer.Add(e.pathText.view());
    }
    CurrentMemoryManager().free(buffer.bytes);
    return buffer.length;
}

void ColdCaches() {
    static std::vector<char> buffer(64u << 20);
    // One write in every 64 bytes, about a million in all, touches each cache line of that size.
    for (std::size_t i = 0; i < buffer.size(); i += 64) buffer[i] = static_cast<char>(buffer[i] + 1);
}

// Takes a copy because it sorts. There must be at least one sample: {3, 1, 2} has median 2, {4, 1,
// 3, 2} has 2.5.
Spread Summarize(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    const std::size_t n = samples.size();
    const double median = n % 2 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
    return {median, samples.front(), samples.back()};
}

std::string Describe(const Spread& s) {
    char text[96];
    // Samples are in seconds, so 0.0123 prints as 12.3.
    std::snprintf(text, sizeof text, "median %.1f ms (%.1f .. %.1f)", s.median * 1e3, s.min * 1e3, s.max * 1e3);
    return text;
}

Workload MakeWorkload(std::size_t count) {
    // These entries are gone on return, so nothing in the workload may point into them.
    const std::vector<BenchEntry> entries = MakeEntries(count);
    return {count, PlaylistText(entries), MakeSaveInputs(entries)};
}

}  // namespace w7p::bench
