#pragma once
// The data folder of a profile and the one safe way to join manifest paths.
#include <filesystem>
#include <string>
#include <string_view>

#include "base/error.hpp"

namespace tarvex {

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
};

// Never leaves `base`: empty, ".", ".." and components holding ':' or NUL are dropped.
std::filesystem::path join_manifest_path(const std::filesystem::path& base, std::string_view rel);

}  // namespace tarvex
