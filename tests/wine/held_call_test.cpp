// Every helper of the public headers against a call that another thread holds inside the
// plug-in: each reports the plug-in's refusal (EConcurrentCall) as a failure the host sees,
// none ends the process, and nothing is left behind. Built on include/ alone, as a
// player's author builds. The host's manager holds the other thread's call at its first
// allocation for as long as a test needs. The C helpers get a table of the exports that can
// start that call right before any one of their calls, so each meets the refusal at every
// call it makes.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "w7p.hpp"

namespace {

std::atomic<long> g_live{0};           // blocks of the host's manager not yet freed
std::atomic<DWORD> g_holdThread{0};    // the thread whose next allocation waits
HANDLE g_inside = nullptr;             // set by the held call once it is inside the plug-in
HANDLE g_release = nullptr;            // set by the test to let it go on

void* __stdcall GateAlloc(uint32_t size) {
    if (g_holdThread.load() == GetCurrentThreadId()) {
        g_holdThread = 0;
        SetEvent(g_inside);
        WaitForSingleObject(g_release, INFINITE);
    }
    void* block = W7pHeapAlloc(size);
    if (block) ++g_live;
    return block;
}
void __stdcall GateFree(void* block) {
    if (block) --g_live;
    W7pHeapFree(block);
}
void* __stdcall GateRealloc(void* block, uint32_t size) { return block ? W7pHeapRealloc(block, size) : GateAlloc(size); }
const W7pMemoryManager kGate{GateAlloc, GateFree, GateRealloc};

// The events and the host's manager, published once for the process before any plug-in loads.
void PrepareOnce() {
    static const bool prepared = [] {
        g_inside = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        g_release = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        return W7pPublishMemoryManager(&kGate) != nullptr;
    }();
    ASSERT_TRUE(prepared) << "the shared address is taken";
}

std::wstring ProgramFolder() {
    wchar_t path[MAX_PATH];
    const std::wstring name(path, GetModuleFileNameW(nullptr, path, MAX_PATH));
    return name.substr(0, name.find_last_of(L"\\/") + 1);
}

// BMK_PL_DllInfo on a thread of its own, held inside the plug-in from construction until
// destruction, when it is let go and expected to have gone through.
class HeldCall {
public:
    explicit HeldCall(const W7pExports& exports) : thread_([this, &exports] { Run(exports); }) {
        inside_ = WaitForSingleObject(g_inside, 10000) == WAIT_OBJECT_0;
        EXPECT_TRUE(inside_) << "the held call never reached the host's manager";
    }
    ~HeldCall() {
        SetEvent(g_release);
        thread_.join();
        EXPECT_EQ(result_, "Brightmarrow PlayList {Wolf 7 Park ver. 1.0}") << "the held call did not go through";
    }
    HeldCall(const HeldCall&) = delete;
    HeldCall& operator=(const HeldCall&) = delete;

private:
    void Run(const W7pExports& exports) {
        W7pText text = nullptr;
        g_holdThread = GetCurrentThreadId();
        w7p::Call([&] { exports.DllInfo(&text); });
        result_.assign(text ? text : "", W7pTextLength(text));
        W7pReleaseText(&kGate, text);
    }
    bool inside_ = false;
    std::string result_;
    std::thread thread_;
};

// The exports as the C helpers see them: every call but BMK_PL_Time and BMK_PL_Count (which
// never fail) is counted, and the held call starts right before the one chosen.
W7pExports g_real{};
int g_calls = 0;
int g_holdBefore = 0;  // the number of the call to hold before; 0: none
std::unique_ptr<HeldCall> g_held;

template <auto Field, class... Args>
void __stdcall Counted(Args... args) {
    if (++g_calls == g_holdBefore) g_held = std::make_unique<HeldCall>(g_real);
    (g_real.*Field)(args...);
}

W7pExports CountedExports(const W7pExports& real) {
    g_real = real;
    W7pExports x = real;
    x.PlayLitsInfo = Counted<&W7pExports::PlayLitsInfo, int32_t, int32_t, int32_t, int32_t, W7pText>;
    x.DllInfo = Counted<&W7pExports::DllInfo, W7pText*>;
    x.OutSave = Counted<&W7pExports::OutSave, W7pText*>;
    x.InSave = Counted<&W7pExports::InSave, int32_t, W7pText, W7pText, W7pText>;
    x.Ext = Counted<&W7pExports::Ext, W7pText*, uint32_t>;
    x.About = Counted<&W7pExports::About, W7pText*>;
    x.ExtInfo = Counted<&W7pExports::ExtInfo, W7pText*, uint32_t>;
    x.Info = Counted<&W7pExports::Info, W7pText*>;
    x.Clear = Counted<&W7pExports::Clear, int32_t>;
    x.Out_2 = Counted<&W7pExports::Out_2, W7pText*>;
    x.Out_1 = Counted<&W7pExports::Out_1, W7pText*>;
    x.In = Counted<&W7pExports::In, int32_t, W7pText, W7pText, uint32_t, uint32_t>;
    return x;
}

// What a C helper works on; prepare and finish use it through the exports uncounted.
struct Scene {
    const W7pExports* x;
    W7pReader reader;
    W7pWriter writer;
    W7pFailure failure;
};

struct HelperCase {
    const char* name;
    std::function<void(Scene&)> prepare;
    // The helper itself: the class of the failure it reported, "" for none.
    std::function<std::string(Scene&)> helper;
    std::function<void(Scene&)> finish;
};

const W7pMemoryManager* const kHeap = &kGate;
std::string ClassOf(int ok, const W7pFailure& failure) { return ok ? "" : failure.className; }
void Start(Scene& s) { ASSERT_TRUE(W7pReaderStart(&s.reader, s.x, kHeap, ".W7P", 0, 1, &s.failure)); }
void End(Scene& s) { W7pReaderEnd(&s.reader, &s.failure); }
void StartSave(Scene& s) { ASSERT_TRUE(W7pWriterStart(&s.writer, s.x, kHeap, ".W7P", &s.failure)); }
void EndSave(Scene& s) {
    W7pText text = nullptr;
    W7pWriterFinish(&s.writer, &text, &s.failure);
    W7pReleaseText(kHeap, text);
}
std::string ReadLine(Scene& s, const std::string& line) {
    W7pEntry entry;
    const int r = W7pReadLine(&s.reader, line.data(), line.size(), &entry, &s.failure);
    if (r == W7P_READ_ENTRY) W7pReleaseEntry(kHeap, &entry);
    return ClassOf(r != W7P_READ_FAILED, s.failure);
}
std::string WriteEntry(Scene& s) {
    const char* problem = nullptr;
    const int r = W7pWriteEntry(&s.writer, "C:\\a\\b.mp3", 10, "Song", 4, 1, 5, &problem, &s.failure);
    EXPECT_EQ(problem, nullptr);
    return ClassOf(r != W7P_SAVE_FAILED, s.failure);
}

// After a refused end, what the plug-in still holds goes with the next playlist's start.
void ClearPlugin(Scene&) { w7p::Call([] { g_real.Clear(0); }); }

const HelperCase kHelpers[] = {
    {"W7pReaderStart", [](Scene&) {},
     [](Scene& s) { return ClassOf(W7pReaderStart(&s.reader, s.x, kHeap, ".W7P", 0, 1, &s.failure), s.failure); },
     End},
    {"W7pReadLine (tag line)", Start, [](Scene& s) { return ReadLine(s, "@TAG:5,Song"); }, End},
    {"W7pReadLine (path line)", Start, [](Scene& s) { return ReadLine(s, "C:\\a\\b.mp3"); }, End},
    {"W7pReaderEnd",
     [](Scene& s) {
         Start(s);
         ReadLine(s, "@TAG:5,Song");
     },
     [](Scene& s) { return ClassOf(W7pReaderEnd(&s.reader, &s.failure), s.failure); }, ClearPlugin},
    {"W7pWriterStart", [](Scene&) {},
     [](Scene& s) { return ClassOf(W7pWriterStart(&s.writer, s.x, kHeap, ".W7P", &s.failure), s.failure); }, EndSave},
    {"W7pWriteEntry", StartSave, WriteEntry, EndSave},
    {"W7pWriterFinish",
     [](Scene& s) {
         StartSave(s);
         WriteEntry(s);
     },
     [](Scene& s) {
         W7pText text = nullptr;
         const int ok = W7pWriterFinish(&s.writer, &text, &s.failure);
         EXPECT_EQ(ok != 0, text != nullptr) << "a text only from a finish that went through";
         W7pReleaseText(kHeap, text);
         return ClassOf(ok, s.failure);
     },
     ClearPlugin},
};

// Which copy of the plug-in the helpers and the held call use. With the second, the first
// is loaded beside it and has its own turn.
struct CopyCase {
    const char* name;
    const wchar_t* file;
};
const CopyCase kCopies[] = {{"the plug-in", L"BMK_PL_W7P.dll"}, {"a second copy", L"BMK_PL_W7P_held.dll"}};

class HeldCallTest : public ::testing::TestWithParam<CopyCase> {
protected:
    static void SetUpTestSuite() {
        PrepareOnce();
        ASSERT_TRUE(CopyFileW((ProgramFolder() + L"BMK_PL_W7P.dll").c_str(),
                              (ProgramFolder() + L"BMK_PL_W7P_held.dll").c_str(), FALSE));
    }
    static void TearDownTestSuite() {
        DeleteFileW((ProgramFolder() + L"BMK_PL_W7P_held.dll").c_str());
    }
    void SetUp() override {
        before_ = g_live;
        first_ = std::make_unique<w7p::Plugin>(ProgramFolder() + L"BMK_PL_W7P.dll");
        used_ = std::make_unique<w7p::Plugin>(ProgramFolder() + GetParam().file);
    }
    void TearDown() override {
        used_.reset();
        first_.reset();
        EXPECT_EQ(g_live, before_) << "blocks left once the plug-in is gone";
    }
    long before_ = 0;
    std::unique_ptr<w7p::Plugin> first_, used_;
};

TEST_P(HeldCallTest, EveryCHelperReportsTheRefusalAtEveryCallItMakes) {
    const W7pExports counted = CountedExports(used_->exports());
    std::string tally;
    for (const HelperCase& c : kHelpers) {
        int calls = 0;
        for (int k = 0; k == 0 || k <= calls; ++k) {
            SCOPED_TRACE(std::string(c.name) + (k ? ", held before call " + std::to_string(k) : ", not held"));
            Scene s{&counted, {}, {}, {}};
            const long live = g_live;
            g_holdBefore = 0;
            c.prepare(s);
            g_calls = 0;
            g_holdBefore = k;
            const std::string reported = c.helper(s);
            if (k == 0) calls = g_calls;
            EXPECT_EQ(reported, k ? "EConcurrentCall" : "");
            EXPECT_EQ(g_held != nullptr, k != 0);
            if (k) {
                EXPECT_EQ(std::string(s.failure.message, s.failure.length),
                          "Another call into the plug-in is running: it serves one call at a time");
            }
            g_held.reset();
            g_holdBefore = 0;
            c.finish(s);
            EXPECT_EQ(g_live, live) << "blocks left by the helper";
        }
        EXPECT_GT(calls, 0) << c.name << " made no call into the plug-in";
        tally += std::string(tally.empty() ? "" : ", ") + c.name + " " + std::to_string(calls);
    }
    std::printf("calls refused at each position: %s\n", tally.c_str());
}

struct CppCase {
    const char* name;
    std::function<void(const w7p::Plugin&)> call;
};

const CppCase kCppHelpers[] = {
    {"Plugin::Clear", [](const w7p::Plugin& p) { p.Clear(); }},
    {"Plugin::In", [](const w7p::Plugin& p) { p.In(p.NewText("@TAG:5,Song"), p.NewText(".W7P"), false, true); }},
    {"Plugin::Path", [](const w7p::Plugin& p) { p.Path(); }},
    {"Plugin::Title", [](const w7p::Plugin& p) { p.Title(); }},
    {"Plugin::SetDuration", [](const w7p::Plugin& p) { p.SetDuration(5); }},
    {"Plugin::InSave",
     [](const w7p::Plugin& p) { p.InSave(p.NewText("C:\\a\\b.mp3\r\n"), p.NewText("Song "), p.NewText(".W7P")); }},
    {"Plugin::SaveText", [](const w7p::Plugin& p) { p.SaveText(); }},
    {"Plugin::DllInfo", [](const w7p::Plugin& p) { p.DllInfo(); }},
    {"Plugin::About", [](const w7p::Plugin& p) { p.About(); }},
    {"Plugin::Info", [](const w7p::Plugin& p) { p.Info(); }},
    {"Plugin::Ext", [](const w7p::Plugin& p) { w7p::Text t; p.Ext(t, 1); }},
    {"Plugin::ExtInfo", [](const w7p::Plugin& p) { w7p::Text t; p.ExtInfo(t, 1); }},
    {"Reader::Reader", [](const w7p::Plugin& p) { w7p::Reader r(p); }},
    {"Writer::Writer", [](const w7p::Plugin& p) { w7p::Writer w(p); }},
};

TEST_P(HeldCallTest, EveryCppHelperThrowsTheRefusal) {
    for (const CppCase& c : kCppHelpers) {
        SCOPED_TRACE(c.name);
        const HeldCall held(used_->exports());
        try {
            c.call(*used_);
            ADD_FAILURE() << "no failure";
        } catch (const w7p::Failure& f) {
            EXPECT_EQ(f.className, "EConcurrentCall");
            EXPECT_EQ(f.line, 0u);
        }
        EXPECT_EQ(used_->Count(), 1) << "BMK_PL_Count always answers";
        used_->Duration();
    }
}

TEST_P(HeldCallTest, TheReaderAndWriterOfCppThrowTheRefusalAndGoOn) {
    w7p::Reader reader(*used_);
    EXPECT_FALSE(reader.Read("@TAG:5,Song\r\n"));
    {
        const HeldCall held(used_->exports());
        try {
            reader.Read("C:\\a\\b.mp3");
            ADD_FAILURE() << "no failure";
        } catch (const w7p::Failure& f) {
            EXPECT_EQ(f.className, "EConcurrentCall");
            EXPECT_EQ(f.line, 2u);
            EXPECT_STREQ(f.what(), "line 2: EConcurrentCall: Another call into the plug-in is running: it serves one "
                                   "call at a time");
        }
    }
    const std::optional<w7p::PlaylistEntry> entry = reader.Read("C:\\a\\b.mp3\n");
    ASSERT_TRUE(entry) << "the refused line changed nothing";
    EXPECT_EQ(entry->path, "C:\\a\\b.mp3");
    EXPECT_EQ(entry->title, "Song");
    EXPECT_TRUE(entry->tagged);
    EXPECT_EQ(entry->duration, 5);

    w7p::Writer writer(*used_);
    {
        const HeldCall held(used_->exports());
        EXPECT_THROW(writer.Write(*entry), w7p::Failure);
    }
    EXPECT_EQ(writer.Write(*entry), nullptr);
    {
        const HeldCall held(used_->exports());
        EXPECT_THROW(writer.Finish(), w7p::Failure);
    }
}

// Each copy keeps its own turn: while one is held, the other serves every call.
TEST(HeldCallCopies, TheOtherCopyAnswersWhileOneIsHeld) {
    const std::wstring folder = ProgramFolder();
    PrepareOnce();
    ASSERT_TRUE(CopyFileW((folder + L"BMK_PL_W7P.dll").c_str(), (folder + L"BMK_PL_W7P_other.dll").c_str(), FALSE));
    {
        const w7p::Plugin first(folder + L"BMK_PL_W7P.dll"), second(folder + L"BMK_PL_W7P_other.dll");
        const HeldCall held(first.exports());
        EXPECT_THROW(first.About(), w7p::Failure);
        w7p::Reader reader(second);
        const std::optional<w7p::PlaylistEntry> entry = reader.Read("C:\\a\\b.mp3");
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->title, "b.mp3");
        EXPECT_EQ(second.DllInfo().view(), "Brightmarrow PlayList {Wolf 7 Park ver. 1.0}");
    }
    DeleteFileW((folder + L"BMK_PL_W7P_other.dll").c_str());
}

