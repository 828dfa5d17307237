#pragma once
// The launcher's own copy of the ClassicUO client: the release the manifest
// names, downloaded in one streamed request, verified and unpacked.
#include <filesystem>

#include "base/error.hpp"
#include "lib/manifest.hpp"
#include "platform/beneath.hpp"
#include "sync/progress.hpp"

namespace tarvex {

struct Launcher;
struct SyncClient;

inline constexpr const char* CLIENT_PLATFORM = "win-x64";
inline constexpr const char* CLIENT_DOWNLOAD_NAME = ".download.zip";

Result<Artifact> pick_artifact(const Manifest& manifest);

// Installs the archive when the recorded digest differs or the executable is
// missing; records cuo_version and cuo_sha in memory. The executable's path.
// In the open ClassicUO folder: the search, the archive and its unpacking
// all go through `dir`, whatever its name leads to meanwhile.
Result<std::filesystem::path> ensure_classicuo(Launcher& launcher, const Manifest& manifest, const SyncClient& client,
                                               const ProgressFn& progress, const platform::BeneathRoot& dir);

}  // namespace tarvex
