/* The smallest host of BMK_PL_W7P.dll: reads a W7P playlist through the plug-in and prints
   its entries (duration, title, path), reporting a line the plug-in refuses and going on.
   Build: i686-w64-mingw32-gcc -std=c99 -Iinclude examples/minimal_host.c -o minimal_host.exe
   Run:   minimal_host FILE.w7p (BMK_PL_W7P.dll beside it) */
#include <stdio.h>
#include <stdlib.h>

#include "w7p_plugin.h"

int main(int argc, char** argv) {
    const W7pMemoryManager* heap = W7pProcessHeapManager();
    W7pExports plugin;
    W7pReader reader;
    W7pEntry entry;
    W7pFailure failure;
    unsigned number = 0;
    int status = 0;
    long size = -1;
    FILE* file = argc == 2 ? fopen(argv[1], "rb") : NULL;
    if (file && fseek(file, 0, SEEK_END) == 0) size = ftell(file);
    char* bytes = size >= 0 ? malloc((size_t)size + 1) : NULL;
    if (!bytes || fseek(file, 0, SEEK_SET) != 0 || fread(bytes, 1, (size_t)size, file) != (size_t)size)
        return fprintf(stderr, "usage: minimal_host FILE.w7p (cannot read the file)\n"), 2;
    const char *at = bytes, *const end = bytes + size;
    W7pPublishMemoryManager(heap); /* before the plug-in loads */
    HMODULE dll = LoadLibraryA("BMK_PL_W7P.dll");
    if (!dll || W7pGetExports(dll, &plugin)) return fprintf(stderr, "cannot load BMK_PL_W7P.dll\n"), 2;
    if (!W7pReaderStart(&reader, &plugin, heap, ".W7P", 0, 1, &failure)) return fprintf(stderr, "%s\n", failure.className), 2;
    for (; at < end; ++number) { /* lines end in CR LF, LF or CR */
        const char* stop = at;
        while (stop < end && *stop != '\r' && *stop != '\n') ++stop;
        switch (W7pReadLine(&reader, at, (uint32_t)(stop - at), &entry, &failure)) {
        case W7P_READ_ENTRY:
            printf("%d\t%.*s\t%s\n", (int)entry.duration, (int)entry.titleLength, entry.title ? entry.title : "", entry.path);
            W7pReleaseEntry(heap, &entry);
            break;
        case W7P_READ_FAILED: /* the line changed nothing: go on with the next */
            fprintf(stderr, "%s:%u: %s: %.*s\n", argv[1], number + 1, failure.className, (int)failure.length, failure.message);
            status = 1;
            break;
        }
        at = stop + (stop + 1 < end && stop[0] == '\r' && stop[1] == '\n' ? 2 : 1);
    }
    W7pReaderEnd(&reader, &failure);
    FreeLibrary(dll);
    return status;
}
