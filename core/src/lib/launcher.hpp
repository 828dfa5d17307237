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
    // The data folder as the run opened it (Paths::open_data_dir): config.json,
    // state.json, the lock file and the own folders are all reached through
    // it, never again through `paths.root`.
    platform::BeneathRoot dir;

    static Result<Launcher> load();
    // The load on a data folder the caller has opened already. When the
    // configured Ultima Online folder overlaps it, nothing is written (the
    // runs refuse to start; see check_folders_apart).
    static Result<Launcher> load_in(Paths paths, platform::BeneathRoot dir);
    // Opens `paths.root` as `dir` again, for a run of its own (a window job).
    Status open_dir();
    Status save() const;
    // Fails when the configured Ultima Online folder is the data folder, lies
    // inside it or holds it (check_folders_apart); succeeds when none is set.
    Status check_folders_apart() const;

    // Effective settings with their defaults.
    std::optional<std::filesystem::path> uo_dir() const;
    std::string channel() const;
    std::string base_url() const;

    // Inspects the folder (against the manifest's Base when one is given) and,
    // when it passes, stores it as `uo_dir` and writes config.json.
    // A folder that overlaps the data folder (check_folders_apart) is refused
    // with that error, and nothing is stored.
    Result<UoCheck> set_uo_dir(const std::filesystem::path& chosen, const Manifest* manifest = nullptr);
};

}  // namespace tarvex
