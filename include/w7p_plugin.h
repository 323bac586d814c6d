/*
 * Hosting BMK_PL_W7P.dll, the W7P playlist plug-in: everything a player needs, from C or
 * C++, without the plug-in's sources. It includes <windows.h> itself. Besides the plug-in's
 * interface it holds small helpers for hosts, written from that interface alone: a ready
 * memory manager (W7pProcessHeapManager), texts (W7pNewText, W7pJoinTexts, W7pAddRefText,
 * W7pReleaseText), the export table (W7pGetExports), failures caught without __try
 * (W7pCall), and a reader and a writer that apply the playlist rules (W7pReader,
 * W7pWriter). include/w7p.hpp builds on it for C++; docs/hosting.md shows a host of each.
 *
 * Texts. Every text argument and result is a W7pText: the address of the first of its
 * 8-bit characters, NULL for the empty text. In front of the characters stand a 32-bit
 * signed reference count and the 32-bit length in bytes (W7pTextHeader); a zero byte
 * follows them. A count of -1 marks a constant that is never counted or freed. A text
 * whose count is above 1 is never changed in place. Both sides allocate and free texts
 * through one memory manager, so a text made on one side can be released on the other;
 * counts change with atomic operations, so a text may be released on any thread.
 *
 * The shared memory manager. Before it loads the plug-in, the host publishes its memory
 * manager with W7pPublishMemoryManager: a W7pSharedMemory record at the fixed address
 * W7P_SHARED_MEMORY_ADDRESS of the process. While loading, the plug-in adopts the manager
 * that it finds there; at unload it releases every text it still holds and leaves it.
 * The host keeps its record, and the code of its manager, until no plug-in is loaded.
 * If nothing is published, the first copy of the plug-in to load publishes a manager of
 * its own: the system's task allocator (CoTaskMemAlloc, CoTaskMemFree, CoTaskMemRealloc,
 * on the process heap), whose module it pins, so the manager works as long as the process
 * does, whichever module published it. Such a record counts its users: every copy of the
 * plug-in that loads on it (another file of the plug-in, or the same one loaded anew) and
 * every other module that adopts it with W7pAdoptMemoryManager is one, and the last one
 * to leave withdraws the record. Host and plug-in heaps then stay apart unless the host
 * adopts that manager too. If the address holds something else, or a record that was
 * written for another address, the plug-in reports it (see W7pSetupMessage) and its
 * load fails: LoadLibrary returns NULL and no text ever crosses.
 *
 * Calls. The fourteen exports are stdcall (arguments pushed last to first, removed by
 * the callee), exported by name with fixed ordinals. Flags and format numbers travel in
 * the low byte of a 32-bit slot; they count as set only when that byte is exactly 1.
 * An "out" argument is the address of the host's W7pText variable: the plug-in stores
 * one reference of its own text there, then releases the variable's old value; from then
 * on the host owns that reference. "In" texts are lent for the call; the plug-in takes
 * references of its own to keep them.
 *
 *   Loading:  BMK_PL_Clear, then for each line BMK_PL_In; after each line BMK_PL_Out_1
 *             (path), BMK_PL_Out_2 (title) and BMK_PL_Time (duration) give the current
 *             entry. The results keep their values until a later line replaces them, so
 *             a host tells a new entry by pointer equality: a line that the plug-in takes
 *             for a path is handed back by BMK_PL_Out_1 as the very text that was passed
 *             in (the same address), any other line leaves the earlier path in place.
 *             The plug-in holds that earlier path, so no later line can be given its
 *             address. Pass lines as counted texts (W7pNewText): a constant text (count
 *             -1) is copied by the plug-in and never compares equal. BMK_PL_Out_2 tells
 *             a tag title the same way: keep a reference to the title before you pass a
 *             path line; if the title after it is the very same text (same address), it
 *             came from the tag line before (with UseTags 1); a new text was made from
 *             the path during that line. A title that ends in a space came from a tag
 *             line unless the plug-in made it during that very path line: a file name
 *             may end in a space too. An entry without a tag line of its own reports
 *             the duration -1. A stray line spoils at most its own entry: after two tag
 *             lines in a row the path line gets the second one's title and duration; a
 *             tag line followed by a line that is no path line (a blank one) is lost,
 *             and that line's derived title is reported until the next line.
 *             BMK_PL_Clear puts the reader back in step for the next playlist.
 *   Saving:   for each entry BMK_PL_PlayLitsInfo (duration), then BMK_PL_InSave (path
 *             text, title, file extension); then BMK_PL_OutSave for the whole text and
 *             BMK_PL_Clear before the next playlist. The path text is written as given:
 *             end it with CR LF to have one entry a line. Only a title that ends in a
 *             space gets a tag line: pass one only for an entry that had a tag line, and
 *             the empty title for any other. The header and info lines come only with
 *             the first save after the DLL is loaded; a playlist saved later while it
 *             stays loaded is its entries alone.
 *   Identity: BMK_PL_DllInfo, BMK_PL_About, BMK_PL_Info, BMK_PL_Count, BMK_PL_Ext and
 *             BMK_PL_ExtInfo, at any time; they leave loading and saving alone.
 *             Each text query stores a new text with a count of 1, so two calls
 *             give two separate texts. About and Info break lines with two
 *             CRs (no LF); Info's middle lines are Windows-1251 bytes, handed out
 *             unconverted. BMK_PL_Count's result is one byte in AL (the rest of EAX is
 *             left as it was); formats are numbered from 1 to it, and BMK_PL_Ext and
 *             BMK_PL_ExtInfo leave the variable untouched for any other number.
 *
 * Threads. Call the exports from one thread at a time: the plug-in serves one call at a
 * time and takes no lock, and each copy of the plug-in (another file of it, loaded beside)
 * keeps its own turn. Texts handed out may be released on any thread at any time.
 *
 * Which calls may fail, and why: every export but BMK_PL_Count and BMK_PL_Time, which only
 * read a number and always answer, may raise a failure (see Failures), so a host runs each
 * of them under a failure frame (__try, or W7pCall below; every helper here does):
 *   - any of them: "EConcurrentCall" when it overlaps a running call from another thread.
 *     It is refused before it touches anything: the plug-in's state, the texts and the
 *     variable it was given stay as they were, and the running call goes on undisturbed.
 *     "Exception" for a fault of the plug-in's own, whose message says what it was.
 *   - BMK_PL_In: "EConvertError" for a tag line whose duration is no number (see Reading);
 *     "EOutOfMemory" when memory runs out.
 *   - BMK_PL_InSave and the five text queries (BMK_PL_DllInfo, BMK_PL_About, BMK_PL_Info,
 *     BMK_PL_Ext, BMK_PL_ExtInfo): "EOutOfMemory" when memory runs out.
 * A failed call has released everything it held and restored the plug-in's state, so the
 * host goes on with its next call.
 *
 * Failures are never returned as codes. They leave the export as a Windows exception,
 * W7P_EXCEPTION_CODE with EXCEPTION_NONCONTINUABLE and three parameters: the address of
 * the zero-terminated class name, one of the four "EConvertError", "EOutOfMemory",
 * "EConcurrentCall" and "Exception" (see Threads for which call raises which), that of the
 * zero-terminated message, and the message's length in bytes (a refused duration text may
 * hold a zero byte, which the length keeps; the message always holds the whole text), both
 * texts readable until the next call into the plug-in. It is raised from the export's
 * outermost frame after the call has released every reference it held and restored the
 * plug-in's state, so a host may abandon the frame (__except, or a handler that longjmps
 * out, as W7pCall below does) and loses nothing.
 *
 * Language: C99 or later, or C++ (include/w7p.hpp needs C++17); a 32-bit x86 Windows
 * target, as the plug-in is one. It compiles without warnings under gcc's -Wall -Wextra
 * -pedantic (C) and -Wold-style-cast -Wuseless-cast besides (C++).
 */
