#pragma once
// Joining the process's shared memory manager while the module loads, and leaving it at unload.

namespace w7p {

enum class JoinResult { Adopted, Published, Relocated, AlreadyReserved };

// Installs the shared manager as the core's memory manager (or publishes one of our own).
JoinResult JoinSharedHeap();
// Withdraws the manager we published, if any; the module's texts must be released first.
void LeaveSharedHeap();

// Tells the user that set-up failed: through the host program's W7pSetupMessage export
// when it has one, else in a message box.
void ShowSetupMessage(const char* text);

}  // namespace w7p
