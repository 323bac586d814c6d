// The ANSI code page that Windows would give the POSIX locale's language; the conversions
// are native/'s, made to agree with Windows byte for byte.
#include "cli/code_page.h"

#include "native/locale_settings.h"

namespace w7p::cli {

unsigned AnsiCodePage() { return native::EnvironmentAnsiCodePage(); }

}  // namespace w7p::cli
