#pragma once
// The host's reference-counted 8-bit text. A HostString value is one reference:
// the address of the first character, null for the empty text. In front of the
// characters stand a 32-bit signed reference count (-1 marks a constant that is
// never counted or freed) and the 32-bit length; a zero byte follows them.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace w7p {

// Every text is allocated and freed through the memory manager in force, so the
// core never cares whose heap it is. alloc and realloc return null on failure;
// a failed realloc leaves the block as it was.
struct MemoryManager {
    void* (*alloc)(std::uint32_t size);
    void (*free)(void* block);
    void* (*realloc)(void* block, std::uint32_t size);
};
void SetMemoryManager(const MemoryManager& manager);
const MemoryManager& CurrentMemoryManager();

// Thrown by the core when a text cannot be allocated or would not fit a 32-bit length.
struct OutOfMemoryError {};

struct StringHeader {
    std::int32_t refCount;
    std::int32_t length;
};
constexpr std::uint32_t kHeaderSize = sizeof(StringHeader);
// The longest text whose block size still fits a signed 32-bit length.
constexpr std::uint32_t kMaxTextLength = 0x7FFFFFFFu - kHeaderSize - 1;

inline StringHeader* HeaderOf(char* chars) { return reinterpret_cast<StringHeader*>(chars) - 1; }
inline const StringHeader* HeaderOf(const char* chars) { return reinterpret_cast<const StringHeader*>(chars) - 1; }

// The characters of a text, without taking a reference: null is the empty text.
inline std::string_view ViewOf(const char* chars) noexcept {
    return chars ? std::string_view(chars, static_cast<std::uint32_t>(HeaderOf(chars)->length)) : std::string_view("");
}

// Gives the block of a text whose last reference has gone back to the memory manager.
void FreeText(StringHeader* header) noexcept;

// Inline, as every text handed across costs a few of these. The caller always holds a
// reference of its own; when the count is 1 that is the only one, so no other thread can
// change the count: it is written without a locked instruction, which is most of what a
// count change costs.

// Adds one reference (constants stay uncounted). Null is left alone.
inline void AddRef(char* chars) noexcept {
    if (!chars) return;
    StringHeader* h = HeaderOf(chars);
    const std::int32_t count = __atomic_load_n(&h->refCount, __ATOMIC_ACQUIRE);
    if (count < 0) return;
    if (count == 1)
        __atomic_store_n(&h->refCount, 2, __ATOMIC_RELAXED);
    else
        __atomic_add_fetch(&h->refCount, 1, __ATOMIC_RELAXED);
}
// Drops one reference and frees the text when it was the last. Null and constants are left alone.
inline void ReleaseRef(char* chars) noexcept {
    if (!chars) return;
    StringHeader* h = HeaderOf(chars);
    const std::int32_t count = __atomic_load_n(&h->refCount, __ATOMIC_ACQUIRE);
    if (count < 0) return;
    if (count == 1 || __atomic_sub_fetch(&h->refCount, 1, __ATOMIC_ACQ_REL) == 0) FreeText(h);
}

class HostString {
public:
    HostString() noexcept = default;
    HostString(const HostString& other) noexcept : chars_(other.chars_) { AddRef(chars_); }
    HostString(HostString&& other) noexcept : chars_(other.chars_) { other.chars_ = nullptr; }
    HostString& operator=(HostString other) noexcept { Swap(other); return *this; }
    ~HostString() { ReleaseRef(chars_); }

    // A new text with a count of 1 holding these bytes; the empty text for n == 0.
    static HostString Copy(const char* bytes, std::size_t n);
    static HostString Copy(std::string_view bytes) { return Copy(bytes.data(), bytes.size()); }
    // A new text of exactly the pieces one after another.
    static HostString Join(std::initializer_list<std::string_view> pieces);
    // Takes over a reference that the caller already holds.
    static HostString Adopt(char* chars) noexcept { HostString s; s.chars_ = chars; return s; }
    // Adds a reference of our own to a text someone else holds.
    static HostString Share(char* chars) noexcept { AddRef(chars); return Adopt(chars); }

    // A reference fit to keep past the call that lent this text: a constant may live in
    // memory its owner reuses or unloads, so it is copied; any other text is shared.
    // A text of length 0 is the empty text, whatever pointer it came with.
    HostString Keep() const { return size() == 0 ? HostString() : refCount() < 0 ? Copy(view()) : *this; }

    // Gives the reference away: the caller now owns it and this value is empty.
    char* Detach() noexcept { char* c = chars_; chars_ = nullptr; return c; }
    void Swap(HostString& other) noexcept { char* c = chars_; chars_ = other.chars_; other.chars_ = c; }

    char* chars() const noexcept { return chars_; }
    std::uint32_t size() const noexcept { return chars_ ? static_cast<std::uint32_t>(HeaderOf(chars_)->length) : 0; }
    bool empty() const noexcept { return chars_ == nullptr; }
    std::string_view view() const noexcept { return ViewOf(chars_); }
    std::int32_t refCount() const noexcept {
        return chars_ ? __atomic_load_n(&HeaderOf(chars_)->refCount, __ATOMIC_ACQUIRE) : 0;
    }

private:
    char* chars_ = nullptr;
};

// Appends the pieces to text as one step: either all of them land or, when memory
// runs out, text is exactly as before. While text holds the only reference to its
// characters they grow in place inside capacity (the room for characters that its
// block has); otherwise the text first gets a copy of its own. Growth is geometric,
// so a run of appends costs time linear in the final length.
void Append(HostString& text, std::uint32_t& capacity, std::initializer_list<std::string_view> pieces);

}  // namespace w7p
