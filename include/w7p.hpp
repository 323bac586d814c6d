// Hosting BMK_PL_W7P.dll from C++17: texts that count their references, the plug-in with
// its fourteen exports, a reader and a writer of playlists, and every failure as the C++
// exception w7p::Failure. Everything here is built on include/w7p_plugin.h, whose notes
// on texts, calls, threads and playlists hold.
//
// g++ and clang do not see the Windows exception that carries a failure out of the
// plug-in, so every export call that may fail runs inside W7pCall, which turns it into
// w7p::Failure once the call has been left. BMK_PL_Count and BMK_PL_Time never fail.
#pragma once

#if !defined(__cplusplus) || (defined(_MSVC_LANG) ? _MSVC_LANG : __cplusplus) < 201703L
#error "w7p.hpp needs C++17 or later (g++: -std=c++17); C hosts include w7p_plugin.h."
#endif

#include <cstdint>
#include <exception>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "w7p_plugin.h"

namespace w7p {

// A failure: of the plug-in, with its class name (one of "EConvertError", "EOutOfMemory",
// "EConcurrentCall" and "Exception") and its message, whole (a refused duration may hold
// a zero byte); or of loading it, with an empty class name. line is the number, from 1,
// of the line that w7p::Reader was given, 0 for any other call.
struct Failure : std::runtime_error {
    Failure(std::string className_, std::string message_, std::size_t line_ = 0)
        : std::runtime_error(Describe(className_, message_, line_)),
          className(std::move(className_)),
          message(std::move(message_)),
          line(line_) {}
    std::string className;
    std::string message;
    std::size_t line;

private:
    static std::string Describe(const std::string& className, const std::string& message, std::size_t line) {
        return (line ? "line " + std::to_string(line) + ": " : std::string()) +
               (className.empty() ? message : className + ": " + message);
    }
};

inline Failure FailureOf(const W7pFailure& failure, std::size_t line = 0) {
    return Failure(failure.className, std::string(failure.message, failure.length), line);
}

// Runs f() inside W7pCall; true, with failure filled, when the plug-in raised. A C++
// exception from f is caught inside and thrown again here, once the frame is gone.
template <class F>
bool CallGuarded(F&& f, W7pFailure& failure) {
    struct Context {
        std::remove_reference_t<F>* f;
        std::exception_ptr error;
    } context{&f, nullptr};
    const bool failed = W7pCall(
        [](void* p) {
            auto* c = static_cast<Context*>(p);
            try {
                (*c->f)();
            } catch (...) {
                c->error = std::current_exception();
            }
        },
        &context, &failure);
    if (context.error) std::rethrow_exception(context.error);
    return failed;
}

// Runs f(); a failure of the plug-in inside it is thrown as w7p::Failure.
template <class F>
void Call(F&& f) {
    W7pFailure failure;
    if (CallGuarded(f, failure)) throw FailureOf(failure);
}

// One reference to a text, released with the memory manager that made it.
class Text {
public:
    Text() noexcept = default;
    // A new text of these bytes; throws std::bad_alloc when memory runs out.
    Text(const W7pMemoryManager& memory, std::string_view bytes) : memory_(&memory) {
        if (bytes.size() > W7P_TEXT_MAX_LENGTH) throw std::bad_alloc();
        text_ = W7pNewText(&memory, bytes.data(), bytes.size());
        if (!bytes.empty() && !text_) throw std::bad_alloc();
    }
    // Takes over a reference that the caller holds.
    static Text Adopt(const W7pMemoryManager& memory, W7pText text) noexcept {
        Text t;
        t.memory_ = &memory;
        t.text_ = text;
        return t;
    }
    Text(const Text& other) noexcept : memory_(other.memory_), text_(W7pAddRefText(other.text_)) {}
    Text(Text&& other) noexcept : memory_(other.memory_), text_(std::exchange(other.text_, nullptr)) {}
    Text& operator=(Text other) noexcept {
        std::swap(memory_, other.memory_);
        std::swap(text_, other.text_);
        return *this;
    }
    ~Text() {
        if (text_) W7pReleaseText(memory_, text_);
    }

    W7pText get() const noexcept { return text_; }
    std::uint32_t size() const noexcept { return W7pTextLength(text_); }
    bool empty() const noexcept { return text_ == nullptr; }
    std::string_view view() const noexcept { return {text_ ? text_ : "", size()}; }

