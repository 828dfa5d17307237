#pragma once
// The record of what is installed, state.json.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "platform/beneath.hpp"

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

// "state.json" in the data folder as a run opened it (Paths::open_data_dir),
// with no link followed.
inline constexpr const char* STATE_FILE = "state.json";

State load_state(const platform::BeneathRoot& dir);
Status save_state(const State& state, const platform::BeneathRoot& dir);

// Takes out of state.json, as it stands on disk, what `forget` removes from
// it (returning true when it removed anything), and writes the rest back; a
// file with nothing to take out is left as it is, byte for byte. Only ever
// removes: what a run has changed in memory reaches the disk with its final
// save alone.
Status forget_on_disk(const platform::BeneathRoot& dir, const std::function<bool(State&)>& forget);

}  // namespace tarvex
