// The parts of the linked-in C++ runtime that the module supplies itself, so that an
// unload leaves nothing behind. Players load and unload plug-ins many times in one process.
//
// The runtime's threads layer (winpthreads) takes a thread storage slot, thread handles,
// events and memory the first time it is used and gives none of them back when the module
// is unloaded, so every load and unload cost the host one of its ~1,088 slots. The unwinder
// and the exception allocator need only a once-flag and a few locks from it, supplied here
// on plain atomics: the linker then takes nothing from winpthreads. A multiple definition
// error at link time means that something else pulled it in again.
#include <windows.h>

#include <cstdint>

namespace {

// Rarely contended (the unwinder's registry at load and unload, the exception allocator's
// emergency pool), so waiting by giving up the processor is enough.
void Wait() { SwitchToThread(); }

}  // namespace

extern "C" {

// A lock word: 0 free, 1 taken; -1 is the runtime's static initializer, free as well.
int pthread_mutex_init(std::intptr_t* m, const void*) {
    __atomic_store_n(m, 0, __ATOMIC_RELEASE);
    return 0;
}
int pthread_mutex_destroy(std::intptr_t*) { return 0; }
int pthread_mutex_lock(std::intptr_t* m) {
    for (;;) {
        std::intptr_t seen = __atomic_load_n(m, __ATOMIC_RELAXED);
        if (seen != 1 && __atomic_compare_exchange_n(m, &seen, 1, false, __ATOMIC_ACQUIRE, __ATOMIC_RELAXED))
            return 0;
        Wait();
    }
}
int pthread_mutex_unlock(std::intptr_t* m) {
    __atomic_store_n(m, 0, __ATOMIC_RELEASE);
    return 0;
}

// 0 not run, 1 running, 2 done.
int pthread_once(long* once, void (*init)()) {
    long seen = 0;
    if (__atomic_compare_exchange_n(once, &seen, 1, false, __ATOMIC_ACQUIRE, __ATOMIC_ACQUIRE)) {
        init();
        __atomic_store_n(once, 2, __ATOMIC_RELEASE);
        return 0;
    }
    while (__atomic_load_n(once, __ATOMIC_ACQUIRE) != 2) Wait();
    return 0;
}

// The runtime keeps the exceptions being thrown and handled in a per-thread record,
// through emulated thread-local storage that needs winpthreads' keys. The exports run one
// call at a time (a call that overlaps another is refused before it runs any C++), and
// every exception is caught inside the export that threw it, so one record for the
// module is the per-thread record of whichever thread is inside it.
struct EhGlobals {
    void* caughtExceptions;
    unsigned int uncaughtExceptions;
};
EhGlobals g_ehGlobals;
EhGlobals* __cxa_get_globals() noexcept { return &g_ehGlobals; }
EhGlobals* __cxa_get_globals_fast() noexcept { return &g_ehGlobals; }

}  // extern "C"

namespace __gnu_cxx {
void __freeres();  // the runtime's: frees the exception allocator's emergency pool
}

namespace w7p {

// At unload: the runtime keeps its emergency pool until the process ends.
void ReleaseRuntime() { __gnu_cxx::__freeres(); }

}  // namespace w7p
