#pragma once
// The data folder of a profile and the one safe way to join manifest paths.
#include <filesystem>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "platform/beneath.hpp"

namespace tarvex {

// The data folder's own folders, open for one run. Every later file of the
// run is reached through these handles, so a folder replaced by a link after
// they were opened leads nothing of the run out of the data folder.
struct OwnDirs {
    platform::BeneathRoot client;
    platform::BeneathRoot classicuo;
    platform::BeneathRoot cache;
    platform::BeneathRoot logs;
};

struct Paths {
    std::filesystem::path root;

    static Result<Paths> new_();  // profile from TARVEX_PROFIL
    static Result<Paths> for_profile(std::string_view profile);

    std::filesystem::path classicuo_dir() const { return root / "ClassicUO"; }
    std::filesystem::path logs_dir() const { return root / "logs"; }
    std::filesystem::path client_dir() const { return root / "client"; }
    std::filesystem::path config_path() const { return root / "config.json"; }
    std::filesystem::path state_path() const { return root / "state.json"; }

    // The data folder itself, open for one run (made with its parents when
    // missing). A link at `root` is followed, since a player may keep the
    // folder on another disk behind one; what it leads to must be a folder.
    // Every entry under it is then reached through this handle, so the folder
    // renamed away and replaced after the open changes nothing of the run.
    Result<platform::BeneathRoot> open_data_dir() const;
};

// On the data folder as a run opened it (Paths::open_data_dir), none of
// these follows a link:
// fails when client, ClassicUO, cache or logs is a link (naming it); makes nothing.
Status check_own_dirs(const platform::BeneathRoot& data);
// check_own_dirs, then makes those four.
Status ensure_own_dirs(const platform::BeneathRoot& data);
// Opens those four (a missing one is made again); a link is refused by name,
// as by check_own_dirs.
Result<OwnDirs> open_own_dirs(const platform::BeneathRoot& data);

// Never leaves `base`: empty, ".", ".." and components holding ':' or NUL are dropped.
std::filesystem::path join_manifest_path(const std::filesystem::path& base, std::string_view rel);

}  // namespace tarvex