    // The variable to hand an export as its out argument: it holds this reference, which
    // the export releases when it stores its own.
    W7pText* variable(const W7pMemoryManager& memory) noexcept {
        if (!text_) memory_ = &memory;
        return &text_;
    }

private:
    const W7pMemoryManager* memory_ = nullptr;
    W7pText text_ = nullptr;
};

// The plug-in, loaded from a file. Texts are allocated with the manager published at the
// shared address when it loaded: the host's, if it published one before (see
// W7pPublishMemoryManager), or else the plug-in's own (W7pAdoptMemoryManager). Release
// every text, reader and writer before the Plugin goes: they refer to its copy of the
// manager and its exports.
class Plugin {
public:
    // Loads the DLL from path, in UTF-8 or wide. Throws w7p::Failure naming the file when
    // it does not load (with the system's reason) or is not the plug-in (with the first
    // export it lacks).
    explicit Plugin(std::string_view path) : Plugin(Widen(path), std::string(path)) {}
    explicit Plugin(std::wstring_view path) : Plugin(std::wstring(path), Narrow(path)) {}
    ~Plugin() {
        FreeLibrary(module_);
        W7pLeaveMemoryManager(record_);
    }
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    const W7pExports& exports() const noexcept { return exports_; }
    const W7pMemoryManager& memory() const noexcept { return memory_; }
    Text NewText(std::string_view bytes) const { return Text(memory_, bytes); }

    void Clear() const {
        Call([&] { exports_.Clear(0); });
    }
    void In(const Text& line, const Text& extension, bool stripExt, bool useTags) const {
        Call([&] { exports_.In(0, line.get(), extension.get(), stripExt, useTags); });
    }
    Text Path() const { return Query(exports_.Out_1); }
    Text Title() const { return Query(exports_.Out_2); }
    std::int32_t Duration() const { return exports_.Time(); }

    void SetDuration(std::int32_t duration) const {
        Call([&] { exports_.PlayLitsInfo(0, duration, 0, 0, nullptr); });
    }
    void InSave(const Text& pathText, const Text& title, const Text& extension) const {
        Call([&] { exports_.InSave(0, pathText.get(), title.get(), extension.get()); });
    }
    Text SaveText() const { return Query(exports_.OutSave); }

    Text DllInfo() const { return Query(exports_.DllInfo); }
    Text About() const { return Query(exports_.About); }
    Text Info() const { return Query(exports_.Info); }
    std::uint8_t Count() const { return exports_.Count(); }
    // Stores format's mask or description in out; for a format the plug-in does not
    // answer for, out keeps its value.
    void Ext(Text& out, std::uint32_t format) const {
        Call([&] { exports_.Ext(out.variable(memory_), format); });
    }
    void ExtInfo(Text& out, std::uint32_t format) const {
        Call([&] { exports_.ExtInfo(out.variable(memory_), format); });
    }

private:
    Plugin(const std::wstring& path, const std::string& name) : module_(LoadLibraryW(path.c_str())) {
        if (!module_) throw Failure("", "cannot load " + name + ": " + SystemText(GetLastError()));
        record_ = W7pAdoptMemoryManager();
        if (const char* missing = W7pGetExports(module_, &exports_); missing || !record_) {
            FreeLibrary(module_);
            W7pLeaveMemoryManager(record_);
            throw Failure("", name + " is not the W7P plug-in: " +
                                  (missing ? std::string("it lacks the export ") + missing
                                           : std::string("it published no memory manager")));
        }
        memory_ = record_->manager;
    }
    static std::wstring Widen(std::string_view utf8) {
        std::wstring wide(utf8.size(), L'\0');
        const int n = utf8.empty() ? 0
                                   : MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                                                         static_cast<int>(utf8.size()), wide.data(),
                                                         static_cast<int>(wide.size()));
        if (n == 0 && !utf8.empty()) throw Failure("", "cannot load " + std::string(utf8) + ": the name is not UTF-8");
        wide.resize(static_cast<std::size_t>(n));
        return wide;
    }
    static std::string Narrow(std::wstring_view wide) {
        const int size = static_cast<int>(wide.size());
        std::string utf8(wide.size() * 3, '\0');
        const int n = size ? WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(),
                                                 static_cast<int>(utf8.size()), nullptr, nullptr)
                           : 0;
        utf8.resize(static_cast<std::size_t>(n));
        return utf8;
    }
    static std::string SystemText(DWORD code) {
        wchar_t text[512];
        DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                                 512, nullptr);
        while (n > 0 && (text[n - 1] == L'\n' || text[n - 1] == L'\r' || text[n - 1] == L' ' || text[n - 1] == L'.'))
            --n;
        return n ? Narrow(std::wstring_view(text, n)) : "system error " + std::to_string(code);
    }
    Text Query(void(__stdcall* query)(W7pText*)) const {
        Text text;
        Call([&] { query(text.variable(memory_)); });
        return text;
    }

    HMODULE module_;
    W7pExports exports_{};
    W7pMemoryManager memory_{};
    W7pSharedMemory* record_ = nullptr;  // adopted: left after the unload
};

