/* A host in C that loads a W7P playlist, edits it and saves it, with the reader and writer
   of w7p_plugin.h: the entries come back in reverse order, and every entry gets a tag line
   (an untagged one with the title the plug-in made from its path and no duration).
   Build: i686-w64-mingw32-gcc -I../include edit_playlist.c -o edit_playlist.exe
   Run:   edit_playlist IN.w7p OUT.w7p (BMK_PL_W7P.dll beside it) */
#include <stdio.h>
#include <stdlib.h>

#include "w7p_plugin.h"

static void* __stdcall Alloc(uint32_t n) { return HeapAlloc(GetProcessHeap(), 0, n); }
static void __stdcall Free(void* p) { if (p) HeapFree(GetProcessHeap(), 0, p); }
static void* __stdcall Resize(void* p, uint32_t n) { return p ? HeapReAlloc(GetProcessHeap(), 0, p, n) : Alloc(n); }
static const W7pMemoryManager heap = {Alloc, Free, Resize};

static char* ReadFileBytes(const char* name, size_t* size) {
    FILE* f = fopen(name, "rb");
    char* bytes = NULL;
    long n;
    if (!f) return NULL;
    if (fseek(f, 0, SEEK_END) == 0 && (n = ftell(f)) >= 0 && fseek(f, 0, SEEK_SET) == 0 &&
        (bytes = (char*)malloc((size_t)n + 1)) != NULL && fread(bytes, 1, (size_t)n, f) != (size_t)n) {
        free(bytes);
        bytes = NULL;
    }
    fclose(f);
    *size = bytes ? (size_t)n : 0;
    return bytes;
}

int main(int argc, char** argv) {
    W7pExports plugin;
    W7pReader reader;
    W7pWriter writer;
    W7pEntry* entries = NULL;
    size_t count = 0, size = 0, at = 0, number = 0, i;
    int status = 0;
    char* bytes = argc == 3 ? ReadFileBytes(argv[1], &size) : NULL;
    if (!bytes) return fprintf(stderr, "usage: edit_playlist IN.w7p OUT.w7p\n"), 2;
    if (!W7pPublishMemoryManager(&heap)) return fprintf(stderr, "the shared memory address is taken\n"), 2;
    HMODULE dll = LoadLibraryA("BMK_PL_W7P.dll");
    const char* missing = dll ? W7pGetExports(dll, &plugin) : "the DLL";
    if (missing) return fprintf(stderr, "cannot load BMK_PL_W7P.dll: %s is missing\n", missing), 2;

    if (!W7pReaderStart(&reader, &plugin, &heap, ".W7P", 0, 1)) return fprintf(stderr, "out of memory\n"), 2;
    while (at < size) { /* lines end in CR LF, LF or CR */
        size_t end = at, next;
        W7pEntry entry;
        W7pFailure failure;
        while (end < size && bytes[end] != '\r' && bytes[end] != '\n') ++end;
        next = end < size && bytes[end] == '\r' && end + 1 < size && bytes[end + 1] == '\n' ? end + 2 : end + 1;
        ++number;
        switch (W7pReadLine(&reader, bytes + at, (uint32_t)(end - at), &entry, &failure)) {
        case W7P_READ_ENTRY:
            entries = (W7pEntry*)realloc(entries, (count + 1) * sizeof *entries);
            if (!entries) return fprintf(stderr, "out of memory\n"), 2;
            entries[count++] = entry;
            break;
        case W7P_READ_FAILED: /* the line changed nothing; the next one reads as usual */
            fprintf(stderr, "%s:%u: %s: %.*s\n", argv[1], (unsigned)number, failure.className, (int)failure.length,
                    failure.message);
            status = 1;
            break;
        }
        at = next;
    }
    W7pReaderEnd(&reader);
    free(bytes);

    if (!W7pWriterStart(&writer, &plugin, &heap, ".W7P")) return fprintf(stderr, "out of memory\n"), 2;
    for (i = count; i-- > 0;) {
        const W7pEntry* e = &entries[i];
        const char* problem = NULL;
        W7pFailure failure;
        const int result = W7pWriteEntry(&writer, e->path, W7pTextLength(e->path), e->title, e->titleLength, 1,
                                         e->tagged ? e->duration : -1, &problem, &failure);
        if (result == W7P_SAVE_REFUSED) fprintf(stderr, "%s: entry %u: %s\n", argv[1], (unsigned)(i + 1), problem), status = 1;
        if (result == W7P_SAVE_FAILED) return fprintf(stderr, "%s: %.*s\n", failure.className, (int)failure.length, failure.message), 2;
    }
    W7pText text = W7pWriterFinish(&writer);
    FILE* out = fopen(argv[2], "wb");
    int written = out && fwrite(text, 1, W7pTextLength(text), out) == W7pTextLength(text);
    if (out && fclose(out) != 0) written = 0;
    if (written) {
        printf("%u entries saved to %s\n", (unsigned)count, argv[2]);
    } else {
        fprintf(stderr, "cannot write %s\n", argv[2]);
        status = 2;
    }
    W7pReleaseText(&heap, text);
    for (i = 0; i < count; ++i) W7pReleaseEntry(&heap, &entries[i]);
    free(entries);
    FreeLibrary(dll);
    return status;
}