#ifndef W7P_PLUGIN_H
#define W7P_PLUGIN_H

#if !defined(__cplusplus) && !defined(_MSC_VER) && (!defined(__STDC_VERSION__) || __STDC_VERSION__ < 199901L)
#error "w7p_plugin.h needs C99 or later (gcc: -std=c99)."
#endif
#if !defined(_M_IX86) && !defined(__i386__)
#error "w7p_plugin.h is for 32-bit x86 Windows targets only: the plug-in is a 32-bit DLL."
#endif

#include <windows.h>
#include <stdint.h>
#include <string.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef char* W7pText;

typedef struct W7pTextHeader {
    int32_t refCount;
    int32_t length;
} W7pTextHeader;

/* The longest text: its block, header and zero byte included, has a size that fits a
   signed 32-bit number. Both sides take every length up to it. */
#define W7P_TEXT_MAX_LENGTH (0x7FFFFFFFu - sizeof(W7pTextHeader) - 1u)

/* Alloc and Realloc return NULL when they cannot satisfy the request; a failed Realloc
   leaves the block as it was. Free accepts NULL. All three may be called on any thread. */
typedef struct W7pMemoryManager {
    void* (__stdcall* Alloc)(uint32_t size);
    void (__stdcall* Free)(void* block);
    void* (__stdcall* Realloc)(void* block, uint32_t size);
} W7pMemoryManager;

#define W7P_SHARED_MEMORY_ADDRESS 0x3E7F0000u
#define W7P_SHARED_MEMORY_SIZE 0x10000u
#define W7P_SHARED_MEMORY_MAGIC 0x4D533757u /* "W7SM" */
#define W7P_SHARED_MEMORY_VERSION 1u

typedef struct W7pSharedMemory {
    uint32_t magic;
    uint32_t version;
    struct W7pSharedMemory* self; /* the address the record was written for */
    W7pMemoryManager manager;
    /* The modules using a record that the plug-in published; 0 in a host's record, which
       the host withdraws itself. Changed with interlocked operations only. */
    volatile LONG users;
} W7pSharedMemory;

#define W7P_EXCEPTION_CODE 0xE0573750u

/* The two texts of a failed shared-memory set-up; shown in a message box captioned
   "FastShareMem" unless the host's program (the .exe) exports W7pSetupMessage (or, as
   mingw names a stdcall export, W7pSetupMessage@8), which then gets them instead: a
   console host prints them, a test records them. */
#define W7P_SETUP_CAPTION "FastShareMem"
#define W7P_SETUP_RELOCATED "Shared Memory Allocator setup failed: Address was relocated."
#define W7P_SETUP_RESERVED "Shared Memory Allocator setup failed: Address already reserved."
typedef void(__stdcall* W7pSetupMessageFn)(const char* caption, const char* text);

