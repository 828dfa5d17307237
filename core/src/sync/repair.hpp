#pragma once
// Repair reads every installed patch file back, forgets the bad ones and then
// runs an ordinary update, which rebuilds them.
#include <cstdint>
#include <filesystem>

#include "base/error.hpp"
#include "sync/progress.hpp"
#include "lib/manifest.hpp"
#include "platform/beneath.hpp"

namespace tarvex {

struct Launcher;

// True when the installed file in the client folder as the run opened it has
// the file's digest; never fails.
bool verify(const PatchFile& file, const platform::BeneathRoot& client);

// The check, one save, then `sync` with the same progress; the result is the
// number of bad patch files found before the update run.
Result<std::uint64_t> repair(Launcher& launcher, const ProgressFn& progress);

}  // namespace tarvex
