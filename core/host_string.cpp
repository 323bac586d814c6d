/*
 * Builds and grows the counted texts, taking each block from one module-wide memory manager. Join
 * sizes its pieces first, allocates once through AllocateText and then fills the block; Copy is a
 * Join of one piece. Append extends a text in its own block while nobody shares it, and otherwise
 * copies it to a fresh one. A manager has to be set before the first text is allocated, since a
 * block goes back through whichever manager is in force when it is freed.
 */
#include "core/host_string.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace w7p {
namespace {

void* MallocAlloc(std::uint32_t size) { return std::malloc(size); }
void MallocFree(void* block) { std::free(block); }
void* MallocRealloc(void* block, std::uint32_t size) { return std::realloc(block, size); }

MemoryManager g_manager{MallocAlloc, MallocFree, MallocRealloc};

char* AllocateText(std::uint64_t capacity) {
    // Compared in 64 bits before the size is narrowed. At the limit the block takes 8 + 2147483638
    // + 1 = 2147483647 bytes, the largest signed 32-bit value.
    if (capacity > kMaxTextLength) throw OutOfMemoryError{};
    void* block = g_manager.alloc(static_cast<std::uint32_t>(kHeaderSize + capacity + 1));
    if (!block) throw OutOfMemoryError{};
    auto* header = static_cast<StringHeader*>(block);
    header->refCount = 1;
    header->length = 0;
    return reinterpret_cast<char*>(header + 1);
}

}  // namespace

void SetMemoryManager(const MemoryManager& manager) { g_manager = manager; }
const MemoryManager& CurrentMemoryManager() { return g_manager; }

void FreeText(StringHeader* header) noexcept { g_manager.free(header); }

HostString HostString::Copy(const char* bytes, std::size_t n) { return Join({std::string_view(bytes, n)}); }

HostString HostString::Join(std::initializer_list<std::string_view> pieces) {
    std::uint64_t n = 0;
    for (std::string_view p : pieces) n += p.size();
    // Nothing to hold means the null text, so no block of length 0 is made here.
    if (n == 0) return {};
    char* chars = AllocateText(n);
    char* out = chars;
    for (std::string_view p : pieces) {
        // An empty view may carry a null pointer, which memcpy must not be given even for zero
        // bytes.
        if (!p.empty()) std::memcpy(out, p.data(), p.size());
        out += p.size();
    }
    *out = 0;
    HeaderOf(chars)->length = static_cast<std::int32_t>(n);
    return Adopt(chars);
}

// The pieces must not view text's own characters, since growing may free the block they point
// into.
void Append(HostString& text, std::uint32_t& capacity, std::initializer_list<std::string_view> pieces) {
    std::uint64_t added = 0;
    for (std::string_view p : pieces) added += p.size();
    if (added == 0) return;
    const std::uint32_t length = text.size();
    const std::uint64_t needed = length + added;
    if (needed > kMaxTextLength) throw OutOfMemoryError{};

    char* chars = text.chars();
    // A constant's count of -1 fails this test too, so it is copied and never written to.
    const bool alone = chars && text.refCount() == 1;
    if (!alone || needed > capacity) {
        // Half again as much room: linear total copying, and the peak while a block
        // is copied stays within two and a half times the text.
        std::uint64_t room = std::max<std::uint64_t>(needed, std::uint64_t{length} + length / 2);
        room = std::max<std::uint64_t>(room, 64);
        room = std::min<std::uint64_t>(room, kMaxTextLength);
        if (alone) {
            // Nobody else sees the block, so the manager may grow it where it stands
            // instead of copying; a failed realloc leaves it as it was.
            void* grown = g_manager.realloc(HeaderOf(chars), static_cast<std::uint32_t>(kHeaderSize + room + 1));
            if (!grown) throw OutOfMemoryError{};
            // The old address may be gone after realloc, so it is let go without a release;
            // assigning over it would touch a freed block.
            text.Detach();
            chars = reinterpret_cast<char*>(static_cast<StringHeader*>(grown) + 1);
            text = HostString::Adopt(chars);
        } else {
            char* fresh = AllocateText(room);
            if (length) std::memcpy(fresh, text.chars(), length);
            HeaderOf(fresh)->length = static_cast<std::int32_t>(length);
            // The old reference is dropped only here, after its characters have been copied.
            text = HostString::Adopt(fresh);
            chars = fresh;
        }
        capacity = static_cast<std::uint32_t>(room);
    }
    char* out = chars + length;
    for (std::string_view p : pieces) {
        if (!p.empty()) std::memcpy(out, p.data(), p.size());
        out += p.size();
    }
    *out = 0;
    HeaderOf(chars)->length = static_cast<std::int32_t>(needed);
}

}  // namespace w7p
