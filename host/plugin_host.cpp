#include "plugin_host.h"

namespace w7p::host {
namespace {

void* SehChain() {
    void* head;
    __asm__ volatile("movl %%fs:0, %0" : "=r"(head));
    return head;
}
void SetSehChain(void* head) { __asm__ volatile("movl %0, %%fs:0" : : "r"(head) : "memory"); }

// An exception frame of our own on the thread's chain: the dispatcher hands its address to
// the handler, which finds everything there. No thread-local storage, nothing to set up
// once; the cost of a guarded call is a few stores.
struct GuardFrame {
    EXCEPTION_REGISTRATION_RECORD record;  // first, so that the frame's address is the record's
    void* jump[5];
    Failure failure;
};

EXCEPTION_DISPOSITION NTAPI OnException(EXCEPTION_RECORD* r, void* establisher, CONTEXT*, void*) {
    if (r->ExceptionCode != W7P_EXCEPTION_CODE || r->NumberParameters < 2 || IS_UNWINDING(r->ExceptionFlags))
        return ExceptionContinueSearch;
    auto* frame = static_cast<GuardFrame*>(establisher);
    auto text = [](ULONG_PTR p) { return p ? std::string(reinterpret_cast<const char*>(p)) : std::string(); };
    frame->failure.className = text(r->ExceptionInformation[0]);
    frame->failure.message = r->NumberParameters >= 3 && r->ExceptionInformation[1]
                                 ? std::string(reinterpret_cast<const char*>(r->ExceptionInformation[1]),
                                               r->ExceptionInformation[2])
                                 : text(r->ExceptionInformation[1]);
    // The plug-in raised from its outermost frame with nothing left to release, so the
    // frames between here and the guard can simply be abandoned.
    __builtin_longjmp(frame->jump, 1);
}

W7pMemoryManager g_published{};
W7pSharedMemory* g_record = nullptr;

void* HostAlloc(std::uint32_t size) { return g_published.Alloc(size); }
void HostFree(void* block) { g_published.Free(block); }
void* HostRealloc(void* block, std::uint32_t size) { return g_published.Realloc(block, size); }

void* __stdcall HeapAllocFn(uint32_t size) { return HeapAlloc(GetProcessHeap(), 0, size); }
void __stdcall HeapFreeFn(void* block) {
    if (block) HeapFree(GetProcessHeap(), 0, block);
}
void* __stdcall HeapReallocFn(void* block, uint32_t size) {
    return block ? HeapReAlloc(GetProcessHeap(), 0, block, size) : HeapAlloc(GetProcessHeap(), 0, size);
}

std::wstring Wide(const std::string& ansi) {
    const int size = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), wide.data(), size);
    return wide;
}

// Lends out's reference to the export as the host's variable, then takes back whatever
// the variable holds afterwards: the new text, or on failure the old one.
template <class Call>
std::optional<Failure> IntoVariable(HostString& out, Call call) {
    W7pText variable = out.Detach();
    std::optional<Failure> failure = Catching([&] { call(&variable); });
    out = HostString::Adopt(variable);
    return failure;
}

}  // namespace

// The system's text for code in codePage, with the file name in place of the "%1" that
// some texts hold.
std::string SystemErrorText(DWORD code, std::wstring_view name, UINT codePage) {
    WCHAR buffer[512];
    DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, buffer,
                             512, nullptr);
    while (n > 0 && (buffer[n - 1] == L'\n' || buffer[n - 1] == L'\r' || buffer[n - 1] == L' ' || buffer[n - 1] == L'.')) {
        --n;
    }
    if (n == 0) return "error " + std::to_string(code);
    std::wstring text(buffer, n);
    for (std::size_t at = text.find(L"%1"); at != std::wstring::npos; at = text.find(L"%1", at + name.size())) {
        text.replace(at, 2, name);
    }
    const int size = WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                         nullptr);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size, nullptr, nullptr);
    return bytes;
}

__attribute__((noinline)) std::optional<Failure> CatchPluginFailure(void (*fn)(void* context), void* context) {
    GuardFrame frame{};
    frame.record.Next = static_cast<EXCEPTION_REGISTRATION_RECORD*>(SehChain());
    frame.record.Handler = OnException;
    // Off the chain again on every way out: a return, the jump back below, a C++ exception.
    struct Unlink {
        void* next;
        ~Unlink() { SetSehChain(next); }
    } unlink{frame.record.Next};
    if (__builtin_setjmp(frame.jump) == 0) {
        SetSehChain(&frame.record);
        fn(context);
        return std::nullopt;
    }
    return std::move(frame.failure);
}

