#pragma once
// The host's playlist formats: the entries and warnings that they share, the line cursor,
// each format's reader and writer, and the table that picks a format by name or extension.
#include "encodings.h"
#include "format_table.h"
#include "line_cursor.h"
#include "m3u.h"
#include "path_rewrite.h"
#include "plain_list.h"
#include "playlist.h"
#include "pls.h"
#include "w7p_entries.h"
