// Hosting BMK_PL_W7P.dll from C++: texts that count their references, the plug-in with
// its fourteen exports, and its failures as the C++ exception w7p::Failure. Everything
// here is built on include/w7p_plugin.h, whose notes on texts, calls and playlists hold.
//
// g++ and clang do not see the Windows exception that carries a failure out of the
// plug-in, so every call that may fail runs inside W7pCall, which turns it into
// w7p::Failure once the call has been left.
#pragma once

#include <cstdint>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "w7p_plugin.h"

namespace w7p {

// What the plug-in raised: the class name ("EConvertError", "EOutOfMemory") and the
// message, whole (a refused duration may hold a zero byte).
struct Failure : std::runtime_error {
    Failure(std::string className_, std::string message_)
        : std::runtime_error(className_ + ": " + message_), className(std::move(className_)), message(std::move(message_)) {}
    std::string className;
    std::string message;
};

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
    if (CallGuarded(f, failure)) throw Failure(failure.className, std::string(failure.message, failure.length));
}

// One reference to a text, released with the memory manager that made it.
class Text {
public:
    Text() noexcept = default;
    // A new text of these bytes; throws std::bad_alloc when memory runs out.
    Text(const W7pMemoryManager& memory, std::string_view bytes) : memory_(&memory) {
        if (bytes.size() > W7P_TEXT_MAX_LENGTH) throw std::bad_alloc();
        text_ = W7pNewText(&memory, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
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
// every text before the Plugin goes: the texts refer to its copy of the manager.
class Plugin {
public:
    // Throws std::runtime_error when the DLL does not load or lacks an export.
    explicit Plugin(const std::wstring& path) : module_(LoadLibraryW(path.c_str())) {
        if (!module_) throw std::runtime_error("cannot load the plug-in: " + SystemText(GetLastError()));
        record_ = W7pAdoptMemoryManager();
        if (const char* missing = W7pGetExports(module_, &exports_); missing || !record_) {
            FreeLibrary(module_);
            W7pLeaveMemoryManager(record_);
            throw std::runtime_error(missing ? std::string("the plug-in lacks the export ") + missing
                                             : std::string("the plug-in published no memory manager"));
        }
        memory_ = record_->manager;
    }
    ~Plugin() {
        FreeLibrary(module_);
        W7pLeaveMemoryManager(record_);
    }
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    const W7pExports& exports() const noexcept { return exports_; }
    const W7pMemoryManager& memory() const noexcept { return memory_; }
    Text NewText(std::string_view bytes) const { return Text(memory_, bytes); }

    void Clear() const { exports_.Clear(0); }
    void In(const Text& line, const Text& extension, bool stripExt, bool useTags) const {
        Call([&] { exports_.In(0, line.get(), extension.get(), stripExt, useTags); });
    }
    Text Path() const { return Fetch(exports_.Out_1); }
    Text Title() const { return Fetch(exports_.Out_2); }
    std::int32_t Duration() const { return exports_.Time(); }

    void SetDuration(std::int32_t duration) const { exports_.PlayLitsInfo(0, duration, 0, 0, nullptr); }
    void InSave(const Text& pathText, const Text& title, const Text& extension) const {
        Call([&] { exports_.InSave(0, pathText.get(), title.get(), extension.get()); });
    }
    Text SaveText() const { return Fetch(exports_.OutSave); }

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
    static std::string SystemText(DWORD code) {
        char text[256];
        DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                                 sizeof text, nullptr);
        while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r' || text[n - 1] == ' ' || text[n - 1] == '.')) --n;
        return n ? std::string(text, n) : "system error " + std::to_string(code);
    }
    Text Fetch(void(__stdcall* out)(W7pText*)) const {
        Text text;
        out(text.variable(memory_));
        return text;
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

}  // namespace w7p
