// The six exports that say what the plug-in is and which format it handles. They read
// and change no state; each text query hands out a new copy of a constant.
#include <windows.h>

#include "plugin/boundary.h"
#include "core/identity_texts.h"

using namespace w7p;

namespace {

// The copy is made before the variable is touched, so when the heap is full the variable
// keeps its value. Every call gives the host a string of its own, with a count of 1.
void HandOutCopy(char** variable, std::string_view text) {
    EnterCall();
    EndCall(Run([&] { HandOut(variable, HostString::Copy(text)); }));
}

}  // namespace

extern "C" {

__stdcall void BMK_PL_DllInfo(char** out) { HandOutCopy(out, kModuleDescription); }
__stdcall void BMK_PL_About(char** out) { HandOutCopy(out, kAboutText); }
__stdcall void BMK_PL_Info(char** out) { HandOutCopy(out, kInfoText); }

// The one format has the number 1; for any other the variable stays exactly as it was.
__stdcall void BMK_PL_Ext(char** out, std::uint32_t formatIndex) {
    if (IsOne(formatIndex)) HandOutCopy(out, kFormatMask);
}
__stdcall void BMK_PL_ExtInfo(char** out, std::uint32_t formatIndex) {
    if (IsOne(formatIndex)) HandOutCopy(out, kFormatDescription);
}

// The number of formats. The result is one byte: only AL is set, and the upper bytes of
// EAX stay as the caller left them, as the call form promises. Written in assembly
// because a compiler is free to set all of EAX for a byte result.
__attribute__((naked)) __stdcall std::uint8_t BMK_PL_Count() {
    __asm__(
        "movb $1, %al\n\t"
        "ret");
}

}  // extern "C"
