#pragma once
// The player's settings, config.json.
#include <cstdint>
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

// "config.json" in the data folder as a run opened it (Paths::open_data_dir),
// with no link followed: a link there reads as a missing file and is
// replaced, not written through.
inline constexpr const char* CONFIG_FILE = "config.json";

// What load_config does with a file that does not decode: `keep` copies it
// beside itself as "<name>.bad" first, so the rewrite at start-up does not
// lose what the player had in it; `leave` writes nothing, for a look before
// the run holds the profile.
enum class BadConfig : std::uint8_t { keep, leave };

// Missing, unreadable or undecodable files read as the default Config. The
// error is the failure of the ".bad" copy.
Result<Config> load_config(const platform::BeneathRoot& dir, BadConfig bad = BadConfig::keep);
Status save_config(const Config& config, const platform::BeneathRoot& dir);

}  // namespace tarvex
