/* Hosting the real plug-in on the helpers of w7p_plugin.h alone, as a player's author
   would: one case a row, each loading and unloading the DLL. Built as C by gcc and, through
   hosting_cases_cpp.cpp, as C++ by g++. Prints every case with its result; the status is
   the number of cases that failed. */
#include <stdio.h>
#include <string.h>

#include "w7p_plugin.h"

/* Runs the cases in turn from main, most of them between Load, which fills a Host, and Unload,
   which checks that nothing stays behind. The counting manager raises and lowers g_live as blocks
   come and go, so a text that is not released shows up after the DLL is gone. ReadLines compares a
   whole playlist with a table of expected entries. A case returns 1 or 0 and leaves its reason in
   g_why, which main clears before the case and prints on failure. */
static volatile LONG g_live; /* blocks of the counting manager not yet freed */

static void* __stdcall CountAlloc(uint32_t n) {
    void* p = HeapAlloc(GetProcessHeap(), 0, n);
    if (p) InterlockedIncrement(&g_live);
    return p;
}
static void __stdcall CountFree(void* p) {
    /* Null is let through without a count, and a block that HeapFree refuses stays counted. */
    if (p && HeapFree(GetProcessHeap(), 0, p)) InterlockedDecrement(&g_live);
}
static void* __stdcall CountRealloc(void* p, uint32_t n) {
    if (!p) return CountAlloc(n);
    /* One block takes the place of another, so the count stays as it is; only the null case above
       adds one, through CountAlloc. */
    return HeapReAlloc(GetProcessHeap(), 0, p, n);
}
static const W7pMemoryManager kCounting = {CountAlloc, CountFree, CountRealloc};

/* published is null when the plug-in brings its own manager. memory points into adopted, so it
   must not be used after W7pLeaveMemoryManager. */
typedef struct Host {
    HMODULE dll;
    W7pExports x;
    const W7pMemoryManager* memory;
    W7pSharedMemory* published;
    W7pSharedMemory* adopted;
} Host;

static char g_why[512];

/* Keeps the first reason a case gives. */
static int Fail(const char* what) {
    if (!g_why[0]) snprintf(g_why, sizeof g_why, "%s", what);
    return 0;
}

/* Loads the plug-in, on the counting manager when publish is set, else on the plug-in's own. */
static int Load(Host* h, int publish) {
    const char* missing;
    /* Unload tells the two ways of loading apart by whether published is null, so the struct has
       to start zeroed. */
    memset(h, 0, sizeof *h);
    /* The manager is published before LoadLibraryA so that it is already there when the plug-in
       starts. */
    if (publish && !(h->published = W7pPublishMemoryManager(&kCounting))) return Fail("the shared address is taken");
    h->dll = LoadLibraryA("BMK_PL_W7P.dll");
    if (!h->dll) return Fail("LoadLibrary failed");
    /* The result is the name of an export that was not found, which serves as the reason; null
       means that x is filled. */
    if ((missing = W7pGetExports(h->dll, &h->x)) != NULL) return Fail(missing);
    h->adopted = W7pAdoptMemoryManager();
    if (!h->adopted) return Fail("no manager at the shared address");
    h->memory = &h->adopted->manager;
    if (publish && h->memory != &h->published->manager) return Fail("the published manager is not the one adopted");
    return 1;
}

/* Unloads, then expects nothing left on the counting manager and the address free again. */
static int Unload(Host* h) {
    /* The DLL goes first, while the manager is still published, so that the blocks it frees on its
       way out are counted. Only after the host has also left and withdrawn the manager is g_live
       expected to be 0. */
    FreeLibrary(h->dll);
    W7pLeaveMemoryManager(h->adopted);
    if (h->published) {
        W7pWithdrawMemoryManager(h->published);
        if (g_live != 0) {
            char why[64];
            snprintf(why, sizeof why, "%ld blocks left after unload", (long)g_live);
            return Fail(why);
        }
    }
    /* This holds for both ways of loading: a manager that the plug-in published itself must be
       gone with it too. */
    if (W7pAdoptMemoryManager() != NULL) return Fail("a manager is still published after unload");
    return 1;
}

typedef struct Expected {
    const char* path;
    const char* title; /* as shown: without the tag space */
    int tagged;
    int32_t duration; /* checked for tagged entries */
} Expected;

/* With length 0 the bytes are not touched, so an empty text may be a null pointer. */
static int SameBytes(W7pText t, uint32_t length, const char* want) {
    return length == strlen(want) && (length == 0 || memcmp(t, want, length) == 0);
}