// One entry of a playlist.
struct PlaylistEntry {
    std::string path;
    std::string title;  // without the space that ends a tag title
    std::int32_t duration = -1;
    bool tagged = false;  // the title and duration came from a tag line, and go back into one
};

// A playlist read line by line through the plug-in (W7pReader): path lines and tag titles
// told by address, a refused line thrown with its number while the next one reads on. The
// plug-in holds one playlist at a time, which the start of a Reader or a Writer empties:
// read a playlist to its end before saving one.
class Reader {
public:
    // For a W7P file: stripExt off (titles made from a whole file name), useTags on.
    explicit Reader(const Plugin& plugin, bool stripExt = false, bool useTags = true,
                    const char* extension = ".W7P") {
        W7pFailure failure;
        if (!W7pReaderStart(&reader_, &plugin.exports(), &plugin.memory(), extension, stripExt, useTags, &failure))
            throw FailureOf(failure);
    }
    // Ends the playlist; a refused BMK_PL_Clear is let go, since the next start clears.
    ~Reader() {
        W7pFailure failure;
        W7pReaderEnd(&reader_, &failure);
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // The entry that the next line of the file makes, if any. The line may end in its
    // line break (CR LF, LF or CR), which is no part of it. A line the plug-in refuses is
    // thrown as w7p::Failure with its number and changes nothing.
    std::optional<PlaylistEntry> Read(std::string_view line) {
        if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        ++line_;
        W7pEntry e;
        W7pFailure failure;
        switch (W7pReadLine(&reader_, line.data(), line.size(), &e, &failure)) {
        case W7P_READ_FAILED:
            throw FailureOf(failure, line_);
        case W7P_READ_ENTRY: {
            PlaylistEntry entry;
            try {
                entry = {std::string(e.path, W7pTextLength(e.path)),
                         e.title ? std::string(e.title, e.titleLength) : std::string(), e.duration, e.tagged != 0};
            } catch (...) {
                W7pReleaseEntry(reader_.memory, &e);
                throw;
            }
            W7pReleaseEntry(reader_.memory, &e);
            return entry;
        }
        default:
            return std::nullopt;
        }
    }
    // The number of lines read so far.
    std::size_t line() const noexcept { return line_; }

private:
    W7pReader reader_;
    std::size_t line_ = 0;
};

// A playlist saved entry by entry through the plug-in (W7pWriter).
class Writer {
public:
    explicit Writer(const Plugin& plugin, const char* extension = ".W7P") : plugin_(plugin) {
        W7pFailure failure;
        if (!W7pWriterStart(&writer_, &plugin.exports(), &plugin.memory(), extension, &failure))
            throw FailureOf(failure);
    }
    ~Writer() {
        if (!finished_) {
            W7pText text = nullptr;
            W7pFailure failure;
            W7pWriterFinish(&writer_, &text, &failure);
            W7pReleaseText(&plugin_.memory(), text);
        }
    }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // Saves the entry (its path with CR LF after it, a tagged one with its tag line).
    // Returns nullptr, or why W7P cannot hold the entry, which is then not saved; a
    // failure of the plug-in is thrown.
    const char* Write(const PlaylistEntry& entry) {
        const char* problem = nullptr;
        W7pFailure failure;
        if (W7pWriteEntry(&writer_, entry.path.data(), entry.path.size(), entry.title.data(), entry.title.size(),
                          entry.tagged, entry.duration, &problem, &failure) == W7P_SAVE_FAILED)
            throw FailureOf(failure);
        return problem;
    }
    // The whole text to write to the file; the plug-in's is emptied, and the writer done.
    Text Finish() {
        W7pText text = nullptr;
        W7pFailure failure;
        finished_ = true;
        if (!W7pWriterFinish(&writer_, &text, &failure)) throw FailureOf(failure);
        return Text::Adopt(plugin_.memory(), text);
    }

private:
    const Plugin& plugin_;
    W7pWriter writer_;
    bool finished_ = false;
};

}  // namespace w7p
