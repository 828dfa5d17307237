#pragma once
// The player's settings, config.json.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "lib/error.hpp"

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

Config load_config(const std::filesystem::path& path);
Status save_config(const Config& config, const std::filesystem::path& path);

}  // namespace tarvex
