#pragma once
// What the module does for the linked-in C++ runtime (see runtime.cpp).

namespace w7p {

// Gives back what the runtime keeps until the process ends; called at unload, last.
void ReleaseRuntime();

}  // namespace w7p
