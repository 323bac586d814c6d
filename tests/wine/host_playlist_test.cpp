// The W7P rules of a host on the real plug-in, held to one table of cases twice: by w7p's
// reader and writer (ReadW7p, WriteW7p) and by the public header's own copy for player
// authors (W7pReadLine, W7pWriteEntry): what each line was, the entries with their tag
// titles told right (empty titles too), refused lines, and the entries that W7P cannot hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/plugin_calls.h"
#include "formats/w7p.h"
#include "tests/wine/test_support.h"

namespace w7p::test {
namespace {

// Runs the same tables through two readers and two writers, so that a difference between them
// shows as a failed test. Line takes its values from the W7P_READ_ constants, which lets a
// reader's result be compared with a Step directly. A ReadCase is fed line by line to the header's
// reader and as one joined text to ReadW7p; kSaveCases goes entry by entry to the header's writer
// and as one list to WriteW7p. Each read case starts on a freshly loaded plug-in, and the header's
// side makes its texts with kTextManager, since HostString takes them over.
enum class Line { Entry = W7P_READ_ENTRY, Tag = W7P_READ_TAG, Other = W7P_READ_OTHER, Failed = W7P_READ_FAILED };

// The defaults let a row stop after its kind. For a Failed line the path stays empty and title
// carries the expected message.
struct Step {
    std::string line;
    Line kind;
    std::string path = "", title = "";  // for an entry; the plug-in's message for a refused line
    bool tagged = false;
    std::int32_t duration = 0;  // checked for tagged entries
};

struct ReadCase {
    const char* name;
    std::string extension;
    bool useTags;
    std::vector<Step> steps;
};

// A tag line gives its title and duration to the next path line only: after "@TAG:215,First Song "
// the entry first.mp3 is tagged with 215, while second.mp3 after it has no tag and is titled by
// its file name. A refused tag line leaves nothing behind, so after.mp3 is untagged. "$F5" is read
// as hexadecimal, 15 * 16 + 5 = 245.
const ReadCase kReadCases[] = {
    {"a saved playlist", ".W7P", true,
     {{"@Brightmarrow PlayList", Line::Other},
      {"@PlayList Info: Filter #1 W7P version 1.0.0.15; Date 21.12.2024 10:30:05", Line::Other},
      {"@TAG:215,First Song ", Line::Tag},
      {"C:\\Music\\first.mp3", Line::Entry, "C:\\Music\\first.mp3", "First Song", true, 215},
      {"C:\\Music\\second.mp3", Line::Entry, "C:\\Music\\second.mp3", "second.mp3"}}},
    {"empty titles made from paths", ".W7P", true,
     {{"C:\\P\\dir\\", Line::Entry, "C:\\P\\dir\\", ""},
      {"C:\\", Line::Entry, "C:\\", ""},
      {"@TAG:9,", Line::Tag},
      {"C:\\a\\nine.mp3", Line::Entry, "C:\\a\\nine.mp3", "", true, 9}}},
    {"tag lines in a row", ".W7P", true, {{"@TAG:1,One", Line::Tag}, {"@TAG:2,Two", Line::Tag}}},
    {"a refused duration", ".w7p", true,
     {{"@TAG:0x,Bad", Line::Failed, "", "'0x' is not a valid integer value"},
      {"C:\\a\\after.mp3", Line::Entry, "C:\\a\\after.mp3", "after.mp3"},
      {"@TAG:, No number", Line::Failed, "", "'' is not a valid integer value"},
      {"@TAG:$F5,Hex", Line::Tag},
      {"D:\\hex.mp3", Line::Entry, "D:\\hex.mp3", "Hex", true, 245}}},
    {"the path rule", ".W7P", true,
     {{" C:\\a\\b.mp3", Line::Other},
      {"ab:\\c.mp3", Line::Other},
      {"song.mp3", Line::Other},
      {"1:\\digit.mp3", Line::Entry, "1:\\digit.mp3", "digit.mp3"},
      {"\\\\server\\share\\a.mp3", Line::Entry, "\\\\server\\share\\a.mp3", "a.mp3"}}},
    {"tag lines ignored", ".W7P", false,
     {{"@TAG:1,One", Line::Other}, {"C:\\a\\one.mp3", Line::Entry, "C:\\a\\one.mp3", "one.mp3"}}},
    {"another extension", ".m3u", true, {{"@TAG:1,One", Line::Other}, {"C:\\a\\one.mp3", Line::Other}}},
};

// The texts that the header's reader and writer make, on the manager that HostString frees with.
void* __stdcall TextAlloc(uint32_t size) { return CurrentMemoryManager().alloc(size); }
void __stdcall TextFree(void* block) { CurrentMemoryManager().free(block); }
void* __stdcall TextRealloc(void* block, uint32_t size) { return CurrentMemoryManager().realloc(block, size); }
// The three wrappers look up CurrentMemoryManager() at each call, so this constant holds no
// manager of its own and can be built before one is in place.
const W7pMemoryManager kTextManager{TextAlloc, TextFree, TextRealloc};

std::uint32_t Length32(std::string_view text) { return static_cast<std::uint32_t>(text.size()); }

class HostPlaylist : public PluginTest {
protected:
    // Loaded afresh: what one case leaves in the plug-in's counters is not the next one's.
    void Reload() {
        // The old plug-in goes before the new one is loaded. Assigning straight over it would call
        // LoadPlugin while the old object still exists, and a DLL that is still loaded keeps its
        // counters.
        plugin_.reset();
        plugin_ = LoadPlugin();
        // A failed ASSERT returns from Reload alone, which is why the callers wrap it in
        // ASSERT_NO_FATAL_FAILURE to stop as well.
        ASSERT_TRUE(plugin_);
    }
};

TEST_F(HostPlaylist, TheHeadersReaderTellsEachLine) {
    for (const ReadCase& c : kReadCases) {
        ASSERT_NO_FATAL_FAILURE(Reload());
        W7pReader reader;
        W7pFailure f;
        ASSERT_TRUE(W7pReaderStart(&reader, &plugin_->raw(), &kTextManager, c.extension.c_str(), 0, c.useTags, &f));
        for (const Step& s : c.steps) {
            SCOPED_TRACE(std::string(c.name) + ": " + s.line);
            W7pEntry e;
            const int kind = W7pReadLine(&reader, s.line.data(), Length32(s.line), &e, &f);
            EXPECT_EQ(kind, static_cast<int>(s.kind));
            if (kind == W7P_READ_FAILED) {
                EXPECT_STREQ(f.className, "EConvertError");
                // The message is taken by its length, not up to a terminator.
                EXPECT_EQ(std::string(f.message, f.length), s.title);
            }
            if (kind != W7P_READ_ENTRY) continue;
            // The entry's texts are read only for W7P_READ_ENTRY, and adopting both at once hands
            // their release to HostString whatever the checks below find.
            const HostString path = HostString::Adopt(e.path), title = HostString::Adopt(e.title);
            EXPECT_EQ(path.view(), s.path);
            // The title text can run on past titleLength, as a tagged title is followed by a
            // space. For "First Song" titleLength is 10, and the cut drops what follows.
            EXPECT_EQ(title.view().substr(0, e.titleLength), s.title);
            EXPECT_EQ(e.tagged != 0, s.tagged);
            if (s.tagged) {
                EXPECT_EQ(e.duration, s.duration);
            }
        }
        EXPECT_TRUE(W7pReaderEnd(&reader, &f));
    }
}

TEST_F(HostPlaylist, W7psReaderTakesTheSameEntries) {
    for (const ReadCase& c : kReadCases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Reload());
        std::string text;
        std::vector<Entry> expected;
        std::vector<std::string> refused;
        for (const Step& s : c.steps) {
            text += s.line + "\r\n";
            // An untagged entry is expected with duration -1, whatever the Step holds, because
            // that is what ReadW7p gives when no tag line supplied one.
            if (s.kind == Line::Entry) expected.emplace_back(s.path, s.title, s.tagged ? s.duration : -1, s.tagged);
            if (s.kind == Line::Failed) refused.push_back(s.title);
        }
        PluginCallsOf<host::Plugin> calls{*plugin_};
        ReadOptions options;
        // ReadW7p gets the plug-in through this callback as a reference, so calls has to outlive
        // the read.
        options.plugin = [&]() -> PluginCalls& { return calls; };
        options.extension = c.extension;
        options.useTags = c.useTags;
        const Playlist list = ReadW7p(text, options);
        EXPECT_EQ(list.entries, expected);
        std::vector<std::string> warned;
        for (const Warning& w : list.warnings) {
            // Other warnings may come with a case and are passed over here; those kept must match
            // the refused lines in text, number and order.
            if (w.message.find("not a valid integer") != std::string::npos) warned.push_back(w.message);
        }
        EXPECT_EQ(warned, refused);
    }
}

// The two writers word their refusals differently, hence two columns. They refuse the same rows,
// so both problems are null or neither is.
struct SaveCase {
    const char* path;
    const char* title;
    bool tagged;
    std::int32_t duration;
    const char* headerProblem;  // null: saved
    const char* w7pProblem;
};

// A line break in a title matters only when the title is written: "two\rlines" is refused with a
// tag and saved without one, where only the path goes out. An empty tagged title is saved as
// "@TAG:-1, ", with the space still after the comma.
const SaveCase kSaveCases[] = {
    {"C:\\Music\\first.mp3", "First Song", true, 215, nullptr, nullptr},
    {"C:\\Music\\second.mp3", "ignored: untagged", false, 3, nullptr, nullptr},
    {"D:\\Audio\\third.wav", "", true, -1, nullptr, nullptr},
    {"song.mp3", "x", true, 1, "the path is no path line (it needs a drive like \"C:\\\" or a backslash and a dot)",
     "the plug-in does not take this for a path (it needs a drive like \"C:\\\" or a backslash and a dot); entry "
     "left out"},
    {"C:\\a\\@TAG:1,b.mp3", "x", false, 1, "the path holds \"@TAG:\", which makes its line a tag line",
     "the path holds \"@TAG:\", which the plug-in reads as a tag line; entry left out"},
    {"C:\\a\nb.mp3", "x", false, 1, "the path holds a line break", "the path holds a line break; entry left out"},
    {"C:\\a.mp3", "two\rlines", true, 1, "the title holds a line break", "the title holds a line break; entry left out"},
    {"C:\\a.mp3", "two\rlines but untagged", false, 1, nullptr, nullptr},
};

// What both writers save of kSaveCases after the header and info lines.
constexpr std::string_view kSavedEntries =
    "@TAG:215,First Song \r\nC:\\Music\\first.mp3\r\nC:\\Music\\second.mp3\r\n"
    "@TAG:-1, \r\nD:\\Audio\\third.wav\r\nC:\\a.mp3\r\n";

// Drops the two leading lines, whose info line varies with the date. "@Brightmarrow PlayList" and
// its line break take 24 bytes, so the search from 24 finds the end of the info line, and 2 more
// steps over that break. The result points into saved, which must outlive it.
std::string_view Entries(std::string_view saved) {
    EXPECT_TRUE(saved.starts_with("@Brightmarrow PlayList\r\n@PlayList Info: ")) << saved;
    return saved.substr(saved.find("\r\n", 24) + 2);
}

TEST_F(HostPlaylist, TheHeadersWriterSavesWhatReadsBackAndRefusesTheRest) {
    W7pWriter writer;
    W7pFailure f;
    ASSERT_TRUE(W7pWriterStart(&writer, &plugin_->raw(), &kTextManager, ".W7P", &f));
    for (const SaveCase& e : kSaveCases) {
        const char* problem = nullptr;
        const std::string_view path = e.path, title = e.title;
        const int saved = W7pWriteEntry(&writer, path.data(), Length32(path), title.data(), Length32(title), e.tagged,
                                        e.duration, &problem, &f);
        EXPECT_EQ(saved, e.headerProblem ? W7P_SAVE_REFUSED : W7P_SAVE_DONE) << e.path;
        // EXPECT_STREQ takes null as equal to null alone, so this also checks that a saved entry
        // leaves problem unset.
        EXPECT_STREQ(problem, e.headerProblem) << e.path;
    }
    W7pText saved = nullptr;
    EXPECT_TRUE(W7pWriterFinish(&writer, &saved, &f));
    // Kept in a named variable because Entries returns a view into this text.
    const HostString text = HostString::Adopt(saved);
    EXPECT_EQ(Entries(text.view()), kSavedEntries);
}

TEST_F(HostPlaylist, W7psWriterSavesAndRefusesTheSame) {
    std::vector<Entry> entries;
    std::vector<std::pair<std::size_t, std::string>> expected;
    for (const SaveCase& e : kSaveCases) {
        entries.emplace_back(e.path, e.title, e.duration, e.tagged);
        // The size is taken after the entry is added, so it is the entry's number counted from 1:
        // "song.mp3", the fourth row, is expected as 4.
        if (e.w7pProblem) expected.emplace_back(entries.size(), e.w7pProblem);
    }
    PluginCallsOf<host::Plugin> calls{*plugin_};
    WriteOptions options;
    options.plugin = [&]() -> PluginCalls& { return calls; };
    options.extension = ".W7P";
    const WriteResult result = WriteW7p(entries, options);
    std::vector<std::pair<std::size_t, std::string>> warned;
    for (const Warning& w : result.warnings) warned.emplace_back(w.entry, w.message);
    EXPECT_EQ(warned, expected);
    // Eight rows less the four refused leaves 4 written.
    EXPECT_EQ(result.written, entries.size() - expected.size());
    EXPECT_EQ(Entries(result.text), kSavedEntries);
}

}  // namespace
}  // namespace w7p::test