// The race as the report met it: one thread asks BMK_PL_DllInfo over and over while another
// reads long path lines. Whichever call comes second is refused, and both go on. The race
// mostly meets BMK_PL_In; the tests above hold every other call in turn.
TEST_P(HeldCallTest, AReaderBesideAThreadOfQueriesGoesOn) {
    const std::string line = "C:\\" + std::string(100000, 'a') + ".mp3";
    std::atomic<bool> done{false};
    long queries = 0, queriesRefused = 0, entries = 0, linesRefused = 0;
    std::string otherQuery, otherLine;  // a failure other than the refusal, on either side
    W7pReader reader;
    W7pFailure failure;
    ASSERT_TRUE(W7pReaderStart(&reader, &used_->exports(), &used_->memory(), ".W7P", 0, 1, &failure));
    std::thread asking([&] {
        while (!done) {
            ++queries;
            try {
                used_->DllInfo();
            } catch (const w7p::Failure& f) {
                if (f.className == "EConcurrentCall")
                    ++queriesRefused;
                else
                    otherQuery = f.what();
            }
        }
    });
    for (int i = 0; i < 2000; ++i) {
        W7pEntry entry;
        const int r = W7pReadLine(&reader, line.data(), line.size(), &entry, &failure);
        if (r == W7P_READ_ENTRY) {
            ++entries;
            W7pReleaseEntry(&used_->memory(), &entry);
        } else if (r == W7P_READ_FAILED && std::string(failure.className) == "EConcurrentCall") {
            ++linesRefused;
        } else if (r == W7P_READ_FAILED) {
            otherLine = failure.className;
        }
    }
    done = true;
    asking.join();
    EXPECT_TRUE(W7pReaderEnd(&reader, &failure));
    EXPECT_EQ(otherQuery + otherLine, "");
    EXPECT_EQ(entries + linesRefused, 2000);
    std::printf("race: %ld entries, %ld lines refused; %ld queries, %ld refused\n", entries, linesRefused, queries,
                queriesRefused);
}

INSTANTIATE_TEST_SUITE_P(Copies, HeldCallTest, ::testing::ValuesIn(kCopies),
                         [](const auto& info) { return std::string(info.index ? "SecondCopy" : "ThePlugin"); });

}  // namespace
