#pragma once
// One connection of a phone server: a fixed subset of HTTP/1.1, one request,
// then the connection closes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "phone/phone_shared.hpp"
#include "platform/net.hpp"

namespace tarvex {

inline constexpr std::size_t PHONE_READ_BUFFER = 8192;
inline constexpr std::size_t PHONE_HEAD_LIMIT = 16384;
inline constexpr std::size_t PHONE_BODY_BLOCK = 262144;

// "%" and two hex digits stand for a byte, "+" stays "+"; none for a bad
// escape or a result that is not UTF-8.
std::optional<std::string> percent_decode(std::string_view text);

// The start J of a Range value "bytes=J-"; none for any other value.
std::optional<std::uint64_t> phone_range_start(std::string_view value);

void handle_phone_request(platform::Socket conn, std::shared_ptr<PhoneShared> shared);

}  // namespace tarvex
