#pragma once
// A channel's manifest from the update server, decoded and schema-checked.
#include <cstdint>
#include <span>
#include <string_view>

#include "base/error.hpp"
#include "lib/manifest.hpp"
#include "sync/sync_client.hpp"

namespace tarvex {

inline constexpr std::uint32_t MANIFEST_SCHEMA = 1;

// "<channel>/manifest.json", fetched whole on every call.
Result<Manifest> fetch_manifest(const SyncClient& client, std::string_view channel);

// Decoder errors pass through unchanged; a schema other than 1 is refused
// only after the whole document decoded.
Result<Manifest> parse_manifest(std::string_view bytes);
inline Result<Manifest> parse_manifest(std::span<const unsigned char> bytes) {
    return parse_manifest(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace tarvex
