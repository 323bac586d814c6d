/* The smallest host of BMK_PL_W7P.dll: reads a W7P playlist and prints its entries.
   Build: i686-w64-mingw32-gcc -I../include minimal_host.c -o minimal_host.exe */
#include <windows.h>
#include <stdio.h>
#include "w7p_plugin.h"

static void* __stdcall Alloc(uint32_t n) { return HeapAlloc(GetProcessHeap(), 0, n); }
static void __stdcall Free(void* p) { if (p) HeapFree(GetProcessHeap(), 0, p); }
static void* __stdcall Resize(void* p, uint32_t n) { return p ? HeapReAlloc(GetProcessHeap(), 0, p, n) : Alloc(n); }
static const W7pMemoryManager heap = {Alloc, Free, Resize};
#define EXPORT(type, name) type name = (type)(void*)GetProcAddress(dll, #name)

int main(int argc, char** argv) {
    char line[4096];
    FILE* file = argc == 2 ? fopen(argv[1], "rb") : NULL;
    W7pPublishMemoryManager(&heap); /* before the plug-in loads */
    HMODULE dll = LoadLibraryA("BMK_PL_W7P.dll");
    if (!file || !dll) return fprintf(stderr, "usage: minimal_host FILE.w7p (BMK_PL_W7P.dll beside it)\n"), 2;
    EXPORT(BMK_PL_Clear_fn, BMK_PL_Clear); EXPORT(BMK_PL_In_fn, BMK_PL_In); EXPORT(BMK_PL_Time_fn, BMK_PL_Time);
    EXPORT(BMK_PL_Out_1_fn, BMK_PL_Out_1); EXPORT(BMK_PL_Out_2_fn, BMK_PL_Out_2);
    W7pText ext = W7pNewText(&heap, ".W7P", 4), path = NULL, title = NULL;
    BMK_PL_Clear(0);
    while (fgets(line, sizeof line, file)) {
        W7pText text = W7pNewText(&heap, line, (uint32_t)strcspn(line, "\r\n")); /* the line without its break */
        BMK_PL_In(0, text, ext, 0, 1); /* a duration that is no number raises W7P_EXCEPTION_CODE; see README */
        BMK_PL_Out_1(&path);
        if (text && path == text) { /* the plug-in hands back the very text of a path line */
            BMK_PL_Out_2(&title);
            printf("%d\t%s\t%s\n", BMK_PL_Time(), title ? title : "", path);
        }
        W7pReleaseText(&heap, text);
    }
    W7pReleaseText(&heap, path); W7pReleaseText(&heap, title); W7pReleaseText(&heap, ext);
    FreeLibrary(dll);
    return 0;
}