/* Feeds lines through W7pReader and compares the entries; failures are counted. */
static int ReadLines(Host* h, const char* const* lines, const Expected* want, int wantCount, int* failed,
                     const char* failureMessage) {
    W7pReader r;
    W7pEntry e;
    W7pFailure f;
    int n = 0, ok = 1;
    *failed = 0;
    /* The last 1 turns tag lines on; the playlist's extension is fixed to ".W7P" for all cases. */
    if (!W7pReaderStart(&r, &h->x, h->memory, ".W7P", 0, 1, &f)) return Fail(f.className);
    for (; *lines; ++lines) {
        const int result = W7pReadLine(&r, *lines, (uint32_t)strlen(*lines), &e, &f);
        if (result == W7P_READ_FAILED) {
            ++*failed;
            /* A refused line must carry the expected class and the exact message. With
               failureMessage null, a refusal counts as wrong in itself. */
            if (strcmp(f.className, "EConvertError") != 0 || !failureMessage || f.length != strlen(failureMessage) ||
                memcmp(f.message, failureMessage, f.length) != 0) {
                snprintf(g_why, sizeof g_why, "line %s: %s %.*s", *lines, f.className, (int)f.length, f.message);
                ok = 0;
            }
            continue;
        }
        if (result != W7P_READ_ENTRY) continue;
        /* The count is tested first, as it keeps want[n] inside the table. The ! on both sides
           makes any nonzero tagged equal to 1. A tagged title must be followed by a space just
           past titleLength, even where the line had none, as with "Live, Part Two" in kSample. */
        if (n >= wantCount || !SameBytes(e.path, W7pTextLength(e.path), want[n].path) ||
            !SameBytes(e.title, e.titleLength, want[n].title) || !e.tagged != !want[n].tagged ||
            (e.tagged && e.duration != want[n].duration) || (e.tagged && e.title[e.titleLength] != ' ')) {
            snprintf(g_why, sizeof g_why, "entry %d: \"%s\" \"%.*s\" tagged %d duration %d", n + 1, e.path ? e.path : "",
                     (int)e.titleLength, e.title ? e.title : "", e.tagged, (int)e.duration);
            ok = 0;
        }
        ++n;
        /* The entry's texts belong to the caller, and they are released after a mismatch too;
           otherwise Unload would report them as blocks left. */
        W7pReleaseEntry(h->memory, &e);
    }
    if (!W7pReaderEnd(&r, &f)) ok = Fail(f.className);
    /* The comma makes ok = 0 part of the if. The count is looked at only while ok holds, so that
       an earlier reason is not overwritten. */
    if (ok && n != wantCount) snprintf(g_why, sizeof g_why, "%d entries, not %d", n, wantCount), ok = 0;
    return ok;
}

/* In "@TAG:-1,Live, Part Two" only the first comma ends the duration; the second stays in the
   title. */
static const char* const kSample[] = {"@Brightmarrow PlayList", "@TAG:215,First Song ", "C:\\Music\\first.mp3",
                                      "C:\\Music\\second.mp3", "@TAG:-1,Live, Part Two", "D:\\Audio\\third.wav", NULL};
static const Expected kSampleEntries[] = {{"C:\\Music\\first.mp3", "First Song", 1, 215},
                                          {"C:\\Music\\second.mp3", "second.mp3", 0, 0},
                                          {"D:\\Audio\\third.wav", "Live, Part Two", 1, -1}};

static int ReadsTheSample(int publish) {
    Host h;
    int failed, ok;
    if (!Load(&h, publish)) return 0;
    ok = ReadLines(&h, kSample, kSampleEntries, 3, &failed, NULL) && failed == 0;
    /* Unload stands on the left so that it runs even when reading failed; with ok first, the DLL
       and the manager would stay for the next case. */
    return Unload(&h) && ok;
}

static int PublishedManager(void) { return ReadsTheSample(1); }
static int AdoptedManager(void) { return ReadsTheSample(0); }

/* Each "@TAG:12x" line is refused and leaves no tag waiting: two.mp3 comes untagged under its file
   name, and "@TAG:300,Three" after the second refusal applies as usual. Reading goes on after a
   failure, so three entries and two failures are expected. */
static int FailureMidPlaylist(void) {
    static const char* const lines[] = {"@TAG:100,One", "C:\\a\\one.mp3", "@TAG:12x,Two", "C:\\a\\two.mp3",
                                        "@TAG:12x,Three", "@TAG:300,Three", "C:\\a\\three.mp3", NULL};
    static const Expected want[] = {
        {"C:\\a\\one.mp3", "One", 1, 100}, {"C:\\a\\two.mp3", "two.mp3", 0, 0}, {"C:\\a\\three.mp3", "Three", 1, 300}};
    Host h;
    int failed, ok;
    if (!Load(&h, 1)) return 0;
    ok = ReadLines(&h, lines, want, 3, &failed, "'12x' is not a valid integer value");
    if (ok && failed != 2) ok = Fail("not both refused lines were reported");
    return Unload(&h) && ok;
}