/* Publishes manager for every module of the process that joins the shared memory. Call
   it once, before loading the plug-in. Returns the record, or NULL when the address is
   taken. */
static inline W7pSharedMemory* W7pPublishMemoryManager(const W7pMemoryManager* manager) {
    void* want = (void*)W7P_SHARED_MEMORY_ADDRESS;
    W7pSharedMemory* r = (W7pSharedMemory*)VirtualAlloc(want, W7P_SHARED_MEMORY_SIZE, MEM_RESERVE | MEM_COMMIT,
                                                        PAGE_READWRITE);
    if (r != want) {
        if (r) VirtualFree(r, 0, MEM_RELEASE);
        return NULL;
    }
    r->self = r;
    r->manager = *manager;
    r->version = W7P_SHARED_MEMORY_VERSION;
    MemoryBarrier();
    r->magic = W7P_SHARED_MEMORY_MAGIC;
    return r;
}

/* Takes a published record back; only once no module uses its manager any more. */
static inline void W7pWithdrawMemoryManager(W7pSharedMemory* record) {
    if (record) VirtualFree(record, 0, MEM_RELEASE);
}

/* The record published at the shared address, or NULL when there is none. For a host that
   publishes nothing: call it after LoadLibrary, when the plug-in has published its own
   manager on the process heap, and allocate the host's texts through the record's manager
   too, so that texts cross both ways. Such a host is one of the record's users until it
   calls W7pLeaveMemoryManager: the manager stays published and working meanwhile, even
   after FreeLibrary, and its functions keep working after that as well (copy them if you
   keep texts). For a host's own record nothing is counted. */
static inline W7pSharedMemory* W7pAdoptMemoryManager(void) {
    W7pSharedMemory* r = (W7pSharedMemory*)W7P_SHARED_MEMORY_ADDRESS;
    MEMORY_BASIC_INFORMATION info;
    if (VirtualQuery(r, &info, sizeof info) != sizeof info || info.State != MEM_COMMIT ||
        (info.Protect & (PAGE_READWRITE | PAGE_EXECUTE_READWRITE)) == 0 || (info.Protect & PAGE_GUARD) != 0)
        return NULL;
    if (r->magic != W7P_SHARED_MEMORY_MAGIC || r->version != W7P_SHARED_MEMORY_VERSION || r->self != r) return NULL;
    if (r->users > 0) InterlockedIncrement(&r->users);
    return r;
}

/* Ends what W7pAdoptMemoryManager began; the last user withdraws the plug-in's record. */
static inline void W7pLeaveMemoryManager(W7pSharedMemory* record) {
    if (record && record->users > 0 && InterlockedDecrement(&record->users) == 0)
        VirtualFree(record, 0, MEM_RELEASE);
}

/* A ready manager on the process heap, for a host that has none of its own: publish it
   with W7pPublishMemoryManager(W7pProcessHeapManager()) before loading the plug-in. */
static inline void* __stdcall W7pHeapAlloc(uint32_t size) { return HeapAlloc(GetProcessHeap(), 0, size); }
static inline void __stdcall W7pHeapFree(void* block) {
    if (block) HeapFree(GetProcessHeap(), 0, block);
}
static inline void* __stdcall W7pHeapRealloc(void* block, uint32_t size) {
    return block ? HeapReAlloc(GetProcessHeap(), 0, block, size) : W7pHeapAlloc(size);
}
static inline const W7pMemoryManager* W7pProcessHeapManager(void) {
    static const W7pMemoryManager manager = {W7pHeapAlloc, W7pHeapFree, W7pHeapRealloc};
    return &manager;
}

/* A new text of n bytes with a count of 1, or NULL for n == 0, for n above
   W7P_TEXT_MAX_LENGTH or when memory runs out. */
static inline W7pText W7pNewText(const W7pMemoryManager* m, const char* bytes, uint32_t n) {
    if (n == 0 || n > W7P_TEXT_MAX_LENGTH) return NULL;
    W7pTextHeader* h = (W7pTextHeader*)m->Alloc(sizeof(W7pTextHeader) + n + 1);
    if (!h) return NULL;
    h->refCount = 1;
    h->length = (int32_t)n;
    memcpy(h + 1, bytes, n);
    ((char*)(h + 1))[n] = 0;
    return (W7pText)(h + 1);
}

static inline uint32_t W7pTextLength(W7pText t) { return t ? (uint32_t)((W7pTextHeader*)t - 1)->length : 0; }

/* Drops one reference; the last one frees the text. NULL and constants are left alone. */
static inline void W7pReleaseText(const W7pMemoryManager* m, W7pText t) {
    if (!t) return;
    W7pTextHeader* h = (W7pTextHeader*)t - 1;
    if (h->refCount < 0) return;
    if (InterlockedDecrement((volatile LONG*)&h->refCount) == 0) m->Free(h);
}

/* One more reference to t, which the caller then owns and releases; returns t. NULL and
   constants (never counted) are left alone. */
static inline W7pText W7pAddRefText(W7pText t) {
    if (t && ((W7pTextHeader*)t - 1)->refCount >= 0) InterlockedIncrement((volatile LONG*)&((W7pTextHeader*)t - 1)->refCount);
    return t;
}

