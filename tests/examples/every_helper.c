/* Every helper of the public headers in use, for the compilers' warnings: compiled as C99
   and as C++17 (which adds w7p.hpp) under strict flags by check_headers.py, never run. */
#include "w7p_plugin.h"
#ifdef __cplusplus
#include "w7p.hpp"
#endif

/* Calls the C helpers one after another and, in a C++ build, the w7p.hpp wrappers as well, so that
   the strict flags judge each of them at a real call. One heap manager is passed to the calls that
   make or release texts and entries, and what those calls hand out goes back through the matching
   release. Results that nothing else needs are summed into the return value, so that they do not
   count as unused. */
int UseEveryHelper(const char* file);

int UseEveryHelper(const char* file) {
    const W7pMemoryManager* heap = W7pProcessHeapManager();
    W7pSharedMemory* published = W7pPublishMemoryManager(heap);
    HMODULE dll = LoadLibraryA(file);
    W7pExports x;
    W7pReader reader;
    W7pWriter writer;
    W7pEntry entry;
    W7pFailure failure;
    W7pRange ranges[2] = {{"a", 1}, {"b", 1}};
    W7pText text = W7pJoinTexts(heap, ranges, 2), saved = NULL;
    const char* problem = NULL;
    int result = 0;
    /* The short circuit keeps W7pGetExports from being handed a module that did not load; a
       nonzero answer ends the run before x is used. */
    if (!dll || W7pGetExports(dll, &x)) return 1;
    /* The added reference is given back at once, so text stays valid for the reader below and for
       its own release near the end. */
    W7pReleaseText(heap, W7pAddRefText(text));
    if (W7pReaderStart(&reader, &x, heap, ".W7P", 0, 1, &failure) &&
        W7pReadLine(&reader, text, W7pTextLength(text), &entry, &failure) == W7P_READ_ENTRY)
        W7pReleaseEntry(heap, &entry);
    result += W7pReaderEnd(&reader, &failure);
    if (W7pWriterStart(&writer, &x, heap, ".W7P", &failure))
        result += W7pWriteEntry(&writer, "C:\\a.mp3", 8, "a", 1, 1, 5, &problem, &failure);
    result += W7pWriterFinish(&writer, &saved, &failure);
    W7pReleaseText(heap, saved);
    W7pReleaseText(heap, text);
    FreeLibrary(dll);
    W7pLeaveMemoryManager(W7pAdoptMemoryManager());
    W7pWithdrawMemoryManager(published);
#ifdef __cplusplus
    /* One path is narrow and one wide, so that both ways to construct a Plugin are compiled. */
    const w7p::Plugin plugin(file), wide(L"BMK_PL_W7P.dll");
    w7p::Text t = plugin.NewText("x"), copy = t;
    plugin.Clear();
    plugin.In(t, plugin.NewText(".W7P"), false, true);
    result += static_cast<int>(plugin.Path().size() + plugin.Title().size()) + plugin.Duration();
    plugin.SetDuration(5);
    plugin.InSave(t, copy, t);
    result += static_cast<int>(plugin.SaveText().view().size() + plugin.DllInfo().size() + plugin.About().size() +
                               plugin.Info().size()) + plugin.Count();
    plugin.Ext(t, 1);
    plugin.ExtInfo(copy, 1);
    w7p::Reader lines(plugin, false, true);
    if (std::optional<w7p::PlaylistEntry> e = lines.Read("C:\\a.mp3\r\n")) {
        w7p::Writer entries(plugin);
        if (!entries.Write(*e)) result += static_cast<int>(entries.Finish().size() + lines.line());
    }
    w7p::Call([&] { x.Clear(0); });
#endif
    return result;
}