/* A path that ends in a backslash has no file name to make a title from. "@TAG:5," gives an empty
   title as well, but its entry is still tagged and keeps the duration 5. */
static int EmptyTitles(void) {
    static const char* const lines[] = {"C:\\P\\dir\\", "C:\\", "@TAG:5,", "C:\\a\\five.mp3", NULL};
    static const Expected want[] = {{"C:\\P\\dir\\", "", 0, 0}, {"C:\\", "", 0, 0}, {"C:\\a\\five.mp3", "", 1, 5}};
    Host h;
    int failed, ok;
    if (!Load(&h, 1)) return 0;
    ok = ReadLines(&h, lines, want, 3, &failed, NULL) && failed == 0;
    return Unload(&h) && ok;
}

/* The header lies directly before the first character, so one step back from the text reaches it. */
static int32_t RefCount(W7pText t) { return ((W7pTextHeader*)t - 1)->refCount; }

static int OutVariableWithABadIndex(void) {
    /* Only format 1 exists and only the low byte counts: 0x100 and 0xFFFFFF00 both come down to 0,
       while 2 and 255 are bad as they are. */
    static const uint32_t bad[] = {0, 2, 255, 0x100, 0xFFFFFF00u};
    Host h;
    W7pText held, variable;
    size_t i;
    int ok = 1;
    if (!Load(&h, 1)) return 0;
    held = W7pNewText(h.memory, "mine", 4);
    for (i = 0; i < sizeof bad / sizeof bad[0] && ok; ++i) {
        /* This copies the pointer without taking a reference, so an untouched text still has a
           count of 1. */
        variable = held;
        h.x.Ext(&variable, bad[i]);
        h.x.ExtInfo(&variable, bad[i]);
        if (variable != held || RefCount(held) != 1) ok = Fail("a bad index touched the variable");
    }
    if (ok) {
        /* 0x201 has the low byte 1, so the call puts a new text into the variable and lets go of
           the old one. From here held must not be used. */
        h.x.Ext(&variable, 0x201); /* only the low byte counts */
        if (!SameBytes(variable, W7pTextLength(variable), "*.W7P") || RefCount(variable) != 1)
            ok = Fail("format 1 gave no new \"*.W7P\"");
        W7pReleaseText(h.memory, variable); /* held went with the call */
    }
    return Unload(&h) && ok;
}

static int Saving(void) {
    static const char kEntries[] = "@TAG:215,First Song \r\nC:\\Music\\first.mp3\r\nC:\\Music\\second.mp3\r\n"
                                   "@TAG:-1,Live, Part Two \r\nD:\\Audio\\third.wav\r\n";
    /* The refused rows sit between good ones, so that kEntries also shows that a refusal leaves
       the entries around it unharmed. */
    static const struct {
        const char* path;
        const char* title;
        int tagged;
        int32_t duration;
        const char* problem;
    } entries[] = {
        {"C:\\Music\\first.mp3", "First Song", 1, 215, NULL},
        {"C:\\Music\\second.mp3", "second.mp3", 0, 7, NULL},
        {"song.mp3", "x", 1, 1, "the path is no path line (it needs a drive like \"C:\\\" or a backslash and a dot)"},
        {"C:\\a\\@TAG:1,b.mp3", "x", 0, 1, "the path holds \"@TAG:\", which makes its line a tag line"},
        {"C:\\a\r\nb.mp3", "x", 0, 1, "the path holds a line break"},
        {"C:\\a.mp3", "two\nlines", 1, 1, "the title holds a line break"},
        {"D:\\Audio\\third.wav", "Live, Part Two", 1, -1, NULL},
    };
    Host h;
    W7pWriter w;
    W7pFailure f;
    W7pText text;
    size_t i;
    int ok = 1;
    if (!Load(&h, 1)) return 0;
    /* Both rounds use the same loaded plug-in, since what differs between them depends on state
       that it keeps from one save to the next. */
    for (int round = 0; round < 2 && ok; ++round) {
        if (!W7pWriterStart(&w, &h.x, h.memory, ".w7p", &f)) return Fail(f.className);
        for (i = 0; i < sizeof entries / sizeof entries[0]; ++i) {
            const char* problem = NULL;
            const int r = W7pWriteEntry(&w, entries[i].path, (uint32_t)strlen(entries[i].path), entries[i].title,
                                        (uint32_t)strlen(entries[i].title), entries[i].tagged, entries[i].duration,
                                        &problem, &f);
            /* problem is compared only for rows that should be refused. */
            if (r != (entries[i].problem ? W7P_SAVE_REFUSED : W7P_SAVE_DONE) ||
                (entries[i].problem && strcmp(problem, entries[i].problem) != 0)) {
                snprintf(g_why, sizeof g_why, "entry %u: result %d, %s", (unsigned)i + 1, r, problem ? problem : "");
                ok = 0;
            }
        }
        if (!W7pWriterFinish(&w, &text, &f)) ok = Fail(f.className);
        /* The header and info lines come with the first save after loading only. */
        const char* entriesAt = text ? strstr(text, "@TAG:") : NULL;
        /* The 40 bytes are the first line with its break, 24, and "@PlayList Info: ", 16; the
           version and date after them are not compared. */
        const int headed = text && strncmp(text, "@Brightmarrow PlayList\r\n@PlayList Info: ", 40) == 0;
        /* The entries begin at the first "@TAG:" because the first row is tagged, and strcmp runs
           to the end of the text, so anything after the last entry fails too. */
        if (ok && (!entriesAt || strcmp(entriesAt, kEntries) != 0 || headed != (round == 0)))
            snprintf(g_why, sizeof g_why, "save %d: %s", round + 1, text ? text : "(none)"), ok = 0;
        W7pReleaseText(h.memory, text);
    }
    return Unload(&h) && ok;
}

