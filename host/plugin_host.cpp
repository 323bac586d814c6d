/*
 * Loads a plug-in library, calls its exports and reads or writes playlists through them. Texts
 * cross the border as bare W7pText references: a HostString lends or adopts each one, so that it
 * has one owner at a time. Calls that can fail run under a guard that turns a failure into a
 * value; starting a reader or writer throws instead. The published memory manager is shared state,
 * kept here because the manager functions take no context.
 */
#include "host/plugin_host.h"

namespace w7p::host {
namespace {

W7pMemoryManager g_published{};
W7pSharedMemory* g_record = nullptr;

void* HostAlloc(std::uint32_t size) { return g_published.Alloc(size); }
void HostFree(void* block) { g_published.Free(block); }
void* HostRealloc(void* block, std::uint32_t size) { return g_published.Realloc(block, size); }

// The manager of the host's own texts, whichever the core uses, in the header's form.
void* __stdcall TextAlloc(uint32_t size) { return CurrentMemoryManager().alloc(size); }
void __stdcall TextFree(void* block) { CurrentMemoryManager().free(block); }
void* __stdcall TextRealloc(void* block, uint32_t size) { return CurrentMemoryManager().realloc(block, size); }
// Looks up the current manager at each call, so a block must be freed while the manager that
// allocated it is still the current one.
const W7pMemoryManager kTextManager{TextAlloc, TextFree, TextRealloc};

// A playlist that could not be started: W7P's helpers refuse only when memory runs out or
// another thread's call overlaps.
[[noreturn]] void ThrowStartFailure(const W7pFailure& f) {
    if (std::string_view(f.className) == "EOutOfMemory") throw OutOfMemoryError{};
    throw std::runtime_error(std::string(f.className) + ": " + std::string(f.message, f.length));
}

// Checks before narrowing, so the cast cannot cut a length; a text too long counts as memory
// running out.
std::uint32_t Length32(std::string_view text) {
    if (text.size() > W7P_TEXT_MAX_LENGTH) throw OutOfMemoryError{};
    return static_cast<std::uint32_t>(text.size());
}

// Lends out's reference to the export as the host's variable, then takes back whatever
// the variable holds afterwards: the new text, or on failure the old one.
template <class Query>
std::optional<Failure> IntoVariable(HostString& out, Query call) {
    // Detach leaves out without its reference, so the export may release or replace the text
    // without a second owner freeing it again. Catching returns a failure as a value, so the
    // adoption below also happens after a failed call.
    W7pText variable = out.Detach();
    std::optional<Failure> failure = Catching([&] { call(&variable); });
    out = HostString::Adopt(variable);
    return failure;
}

}  // namespace

static_assert(W7P_TEXT_MAX_LENGTH == kMaxTextLength, "one longest text for the header and the core");

std::string SystemErrorText(DWORD code, std::wstring_view name) {
    WCHAR buffer[512];
    // No arguments are passed, so inserts are ignored and a %1 stays in the message for the loop
    // below to fill in.
    DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, buffer,
                             512, nullptr);
    // "Access is denied.\r\n" becomes "Access is denied", ready to stand inside a longer sentence.
    while (n > 0 && (buffer[n - 1] == L'\n' || buffer[n - 1] == L'\r' || buffer[n - 1] == L' ' || buffer[n - 1] == L'.')) {
        --n;
    }
    if (n == 0) return "error " + std::to_string(code);
    std::wstring text(buffer, n);
    // Searching goes on behind the inserted name: a name that itself holds %1 would otherwise be
    // replaced within itself without end.
    for (std::size_t at = text.find(L"%1"); at != std::wstring::npos; at = text.find(L"%1", at + name.size())) {
        text.replace(at, 2, name);
    }
    // The first call only measures. With an explicit length no closing zero is counted, so size is
    // exactly the bytes of the text.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                         nullptr);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size, nullptr, nullptr);
    return bytes;
}

std::optional<Failure> CatchPluginFailure(void (*fn)(void* context), void* context) {
    W7pFailure failure;
    if (!CallGuarded([&] { fn(context); }, failure)) return std::nullopt;
    return Failure{failure.className, std::string(failure.message, failure.length)};
}

const W7pMemoryManager& ProcessHeapManager() { return *W7pProcessHeapManager(); }

bool PublishManager(const W7pMemoryManager& manager) {
    W7pSharedMemory* record = W7pPublishMemoryManager(&manager);
    if (!record) return false;
    g_record = record;
    // Must be set before SetMemoryManager, as the Host functions call through this copy. A refused
    // publication returns earlier and leaves both globals and the core's manager as they were.
    g_published = manager;
    SetMemoryManager({HostAlloc, HostFree, HostRealloc});
    return true;
}

