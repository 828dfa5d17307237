#pragma once
// The launcher's own signal dispositions (a started program gets the defaults
// back: platform/spawn.hpp).

namespace tarvex::platform {

// A reader that closes our pipe must not end the process: the write just
// fails and the command goes on to its exit code.
void ignore_broken_pipes();

}  // namespace tarvex::platform
