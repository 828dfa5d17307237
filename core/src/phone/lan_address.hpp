#pragma once
// The computer's address on the local network, as a phone there would reach it.
#include <optional>

#include "platform/net.hpp"

namespace tarvex {

// The source address of the route to the internet; none without such a
// route, or when it is 0.0.0.0 or a loopback address.
std::optional<platform::Ipv4> lan_ipv4();

// The rule `lan_ipv4` applies to the address the system picked.
bool usable_lan_address(const platform::Ipv4& a);

}  // namespace tarvex
