#include "updater/update_address.hpp"

#include <fmt/format.h>

#include "platform/http_address.hpp"

namespace tarvex::updater {

Status check_update_address(const std::string& address, bool allow_plain_http, std::string_view what) {
    const auto scheme = platform::address_scheme(address);
    if (!scheme) return fail(fmt::format("the update {} address `{}` is not a valid address", what, address));
    if (*scheme == "https" || (allow_plain_http && *scheme == "http")) return {};
    return fail(fmt::format("the update {} address `{}` does not use TLS (https)", what, address));
}

}  // namespace tarvex::updater
