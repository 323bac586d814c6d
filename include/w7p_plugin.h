/*
 * Hosting BMK_PL_W7P.dll, the W7P playlist plug-in: everything a player needs, from C or
 * C++, without the plug-in's sources. Include after <windows.h>.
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
 * time and takes no lock. A call that overlaps a running one, from another thread, is
 * refused before it touches anything: it raises the failure "EConcurrentCall" (see
 * Failures) and leaves the plug-in's state, the texts and the variable it was given as
 * they were, while the running call goes on undisturbed. BMK_PL_Count and BMK_PL_Time,
 * which only read a number, always answer. Texts handed out may be released on any thread at any time.
 *
 * Failures are never returned as codes. They leave the export as a Windows exception,
 * W7P_EXCEPTION_CODE with EXCEPTION_NONCONTINUABLE and three parameters: the address of
 * the zero-terminated class name ("EConvertError", "EOutOfMemory" only when memory ran
 * out, "EConcurrentCall" for a call that overlapped another (see Threads), or "Exception"
 * for a fault of the plug-in's own, whose message says what it was), that of the
 * zero-terminated message, and the message's length in bytes (a refused duration text may
 * hold a zero byte, which the length keeps; the message always holds the whole text), both
 * texts readable until the next call into the plug-in. It is raised from the export's
 * outermost frame after the call has released
 * every reference it held and restored the plug-in's state, so a host may abandon the
 * frame (__except, or a handler that longjmps out) and loses nothing.
 */
#ifndef W7P_PLUGIN_H
#define W7P_PLUGIN_H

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
#define W7P_TEXT_MAX_LENGTH (0x7FFFFFFFu - (uint32_t)sizeof(W7pTextHeader) - 1u)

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
    void* want = (void*)(uintptr_t)W7P_SHARED_MEMORY_ADDRESS;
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

/* For a host that publishes nothing and shares the manager that the plug-in published:
   call it while a copy of the plug-in is loaded, and keep the record until
   W7pLeaveMemoryManager; texts may still be released through a copy of its manager after
   that. Returns the record, or NULL when nothing usable is published. */
static inline W7pSharedMemory* W7pAdoptMemoryManager(void) {
    W7pSharedMemory* r = (W7pSharedMemory*)(uintptr_t)W7P_SHARED_MEMORY_ADDRESS;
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

/* A new text of n bytes with a count of 1, or NULL for n == 0 or when memory runs out. */
static inline W7pText W7pNewText(const W7pMemoryManager* m, const char* bytes, uint32_t n) {
    if (n == 0 || n > W7P_TEXT_MAX_LENGTH) return NULL;
    W7pTextHeader* h = (W7pTextHeader*)m->Alloc((uint32_t)sizeof(W7pTextHeader) + n + 1);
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

/* The exports, by ordinal. Reserved arguments are ignored. */
typedef int32_t(__stdcall* BMK_PL_Time_fn)(void);                                            /* 1 */
typedef void(__stdcall* BMK_PL_PlayLitsInfo_fn)(int32_t reserved, int32_t duration, int32_t reserved2,
                                                 int32_t reserved3, W7pText ignored);        /* 2 */
typedef void(__stdcall* BMK_PL_DllInfo_fn)(W7pText* out);                                    /* 3 */
typedef void(__stdcall* BMK_PL_OutSave_fn)(W7pText* out);                                    /* 4 */
typedef void(__stdcall* BMK_PL_InSave_fn)(int32_t reserved, W7pText pathText, W7pText title,
                                           W7pText extension);                               /* 5 */
typedef void(__stdcall* BMK_PL_Ext_fn)(W7pText* out, uint32_t formatIndex);                  /* 6 */
typedef void(__stdcall* BMK_PL_About_fn)(W7pText* out);                                      /* 7 */
typedef uint8_t(__stdcall* BMK_PL_Count_fn)(void);                                           /* 8 */
typedef void(__stdcall* BMK_PL_ExtInfo_fn)(W7pText* out, uint32_t formatIndex);              /* 9 */
typedef void(__stdcall* BMK_PL_Info_fn)(W7pText* out);                                       /* 10 */
typedef void(__stdcall* BMK_PL_Clear_fn)(int32_t reserved);                                  /* 11 */
typedef void(__stdcall* BMK_PL_Out_2_fn)(W7pText* out);                                      /* 12 */
typedef void(__stdcall* BMK_PL_Out_1_fn)(W7pText* out);                                      /* 13 */
typedef void(__stdcall* BMK_PL_In_fn)(int32_t reserved, W7pText line, W7pText extension, uint32_t stripExt,
                                       uint32_t useTags);                                    /* 14 */

#ifdef __cplusplus
}
#endif

#endif
