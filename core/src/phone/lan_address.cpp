#include "phone/lan_address.hpp"

namespace tarvex {

namespace {
// Any routable public address serves: connecting a UDP socket sends nothing.
constexpr platform::Ipv4 ROUTE_PROBE{{1, 1, 1, 1}};
constexpr std::uint16_t ROUTE_PROBE_PORT = 80;
}  // namespace

bool usable_lan_address(const platform::Ipv4& a) { return a != platform::IPV4_ANY && a.octets[0] != 127; }

std::optional<platform::Ipv4> lan_ipv4() {
    auto a = platform::udp_route_source(ROUTE_PROBE, ROUTE_PROBE_PORT);
    if (!a || !usable_lan_address(*a)) return std::nullopt;
    return a;
}

}  // namespace tarvex
