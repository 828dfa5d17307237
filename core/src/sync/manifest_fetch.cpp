#include "sync/manifest_fetch.hpp"

#include <fmt/format.h>

#include <string>

namespace tarvex {

Result<Manifest> fetch_manifest(const SyncClient& client, std::string_view channel) {
    auto body = client.get_bytes(std::string(channel) + "/manifest.json");
    if (!body) return fail(std::move(body.error()));
    return parse_manifest(std::span<const unsigned char>(*body));
}

Result<Manifest> parse_manifest(std::string_view bytes) {
    auto manifest = Manifest::from_json(bytes);
    if (!manifest) return manifest;
    if (manifest->schema != MANIFEST_SCHEMA)
        return fail(fmt::format("Manifest sürümü {} destelenmiyor (bu launcher {} bekliyor). Launcher'ı güncelleyin.",
                                manifest->schema, MANIFEST_SCHEMA));
    return manifest;
}

}  // namespace tarvex
