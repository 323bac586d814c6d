#pragma once
// What the plug-in says about itself: fixed bytes, handed to the host unconverted. Every
// byte outside ASCII is written as an escape, so neither the source nor the execution
// character set of a compiler can change it. The Russian lines are Windows-1251.
#include <string_view>

#include "core/playlist_format.h"

namespace w7p {

inline constexpr std::string_view kModuleDescription = "Brightmarrow PlayList {Wolf 7 Park ver. 1.0}";
inline constexpr std::string_view kFormatDescription = "Brightmarrow PlayList";
// The one format's mask is kFormatMask.

// Lines are joined by two CRs, with no LF and no break before the first or after the last.
inline constexpr std::string_view kAboutText =
    "PlayList Plugin W7P"
    "\r\r"
    "Copyright \xAE 2026 W7P Plugin Authors"  // the sign is the one byte 0xAE (® in Windows-1252)
    "\r\r"
    "Library Brightmarrow PlayList Plugin"
    "\r\r"
    "Version 1.0";

inline constexpr std::string_view kInfoText =
    "|||||***************W7P***************|||||"
    "\r\r"
    // "Поддержка списков воспроизведения: W7P" (Playlist support: W7P)
    "\xCF\xEE\xE4\xE4\xE5\xF0\xE6\xEA\xE0 \xF1\xEF\xE8\xF1\xEA\xEE\xE2 "
    "\xE2\xEE\xF1\xEF\xF0\xEE\xE8\xE7\xE2\xE5\xE4\xE5\xED\xE8\xFF: W7P"
    "\r\r"
    // "Сайт разработчика: " (Developer's website: )
    "\xD1\xE0\xE9\xF2 \xF0\xE0\xE7\xF0\xE0\xE1\xEE\xF2\xF7\xE8\xEA\xE0: "
    "https://www.example.org/w7p"
    "\r\r"
    // "Электронная почта: " (E-mail: )
    "\xDD\xEB\xE5\xEA\xF2\xF0\xEE\xED\xED\xE0\xFF \xEF\xEE\xF7\xF2\xE0: "
    "w7p@example.org"
    "\r\r"
    "|||||***************W7P***************|||||";

}  // namespace w7p
