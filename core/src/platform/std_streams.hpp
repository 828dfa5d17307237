#pragma once
// The process's standard streams at start.

namespace tarvex::platform {

// A standard stream (0, 1 or 2) that the program was started without gets
// /dev/null in its place, so that no file opened later (a log, config.json)
// takes its number and receives console text.
void hold_standard_streams();

}  // namespace tarvex::platform