/* A byte range, one piece of a text that W7pJoinTexts makes. */
typedef struct W7pRange {
    const char* bytes;
    uint32_t length;
} W7pRange;

/* A new text with a count of 1 holding the ranges one after another: NULL when they hold
   no byte, when together they are longer than W7P_TEXT_MAX_LENGTH, or when memory runs
   out. */
static inline W7pText W7pJoinTexts(const W7pMemoryManager* m, const W7pRange* ranges, uint32_t count) {
    uint64_t total = 0;
    uint32_t i;
    for (i = 0; i < count; ++i) total += ranges[i].length;
    if (total == 0 || total > W7P_TEXT_MAX_LENGTH) return NULL;
    W7pTextHeader* h = (W7pTextHeader*)m->Alloc((uint32_t)(sizeof(W7pTextHeader) + total + 1));
    if (!h) return NULL;
    h->refCount = 1;
    h->length = (int32_t)total;
    char* at = (char*)(h + 1);
    for (i = 0; i < count; ++i) {
        if (ranges[i].length) memcpy(at, ranges[i].bytes, ranges[i].length);
        at += ranges[i].length;
    }
    *at = 0;
    return (W7pText)(h + 1);
}

/*
 * The exports: one list, X(ordinal, name, result, parameters), the name without its
 * BMK_PL_ prefix. It makes the pointer types BMK_PL_<name>_fn and the table W7pExports
 * below; define X to make anything else from it.
 *
 * Identity queries, byte for byte (the texts have no zero byte inside and no line break
 * at either end; CR is byte 13):
 *
 *   BMK_PL_DllInfo   "Brightmarrow PlayList {Wolf 7 Park ver. 1.0}"
 *   BMK_PL_About     four lines joined by CR CR: "PlayList Plugin W7P",
 *                    "Copyright \xAE 2026 W7P Plugin Authors",
 *                    "Library Brightmarrow PlayList Plugin", "Version 1.0"
 *   BMK_PL_Info      five lines joined by CR CR: "|||||***************W7P***************|||||",
 *                    three Windows-1251 lines, then the first line again:
 *                    "\xCF\xEE\xE4\xE4\xE5\xF0\xE6\xEA\xE0 \xF1\xEF\xE8\xF1\xEA\xEE\xE2
 *                    \xE2\xEE\xF1\xEF\xF0\xEE\xE8\xE7\xE2\xE5\xE4\xE5\xED\xE8\xFF: W7P"
 *                    (playlist support),
 *                    "\xD1\xE0\xE9\xF2 \xF0\xE0\xE7\xF0\xE0\xE1\xEE\xF2\xF7\xE8\xEA\xE0:
 *                    https://www.example.org/w7p" (web site),
 *                    "\xDD\xEB\xE5\xEA\xF2\xF0\xEE\xED\xED\xE0\xFF \xEF\xEE\xF7\xF2\xE0:
 *                    w7p@example.org" (e-mail); inside quotes, a wrapped line stands for one space
 *   BMK_PL_Count     1 (one byte, in AL)
 *   BMK_PL_Ext       "*.W7P" for format 1; the variable untouched for any other number
 *   BMK_PL_ExtInfo   "Brightmarrow PlayList" for format 1; likewise
 *
 * The mask "*.W7P" is for file dialogs. BMK_PL_In and BMK_PL_InSave want the extension
 * itself, dot included: ".W7P" in any case. Handed "*.W7P", "W7P" or "", they do nothing
 * at all and report no failure.
 *
 * Out variables: before every call, the variable holds NULL or a reference that the host
 * owns; the export releases that value when it stores its own. So never hand in a
 * variable whose text you have already released: set it to NULL, or keep the reference
 * in it. BMK_PL_Ext and BMK_PL_ExtInfo with a number other than 1 leave the variable as
 * it was, and a text the host released would then be read and released again:
 *
 *     W7pText mask = NULL;
 *     BMK_PL_Ext(&mask, n);             (under W7pCall; mask is still NULL when n is not 1)
 *     W7pReleaseText(W7pProcessHeapManager(), mask); mask = NULL;
 */
#define W7P_EXPORTS(X)                                                                                       \
    X(1, Time, int32_t, (void))                                                                              \
    X(2, PlayLitsInfo, void, (int32_t reserved, int32_t duration, int32_t reserved2, int32_t reserved3,      \
                              W7pText ignored))                                                              \
    X(3, DllInfo, void, (W7pText * out))                                                                     \
    X(4, OutSave, void, (W7pText * out))                                                                     \
    X(5, InSave, void, (int32_t reserved, W7pText pathText, W7pText title, W7pText extension))               \
    X(6, Ext, void, (W7pText * out, uint32_t formatIndex))                                                   \
    X(7, About, void, (W7pText * out))                                                                       \
    X(8, Count, uint8_t, (void))                                                                             \
    X(9, ExtInfo, void, (W7pText * out, uint32_t formatIndex))                                               \
    X(10, Info, void, (W7pText * out))                                                                       \
    X(11, Clear, void, (int32_t reserved))                                                                   \
    X(12, Out_2, void, (W7pText * out))                                                                      \
    X(13, Out_1, void, (W7pText * out))                                                                      \
    X(14, In, void, (int32_t reserved, W7pText line, W7pText extension, uint32_t stripExt, uint32_t useTags))

