#pragma once
// The launcher context: one per process, loaded once at start.
#include <filesystem>
#include <optional>
#include <string>

#include "lib/config.hpp"
#include "base/error.hpp"
#include "lib/paths.hpp"
#include "lib/state.hpp"

namespace tarvex {

inline constexpr const char* DEFAULT_BASE_URL = "https://guncelleme.tarvex.com";
inline constexpr const char* DEFAULT_CHANNEL = "live";

struct Manifest;
struct UoCheck;

struct Launcher {
    Paths paths;
    State state;
    Config config;

    static Result<Launcher> load();
    Status save() const;

    // Effective settings with their defaults.
    std::optional<std::filesystem::path> uo_dir() const;
    std::string channel() const;
    std::string base_url() const;

    // Inspects the folder (against the manifest's Base when one is given) and,
    // when it passes, stores it as `uo_dir` and writes config.json.
    Result<UoCheck> set_uo_dir(const std::filesystem::path& dir, const Manifest* manifest = nullptr);
};

}  // namespace tarvex
