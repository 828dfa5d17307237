#pragma once
// Plain IPv4 TCP/UDP sockets over the POSIX calls. A `Socket` owns its
// descriptor and closes it when destroyed.
#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.hpp"

namespace tarvex::platform {

struct Ipv4 {
    std::array<std::uint8_t, 4> octets{};

    std::string to_string() const;  // dotted decimal
    bool operator==(const Ipv4&) const = default;
};

inline constexpr Ipv4 IPV4_ANY{{0, 0, 0, 0}};
inline constexpr Ipv4 IPV4_LOOPBACK{{127, 0, 0, 1}};

struct Socket {
    int fd = -1;

    Socket() = default;
    explicit Socket(int f) : fd(f) {}
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    Socket(Socket&& o) noexcept : fd(o.fd) { o.fd = -1; }
    Socket& operator=(Socket&& o) noexcept;
    ~Socket() { close(); }

    bool valid() const { return fd >= 0; }
    void close();
};

// The local address the system would use to reach `target`: a UDP socket is
// bound to 0.0.0.0:0 and connected, which picks a route and sends nothing.
std::optional<Ipv4> udp_route_source(Ipv4 target, std::uint16_t port);

// A TCP listener on `addr` with a port chosen by the system.
Result<Socket> tcp_listen(Ipv4 addr, int backlog);
Status set_nonblocking(const Socket& s, bool on);
Result<std::uint16_t> local_port(const Socket& s);

// A waiting connection, or none (nothing waits, or accept failed).
std::optional<Socket> try_accept(const Socket& listener);

// For a non-blocking connection: what a wait gives up on. `stop` is looked
// at whenever the call would have to wait, at least every `slice`.
struct WaitBounds {
    const std::atomic<bool>* stop = nullptr;
    std::chrono::milliseconds limit{30000};  // without any progress
    std::chrono::milliseconds slice{250};
};

// Writes all of `data`; never raises SIGPIPE when the peer has gone. False on
// an error, on `stop`, or when the peer took nothing for the limit.
bool send_all(const Socket& s, std::string_view data, const WaitBounds& bounds);
// Up to `cap` bytes: >0 read, 0 end of data, <0 error, `stop`, or nothing for
// the limit.
long recv_some(const Socket& s, char* buf, std::size_t cap, const WaitBounds& bounds);

}  // namespace tarvex::platform
