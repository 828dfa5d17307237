#pragma once
// Repair reads every installed patch file back, forgets the bad ones and then
// runs an ordinary update, which rebuilds them. `Launcher::repair` is declared
// with the launcher context, `PatchFile::verify` with the manifest records.
#include "lib/launcher.hpp"
#include "lib/manifest.hpp"
