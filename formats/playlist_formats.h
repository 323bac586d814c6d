#pragma once
// The host's playlist formats: the entries and warnings that they share, the line cursor,
// each format's reader and writer, and the table that picks a format by name or extension.
#include "formats/encodings.h"
#include "formats/format_table.h"
#include "formats/line_cursor.h"
#include "formats/m3u.h"
#include "formats/path_rewrite.h"
#include "formats/plain_list.h"
#include "formats/playlist.h"
#include "formats/pls.h"
#include "formats/w7p.h"
#include "formats/w7p_entries.h"
