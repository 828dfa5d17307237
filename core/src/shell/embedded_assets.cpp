/*
 * Finds an embedded file by its exact key in a linear scan and unpacks it on request. The pointer
 * found points into `files`, so that vector must not change meanwhile.
 */
#include "shell/embedded_assets.hpp"

#include "shell/brotli.hpp"

namespace tarvex::shell {

const EmbeddedAsset* find_asset(const EmbeddedAssets& assets, std::string_view key) {
    for (const auto& a : assets.files)
        if (a.key == key) return &a;
    return nullptr;
}

Result<std::string> asset_content(const EmbeddedAsset& asset) {
    auto r = brotli_decompress(asset.stored);
    if (!r) return fail(std::string(asset.key) + " açılamadı", r.error());
    return r;
}

}  // namespace tarvex::shell
