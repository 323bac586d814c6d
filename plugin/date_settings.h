#pragma once
// The user's date and time settings for the playlist's info line, read from the locale
// of the calling thread.
#include <windows.h>

#include <string>

#include "core/date_text.h"

namespace w7p {

// Read once, when the module is loaded: later changes to the user's settings are not seen.
DateSettings ReadDateSettings();

LocalTime FromSystemTime(const SYSTEMTIME& t);

// Which bytes start a double-byte character in codePage; none in a single-byte one.
LeadBytes CodePageLeadBytes(UINT codePage);

// The current local date and time.
LocalTime CurrentLocalTime();

}  // namespace w7p