const W7pMemoryManager& ProcessHeapManager() {
    static const W7pMemoryManager manager{HeapAllocFn, HeapFreeFn, HeapReallocFn};
    return manager;
}

bool PublishManager(const W7pMemoryManager& manager) {
    W7pSharedMemory* record = W7pPublishMemoryManager(&manager);
    if (!record) return false;
    g_record = record;
    g_published = manager;
    SetMemoryManager({HostAlloc, HostFree, HostRealloc});
    return true;
}

void WithdrawManager() {
    W7pWithdrawMemoryManager(g_record);
    g_record = nullptr;
}

std::unique_ptr<Plugin> Plugin::Load(const std::string& path, std::string* error) {
    HMODULE module = LoadLibraryA(path.c_str());
    if (!module) {
        if (error) *error = "cannot load " + path + ": " + SystemErrorText(GetLastError(), Wide(path), CP_ACP);
        return nullptr;
    }
    return std::unique_ptr<Plugin>(new Plugin(module));
}

std::unique_ptr<Plugin> Plugin::Load(const std::wstring& path, std::string* error) {
    HMODULE module = LoadLibraryW(path.c_str());
    if (!module) {
        if (error) *error = SystemErrorText(GetLastError(), path, CP_UTF8);
        return nullptr;
    }
    return std::unique_ptr<Plugin>(new Plugin(module));
}

Plugin::Plugin(HMODULE module) : module_(module) {
    auto get = [&](auto& slot, const char* name) {
        slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(
            reinterpret_cast<void*>(GetProcAddress(module_, name)));
    };
    get(exports_.Time, "BMK_PL_Time");
    get(exports_.PlayLitsInfo, "BMK_PL_PlayLitsInfo");
    get(exports_.DllInfo, "BMK_PL_DllInfo");
    get(exports_.OutSave, "BMK_PL_OutSave");
    get(exports_.InSave, "BMK_PL_InSave");
    get(exports_.Ext, "BMK_PL_Ext");
    get(exports_.About, "BMK_PL_About");
    get(exports_.Count, "BMK_PL_Count");
    get(exports_.ExtInfo, "BMK_PL_ExtInfo");
    get(exports_.Info, "BMK_PL_Info");
    get(exports_.Clear, "BMK_PL_Clear");
    get(exports_.Out_2, "BMK_PL_Out_2");
    get(exports_.Out_1, "BMK_PL_Out_1");
    get(exports_.In, "BMK_PL_In");
}

Plugin::~Plugin() { FreeLibrary(module_); }

HostString Plugin::Fetch(void(__stdcall* out)(W7pText*)) {
    W7pText text = nullptr;
    out(&text);
    return HostString::Adopt(text);
}

std::optional<Failure> Plugin::In(const HostString& line, const HostString& extension, bool stripExt, bool useTags) {
    return Catching([&] { exports_.In(0, line.chars(), extension.chars(), stripExt, useTags); });
}

std::optional<Failure> Plugin::InSave(const HostString& pathText, const HostString& title,
                                      const HostString& extension) {
    return Catching([&] { exports_.InSave(0, pathText.chars(), title.chars(), extension.chars()); });
}

std::optional<Failure> Plugin::DllInfo(HostString& out) const { return IntoVariable(out, exports_.DllInfo); }
std::optional<Failure> Plugin::About(HostString& out) const { return IntoVariable(out, exports_.About); }
std::optional<Failure> Plugin::Info(HostString& out) const { return IntoVariable(out, exports_.Info); }

std::optional<Failure> Plugin::Ext(HostString& out, std::uint8_t format) const {
    return IntoVariable(out, [&](W7pText* variable) { exports_.Ext(variable, format); });
}

std::optional<Failure> Plugin::ExtInfo(HostString& out, std::uint8_t format) const {
    return IntoVariable(out, [&](W7pText* variable) { exports_.ExtInfo(variable, format); });
}

std::string ProgramFolder() {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path, n);
    return folder.substr(0, folder.find_last_of("\\/") + 1);
}

}  // namespace w7p::host
