#pragma once
// The self-update component's GET: its own user agent and Accept header,
// redirects kept to the allowed schemes, the final response's status and
// "Content-Length" reported before its body, the body streamed in the pieces
// the transport delivers.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/error.hpp"

namespace tarvex::updater {

// Under this many bytes a second for this many seconds, a transfer is abandoned.
inline constexpr long UPDATE_LOW_SPEED_BYTES = 1024;
inline constexpr long UPDATE_LOW_SPEED_SECONDS = 60;

// The header's value as an unsigned decimal number with an optional leading
// "+": none when it is empty, holds anything but printable ASCII and tabs, or
// anything but digits after the sign, or exceeds 64 bits. Blanks around the
// value don't count.
std::optional<std::uint64_t> parse_content_length(std::string_view value);

struct UpdateGet {
    std::string address;
    const char* accept = "*/*";
    bool allow_plain_http = false;
    long low_speed_seconds = UPDATE_LOW_SPEED_SECONDS;
    // Called once, when the final head has arrived; an error ends the request
    // before its body is read.
    std::function<Status(long status, std::optional<std::uint64_t> content_length)> on_head;
    // Called for each piece of the body; an error ends the request.
    std::function<Status(std::span<const unsigned char> piece)> on_piece;
};

// The error of a callback is returned as it is; a transport failure gives the
// HTTP client's text.
Status update_get(const UpdateGet& get);

}  // namespace tarvex::updater
