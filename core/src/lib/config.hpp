#pragma once
// The player's settings, config.json.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "platform/beneath.hpp"

namespace tarvex {

struct Config {
    std::optional<std::string> uo_dir;
    std::optional<std::string> account;
    std::optional<std::string> base_url;
    std::optional<std::string> channel;
    std::optional<std::string> shard_host;
    std::optional<std::string> dil;
    bool operator==(const Config&) const = default;

    static Result<Config> from_json(std::string_view bytes);
    std::string to_json() const;
};

// Missing, unreadable or undecodable files read as the default Config. A file
// that does not decode is first copied beside itself as "<name>.bad", so the
// rewrite at start-up does not lose what the player had in it. The error is
// that copy's failure.
Result<Config> load_config(const std::filesystem::path& path);
Status save_config(const Config& config, const std::filesystem::path& path);

// The same three on "config.json" in the data folder as a run opened it
// (Paths::open_data_dir), with no link followed: a link there reads as a
// missing file and is replaced, not written through.
inline constexpr const char* CONFIG_FILE = "config.json";
Config load_config(const platform::BeneathRoot& dir);
Result<Config> load_config_keeping_bad(const platform::BeneathRoot& dir);
Status save_config(const Config& config, const platform::BeneathRoot& dir);

}  // namespace tarvex
