/*
 * Downloads a channel's manifest into memory and decodes it, so a failed request and an unusable
 * document both reach the caller as an error Result.
 */
#include "sync/manifest_fetch.hpp"

#include <fmt/format.h>

#include <string>

namespace tarvex {

Result<Manifest> fetch_manifest(const SyncClient& client, std::string_view channel) {
    const auto body = TRY(client.get_bytes(std::string(channel) + "/manifest.json"));
    return parse_manifest(std::span<const unsigned char>(body));
}

Result<Manifest> parse_manifest(std::string_view bytes) {
    Manifest manifest = TRY(Manifest::from_json(bytes));
    // An equality test: a lower schema is refused just like a higher one.
    if (manifest.schema != MANIFEST_SCHEMA)
        return fail(fmt::format("Manifest sürümü {} destelenmiyor (bu launcher {} bekliyor). Launcher'ı güncelleyin.",
                                manifest.schema, MANIFEST_SCHEMA));
    return manifest;
}

}  // namespace tarvex
