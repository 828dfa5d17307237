#pragma once
// `preflight`: what the next update run would do, worked out with the run's
// own operations, without installing or writing anything.
#include <cstdint>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "lib/manifest.hpp"
#include "main/app_state.hpp"

namespace tarvex {

struct PreflightReply {
    std::uint64_t bytes = 0;
    std::uint64_t chunks = 0;
    std::uint64_t cuo_bytes = 0;
    bool cuo_needed = false;
    std::string cuo_version;
    std::vector<std::string> files;
    std::string generated;
    std::string host;
    std::uint64_t reused = 0;
    Shard shard;
    bool up_to_date = false;
};

// Fetches the manifest and plans over the present client folder. Only the
// fetch can fail; the fingerprint cache may grow, in memory only.
Result<PreflightReply> preflight(Launcher& launcher);

// Compact JSON with every object's keys in ascending order; the shard's
// optional fields are left out when absent.
std::string preflight_json(const PreflightReply& r);

// The whole command: holds the launcher lock from before the fetch until the
// reply is built.
Result<std::string> preflight_command(AppState& state);

}  // namespace tarvex
