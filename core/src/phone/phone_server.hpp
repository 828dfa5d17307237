#pragma once
// A small file server that hands the client folder to a phone on the local
// network, behind a one-time address and its QR code.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "base/error.hpp"
#include "phone/phone_shared.hpp"
#include "platform/net.hpp"

namespace tarvex {

struct PhoneStatus {
    std::uint64_t sent = 0;
    std::uint64_t total = 0;
    bool running = false;
    bool done = false;
    std::optional<std::uint64_t> idle;  // none before the first request with the token
};

// Compact JSON, keys in field order, `idle` null when none.
std::string phone_status_json(const PhoneStatus& s);

struct PhoneOptions {
    // The phone reaches every interface; tests listen on loopback only.
    platform::Ipv4 listen = platform::IPV4_ANY;
    PhoneClock clock;                                                     // empty: the steady clock
    std::chrono::milliseconds send_stall_limit = PHONE_SEND_STALL_LIMIT;  // tests shorten it
    std::chrono::milliseconds recv_timeout = PHONE_RECV_TIMEOUT;          // and this one
};

// One handle per server, moved, never copied. Destroying it stops the server.
struct PhoneServer {
    std::string url;
    std::string svg;
    std::shared_ptr<PhoneShared> shared;
    std::uint64_t total = 0;
    std::uint64_t files = 0;

    PhoneServer() = default;
    PhoneServer(const PhoneServer&) = delete;
    PhoneServer& operator=(const PhoneServer&) = delete;
    PhoneServer(PhoneServer&&) noexcept = default;
    PhoneServer& operator=(PhoneServer&& o) noexcept;
    ~PhoneServer() { stop(); }

    // Fails with "no_wifi" when the computer has no local-network address.
    // The folder is one the caller holds open (the window's client folder):
    // listed and served beneath it, no link followed.
    static Result<PhoneServer> start(platform::BeneathRoot folder);
    static Result<PhoneServer> start_at(platform::BeneathRoot folder, platform::Ipv4 announce,
                                        const PhoneOptions& options = {});

    PhoneStatus status() const;
    // Returns at once; the accept thread notices within about 100 ms. A
    // connection still reading its request is answered all the same (a file
    // response without its body), within its receive timeout; one that has
    // its answer, also one whose phone has stopped reading the body, is
    // closed within about a quarter of a second.
    void stop() const;
};

// The accept thread: polls the non-blocking listener every 100 ms, stops after
// more than 1800 s without contact, and closes the listener when it ends.
void serve_phone(platform::Socket listener, std::shared_ptr<PhoneShared> shared);

}  // namespace tarvex
