// The comparison of names on disk against a reference built on ICU instead of utf8proc and
// the table built in: each name's key is its decomposed form, upper-cased character by
// character (the simple mapping, in the Basic Multilingual Plane) and composed again; a name
// that is not UTF-8 keys as its bytes. The input is two
// names, split at its first zero byte; looked up over a folder holding the first, the second
// is found, respelled or missing just as the reference keys say.
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <string>

#include "disk/listed_folders.h"
#include "disk/resolver.h"
#include "formats/utf8.h"
#include "fuzz/reference.h"

using namespace w7p;
using namespace w7p::disk;
using namespace w7p::fuzz;

namespace {

std::string ReferenceKey(const std::string& name) {
    if (!IsUtf8(name)) return name;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) Mismatch("ICU has no normalizer");
    const icu::UnicodeString decomposed = nfd->normalize(icu::UnicodeString::fromUTF8(name), status);
    icu::UnicodeString upper;
    for (int32_t i = 0; i < decomposed.length();) {
        const UChar32 c = decomposed.char32At(i);
        upper.append(c <= 0xFFFF ? u_toupper(c) : c);
        i += U16_LENGTH(c);
    }
    std::string out;
    nfc->normalize(upper, status).toUTF8String(out);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t zero = input.find('\0');
    const std::string a = input.substr(0, zero), b = zero == std::string::npos ? a : input.substr(zero + 1);
    for (const std::string* name : {&a, &b})
        if (NameKey(*name) != ReferenceKey(*name))
            Mismatch("key of " + Shown(*name) + ": " + Shown(NameKey(*name)) + ", reference " +
                     Shown(ReferenceKey(*name)));

    // Names that can be names: one component, no zero byte.
    if (a.empty() || b.empty() || b.find('\0') != std::string::npos) return 0;
    for (const std::string* name : {&a, &b})
        if (name->find('/') != std::string::npos || *name == "." || *name == "..") return 0;
    ListedFolders folders(PathStyle::Posix);
    folders.AddFile("/m/" + a);
    Resolver resolver(folders, PathStyle::Posix);
    const Resolution found = resolver.Look("/m/" + b);
    const EntryState expected = a == b                               ? EntryState::Found
                                : ReferenceKey(a) == ReferenceKey(b) ? EntryState::Respelled
                                                                     : EntryState::Missing;
    if (found.state != expected) Mismatch(Shown(b) + " over " + Shown(a) + ": " + StateName(found.state));
    if (expected != EntryState::Missing && found.disk != "/m/" + a)
        Mismatch(Shown(b) + " found as " + Shown(found.disk));
    return 0;
}
