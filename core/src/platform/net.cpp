#include "platform/net.hpp"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fmt/format.h>
#include <netinet/in.h>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <algorithm>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/system_error.hpp"

namespace tarvex::platform {
namespace {

sockaddr_in to_sockaddr(Ipv4 a, std::uint16_t port) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    std::memcpy(&sa.sin_addr.s_addr, a.octets.data(), 4);
    return sa;
}

}  // namespace

std::string Ipv4::to_string() const { return fmt::format("{}.{}.{}.{}", octets[0], octets[1], octets[2], octets[3]); }

Socket& Socket::operator=(Socket&& o) noexcept {
    if (this != &o) {
        close();
        fd = o.fd;
        o.fd = -1;
    }
    return *this;
}

void Socket::close() {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

std::optional<Ipv4> udp_route_source(Ipv4 target, std::uint16_t port) {
    Socket s(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!s.valid()) return std::nullopt;
    const sockaddr_in any = to_sockaddr(IPV4_ANY, 0);
    if (::bind(s.fd, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0) return std::nullopt;
    const sockaddr_in to = to_sockaddr(target, port);
    if (::connect(s.fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) return std::nullopt;
    sockaddr_storage local{};
    socklen_t len = sizeof local;
    if (::getsockname(s.fd, reinterpret_cast<sockaddr*>(&local), &len) != 0) return std::nullopt;
    if (local.ss_family != AF_INET) return std::nullopt;
    Ipv4 out;
    std::memcpy(out.octets.data(), &reinterpret_cast<const sockaddr_in*>(&local)->sin_addr.s_addr, 4);
    return out;
}

Result<Socket> tcp_listen(Ipv4 addr, int backlog) {
    Socket s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!s.valid()) return fail(last_error());
    const sockaddr_in sa = to_sockaddr(addr, 0);
    if (::bind(s.fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) return fail(last_error());
    if (::listen(s.fd, backlog) != 0) return fail(last_error());
    return s;
}

Status set_nonblocking(const Socket& s, bool on) {
    const int flags = ::fcntl(s.fd, F_GETFL);
    if (flags < 0) return fail(last_error());
    const int want = on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    if (want != flags && ::fcntl(s.fd, F_SETFL, want) != 0) return fail(last_error());
    return {};
}

Result<std::uint16_t> local_port(const Socket& s) {
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    if (::getsockname(s.fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0) return fail(last_error());
    return ntohs(sa.sin_port);
}

std::optional<Socket> try_accept(const Socket& listener) {
    const int fd = ::accept4(listener.fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return std::nullopt;
    return Socket(fd);
}

namespace {

// Bytes written to the connection that the peer has not yet acknowledged.
long unacknowledged(const Socket& s) {
    int n = 0;
    return ::ioctl(s.fd, SIOCOUTQ, &n) == 0 ? n : -1;
}

// Waits until `events` is ready: true when it is, false on an error, on the
// stop flag or once `left` has run out (it is used up as the wait goes on).
// While a send waits, the peer taking bytes out of the queue counts as
// progress: the system reports room for more only once much of it is gone.
bool wait_for(const Socket& s, short events, const WaitBounds& bounds, std::chrono::milliseconds& left) {
    long queued = events == POLLOUT ? unacknowledged(s) : -1;
    for (;;) {
        if (bounds.stop && bounds.stop->load()) return false;
        if (left.count() <= 0) return false;
        const auto slice = std::min(left, bounds.slice);
        pollfd p{s.fd, events, 0};
        const auto before = std::chrono::steady_clock::now();
        const int n = ::poll(&p, 1, static_cast<int>(slice.count()));
        left -= std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - before);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n > 0) return true;  // ready, or an error the next call reports
        if (queued >= 0) {
            const long now = unacknowledged(s);
            if (now >= 0 && now < queued) left = bounds.limit;
            queued = now;
        }
    }
}

}  // namespace

bool send_all(const Socket& s, std::string_view data, const WaitBounds& bounds) {
    auto left = bounds.limit;
    while (!data.empty()) {
        const ssize_t n = ::send(s.fd, data.data(), data.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            data.remove_prefix(static_cast<std::size_t>(n));
            left = bounds.limit;  // the peer is taking it
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!wait_for(s, POLLOUT, bounds, left)) return false;
            continue;
        }
        return false;
    }
    return true;
}

long recv_some(const Socket& s, char* buf, std::size_t cap, const WaitBounds& bounds) {
    auto left = bounds.limit;
    for (;;) {
        const ssize_t n = ::recv(s.fd, buf, cap, MSG_DONTWAIT);
        if (n >= 0) return static_cast<long>(n);
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return -1;
        if (!wait_for(s, POLLIN, bounds, left)) return -1;
    }
}

}  // namespace tarvex::platform
