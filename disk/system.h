#pragma once
// What the resolver needs of the system it runs on: its path style and its folders.
// disk/posix/ and disk/windows/ each implement these.
#include <string>

#include "disk/folders.h"
#include "disk/local_path.h"

namespace w7p::disk {

PathStyle SystemPathStyle();
Folders& SystemFolders();
// The current folder, absolute, in UTF-8 on Windows.
std::string CurrentFolder();

}  // namespace w7p::disk