// Ends only the publication: g_published and the core's manager stay, so texts still held by the
// host can be freed afterwards.
void WithdrawManager() {
    W7pWithdrawMemoryManager(g_record);
    g_record = nullptr;
}

std::unique_ptr<Plugin> Plugin::Load(const std::wstring& path, std::string* error) {
    HMODULE module = LoadLibraryW(path.c_str());
    if (!module) {
        if (error) *error = SystemErrorText(GetLastError(), path);
        return nullptr;
    }
    W7pExports exports;
    if (const char* missing = W7pGetExports(module, &exports)) {
        FreeLibrary(module);
        if (error) *error = std::string("it lacks the export ") + missing;
        return nullptr;
    }
    return std::unique_ptr<Plugin>(new Plugin(module, exports));
}

// The exports may be unmapped here, so nothing may call them through this object's table
// afterwards.
Plugin::~Plugin() { FreeLibrary(module_); }

// Calls the export without Catching, so a failure is not turned into a value here, unlike in the
// methods below.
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

PlaylistReader::PlaylistReader(const Plugin& plugin, std::string_view extension, bool stripExt, bool useTags) {
    // A string_view need not end in a zero byte, which c_str() guarantees. If the start fails, the
    // constructor throws and the destructor, with its W7pReaderEnd, does not run.
    const std::string ext(extension);
    W7pFailure f;
    if (!W7pReaderStart(&reader_, &plugin.raw(), &kTextManager, ext.c_str(), stripExt, useTags, &f))
        ThrowStartFailure(f);
}

PlaylistReader::~PlaylistReader() {
    W7pFailure f;
    W7pReaderEnd(&reader_, &f);
}

// Sets entry only for Line::Entry and failure only for Line::Failed; otherwise both keep what they
// held before.
PlaylistReader::Line PlaylistReader::Read(std::string_view line, ReadEntry& entry, Failure& failure) {
    W7pEntry e;
    W7pFailure f;
    switch (W7pReadLine(&reader_, line.data(), Length32(line), &e, &f)) {
    case W7P_READ_ENTRY:
        entry = {HostString::Adopt(e.path), HostString::Adopt(e.title), e.titleLength, e.duration, e.tagged != 0};
        return Line::Entry;
    case W7P_READ_TAG:
        return Line::Tag;
    case W7P_READ_FAILED:
        failure = {f.className, std::string(f.message, f.length)};
        return Line::Failed;
    default:
        return Line::Other;
    }
}

PlaylistWriter::PlaylistWriter(const Plugin& plugin, std::string_view extension) {
    const std::string ext(extension);
    W7pFailure f;
    if (!W7pWriterStart(&writer_, &plugin.raw(), &kTextManager, ext.c_str(), &f)) ThrowStartFailure(f);
}

PlaylistWriter::~PlaylistWriter() {
    // A writer dropped early is still ended; the text it yields is released with the temporary
    // HostString.
    if (!finished_) Finish();
}

// Leaves failure untouched unless the save failed, so the caller should pass it in empty. The
// problem is separate from it and stays null unless W7pWriteEntry sets one.
const char* PlaylistWriter::Save(std::string_view path, std::string_view title, bool tagged, std::int32_t duration,
                                 std::optional<Failure>& failure) {
    const char* problem = nullptr;
    W7pFailure f;
    if (W7pWriteEntry(&writer_, path.data(), Length32(path), title.data(), Length32(title), tagged, duration, &problem,
                      &f) == W7P_SAVE_FAILED) {
        failure = Failure{f.className, std::string(f.message, f.length)};
    }
    return problem;
}

HostString PlaylistWriter::Finish() {
    W7pText text = nullptr;
    W7pFailure f;
    // Set ahead of the call so that the destructor does not end the writer a second time.
    finished_ = true;
    W7pWriterFinish(&writer_, &text, &f);
    return HostString::Adopt(text);
}

std::wstring ModulePath(HMODULE module) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        // A name that does not fit comes back cut to the buffer, with its full size.
        const DWORD n = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
        // With a buffer of 260, a path of 259 characters returns 259 and fits; a longer one
        // returns 260, and the buffer doubles to 520. An error returns 0 and so gives an empty
        // path.
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

std::wstring ProgramFolder() {
    const std::wstring path = ModulePath(nullptr);
    // Keeps the separator: in C:\w7p\host.exe the last one is at index 6, so 7 characters remain,
    // C:\w7p\. Without any separator, npos + 1 wraps to 0 and the folder is empty.
    return path.substr(0, path.find_last_of(L"\\/") + 1);
}

}  // namespace w7p::host
