#pragma once
// The front-end files compiled into the program, keyed by path ("/index.html"),
// each stored as one brotli stream, with the script hashes that go into the
// page's security policy.
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"

namespace tarvex::shell {

struct EmbeddedAsset {
    std::string_view key;                  // "/" followed by the path under the front-end folder
    std::span<const std::uint8_t> stored;  // brotli stream
};

struct EmbeddedAssets {
    std::vector<EmbeddedAsset> files;
    std::vector<std::string> script_hashes;                       // "'sha256-…'", for every page
    std::map<std::string, std::vector<std::string>> page_hashes;  // inline scripts of one HTML page
};

const EmbeddedAsset* find_asset(const EmbeddedAssets& assets, std::string_view key);

// The file's content, decompressed.
Result<std::string> asset_content(const EmbeddedAsset& asset);

}  // namespace tarvex::shell
