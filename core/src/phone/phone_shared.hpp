#pragma once
// The state that a phone server's threads share. Only the atomics change after
// start, and no lock is ever taken.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <unordered_map>

#include "platform/beneath.hpp"

namespace tarvex {

// The server's monotonic clock; tests pass their own.
using PhoneClock = std::function<std::chrono::steady_clock::time_point()>;

struct PhonePath {
    std::filesystem::path rel;  // beneath the served folder
    std::uint64_t size = 0;
};

inline constexpr std::uint64_t PHONE_IDLE_LIMIT_S = 1800;
// A phone that takes no byte of a response for this long is dropped.
inline constexpr std::chrono::milliseconds PHONE_SEND_STALL_LIMIT{60000};
// A read of a request that waits this long for its next bytes fails.
inline constexpr std::chrono::milliseconds PHONE_RECV_TIMEOUT{30000};

struct PhoneShared {
    std::string token;
    std::string list_json;
    PhoneClock clock;
    std::chrono::steady_clock::time_point started;
    std::unordered_map<std::string, PhonePath> paths;
    // The served folder, opened once: every file is opened beneath it without
    // following a link, so nothing outside it can be served.
    platform::BeneathRoot root;
    std::chrono::milliseconds send_stall_limit = PHONE_SEND_STALL_LIMIT;
    std::chrono::milliseconds recv_timeout = PHONE_RECV_TIMEOUT;

    std::atomic<std::uint64_t> sent{0};
    std::atomic<std::uint64_t> last_seen{0};  // whole seconds from `started`
    std::atomic<bool> stopped{false};
    std::atomic<bool> done{false};
    std::atomic<bool> seen{false};

    std::uint64_t seconds_since_start() const {
        const auto d = clock() - started;
        return d.count() <= 0 ? 0
                              : static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(d).count());
    }
    // Never below zero, also when a connection stored a newer `last_seen`.
    std::uint64_t idle_seconds() const {
        const std::uint64_t now = seconds_since_start();
        const std::uint64_t last = last_seen.load();
        return now > last ? now - last : 0;
    }
    void touch() {
        last_seen.store(seconds_since_start());
        seen.store(true);
    }
};

}  // namespace tarvex
