#pragma once
// What the resolver needs of the system it runs on: its path style, its folders and its way
// of comparing names. disk/posix/ and disk/windows/ each implement these.
#include <string>
#include <string_view>

#include "disk/folders.h"
#include "disk/local_path.h"
#include "disk/name_keys.h"

namespace w7p::disk {

PathStyle SystemPathStyle();
Folders& SystemFolders();
const NameKeys& SystemNameKeys();
// The current folder, absolute, in UTF-8 on Windows.
std::string CurrentFolder();
// The text in composed form (NFC), by the library that folds names; text is valid UTF-8.
std::string ComposedText(std::string_view text);

}  // namespace w7p::disk
