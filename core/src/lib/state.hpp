#pragma once
// The record of what is installed, state.json.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "base/error.hpp"

namespace tarvex {

struct FpCacheEntry {
    std::uint64_t size = 0;
    std::int64_t mtime = 0;
    std::string sha256;
    bool operator==(const FpCacheEntry&) const = default;
};

struct State {
    std::string manifest_generated;
    std::string cuo_version;
    std::string cuo_sha;
    std::map<std::string, std::string> files;  // bytewise key order
    std::string base_from;
    std::string patch_mode;
    std::map<std::string, FpCacheEntry> fp_cache;
    bool operator==(const State&) const = default;

    static Result<State> from_json(std::string_view bytes);
    std::string to_json() const;
};

State load_state(const std::filesystem::path& path);
Status save_state(const State& state, const std::filesystem::path& path);

}  // namespace tarvex
