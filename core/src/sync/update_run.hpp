#pragma once
// The update run: manifest, installation check, patch set, ClassicUO, base
// files, map-1 clean-up, chunked rebuild, one save at the end.
#include <filesystem>

#include "base/error.hpp"
#include "sync/progress.hpp"
#include "lib/manifest.hpp"
#include "lib/paths.hpp"

namespace tarvex {

struct Launcher;

inline constexpr const char* NO_UO_DIR_MESSAGE = "Önce UO Mondain's Legacy klasörünü seçin";

// What a successful run hands to the game start.
struct SyncResult {
    Manifest manifest;          // narrowed to the patch set in force
    std::filesystem::path exe;  // ClassicUO.exe
    OwnDirs dirs;               // the data folder's folders as the run opened them
};

// The run on the launcher context, which it has to itself from start to end;
// every step is reported through `progress`. Its one save is at the end.
Result<SyncResult> run_update(Launcher& launcher, const ProgressFn& progress);

}  // namespace tarvex
