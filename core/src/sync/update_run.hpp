#pragma once
// The update run: manifest, installation check, patch set, ClassicUO, base
// files, map-1 clean-up, chunked rebuild, one save at the end.
#include <filesystem>

#include "lib/manifest.hpp"

namespace tarvex {

inline constexpr const char* NO_UO_DIR_MESSAGE = "Önce UO Mondain's Legacy klasörünü seçin";

// What a successful run hands to the game start.
struct SyncResult {
    Manifest manifest;           // narrowed to the patch set in force
    std::filesystem::path exe;   // ClassicUO.exe
};

}  // namespace tarvex