/* Unload checks the block count and the shared address in every cycle, so something left behind
   stops the loop in the cycle that left it. */
static int LoadUnloadCycles(void) {
    int i, failed;
    for (i = 0; i < 25; ++i) {
        Host h;
        if (!Load(&h, 1)) return 0;
        int ok = ReadLines(&h, kSample, kSampleEntries, 3, &failed, NULL);
        if (!Unload(&h) || !ok) {
            char why[512];
            snprintf(why, sizeof why, "cycle %d: %s", i + 1, g_why);
            return Fail(why);
        }
    }
    return 1;
}

/* Holds the size last asked of RecordAlloc, which gives no memory. The helper returns null whether
   it refused the length or the manager did, so this value, set to 0 beforehand, tells the two
   apart. */
static uint32_t g_asked;
static void* __stdcall RecordAlloc(uint32_t n) {
    g_asked = n;
    return NULL;
}

/* The longest text is the one whose block size still fits a signed 32-bit length; a
   longer one is refused before the manager is asked. */
static int LongestText(void) {
    static const W7pMemoryManager recording = {RecordAlloc, CountFree, CountRealloc};
    /* One byte is enough as the source, even for the longest length, because the allocation fails
       and nothing is copied. */
    static const char byte = 'x';
    W7pRange ranges[2];
    g_asked = 0;
    if (W7pNewText(&recording, &byte, W7P_TEXT_MAX_LENGTH) != NULL || g_asked != 0x7FFFFFFFu)
        return Fail("the longest text was not asked for with a block of 0x7FFFFFFF bytes");
    g_asked = 0;
    if (W7pNewText(&recording, &byte, W7P_TEXT_MAX_LENGTH + 1) != NULL || g_asked != 0)
        return Fail("a text one byte too long reached the manager");
    ranges[0].bytes = ranges[1].bytes = &byte;
    ranges[0].length = W7P_TEXT_MAX_LENGTH;
    ranges[1].length = 1;
    if (W7pJoinTexts(&recording, ranges, 2) != NULL || g_asked != 0)
        return Fail("a join one byte too long reached the manager");
    /* Added in 32 bits, W7P_TEXT_MAX_LENGTH + 0xFFFFFFFF would come to one less than the maximum
       and look like a length that fits. */
    ranges[1].length = 0xFFFFFFFFu; /* the lengths' sum would wrap in 32 bits */
    if (W7pJoinTexts(&recording, ranges, 2) != NULL || g_asked != 0) return Fail("a wrapping join reached the manager");
    return 1;
}

int main(void) {
    static const struct {
        const char* name;
        int (*run)(void);
    } cases[] = {
        {"adopted manager", AdoptedManager}, /* first: nothing is published yet */
        {"published manager", PublishedManager},
        {"failure mid-playlist", FailureMidPlaylist},
        {"empty titles", EmptyTitles},
        {"out variable with a bad index", OutVariableWithABadIndex},
        {"saving", Saving},
        {"load and unload cycles", LoadUnloadCycles},
        {"longest text", LongestText},
    };
    size_t i;
    int failures = 0;
    for (i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        /* Fail keeps the first reason it is given, so one left from an earlier case would hide
           this case's own. */
        g_why[0] = 0;
        const int ok = cases[i].run();
        printf("%s: %s%s%s\n", cases[i].name, ok ? "ok" : "FAILED", ok ? "" : ": ", ok ? "" : g_why);
        failures += !ok;
    }
    return failures;
}
