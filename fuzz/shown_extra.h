#pragma once
// An entry's extra as a fuzzer's failure shows it.
#include <string>

#include "formats/playlist.h"
#include "fuzz/reference.h"

namespace w7p::fuzz {

// As its kind says what it holds: a directive line holds "#EXTGRP:G".
inline std::string ShownExtra(const Extra& extra) {
    return std::string(extra.kind->holds) + " " + (extra.name.empty() ? "" : extra.name + "=") + "\"" +
           Shown(extra.text) + "\"";
}

}  // namespace w7p::fuzz
