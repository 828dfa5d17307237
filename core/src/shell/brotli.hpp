#pragma once
// Brotli streams (RFC 7932): the stored form of the embedded front-end files.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/error.hpp"

namespace tarvex::shell {

Result<std::string> brotli_decompress(std::span<const std::uint8_t> stream);

// Quality 11, 22-bit window: the form the build step writes.
std::string brotli_compress(std::string_view data);

}  // namespace tarvex::shell