#define W7P_EXPORT_TYPE(ordinal, name, result, parameters) typedef result(__stdcall* BMK_PL_##name##_fn) parameters;
W7P_EXPORTS(W7P_EXPORT_TYPE)
#undef W7P_EXPORT_TYPE

typedef struct W7pExports {
#define W7P_EXPORT_FIELD(ordinal, name, result, parameters) BMK_PL_##name##_fn name;
    W7P_EXPORTS(W7P_EXPORT_FIELD)
#undef W7P_EXPORT_FIELD
} W7pExports;

/* Fills the table from a loaded module; returns NULL, or the name of the first export in
   ordinal order that the module lacks (the table then holds NULL for it). */
static inline const char* W7pGetExports(HMODULE module, W7pExports* exports) {
    const char* missing = NULL;
#define W7P_EXPORT_GET(ordinal, name, result, parameters)                                      \
    exports->name = (BMK_PL_##name##_fn)(void (*)(void))GetProcAddress(module, "BMK_PL_" #name); \
    if (!exports->name && !missing) missing = "BMK_PL_" #name;
    W7P_EXPORTS(W7P_EXPORT_GET)
#undef W7P_EXPORT_GET
    return missing;
}

/*
 * Catching a failure. W7pCall runs fn(context) inside an exception frame of its own;
 * when the plug-in raises W7P_EXCEPTION_CODE, the call is abandoned, *failure gets the
 * class name, the message and its length, and W7pCall returns 1. It returns 0 when fn
 * returned. The two texts stay readable until the next call into the plug-in: copy them
 * if you keep them. Any other exception passes on as if W7pCall were not there. fn may
 * make several calls: the first that fails ends it. The thread is left as before, so the
 * next failure is caught again. Which calls need it: see Threads at the top.
 *
 * fn must leave by returning: a C++ exception must not pass through W7pCall (catch it
 * inside fn). g++ and clang (DWARF or SJLJ exceptions) do not see Windows exceptions at
 * all, so C++ code needs W7pCall as much as C does; include/w7p.hpp does it for you.
 * A compiler that has __try (MSVC) gets the same function written with it.
 */
typedef struct W7pFailure {
    const char* className; /* "EConvertError", "EOutOfMemory", "EConcurrentCall" or "Exception" */
    const char* message;   /* may hold zero bytes: use length */
    uint32_t length;
} W7pFailure;

static inline int W7pFailureFrom(const EXCEPTION_RECORD* r, W7pFailure* failure) {
    if (r->ExceptionCode != W7P_EXCEPTION_CODE || r->NumberParameters < 2) return 0;
    failure->className = r->ExceptionInformation[0] ? (const char*)r->ExceptionInformation[0] : "";
    failure->message = r->ExceptionInformation[1] ? (const char*)r->ExceptionInformation[1] : "";
    failure->length = r->NumberParameters >= 3 && r->ExceptionInformation[1] ? (uint32_t)r->ExceptionInformation[2]
                                                                              : strlen(failure->message);
    return 1;
}

#if defined(_MSC_VER)
static int W7pFilter(const EXCEPTION_POINTERS* e, W7pFailure* failure) {
    return W7pFailureFrom(e->ExceptionRecord, failure) ? EXCEPTION_EXECUTE_HANDLER : EXCEPTION_CONTINUE_SEARCH;
}
static inline int W7pCall(void (*fn)(void* context), void* context, W7pFailure* failure) {
    __try {
        fn(context);
        return 0;
    } __except (W7pFilter(GetExceptionInformation(), failure)) {
        return 1;
    }
}
#elif defined(__GNUC__) && defined(__i386__)
/* The frame on the thread's chain at fs:0; the dispatcher hands its address to the
   handler, which finds everything it needs there. */
typedef struct W7pCallFrame {
    EXCEPTION_REGISTRATION_RECORD record; /* first: the frame's address is the record's */
    void* jump[5];
    W7pFailure* failure;
} W7pCallFrame;

static inline EXCEPTION_DISPOSITION NTAPI W7pCallHandler(EXCEPTION_RECORD* r, void* establisher, CONTEXT* c, void* d) {
    W7pCallFrame* frame = (W7pCallFrame*)establisher;
    (void)c;
    (void)d;
    if (IS_UNWINDING(r->ExceptionFlags) || !W7pFailureFrom(r, frame->failure)) return ExceptionContinueSearch;
    /* The plug-in raises from its outermost frame with nothing left to release, so the
       frames between here and W7pCall are simply abandoned. */
    __builtin_longjmp(frame->jump, 1);
}

static __attribute__((noinline, unused)) int W7pCall(void (*fn)(void* context), void* context, W7pFailure* failure) {
    W7pCallFrame frame;
    __asm__ volatile("movl %%fs:0, %0" : "=r"(frame.record.Next));
    frame.record.Handler = (PEXCEPTION_ROUTINE)W7pCallHandler;
    frame.failure = failure;
    if (__builtin_setjmp(frame.jump) == 0) {
        __asm__ volatile("movl %0, %%fs:0" : : "r"(&frame.record) : "memory");
        fn(context);
        __asm__ volatile("movl %0, %%fs:0" : : "r"(frame.record.Next) : "memory");
        return 0;
    }
    /* Back from the handler: the chain still holds the dispatcher's frames, all gone now. */
    __asm__ volatile("movl %0, %%fs:0" : : "r"(frame.record.Next) : "memory");
    return 1;
}
#endif

/*
 * Reading a playlist. The host splits the file into lines and hands each to BMK_PL_In
 * without its line break. What the plug-in takes from a line:
 *
 * - A tag line holds "@TAG:" anywhere (case matters); with UseTags 1 it gives the
 *   duration (the text between the line's first colon and its first comma) and the title
 *   (everything after that comma, with one space added unless it ends in one). Durations:
 *   leading spaces, then at most one sign, then decimal digits ("245", " 245", "+7", "-1",
 *   "007") or hexadecimal ones after "$", "x", "X", "0x" or "0X" ("$F5", "0xF5", at most
 *   eight digits, read as 32 bits: "$FFFFFFFF" is -1); the text ends at a zero byte. Any
 *   other text, a trailing space or an empty one included, is refused with
 *   EConvertError "'text' is not a valid integer value", and the line changes nothing.
 * - A path line: one character, then ":\" ("C:\a.mp3", also "1:\digit.mp3", "x:\a");
 *   or, when the line's first ":\" is at its very start or nowhere, a backslash and a dot
 *   anywhere ("\\server\share\a.mp3", "Music\song.mp3", ":\a.b"). A line whose first ":\"
 *   comes later is none ("ab:\c.mp3"), and nothing is trimmed: " C:\a\b.mp3" is none.
 * - A path line without a tag line before it gets a title made from its file name (the
 *   text after the last "\" or ":"; with StripExt 1 from the line without its last four
 *   bytes), which may be empty.
 *
 * The results keep their values from line to line, so a host tells what a line did by
 * address: a path line is handed back by BMK_PL_Out_1 as the very text passed in; the
 * title is a tag title when BMK_PL_Out_2 still hands back the very title that it gave
 * before the path line, which the host has held across the call. A tag title is never
 * empty (it ends in a space), while a title made from a path may be: "C:\P\dir\" then
 * "C:\" give NULL twice, which compares equal, so a NULL title is never a tag title.
 * W7pReader does all of this:
 *
 *     const W7pMemoryManager* heap = W7pProcessHeapManager();
 *     W7pReader reader;
 *     W7pEntry entry;
 *     W7pFailure failure;
 *     W7pReaderStart(&reader, &exports, heap, ".W7P", 0, 1, &failure);  (StripExt 0, UseTags 1)
 *     for each line:
 *         switch (W7pReadLine(&reader, line, length, &entry, &failure)) {
 *         case W7P_READ_ENTRY: ... use entry, then W7pReleaseEntry(heap, &entry);
 *         case W7P_READ_FAILED: ... report failure; the next line reads as usual
 *         }
 *     W7pReaderEnd(&reader, &failure);
 *
 * Every helper below makes its export calls under W7pCall, so a call the plug-in refuses
 * (EConcurrentCall included) comes back as a W7pFailure and never ends the process.
 */
typedef struct W7pEntry {
    W7pText path;         /* the line; a reference of the entry's own */
    W7pText title;        /* a reference of the entry's own; NULL for the empty title */
    uint32_t titleLength; /* the title's length, without the space that marks a tag title */
    int32_t duration;     /* what BMK_PL_Time reports: the tag line's for a tagged entry */
    int tagged;           /* the title and duration came from a tag line */
} W7pEntry;

static inline void W7pReleaseEntry(const W7pMemoryManager* m, W7pEntry* entry) {
    W7pReleaseText(m, entry->path);
    W7pReleaseText(m, entry->title);
    memset(entry, 0, sizeof *entry);
}

typedef struct W7pReader {
    const W7pExports* exports;
    const W7pMemoryManager* memory;
    W7pText extension;
    uint32_t stripExt, useTags;
    W7pText title; /* the plug-in's title after the last line, held so no new title gets its address */
} W7pReader;

enum { W7P_READ_FAILED = -1, W7P_READ_OTHER = 0, W7P_READ_ENTRY = 1, W7P_READ_TAG = 2 };

/* The allocation failure of the helpers themselves, in the plug-in's words. */
static inline int W7pOutOfMemory(W7pFailure* failure) {
    failure->className = "EOutOfMemory";
    failure->message = "Out of memory";
    failure->length = 13;
    return W7P_READ_FAILED;
}

/* BMK_PL_Clear for W7pCall; context is the address of a const W7pExports* variable. */
static inline void W7pCallClear(void* context) { (*(const W7pExports**)context)->Clear(0); }

/* Starts a playlist: BMK_PL_Clear, with extension (".W7P" for a W7P file) and the two
   flags kept for every line: stripExt 1 makes a title from a path without its last four
   bytes, useTags 1 takes titles and durations from tag lines. The reader keeps the two
   addresses, so exports and m must outlive it. Returns 1, or 0 with *failure when the
   plug-in refused or memory ran out; the reader then holds nothing. */
static inline int W7pReaderStart(W7pReader* r, const W7pExports* exports, const W7pMemoryManager* m,
                                 const char* extension, int stripExt, int useTags, W7pFailure* failure) {
    r->exports = exports;
    r->memory = m;
    r->extension = W7pNewText(m, extension, strlen(extension));
    r->stripExt = stripExt == 1;
    r->useTags = useTags == 1;
    r->title = NULL;
    if (!r->extension && extension[0]) {
        W7pOutOfMemory(failure);
        return 0;
    }
    if (!W7pCall(W7pCallClear, &r->exports, failure)) return 1;
    W7pReleaseText(m, r->extension);
    r->extension = NULL;
    return 0;
}

static inline int W7pHoldsTagMarker(const char* text, uint32_t length) {
    uint32_t i;
    for (i = 0; i + 5 <= length; ++i)
        if (memcmp(text + i, "@TAG:", 5) == 0) return 1;
    return 0;
}

typedef struct W7pReadCall {
    W7pReader* reader;
    W7pText line, path, title;
    int32_t duration;
    int taken; /* BMK_PL_In went through */
} W7pReadCall;

static inline void W7pCallRead(void* context) {
    W7pReadCall* c = (W7pReadCall*)context;
    const W7pReader* r = c->reader;
    r->exports->In(0, c->line, r->extension, r->stripExt, r->useTags);
    c->taken = 1;
    r->exports->Out_1(&c->path);
    r->exports->Out_2(&c->title);
    c->duration = r->exports->Time();
}

/* Hands the plug-in one line (length bytes, without the line break). W7P_READ_ENTRY: the
   line is a path line and *entry its entry, which the caller releases. W7P_READ_TAG: a
   tag line whose title the plug-in took; any result but W7P_READ_ENTRY for the next line
   leaves it without a path line. W7P_READ_OTHER: the line made no entry. W7P_READ_FAILED:
   the plug-in refused the line (or memory ran out), *failure says why, and the line
   changed nothing, so the next line reads as usual. Only when another thread broke the
   one-call-at-a-time rule ("EConcurrentCall") may the line have been taken without its
   entry: start the playlist again. */
static inline int W7pReadLine(W7pReader* r, const char* line, uint32_t length, W7pEntry* entry, W7pFailure* failure) {
    W7pReadCall call;
    memset(&call, 0, sizeof call);
    call.reader = r;
    call.line = W7pNewText(r->memory, line, length);
    if (length && !call.line) return W7pOutOfMemory(failure);
    if (W7pCall(W7pCallRead, &call, failure)) {
        W7pReleaseText(r->memory, call.line);
        W7pReleaseText(r->memory, call.path);
        return W7P_READ_FAILED;
    }
    const int pathLine = call.line && call.path == call.line;
    const int sameTitle = call.title && call.title == r->title;
    W7pReleaseText(r->memory, call.line);
    W7pReleaseText(r->memory, r->title);
    r->title = call.title;
    if (!pathLine) {
        W7pReleaseText(r->memory, call.path);
        return r->useTags && call.title != NULL && !sameTitle && W7pHoldsTagMarker(line, length) ? W7P_READ_TAG
                                                                                                 : W7P_READ_OTHER;
    }
    entry->path = call.path;
    entry->title = W7pAddRefText(call.title);
    entry->tagged = r->useTags && sameTitle;
    entry->titleLength = W7pTextLength(call.title) - (entry->tagged ? 1u : 0u);
    entry->duration = call.duration;
    return W7P_READ_ENTRY;
}

/* Ends the playlist: releases what the reader holds and empties the plug-in's results
   (BMK_PL_Clear). Returns 1, or 0 with *failure when the plug-in refused; the reader is
   ended either way, and the next W7pReaderStart empties the results. */
static inline int W7pReaderEnd(W7pReader* r, W7pFailure* failure) {
    W7pReleaseText(r->memory, r->title);
    W7pReleaseText(r->memory, r->extension);
    r->title = r->extension = NULL;
    return !W7pCall(W7pCallClear, &r->exports, failure);
}

/*
 * Saving a playlist. For each entry BMK_PL_PlayLitsInfo with its duration, then
 * BMK_PL_InSave with the path text (the path followed by CR LF: the plug-in adds no line
 * break), the title with a space at its end for a tagged entry (only a title that ends
 * in a space gets a tag line) and the empty title for any other, and the extension; then
 * BMK_PL_OutSave for the whole text and BMK_PL_Clear. The header and info lines come
 * only with the first entry saved after the plug-in was loaded: a later save in the same
 * lifetime has the entries alone. A host that wants them in every file loads the
 * plug-in afresh for each save, or keeps the two lines of its first save and puts them
 * in front itself. W7pWriter does the rest and refuses what would not read back the
 * same.
 */

/* The first ":\" at position 2, or at most at 1 with a backslash and a dot anywhere. */
static inline int W7pIsPathLine(const char* line, uint32_t length) {
    uint32_t i, p = 0;
    int backslash = 0, dot = 0;
    for (i = 0; i + 1 < length; ++i)
        if (line[i] == ':' && line[i + 1] == '\\') {
            p = i + 1;
            break;
        }
    if (p == 2) return 1;
    if (p > 2) return 0;
    for (i = 0; i < length; ++i) {
        backslash |= line[i] == '\\';
        dot |= line[i] == '.';
    }
    return backslash && dot;
}

static inline int W7pHoldsLineBreak(const char* text, uint32_t length) {
    uint32_t i;
    for (i = 0; i < length; ++i)
        if (text[i] == '\r' || text[i] == '\n') return 1;
    return 0;
}

/* Why a saved entry would not read back the same, or NULL when it would. The title
   matters only for a tagged entry: an untagged one is saved without it. */
static inline const char* W7pSaveProblem(const char* path, uint32_t pathLength, const char* title,
                                         uint32_t titleLength, int tagged) {
    if (W7pHoldsLineBreak(path, pathLength)) return "the path holds a line break";
    if (tagged && W7pHoldsLineBreak(title, titleLength)) return "the title holds a line break";
    if (W7pHoldsTagMarker(path, pathLength)) return "the path holds \"@TAG:\", which makes its line a tag line";
    if (!W7pIsPathLine(path, pathLength))
        return "the path is no path line (it needs a drive like \"C:\\\" or a backslash and a dot)";
    if (tagged && titleLength > W7P_TEXT_MAX_LENGTH - 1) return "the title is too long";
    return NULL;
}

typedef struct W7pWriter {
    const W7pExports* exports;
    const W7pMemoryManager* memory;
    W7pText extension;
} W7pWriter;

enum { W7P_SAVE_FAILED = -1, W7P_SAVE_REFUSED = 0, W7P_SAVE_DONE = 1 };

/* Starts a playlist: BMK_PL_Clear, with extension (".W7P") kept for every entry. Like the
   reader, the writer keeps the addresses of exports and m. Returns 1, or 0 with *failure
   when the plug-in refused or memory ran out; the writer then holds nothing. */
static inline int W7pWriterStart(W7pWriter* w, const W7pExports* exports, const W7pMemoryManager* m,
                                 const char* extension, W7pFailure* failure) {
    w->exports = exports;
    w->memory = m;
    w->extension = W7pNewText(m, extension, strlen(extension));
    if (!w->extension && extension[0]) {
        W7pOutOfMemory(failure);
        return 0;
    }
    if (!W7pCall(W7pCallClear, &w->exports, failure)) return 1;
    W7pReleaseText(m, w->extension);
    w->extension = NULL;
    return 0;
}

typedef struct W7pSaveCall {
    W7pWriter* writer;
    W7pText pathText, title;
    int32_t duration;
} W7pSaveCall;

static inline void W7pCallSave(void* context) {
    W7pSaveCall* c = (W7pSaveCall*)context;
    c->writer->exports->PlayLitsInfo(0, c->duration, 0, 0, NULL);
    c->writer->exports->InSave(0, c->pathText, c->title, c->writer->extension);
}

/* Saves one entry: W7P_SAVE_DONE; W7P_SAVE_REFUSED when W7P cannot hold it (*problem
   says why, nothing is saved); W7P_SAVE_FAILED when the plug-in failed or memory ran out
   (*failure says why, nothing is saved). */
static inline int W7pWriteEntry(W7pWriter* w, const char* path, uint32_t pathLength, const char* title,
                                uint32_t titleLength, int tagged, int32_t duration, const char** problem,
                                W7pFailure* failure) {
    W7pRange pathText[2], tagTitle[2];
    W7pSaveCall call;
    int failed;
    if ((*problem = W7pSaveProblem(path, pathLength, title, titleLength, tagged)) != NULL) return W7P_SAVE_REFUSED;
    pathText[0].bytes = path;
    pathText[0].length = pathLength;
    pathText[1].bytes = "\r\n";
    pathText[1].length = 2;
    tagTitle[0].bytes = title;
    tagTitle[0].length = titleLength;
    tagTitle[1].bytes = " ";
    tagTitle[1].length = 1;
    call.writer = w;
    call.duration = duration;
    call.pathText = W7pJoinTexts(w->memory, pathText, 2);
    call.title = tagged ? W7pJoinTexts(w->memory, tagTitle, 2) : NULL;
    if (!call.pathText || (tagged && !call.title)) {
        W7pReleaseText(w->memory, call.pathText);
        W7pReleaseText(w->memory, call.title);
        return W7pOutOfMemory(failure);
    }
    failed = W7pCall(W7pCallSave, &call, failure);
    W7pReleaseText(w->memory, call.pathText);
    W7pReleaseText(w->memory, call.title);
    return failed ? W7P_SAVE_FAILED : W7P_SAVE_DONE;
}

typedef struct W7pFinishCall {
    const W7pExports* exports;
    W7pText text;
} W7pFinishCall;

static inline void W7pCallFinish(void* context) {
    W7pFinishCall* c = (W7pFinishCall*)context;
    c->exports->OutSave(&c->text);
    c->exports->Clear(0);
}

/* Ends the playlist: *text gets the whole text (the caller's reference; NULL for no
   entries), after which the plug-in's text is emptied. Returns 1, or 0 with *failure and
   *text NULL when the plug-in refused; the writer is ended either way, and the next
   W7pWriterStart empties the plug-in's text. */
static inline int W7pWriterFinish(W7pWriter* w, W7pText* text, W7pFailure* failure) {
    W7pFinishCall call;
    int failed;
    call.exports = w->exports;
    call.text = NULL;
    W7pReleaseText(w->memory, w->extension);
    w->extension = NULL;
    failed = W7pCall(W7pCallFinish, &call, failure);
    if (failed) {
        W7pReleaseText(w->memory, call.text);
        call.text = NULL;
    }
    *text = call.text;
    return !failed;
}

#ifdef __cplusplus
}
#endif

#endif
