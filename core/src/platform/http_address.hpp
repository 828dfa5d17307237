#pragma once
// Reading addresses the way the HTTP client reads them.
#include <optional>
#include <string>

namespace tarvex::platform {

// `reference` (a redirect's Location) taken relative to `base`, as the client
// would follow it; none when either is not a usable address.
std::optional<std::string> resolve_address(const std::string& base, const std::string& reference);

// The scheme of `address` ("https"); none when it is not a valid address.
std::optional<std::string> address_scheme(const std::string& address);

}  // namespace tarvex::platform
