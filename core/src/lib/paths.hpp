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

    // Fails when client, ClassicUO, cache or logs is a link (naming it); makes nothing.
    Status check_own_dirs() const;
    // check_own_dirs, then makes the data folder and those four.
    Status ensure_dirs() const;
    // Opens those four (a missing one is made again), none through a link: a
    // link is refused by name, as by check_own_dirs.
    Result<OwnDirs> open_own_dirs() const;
};

// Never leaves `base`: empty, ".", ".." and components holding ':' or NUL are dropped.
std::filesystem::path join_manifest_path(const std::filesystem::path& base, std::string_view rel);

}  // namespace tarvex
