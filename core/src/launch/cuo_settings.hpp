#pragma once
// ClassicUO's settings.json, merged with the shard's values before each game
// start, and the shard logo beside it.
#include <filesystem>
#include <optional>
#include <string>

#include "base/error.hpp"
#include "platform/beneath.hpp"

namespace tarvex {

struct Manifest;

inline constexpr const char* CUO_SETTINGS_FILE = "settings.json";
inline constexpr const char* CUO_LOGO_FILE = "tarvex-icon.png";
// Where a settings file that was not a JSON object is kept before it is replaced.
inline constexpr const char* CUO_SETTINGS_BAD_FILE = "settings.json.bad";

// Keys the launcher does not set survive; only the manifest's shard is used.
// Errors are the system's own text.
// In the open ClassicUO folder: settings.json, its temporary file,
// the kept bad copy and the logo are all reached through `classicuo_dir`.
Result<std::filesystem::path> write_cuo_settings(const platform::BeneathRoot& classicuo_dir,
                                                 const std::filesystem::path& client_dir, const Manifest& manifest,
                                                 const std::optional<std::string>& account,
                                                 const std::optional<std::string>& shard_host);

}  // namespace tarvex
